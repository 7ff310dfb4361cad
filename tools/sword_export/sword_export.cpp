// sword_export: turns Debian's SWORD Bible and Strong's modules into plain tab-separated files
// that mklibrary reads. It is a separate program because libsword is GPL-2: nothing else in
// the project links it. Run once at set-up time:
//
//   sword_export <out dir> [--sword <SWORD data folder>]
//
// Files written (Windows-1252 text, one record a line, fields separated by tabs):
//   kjv.tsv      osis book, chapter, verse, plain text           (engKJV2006eb)
//   web.tsv      osis book, chapter, verse, plain text           (engWEB2015eb, 66 books,
//                verses the translation leaves empty omitted)
//   strongs.tsv  osis book, chapter, verse, text with the numbers (engKJV2006eb)
//   lexicon.tsv  number, rtype, english, word, definition        (StrongsGreek, StrongsHebrew)
//   interl.tsv   osis book, chapter, verse, english, number, lemma, transliteration, gloss:
//                each Strong's-tagged word of the KJV in reading order, one line per number,
//                with its dictionary entry: the headword (Greek in the dictionary's Beta
//                code, Hebrew in its letters as HTML character references) and the
//                transliteration with the letters Windows-1252 lacks as character references
//
// Strong's numbers: a Greek number stands in the text as "<25>"; Hebrew numbers would collide
// with Greek ones in a table keyed by number alone, so they are stored 10000 higher and written
// in parentheses, "(10430)", their dictionary rows carrying rtype "T".
#include <swmgr.h>
#include <swmodule.h>
#include <versekey.h>

#include "osis_text.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace tessarine::sword_text;

namespace {

// ---------------------------------------------------------------- modules

const std::set<std::string>& canon_books() {
  static const std::set<std::string> books = {
      "Gen", "Exod", "Lev", "Num", "Deut", "Josh", "Judg", "Ruth", "1Sam", "2Sam", "1Kgs", "2Kgs", "1Chr",
      "2Chr", "Ezra", "Neh", "Esth", "Job", "Ps", "Prov", "Eccl", "Song", "Isa", "Jer", "Lam", "Ezek",
      "Dan", "Hos", "Joel", "Amos", "Obad", "Jonah", "Mic", "Nah", "Hab", "Zeph", "Hag", "Zech", "Mal",
      "Matt", "Mark", "Luke", "John", "Acts", "Rom", "1Cor", "2Cor", "Gal", "Eph", "Phil", "Col",
      "1Thess", "2Thess", "1Tim", "2Tim", "Titus", "Phlm", "Heb", "Jas", "1Pet", "2Pet", "1John",
      "2John", "3John", "Jude", "Rev"};
  return books;
}

// Walks every verse of the 66 books in the module's own versification, in canon order.
template <typename Fn>
int walk_verses(sword::SWModule& m, Fn fn) {
  sword::VerseKey* key = static_cast<sword::VerseKey*>(m.createKey());
  key->setIntros(false);
  key->setAutoNormalize(false);
  int count = 0;
  for (int t = 1; t <= 2; ++t) {
    key->setTestament(t);
    for (int b = 1; b <= key->getBookMax(); ++b) {
      key->setTestament(t);
      key->setBook(b);
      std::string osis = key->getOSISBookName();
      if (!canon_books().count(osis)) continue;
      int chapters = key->getChapterMax();
      for (int c = 1; c <= chapters; ++c) {
        key->setChapter(c);
        key->setVerse(1);
        int verses = key->getVerseMax();
        for (int v = 1; v <= verses; ++v) {
          key->setVerse(v);
          m.setKey(*key);
          std::string raw = m.getRawEntry();
          fn(osis, c, v, raw);
          ++count;
        }
      }
    }
  }
  delete key;
  return count;
}

// through a link to the system's modules folder, as the relative data paths expect.
fs::path private_sword_path(const fs::path& sword_root, const fs::path& out) {
  fs::path dir = out / "swordpath";
  fs::create_directories(dir / "mods.d");
  std::error_code ec;
  fs::remove(dir / "modules", ec);
  fs::create_directory_symlink(fs::absolute(sword_root / "modules"), dir / "modules");
  for (const auto& entry : fs::directory_iterator(sword_root / "mods.d")) {
    if (entry.path().extension() != ".conf") continue;
    std::ifstream in(entry.path());
    std::ostringstream conf;
    bool has_encoding = false, in_section = false;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("Encoding=", 0) == 0) has_encoding = true;
      if (!line.empty() && line[0] == '[') in_section = line != "[Globals]";
      conf << line << "\n";
    }
    std::string text = conf.str();
    if (in_section && !has_encoding) {
      // Right after the section header, so the line belongs to the module's section.
      std::size_t eol = text.find('\n');
      text.insert(eol + 1, "Encoding=UTF-8\n");
    }
    std::ofstream(dir / "mods.d" / entry.path().filename()) << text;
  }
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: sword_export <out dir> [--sword <SWORD data folder>]\n";
    return 2;
  }
  fs::path out = argv[1];
  fs::path sword_root = "/usr/share/sword";
  for (int i = 2; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--sword") sword_root = argv[++i];
  std::error_code ec;
  fs::create_directories(out, ec);
  if (!fs::exists(sword_root / "mods.d")) {
    std::cerr << "sword_export: no SWORD modules under " << sword_root << "\n";
    return 1;
  }
  fs::path path = private_sword_path(sword_root, out);
  sword::SWMgr mgr(path.c_str(), true, nullptr, false, false);

  auto module = [&](const char* name) -> sword::SWModule* {
    sword::SWModule* m = mgr.getModule(name);
    if (!m) std::cerr << "sword_export: module " << name << " is not installed\n";
    return m;
  };
  sword::SWModule* kjv = module("engKJV2006eb");
  sword::SWModule* web = module("engWEB2015eb");
  sword::SWModule* greek = module("StrongsGreek");
  sword::SWModule* hebrew = module("StrongsHebrew");
  if (!kjv || !web || !greek || !hebrew) return 1;

  // Written under temporary names and renamed at the end, so that an interrupted run never
  // leaves a half file that a later build would take for a finished one.
  auto open = [&](const char* name) {
    auto f = std::make_unique<std::ofstream>(out / (std::string(name) + ".part"), std::ios::binary);
    return f;
  };
  struct VerseWords {
    std::string book;
    int chapter, verse;
    std::vector<TaggedWord> words;
  };
  std::vector<VerseWords> kjv_words;
  {
    auto plain = open("kjv.tsv");
    auto tagged = open("strongs.tsv");
    int n = walk_verses(*kjv, [&](const std::string& book, int c, int v, const std::string& raw) {
      Rendered r = render_osis(raw);
      kjv_words.push_back({book, c, v, std::move(r.words)});
      *plain << book << '\t' << c << '\t' << v << '\t' << clean_field(r.plain) << '\n';
      *tagged << book << '\t' << c << '\t' << v << '\t' << clean_field(r.tagged) << '\n';
    });
    std::cerr << "kjv: " << n << " verses\n";
  }
  {
    auto plain = open("web.tsv");
    int n = 0;
    walk_verses(*web, [&](const std::string& book, int c, int v, const std::string& raw) {
      Rendered r = render_osis(raw);
      // The translation leaves out a few verses that the versification counts: no row for them.
      if (r.plain.empty()) return;
      ++n;
      *plain << book << '\t' << c << '\t' << v << '\t' << clean_field(r.plain) << '\n';
    });
    std::cerr << "web: " << n << " verses\n";
  }
  std::map<int, LexEntry> dictionary;  // by the number as the texts write it
  {
    auto lex = open("lexicon.tsv");
    int n = 0;
    for (auto [m, is_hebrew] : {std::pair{greek, false}, std::pair{hebrew, true}}) {
      std::set<int> seen;
      m->setPosition(sword::TOP);
      for (; !m->popError(); (*m)++) {
        std::string raw = m->getRawEntry();
        if (raw.find("<entryFree") == std::string::npos) continue;
        LexEntry e = parse_lexicon_entry(raw, is_hebrew);
        if (e.number <= 0 || !seen.insert(e.number).second) continue;
        int number = is_hebrew ? e.number + kHebrewOffset : e.number;
        dictionary[number] = e;
        *lex << number << '\t' << (is_hebrew ? "T" : "G") << '\t' << clean_field(e.english) << '\t'
             << clean_field(e.word) << '\t' << clean_field(e.definition) << '\n';
        ++n;
      }
    }
    std::cerr << "lexicon: " << n << " entries\n";
  }
  {
    auto interl = open("interl.tsv");
    std::size_t n = 0;
    for (const VerseWords& v : kjv_words)
      for (const TaggedWord& w : v.words)
        for (int number : w.numbers) {
          auto it = dictionary.find(number);
          const LexEntry* e = it == dictionary.end() ? nullptr : &it->second;
          *interl << v.book << '\t' << v.chapter << '\t' << v.verse << '\t' << clean_field(w.english) << '\t' << number
                  << '\t' << (e ? clean_field(e->lemma) : "") << '\t' << (e ? clean_field(e->word_page) : "") << '\t'
                  << (e ? clean_field(e->english) : "") << '\n';
          ++n;
        }
    std::cerr << "interl: " << n << " words\n";
  }
  for (const char* name : {"kjv.tsv", "strongs.tsv", "web.tsv", "lexicon.tsv", "interl.tsv"})
    fs::rename(out / (std::string(name) + ".part"), out / name);
  return 0;
}