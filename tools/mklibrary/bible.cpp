// The Bible translations: the exported KJV and WEB text (from sword_export), the sample rows of
// the other translations (library/bible/samples.csv), the tagged text and the dictionary.
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <unordered_map>

#include "mklibrary/model.h"
#include "xbase/text.h"

namespace fs = std::filesystem;

namespace tessarine::mklibrary {

namespace {

// Ids of two rows that must already be in writings: writing_info throws for an id without a row.
// add_scale also uses kKjv to pick out the linkpar rows it copies.
constexpr long long kKjv = 811, kWeb = 814;
// Id blocks of the exported translations, well clear of the hand-written rows and of the
// blocks the program hands out itself (paragraphs after 430000, canon law from 743480).
constexpr long long kKjvSections = 100000, kKjvParagraphs = 1000000;
// A base is itself never handed out: add_exported counts up before it writes, so WEB sections
// start at 110001 and WEB paragraphs at 1100001. The KJV blocks end where these begin, which
// leaves room for 10000 KJV chapters and 100000 KJV verses.
constexpr long long kWebSections = 110000, kWebParagraphs = 1100000;

// What a row of books gives to the rows written here, with blanks trimmed. bookseq also decides
// which tagged verses go into greeknt, and gateway is the book number put into a passage link.
struct Book {
  std::string name, abbrev;
  long long bookseq = 0, gateway = 0;
};

// One line of an exported file. osis is the book's code and the key into books_by_osis; text is
// plain or tagged, depending on the file it was read from.
struct Verse {
  std::string osis;
  int chapter = 0, verse = 0;
  std::string text;
};

// Splits at the first three tabs and takes the rest of the line as the text, so a tab inside the
// text survives. "Gen", "1", "2" and the words after them become chapter 1, verse 2 of Gen. Empty
// lines are passed over; a line with fewer than three tabs stops the build, while an empty text
// after the third is accepted.
std::vector<Verse> read_tsv(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw BuildError("cannot read " + file.string() + " (run sword_export first)");
  std::vector<Verse> out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    std::vector<std::string> f;
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
      std::size_t tab = line.find('\t', start);
      if (tab == std::string::npos) throw BuildError(file.filename().string() + ": a line has too few fields");
      f.push_back(line.substr(start, tab - start));
      start = tab + 1;
    }
    out.push_back({f[0], std::stoi(f[1]), std::stoi(f[2]), line.substr(start)});
  }
  return out;
}

// Keys and names are trimmed because table values may carry padding, and the exported files give
// the bare code. If two rows share a code, the later one replaces the earlier.
std::map<std::string, Book> books_by_osis(const Library& lib) {
  const TableData& b = lib.table("books");
  std::map<std::string, Book> out;
  int name = b.col("book"), seq = b.col("bookseq"), gw = b.col("gateway"), ab = b.col("abbrev"), os = b.col("osis");
  for (const auto& row : b.rows)
    out[xbase::trim(row[os])] = {xbase::trim(row[name]), xbase::trim(row[ab]), std::atoll(row[seq].c_str()),
                                 std::atoll(row[gw].c_str())};
  return out;
}

// Keys are in capitals, so a lookup must pass its name through upper and trim first, as
// add_samples does.
std::map<std::string, Book> books_by_name(const Library& lib) {
  std::map<std::string, Book> out;
  for (const auto& [osis, book] : books_by_osis(lib)) out[xbase::upper(book.name)] = book;
  return out;
}

struct WritingInfo {
  std::string personid, web;
};

// Walks writings from the top on each call and takes the first row with the id. web is trimmed so
// that it can be compared with "Y"; personid is handed on as the table holds it.
WritingInfo writing_info(const Library& lib, long long writingid) {
  const TableData& w = lib.table("writings");
  int id = w.col("writingid"), p = w.col("personid"), web = w.col("web");
  for (const auto& row : w.rows)
    if (std::atoll(row[id].c_str()) == writingid) return {row[p], xbase::trim(row[web])};
  throw BuildError("writings has no row " + std::to_string(writingid) + " for its Bible text");
}

// Holds references into the library's tables, so the library must outlive it. One writer serves
// the samples and both exported texts, which lets books_ keep bbooks free of repeats across all of
// them.
class BibleWriter {
 public:
  explicit BibleWriter(Library& lib)
      : sections_(lib.table("sections")), linkpar_(lib.table("linkpar")), bbooks_(lib.table("bbooks")) {}

  // Writes the section row for one chapter. minid is the section's own id, a rule add_scale keeps
  // when it renumbers its copies.
  void section(long long sectionid, long long writingid, const Book& book, int chapter) {
    std::string title = book.name + " " + std::to_string(chapter);
    sections_.add({{"sectionid", number_text(sectionid)},
                   {"writingid", number_text(writingid)},
                   {"subtitle1", title},
                   {"longsub", title},
                   {"rectype", "Chapter"},
                   {"minid", number_text(sectionid)}});
    auto key = std::make_pair(writingid, book.name);
    // insert reports true for a new pair alone, so a book of fifty chapters gives fifty sections
    // but one bbooks row per translation.
    if (books_.insert(key).second)
      bbooks_.add({{"writingid", number_text(writingid)}, {"book", book.name}});
  }

  // par is the paragraph's running number within its writing, not the verse number: the first
  // verse of a second chapter carries on from the last of the first. Callers give either a text or
  // a link and leave the other empty.
  void verse(long long linkparid, long long sectionid, long long writingid, const std::string& personid,
             const Book& book, int chapter, int verse, long long par, const std::string& text,
             const std::string& link) {
    linkpar_.add({{"linkparid", number_text(linkparid)},
                  {"sectionid", number_text(sectionid)},
                  {"writingid", number_text(writingid)},
                  {"personid", personid},
                  {"partext", text},
                  {"par", number_text(par)},
                  {"book", book.name},
                  {"chapter", std::to_string(chapter)},
                  {"verse", std::to_string(verse)},
                  {"abbrev", book.abbrev},
                  {"bookseq", number_text(book.bookseq)},
                  {"link1", link}});
  }

 private:
  TableData& sections_;
  TableData& linkpar_;
  TableData& bbooks_;
  std::set<std::pair<long long, std::string>> books_;
};

// One translation from exported verses: a section per chapter, a paragraph per verse.
std::vector<long long> add_exported(Library& lib, BibleWriter& out, long long writingid, const std::vector<Verse>& verses,
                                    long long section_base, long long paragraph_base) {
  auto books = books_by_osis(lib);
  WritingInfo info = writing_info(lib, writingid);
  std::vector<long long> ids;
  std::string last_book;
  int last_chapter = -1;
  long long sectionid = section_base, n = 0;
  for (const auto& v : verses) {
    auto it = books.find(v.osis);
    if (it == books.end()) throw BuildError("books has no book for " + v.osis);
    // The book has to be compared as well as the chapter: 3 John and Jude both have just a chapter
    // 1, and would otherwise share a section. The verses must come grouped by chapter, since a
    // chapter met again later would get a second section. Starting last_chapter at -1 makes the
    // first verse open one.
    if (v.osis != last_book || v.chapter != last_chapter) {
      ++sectionid;
      out.section(sectionid, writingid, it->second, v.chapter);
      last_book = v.osis;
      last_chapter = v.chapter;
    }
    ++n;
    // The id and par rise together, so verses[i] gets paragraph_base + i + 1, and the returned ids
    // stand in the same order as the verses. add_bibles relies on that to tie other files to the
    // KJV paragraphs.
    out.verse(paragraph_base + n, sectionid, writingid, info.personid, it->second, v.chapter, v.verse, n, v.text, "");
    ids.push_back(paragraph_base + n);
  }
  return ids;
}

// The other translations: a few chapters each, with ids given in the sample file. Those read
// online (web "Y") carry the passage service's address for their chapter and no text.
void add_samples(Library& lib, BibleWriter& out, const fs::path& samples) {
  auto records = read_csv_file(samples);
  if (records.empty()) return;
  const auto& header = records[0];
  // Columns are found by name without regard to case, so their order in the sample file is free. A
  // missing one stops the build.
  auto col = [&](const char* name) {
    for (std::size_t i = 0; i < header.size(); ++i)
      if (xbase::iequal(header[i], name)) return i;
    throw BuildError(samples.filename().string() + ": no column " + name);
  };
  std::size_t cw = col("writingid"), cs = col("sectionid"), cl = col("linkparid"), cb = col("book"),
              cc = col("chapter"), cv = col("verse"), ct = col("text");
  auto books = books_by_name(lib);
  std::string passage;
  {
    const TableData& sites = lib.table("sites");
    for (const auto& row : sites.rows)
      if (xbase::trim(row[sites.col("kind")]) == "passage") passage = xbase::trim(row[sites.col("prefix")]);
  }
  std::set<long long> sections_done;
  std::map<long long, long long> par;
  for (std::size_t r = 1; r < records.size(); ++r) {
    const auto& rec = records[r];
    long long writingid = std::atoll(rec[cw].c_str()), sectionid = std::atoll(rec[cs].c_str());
    auto it = books.find(xbase::upper(xbase::trim(rec[cb])));
    if (it == books.end()) throw BuildError("samples.csv: unknown book " + rec[cb]);
    int chapter = std::stoi(rec[cc]), verse = std::stoi(rec[cv]);
    WritingInfo info = writing_info(lib, writingid);
    // The first record naming a section writes its row and settles its book and chapter; later
    // records with that id just add paragraphs to it.
    if (sections_done.insert(sectionid).second) out.section(sectionid, writingid, it->second, chapter);
    std::string text = xbase::utf8_to_cp1252(xbase::trim(rec[ct]));
    std::string link;
    if (info.web == "Y") {
      // The two translations read online are linked to the passage service with their own
      // version numbers, as the verse-link repair would write them.
      int version = writingid == 807 ? 31 : writingid == 809 ? 49 : 0;
      // A writing marked "Y" that has no number above stops the build here, so no link goes out
      // with version=0. A further online translation needs its number added above.
      if (version == 0) throw BuildError("samples.csv: writing " + rec[cw] + " is read online but has no version");
      link = passage + "/passage/?book_id=" + number_text(it->second.gateway) + "&chapter=" + std::to_string(chapter) +
             "&version=" + std::to_string(version);
      text.clear();
    }
    // The count in par starts at 0 for a new writing and is raised before use: records for
    // writings 807, 809, 807 get 1, 1 and 2.
    out.verse(std::atoll(rec[cl].c_str()), sectionid, writingid, info.personid, it->second, chapter, verse,
              ++par[writingid], text, link);
  }
}

// Splits at every tab and keeps empty fields, so n tabs give n + 1 fields and an empty line gives
// one empty field. Callers check the count before they index.
std::vector<std::string> split_tab(const std::string& line) {
  std::vector<std::string> f;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    if (tab == std::string::npos) {
      f.push_back(line.substr(start));
      return f;
    }
    f.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

}  // namespace

// The books, writings and sites tables must be filled before this runs, as the lookups read them.
// The KJV verses and their ids are kept to the end because the tagged text and the interlinear
// view both point at KJV paragraphs.
void add_bibles(Library& lib, const fs::path& bible_dir, const fs::path& samples) {
  BibleWriter out(lib);
  if (fs::exists(samples)) add_samples(lib, out, samples);
  std::vector<Verse> kjv = read_tsv(bible_dir / "kjv.tsv");
  std::vector<long long> kjv_ids = add_exported(lib, out, kKjv, kjv, kKjvSections, kKjvParagraphs);
  add_exported(lib, out, kWeb, read_tsv(bible_dir / "web.tsv"), kWebSections, kWebParagraphs);

  // The tagged text: one row per KJV verse, linked to the KJV paragraph.
  std::vector<Verse> tagged = read_tsv(bible_dir / "strongs.tsv");
  // Tagged and plain verses are paired by position below, so both files must list the verses in
  // the same order; what is compared here is their number.
  if (tagged.size() != kjv.size()) throw BuildError("strongs.tsv and kjv.tsv do not hold the same verses");
  auto books = books_by_osis(lib);
  TableData& greek = lib.table("greek");
  TableData& greeknt = lib.table("greeknt");
  long long ntsort = 0;
  for (std::size_t i = 0; i < tagged.size(); ++i) {
    const Book& b = books.at(tagged[i].osis);
    std::string id = number_text(kjv_ids[i]);
    greek.add({{"linkparid", id},
               {"bookseq", number_text(b.bookseq)},
               {"book", b.name},
               {"chapter", std::to_string(tagged[i].chapter)},
               {"verse", std::to_string(tagged[i].verse)},
               {"engtext", kjv[i].text},
               {"partext", tagged[i].text}});
    // Books numbered 48 and up get a second row in greeknt, where greeksort counts from 1 without
    // gaps.
    if (b.bookseq >= 48)
      greeknt.add({{"linkparid", id},
                   {"greeksort", number_text(++ntsort)},
                   {"book", b.name},
                   {"chapter", std::to_string(tagged[i].chapter)},
                   {"verse", std::to_string(tagged[i].verse)},
                   {"partext", tagged[i].text}});
  }

  // The dictionary.
  TableData& strong3 = lib.table("strong3");
  {
    std::ifstream in(bible_dir / "lexicon.tsv", std::ios::binary);
    if (!in) throw BuildError("cannot read lexicon.tsv (run sword_export first)");
    for (std::string line; std::getline(in, line);) {
      auto f = split_tab(line);
      // Short lines, empty ones among them, are passed over here, whereas a short line in
      // interl.tsv stops the build.
      if (f.size() < 5) continue;
      strong3.add({{"strong", f[0]}, {"rtype", f[1]}, {"english", f[2]}, {"greekword", f[3]}, {"strongdef", f[4]}});
    }
  }

  // The interlinear view: every Strong's-tagged word of the KJV with its dictionary entry, as
  // the exporter lists them in reading order.
  std::map<std::tuple<std::string, int, int>, long long> kjv_id;
  for (std::size_t i = 0; i < kjv.size(); ++i) kjv_id[{kjv[i].osis, kjv[i].chapter, kjv[i].verse}] = kjv_ids[i];
  TableData& interl = lib.table("interl");
  std::ifstream in(bible_dir / "interl.tsv", std::ios::binary);
  if (!in) throw BuildError("cannot read interl.tsv (run sword_export first)");
  // Cuts a value to the field's width. With width 10, "father&#945;" is first cut to "father&#94";
  // its last "&" has no ";" after it, so the value ends as "father". A value that already fits is
  // just trimmed.
  auto fit = [&](std::string value, const char* field) {
    const std::size_t width = static_cast<std::size_t>(interl.fields[interl.col(field)].width);
    if (value.size() > width) {
      value.resize(width);
      // A character reference cut in two would show as text: the part goes.
      std::size_t amp = value.rfind('&');
      if (amp != std::string::npos && value.find(';', amp) == std::string::npos) value.resize(amp);
    }
    return xbase::trim(value);
  };
  long long sort1 = 0;
  for (std::string line; std::getline(in, line);) {
    auto f = split_tab(line);
    if (f.size() < 8) throw BuildError("interl.tsv: a line has too few fields");
    auto id = kjv_id.find({f[0], std::atoi(f[1].c_str()), std::atoi(f[2].c_str())});
    if (id == kjv_id.end()) throw BuildError("interl.tsv: " + f[0] + " " + f[1] + ":" + f[2] + " is no KJV verse");
    // The file gives the lemma before the Greek word, hence f[6] ahead of f[5]. sort1 numbers the
    // lines from 1, so the file's order becomes the table's reading order.
    interl.add({{"sort1", number_text(++sort1)},
                {"book", books.at(f[0]).name},
                {"chapter", f[1]},
                {"verse", f[2]},
                {"linkparid", number_text(id->second)},
                {"english", fit(f[3], "english")},
                {"strong", f[4]},
                {"greekword", fit(f[6], "greekword")},
                {"lemma", fit(f[5], "lemma")},
                {"gloss", fit(f[7], "gloss")}});
  }
}

// paragraphs is the total linkpar should reach, not the number to add. Call it after add_bibles,
// which supplies the KJV rows and sections copied here.
void add_scale(Library& lib, std::size_t paragraphs) {
  TableData& linkpar = lib.table("linkpar");
  if (linkpar.size() >= paragraphs) return;
  // The copies take the KJV rows as they stand in linkpar.
  int lw = linkpar.col("writingid"), lid = linkpar.col("linkparid"), lsec = linkpar.col("sectionid"),
      lpid = linkpar.col("personid"), lpar = linkpar.col("par");
  std::vector<Row> source;
  for (const auto& row : linkpar.rows)
    if (std::atoll(row[lw].c_str()) == kKjv) source.push_back(row);
  if (source.empty()) throw BuildError("--scale needs the KJV text");
  const TableData& sections_src = lib.table("sections");
  // Keeps row numbers rather than pointers: the loop below appends to this same table, which may
  // move its rows but leaves their numbers valid.
  std::unordered_map<long long, std::size_t> section_row;
  for (std::size_t r = 0; r < sections_src.rows.size(); ++r)
    section_row[std::atoll(sections_src.rows[r][sections_src.col("sectionid")].c_str())] = r;

  // One writer for every generated volume. Volume k's sections are numbered from
  // kSections + k * kSectionsPer + 1 in the order its paragraphs first name them, and its
  // paragraphs from kParagraphs + k * kParagraphsPer + 1.
  constexpr long long kPerson = 900000, kWritings = 900000, kSections = 3000000, kParagraphs = 20000000;
  // Volume 1 starts at section 3002001 and paragraph 20040001, volume 2 at 3004001 and 20080001.
  constexpr long long kSectionsPer = 2000, kParagraphsPer = 40000;
  // Every copy numbers its sections and paragraphs alike: a source section's place among them.
  std::vector<long long> section_place(source.size());
  std::vector<long long> section_ids;  // the source sections by place
  {
    std::unordered_map<long long, long long> place;
    for (std::size_t i = 0; i < source.size(); ++i) {
      const long long old_section = std::atoll(source[i][lsec].c_str());
      // A section seen for the first time takes the next free place; otherwise emplace returns the
      // place it has. Source sections 100001, 100001, 100002 give places 0, 0, 1.
      auto [it, fresh] = place.emplace(old_section, static_cast<long long>(section_ids.size()));
      if (fresh) section_ids.push_back(old_section);
      section_place[i] = it->second;
    }
  }
  // Keeps one volume's ids from running into the next: with 39999 verses, volume 1 ends at
  // 20079999 and volume 2 begins at 20080001.
  if (static_cast<long long>(source.size()) >= kParagraphsPer || static_cast<long long>(section_ids.size()) >= kSectionsPer)
    throw BuildError("--scale: the KJV text has more verses or chapters than a generated volume numbers");

  lib.table("person").add({{"personid", number_text(kPerson)},
                           {"father1", "Generated Volumes"},
                           {"name", "Generated Volumes"},
                           {"otherch", "Y"},
                           {"rectype", "Collection"}});
  TableData& writings = lib.table("writings");
  TableData& sections = lib.table("sections");
  const std::size_t need = paragraphs - linkpar.size();
  const int ssid = sections.col("sectionid"), sw = sections.col("writingid"), smin = sections.col("minid");
  // Rounds up to whole volumes: a need of 25000 over 10000 source rows makes three, the last with
  // 5000 paragraphs. The generator below must work out k in the same way, or paragraphs would name
  // writings that have no row.
  for (long long k = 1; static_cast<std::size_t>(k - 1) * source.size() < need; ++k) {
    const long long writingid = kWritings + k;
    writings.add({{"writingid", number_text(writingid)},
                  {"personid", number_text(kPerson)},
                  {"titleshort", "Generated Volume " + std::to_string(k)},
                  {"titlelong", "Generated Volume " + std::to_string(k) + " (a copy of the King James text)"},
                  {"rectype", "Classic"},
                  {"year", "1611"}});
    // The sections that the volume's paragraphs name, the last volume's being cut short.
    const std::size_t in_volume = std::min(source.size(), need - static_cast<std::size_t>(k - 1) * source.size());
    // Places were given in order of first use, so the highest place among the volume's paragraphs,
    // plus one, is the number of sections they name. The loop condition ensures at least one
    // paragraph, so there is a maximum to read.
    const std::size_t places =
        static_cast<std::size_t>(*std::max_element(section_place.begin(), section_place.begin() + in_volume)) + 1;
    for (std::size_t j = 0; j < places; ++j) {
      // Taken as a copy, since push_back may move the rows and a reference would then dangle.
      // Titles and other fields stay as in the KJV section.
      Row s = sections.rows[section_row.at(section_ids[j])];
      const long long id = kSections + k * kSectionsPer + static_cast<long long>(j) + 1;
      s[ssid] = number_text(id);
      s[sw] = number_text(writingid);
      s[smin] = number_text(id);
      sections.rows.push_back(std::move(s));
    }
  }
  // The paragraphs are made as they are read: at ten million they would not fit in memory.
  linkpar.generated = need;
  // The generator owns the moved rows and places, so neither vector may be used after this point.
  // A row depends on g alone, counted from 0, and can be made in any order. With 10000 source
  // rows, g = 20005 gives volume 3 and i = 5: writing 900003, paragraph 20120006, par 6.
  linkpar.generate = [source = std::move(source), section_place = std::move(section_place), lw, lid, lsec, lpid,
                      lpar](std::size_t g, Row& row) {
    const long long k = static_cast<long long>(g / source.size()) + 1;
    const std::size_t i = g % source.size();
    // Overwrites whatever row held before; the fields not set below, such as text, book, chapter
    // and verse, stay those of the KJV.
    row = source[i];
    row[lid] = number_text(kParagraphs + k * kParagraphsPer + static_cast<long long>(i) + 1);
    row[lsec] = number_text(kSections + k * kSectionsPer + section_place[i] + 1);
    row[lw] = number_text(kWritings + k);
    row[lpid] = number_text(kPerson);
    row[lpar] = number_text(static_cast<long long>(i) + 1);
  };
}

}  // namespace tessarine::mklibrary
