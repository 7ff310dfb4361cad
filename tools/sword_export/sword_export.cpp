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
//                with its dictionary entry (the Greek lemma in the dictionary's Beta code,
//                which Windows-1252 can hold; the Hebrew dictionary has none)
//
// Strong's numbers: a Greek number stands in the text as "<25>"; Hebrew numbers would collide
// with Greek ones in a table keyed by number alone, so they are stored 10000 higher and written
// in parentheses, "(10430)", their dictionary rows carrying rtype "T".
#include <swmgr.h>
#include <swmodule.h>
#include <versekey.h>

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

namespace {

constexpr int kHebrewOffset = 10000;

// ---------------------------------------------------------------- UTF-8 to Windows-1252

bool next_code_point(const std::string& s, std::size_t& i, char32_t& cp) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) {
    cp = 0xFFFD;
    ++i;
    return true;
  }
  cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += n;
  return true;
}

// Letters outside Windows-1252 that the transliterations use (Latin Extended-A and -B, Latin
// Extended Additional), folded to their base letter; '.' marks a code point without one.
char fold_latin(char32_t cp) {
  static const char ext_ab[] =
      "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi..JjKk.LlLlLl..LlNnNnNn...OoOoOo..RrRrRrSsSsSs"
      "SsTtTtTtUuUuUuUuUuUuWwYyYZzZzZz.b...............................Oo.............Uu..............."
      ".............AaIiOoUuUuUuUuUu.AaAa....GgKkOoOo..j...Gg..NnAa....AaAaEeEeIiIiOoOoRrRrUuUuSsTt..Hh"
      "......AaEeOoOoOoOoYy............................";
  static const char ext_additional[] =
      "AaBbBbBbCcDdDdDdDdDdEeEeEeEeEeFfGgHhHhHhHhHhIiIiKkKkKkLlLlLlLlMmMmMmNnNnNnNnOoOoOoOoPpPpRrRrRrRr"
      "SsSsSsSsSsTtTtTtTtUuUuUuUuUuVvVvWwWwWwWwWwXxXxYyZzZzZzhtwy......AaAaAaAaAaAaAaAaAaAaAaAaEeEeEeEe"
      "EeEeEeEeIiIiOoOoOoOoOoOoOoOoOoOoOoOoUuUuUuUuUuUuUuYyYyYyYy......";
  char c = '.';
  if (cp >= 0x100 && cp < 0x250) c = ext_ab[cp - 0x100];
  else if (cp >= 0x1E00 && cp < 0x1F00) c = ext_additional[cp - 0x1E00];
  else if (cp == 0x2BC || cp == 0x2BE || cp == 0x2BF || cp == 0x2C8 || cp == 0x2CA) c = '\'';
  return c == '.' ? '\0' : c;
}

std::string to_cp1252(const std::string& utf8) {
  static const std::map<char32_t, unsigned char> high = {
      {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
      {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
      {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
      {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
      {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
  };
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp;
    next_code_point(utf8, i, cp);
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
    } else if (auto it = high.find(cp); it != high.end()) {
      out += static_cast<char>(it->second);
    } else if (cp >= 0x300 && cp <= 0x36F) {
      // combining accents: the base letter stays
    } else if (cp == 0x200B || cp == 0x200C || cp == 0x200D || cp == 0xFEFF || cp == 0x200E || cp == 0x200F) {
      // zero-width marks
    } else if (char f = fold_latin(cp)) {
      out += f;
    } else if (cp == 0x2010 || cp == 0x2011 || cp == 0x2012) {
      out += '-';
    } else if (cp == 0x00A0 || cp == 0x2002 || cp == 0x2003 || cp == 0x2009 || cp == 0x202F) {
      out += ' ';
    } else {
      out += '?';
    }
  }
  return out;
}

// ---------------------------------------------------------------- markup

std::string decode_entities(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    std::size_t semi = s.find(';', i);
    if (semi == std::string::npos || semi - i > 8) {
      out += s[i];
      continue;
    }
    std::string name = s.substr(i + 1, semi - i - 1);
    if (name == "amp") out += '&';
    else if (name == "lt") out += '<';
    else if (name == "gt") out += '>';
    else if (name == "quot") out += '"';
    else if (name == "apos") out += '\'';
    else {
      out += s.substr(i, semi - i + 1);
    }
    i = semi;
  }
  return out;
}

std::string attribute(const std::string& tag, const std::string& name) {
  std::string key = " " + name + "=\"";
  std::size_t p = tag.find(key);
  if (p == std::string::npos) return {};
  p += key.size();
  std::size_t e = tag.find('"', p);
  return e == std::string::npos ? std::string() : tag.substr(p, e - p);
}

std::string tag_name(const std::string& tag) {  // "<w lemma=..>" -> "w", "</w>" -> "/w"
  std::size_t i = 1, j = 1;
  while (j < tag.size() && tag[j] != ' ' && tag[j] != '>' && tag[j] != '/') ++j;
  if (tag.size() > 1 && tag[1] == '/') {
    j = 2;
    while (j < tag.size() && tag[j] != ' ' && tag[j] != '>') ++j;
    return tag.substr(1, j - 1);
  }
  return tag.substr(i, j - i);
}

// Blanks collapsed, none before closing punctuation, none at the ends.
std::string tidy(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    if ((c == ',' || c == '.' || c == ';' || c == ':' || c == '!' || c == '?' || c == ')') && !out.empty() &&
        out.back() == ' ')
      out.pop_back();
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  std::size_t b = 0;
  while (b < out.size() && out[b] == ' ') ++b;
  return out.substr(b);
}

// The text after the end of the book's last verse is not scripture (the WEB module appends its
// glossary to Revelation 22:21): cut at the closing book division or a glossary division.
std::string cut_after_book(const std::string& raw) {
  std::size_t cut = std::string::npos;
  for (std::size_t p = raw.find("<div"); p != std::string::npos; p = raw.find("<div", p + 4)) {
    std::size_t e = raw.find('>', p);
    if (e == std::string::npos) break;
    std::string tag = raw.substr(p, e - p + 1);
    std::string type = attribute(tag, "type");
    if ((type == "book" && !attribute(tag, "eID").empty()) || type == "glossary") {
      cut = p;
      break;
    }
  }
  return cut == std::string::npos ? raw : raw.substr(0, cut);
}

// A word (or the words) of one <w> element and the Strong's numbers it carries.
struct TaggedWord {
  std::string english;
  std::vector<int> numbers;  // Hebrew ones with kHebrewOffset added
};

struct Rendered {
  std::string plain;   // the verse's words
  std::string tagged;  // the words with their Strong's numbers after them
  std::vector<TaggedWord> words;
};

// Renders one verse of OSIS markup. Notes are dropped; where a note stood between two words
// (the WEB module writes "God<note>..</note>created") a blank takes its place. "¶" paragraph
// marks are dropped. The divine name is set in capitals wherever it is marked, however deep:
// in the KJV the capitals tell which Hebrew name stands behind "LORD", and in the words the
// translators supplied the module writes the name as "Lord" inside the mark.
Rendered render_osis(const std::string& raw_in) {
  std::string raw = cut_after_book(raw_in);
  Rendered r;
  std::vector<std::vector<std::string>> lemma_stack;
  struct OpenWord {
    std::size_t start;  // where its words begin in r.plain
    std::vector<int> numbers;
  };
  std::vector<OpenWord> word_stack;
  int note_depth = 0;
  int divine_depth = 0;
  for (std::size_t i = 0; i < raw.size();) {
    if (raw[i] == '<') {
      std::size_t e = raw.find('>', i);
      if (e == std::string::npos) break;
      std::string tag = raw.substr(i, e - i + 1);
      i = e + 1;
      std::string name = tag_name(tag);
      bool self_closing = tag.size() >= 2 && tag[tag.size() - 2] == '/';
      if (name == "note") {
        if (!self_closing) ++note_depth;
        continue;
      }
      if (name == "/note") {
        if (note_depth > 0) --note_depth;
        if (note_depth == 0) {
          r.plain += ' ';
          r.tagged += ' ';
        }
        continue;
      }
      if (note_depth > 0) continue;
      if (name == "divineName" && !self_closing) {
        ++divine_depth;
        continue;
      }
      if (name == "/divineName") {
        if (divine_depth > 0) --divine_depth;
        continue;
      }
      if (name == "w" && !self_closing) {
        std::vector<std::string> numbers;
        std::vector<int> values;
        std::istringstream lemmas(attribute(tag, "lemma"));
        for (std::string l; lemmas >> l;) {
          if (l.rfind("strong:", 0) != 0 || l.size() < 9) continue;
          char lang = l[7];
          int n = std::atoi(l.c_str() + 8);
          if (n <= 0) continue;
          if (lang == 'G') {
            numbers.push_back("<" + std::to_string(n) + ">");
            values.push_back(n);
          } else if (lang == 'H') {
            numbers.push_back("(" + std::to_string(n + kHebrewOffset) + ")");
            values.push_back(n + kHebrewOffset);
          }
        }
        lemma_stack.push_back(numbers);
        word_stack.push_back({r.plain.size(), values});
        continue;
      }
      if (name == "/w") {
        if (!lemma_stack.empty()) {
          for (const auto& n : lemma_stack.back()) r.tagged += " " + n;
          lemma_stack.pop_back();
        }
        if (!word_stack.empty()) {
          if (!word_stack.back().numbers.empty())
            r.words.push_back({r.plain.substr(word_stack.back().start), word_stack.back().numbers});
          word_stack.pop_back();
        }
        continue;
      }
      // Any other element: its words stay, its markup goes. A line break or division stands
      // between words.
      if (name == "lb" || name == "l" || name == "/l" || name == "div" || name == "p" || name == "/p") {
        r.plain += ' ';
        r.tagged += ' ';
      }
      continue;
    }
    if (note_depth > 0) {
      ++i;
      continue;
    }
    char c = raw[i];
    if (divine_depth > 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    r.plain += c;
    r.tagged += c;
    ++i;
  }
  auto finish = [](std::string s) {
    s = decode_entities(s);
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
      if (s.compare(i, 2, "\xC2\xB6") == 0) {  // the pilcrow
        i += 2;
        continue;
      }
      out += s[i++];
    }
    return tidy(to_cp1252(out));
  };
  r.plain = finish(r.plain);
  r.tagged = finish(r.tagged);
  for (TaggedWord& w : r.words) w.english = finish(w.english);
  return r;
}

std::string strip_tags(const std::string& s) {
  std::string out;
  bool in_tag = false;
  for (char c : s) {
    if (c == '<') {
      in_tag = true;
      out += ' ';
    } else if (c == '>') {
      in_tag = false;
    } else if (!in_tag) {
      out += c;
    }
  }
  return out;
}

std::string clean_field(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return s;
}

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

std::string text_of(const std::string& entry, const std::string& open_tag, const std::string& close_tag) {
  std::size_t p = entry.find(open_tag);
  if (p == std::string::npos) return {};
  p = entry.find('>', p);
  if (p == std::string::npos) return {};
  std::size_t e = entry.find(close_tag, p);
  if (e == std::string::npos) return {};
  return entry.substr(p + 1, e - p - 1);
}

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '.' || s.back() == ';' || s.back() == ','))
    s.pop_back();
  std::size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return s.substr(b);
}

// One dictionary entry: the transliteration, a short English gloss (the renderings after the
// definition's ":--" or " - "), and the definition as plain text.
struct LexEntry {
  int number = 0;
  std::string word, english, definition;
  std::string lemma;  // the Greek headword in Beta code; empty for Hebrew
};

LexEntry parse_lexicon_entry(const std::string& raw, bool hebrew) {
  LexEntry e;
  std::string n = attribute(raw.substr(0, raw.find('>') + 1), "n");
  e.number = std::atoi(n.c_str());
  // The transliteration: the orth element of type "trans".
  for (std::size_t p = raw.find("<orth"); p != std::string::npos; p = raw.find("<orth", p + 5)) {
    std::size_t close = raw.find('>', p);
    std::string tag = raw.substr(p, close - p + 1);
    std::size_t end = raw.find("</orth>", close);
    if (end == std::string::npos) break;
    const std::string type = attribute(tag, "type");
    if (type == "writing" && e.lemma.empty()) e.lemma = raw.substr(close + 1, end - close - 1);
    if (type == "trans" && e.word.empty()) e.word = raw.substr(close + 1, end - close - 1);
    if (!e.word.empty() && !e.lemma.empty()) break;
  }
  std::string def = tidy(decode_entities(strip_tags(text_of(raw, "<def", "</def>"))));
  std::string gloss;
  if (!hebrew) {
    std::size_t p = def.find(":--");
    if (p != std::string::npos) gloss = def.substr(p + 3);
  } else {
    std::size_t p = def.rfind(" - ");
    if (p != std::string::npos) gloss = def.substr(p + 3);
    else if ((p = def.find(":-")) != std::string::npos) gloss = def.substr(p + 2);
  }
  if (std::size_t dot = gloss.find(". "); dot != std::string::npos) gloss = gloss.substr(0, dot);
  if (gloss.empty()) gloss = def.substr(0, def.find_first_of(";:."));
  for (char& c : gloss)
    if (c == '{' || c == '}') c = ' ';
  e.english = tidy(to_cp1252(trim(gloss)));
  if (e.english.size() > 60) {
    std::size_t cut = e.english.rfind(' ', 60);
    e.english = e.english.substr(0, cut == std::string::npos ? 60 : cut);
  }
  // The definition without the words in the original script (which Windows-1252 cannot hold).
  std::string body = raw;
  for (std::size_t p = body.find("<orth"); p != std::string::npos; p = body.find("<orth", p)) {
    std::size_t close = body.find('>', p);
    std::string tag = body.substr(p, close - p + 1);
    std::size_t end = body.find("</orth>", close);
    if (end == std::string::npos) break;
    if (attribute(tag, "type") == "trans") {
      p = end;
      continue;
    }
    body.erase(p, end + 7 - p);
  }
  std::string plain = tidy(to_cp1252(decode_entities(strip_tags(body))));
  // Words in other scripts left in the definition became '?': drop runs of them.
  std::string cleaned;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (plain[i] == '?' && ((i + 1 < plain.size() && plain[i + 1] == '?') || (i > 0 && plain[i - 1] == '?')))
      continue;
    cleaned += plain[i];
  }
  e.definition = tidy(cleaned);
  e.word = tidy(to_cp1252(e.word));
  e.lemma = tidy(to_cp1252(decode_entities(e.lemma)));
  return e;
}

// A private copy of the module configuration, with the encoding line the Hebrew dictionary's
// configuration lacks (without it its text is read as Latin-1); the module data is reached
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
                  << '\t' << (e ? clean_field(e->lemma) : "") << '\t' << (e ? clean_field(e->word) : "") << '\t'
                  << (e ? clean_field(e->english) : "") << '\n';
          ++n;
        }
    std::cerr << "interl: " << n << " words\n";
  }
  for (const char* name : {"kjv.tsv", "strongs.tsv", "web.tsv", "lexicon.tsv", "interl.tsv"})
    fs::rename(out / (std::string(name) + ".part"), out / name);
  return 0;
}
