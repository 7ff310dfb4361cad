// The sample library as mklibrary builds it: every table the program reads, in the state where the
// start-up repairs find nothing to do, with the fixed ids the program names, and the Bible text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "reader/search_index.h"
#include "xbase/session.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace fs = std::filesystem;
using tessarine::xbase::OpenMode;
using tessarine::xbase::Session;
using tessarine::xbase::Table;
using tessarine::xbase::trim;

namespace {

// The delivered library's folder, fixed at compile time. Tests open its tables read-only, and
// those that need to build something write to a TempDir of their own instead.
const fs::path kHome = TESSARINE_LIBRARY_HOME;

// The caller shares ownership of the table. A call such as open("events1")->record_count() is
// fine, because the temporary pointer lives to the end of the full expression.
std::shared_ptr<Table> open(const std::string& name, const fs::path& home = kHome) {
  return Table::open(home / (name + ".dbf"), OpenMode::ReadOnly);
}

// Records are numbered from 1, not 0, in every helper and loop here. This helper reads a field as
// an integer, and its partner below trims the text; tests that care about the exact content of
// partext call get() directly.
long long id(const Table& t, std::size_t r, const char* field) { return t.get(r, field).integer(); }
std::string text(const Table& t, std::size_t r, const char* field) { return trim(t.get(r, field).text()); }

// Walks the whole table and returns the matching record numbers in ascending order, so element 0
// is the first matching row as the table stores it. No match gives an empty vector, so callers
// check the size before they index.
std::vector<std::size_t> rows_where(const Table& t, const char* field, long long value) {
  std::vector<std::size_t> out;
  // The field name is resolved once, before the loop, because linkpar has tens of thousands of
  // records and this helper is called on it many times.
  int f = t.field_index(field);
  for (std::size_t r = 1; r <= t.record_count(); ++r)
    if (t.get(r, f).integer() == value) out.push_back(r);
  return out;
}

// Returns the status of std::system, a colon, then everything the command printed. Success
// therefore starts with "0:", while a status of 256 gives "256:..." whose first two characters are
// "25"; callers compare just those two.
std::string run(const std::string& command) {
  std::string out = (fs::temp_directory_path() / "mklibrary_test.out").string();
  // The order of the redirections matters: standard output goes to the file first, then standard
  // error is pointed at the same place, so error messages end up in the returned text too.
  int rc = std::system((command + " >" + out + " 2>&1").c_str());
  std::ifstream in(out);
  std::stringstream ss;
  ss << in.rdbuf();
  return std::to_string(rc) + ":" + ss.str();
}

// Runs the builder with the same source and Bible inputs each time, so results differ only by the
// output folder and by the options in extra, which are appended at the end of the command line.
std::string mklibrary(const fs::path& out, const std::string& extra = "") {
  return run(std::string(TESSARINE_MKLIBRARY) + " --source " + TESSARINE_LIBRARY_SOURCE + " --bible " +
             TESSARINE_LIBRARY_BIBLE + " --out " + out.string() + " " + extra);
}

// Reserves a name in the temporary folder without creating the folder: the constructor only clears
// what an earlier run left there. The process id in the name keeps test processes that run at the
// same time apart.
struct TempDir {
  fs::path path;
  explicit TempDir(const char* name) : path(fs::temp_directory_path() / (std::string(name) + std::to_string(::getpid()))) {
    fs::remove_all(path);
  }
  ~TempDir() {
    fs::remove_all(path);
    // A sibling with ".part" added to the folder's name is removed as well. remove_all does
    // nothing when the path does not exist, so this is harmless after a run that left no such
    // sibling.
    fs::remove_all(fs::path(path.string() + ".part"));
  }
};

}  // namespace

// Every table the program reads comes with the library, with the fields the program uses.
TEST(SampleLibrary, EveryTableOpensWithItsFields) {
  // Maps each table to fields it must have. The check is one-way: a table may hold further fields,
  // and an empty list, as for linkpic, asks only that the table can be opened.
  const std::map<std::string, std::vector<std::string>> layouts = {
      {"writings", {"writingid", "personid", "titleshort", "titlelong", "rectype", "web", "routine", "link", "year",
                    "yearsort", "popeno", "councilno", "note"}},
      {"person", {"personid", "father1", "name", "born", "imageid", "saint", "classics", "father", "doctor",
                  "councils", "non", "otherch", "writer", "popeno", "councilno", "rectype", "ency"}},
      {"sections", {"sectionid", "writingid", "subtitle1", "longsub", "sublink1", "rectype", "minid"}},
      {"linkpar", {"linkparid", "sectionid", "writingid", "personid", "partext", "par", "book", "chapter", "verse",
                   "abbrev", "bookseq", "link1", "refind"}},
      {"partopar", {"linkparid", "childid", "sortid"}},
      {"books", {"book", "bookseq", "otnt", "testament", "gateway"}},
      {"bbooks", {"writingid", "book"}},
      {"crossref", {"book", "chapter", "verse", "linkparid2", "book2", "chapter2", "verse2"}},
      {"strong3", {"strong", "rtype", "english", "greekword", "strongdef"}},
      {"greek", {"partext", "bookseq", "linkparid", "book", "chapter", "engtext"}},
      {"greeknt", {"partext", "linkparid", "greeksort"}},
      {"interl", {"sort1", "book", "chapter", "verse"}},
      {"abbrev", {"abbrev", "book"}},
      {"events1", {"eventid", "title", "years", "year", "yearsort", "rectype", "summary", "image1", "cathency",
                   "personid", "keyquotes", "refkey", "map1", "searchkey"}},
      {"eventref", {"eventid", "linkparid", "text1"}},
      {"eventim", {"eventid", "imageid"}},
      {"yearsort", {"yearsort", "sorty1"}},
      {"doctrine", {"docid", "descr", "category", "subcat", "catsort", "intro", "week", "weeksort"}},
      {"docref", {"docrefid", "docid", "linkparid", "rectype", "linktype", "ref1", "verse2", "partext", "text1", "f1",
                  "descr", "qseq", "sortno"}},
      {"doclink", {"docrefid", "linkparid", "book", "chap", "partext"}},
      {"sectconv", {"sectionid", "faithtrad"}},
      {"tutor", {"tutorid", "title1", "link1"}},
      {"images", {"imageid", "bimage", "bcaption", "ftype", "link1", "rectype", "linkparid", "sectionid", "book",
                  "chapter", "verse", "key1", "artist", "year", "imageurl", "mapkey", "imagetype", "subject", "color"}},
      {"master", {"masterid", "group", "menuname"}},
      {"religions", {"adherants"}},
      {"t50", {"key1"}},
      {"linkpic", {}},
      {"download", {"writingid", "routine", "yes_no", "status", "writer", "title", "weburl", "year", "rectype", "link"}},
      {"codeofcanon", {"weblink", "filename"}},
      {"canon", {"f1", "par", "partext", "sectionid", "subtitle1", "link1", "writingid", "personid"}},
      {"ccclinks", {"weblink", "filename", "sectionid", "linkparid"}},
      {"ccc", {"f1", "par", "partext", "verse", "writingid", "personid"}},
      {"prefs", {"prefkey", "download", "newtab", "tnote", "tnote2"}},
      {"bookmark", {"bookmarkid", "linkparid", "bookseq", "partext", "note", "category", "subtitle1", "sectionid",
                    "writingid", "personid"}},
      {"usercat", {"category"}},
      {"ftest", {"testno", "testname", "lastdate", "lastscore", "lastrating"}},
      {"fquest", {"testno", "questno", "question1", "answer1", "answer2", "answer3", "answer4", "answer5", "numans",
                  "correct", "myans", "sortno", "whytext"}},
      {"testrate", {"correct", "level"}},
      {"persona", {"personid", "name", "persona"}},
      {"writingsa", {"writingid", "titleshort", "writingsa", "persona"}},
      {"sectionsa", {"sectionid", "sectionsa", "writingsa"}},
      {"linkpara", {"linkparid", "partext", "sectionsa", "writingsa", "persona"}},
      {"partopara", {"linkparid", "childid", "sortid"}},
      {"personab", {"persona"}},
      {"writingsab", {"writingsa"}},
      {"sectionsab", {"sectionsa"}},
      {"linkparab", {"persona"}},
      {"asvfix", {"linkparid", "partext"}},
      {"asvsect", {"sectionid", "subtitle1"}},
      {"sites", {"kind", "prefix"}},
      // List tables that come with the library or that the main window opens before any tab fills them.
      {"lstsaints1", {"saintname", "summary", "image1", "sectionid", "esectionid", "bsectionid", "personid"}},
      {"lstsainti", {"arange", "minletter", "maxletter"}},
      {"lstImageType", {"rectype"}},
      {"lstdoccats", {"category"}},
      {"lstMass", {"subtitle1"}},
      {"lstchapters2", {"sectionid", "subtitle1", "subtitles"}},
      {"lsttopics", {"sectionid", "writingid", "subtitle1"}},
      {"lsttopics2", {"subtitle1"}},
      {"lstImageSubject", {"subject", "rectype"}},
      {"lstImageSubject2", {"subject"}},
      {"lstdocs", {"docid", "descr", "category"}},
      {"lsttrad", {"faithtrad"}},
      {"lstMassDetail", {"prefkey", "abbrev", "year", "link1", "linkparid", "web", "refind", "partext", "sectionid",
                         "father1", "personid", "titlelong", "subtitle1", "writingid"}},
      {"lstEvents2", {"title"}},
      {"lstSaintIndex2", {"saintname"}},
      {"lsttests", {"testno", "testname"}},
  };
  Session session(kHome);
  for (const auto& [table, fields] : layouts) {
    SCOPED_TRACE(table);
    auto& area = session.use(table, OpenMode::ReadOnly);
    // An expectation rather than an assertion, so that one run reports every absent field of a
    // table, with the table's name supplied by the trace.
    for (const auto& f : fields) EXPECT_TRUE(area.has_field(f)) << f;
  }
  // The stand-by lists are copies of their tables: one title per event, one name per saint.
  EXPECT_GT(open("events1")->record_count(), 0u);
  // Only the record counts are compared, not the titles. The check above that events1 has records
  // keeps two empty tables from passing as equal.
  EXPECT_EQ(open("lstevents2")->record_count(), open("events1")->record_count());
  EXPECT_EQ(open("lstsaintindex2")->record_count(), open("lstsaints1")->record_count());
  // The fields the paragraph merge copies by name keep the staging table's widths.
  auto linkpar = open("linkpar");
  // The widths must match exactly; a wider field fails just as a narrower one does.
  for (auto [field, width] : std::vector<std::pair<const char*, int>>{
           {"book", 20}, {"abbrev", 10}, {"link1", 200}, {"linkparid", 10}, {"chapter", 5}, {"verse", 5}})
    EXPECT_EQ(linkpar->field(linkpar->field_index(field)).width, width) << field;
  // Files the program reads besides the tables.
  for (const char* file : {"open1.htm", "tessarine_2_transparent.gif", "early.ico", "t50.dbf", "prefs.dbf"})
    EXPECT_TRUE(fs::exists(kHome / file)) << file;
}

TEST(SampleLibrary, FixedIdsResolve) {
  auto writings = open("writings");
  // Exactly one row is required for each id, so an id that is absent and an id that is used twice
  // both fail.
  for (long long w : {729, 806, 807, 809, 811, 812, 813, 814, 815, 816, 1070, 1371, 3649, 3650, 3663, 3704, 3711,
                      3737, 3758, 3759, 3760, 3761, 3792, 346})
    EXPECT_EQ(rows_where(*writings, "writingid", w).size(), 1u) << "writing " << w;
  auto person = open("person");
  for (long long p : {58, 59, 72, 83, 370, 467, 525})
    EXPECT_EQ(rows_where(*person, "personid", p).size(), 1u) << "person " << p;
  auto sections = open("sections");
  // Section id to the writing it must belong to. Section 12174 is expected to carry writing 0, so
  // a loop that assumed a real writing for every section would be wrong here.
  std::map<long long, long long> section_writing = {{5836, 807}, {12174, 0}, {12794, 816}, {22294, 3663},
                                                    {32122, 1371}, {32123, 1371}};
  for (auto [s, w] : section_writing) {
    auto rows = rows_where(*sections, "sectionid", s);
    // Must be an assertion, since the next line reads rows[0], which does not exist when the
    // section was not found.
    ASSERT_EQ(rows.size(), 1u) << "section " << s;
    EXPECT_EQ(id(*sections, rows[0], "writingid"), w) << "section " << s;
  }
  auto linkpar = open("linkpar");
  auto p = rows_where(*linkpar, "linkparid", 410552);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(id(*linkpar, p[0], "writingid"), 1070);
  EXPECT_EQ(rows_where(*open("images"), "imageid", 25).size(), 1u);
  // Unlike the ids above, preference key 1 only has to be present; the number of rows with it is
  // not checked.
  EXPECT_FALSE(rows_where(*open("prefs"), "prefkey", 1).empty());
}

// Each start-up repair tests one row of the data; in the delivered library every test must say
// "already done", or the first start would rewrite the library.
TEST(SampleLibrary, RepairsFindTheirWorkDone) {
  auto linkpar = open("linkpar");
  auto writings = open("writings");
  EXPECT_TRUE(rows_where(*linkpar, "linkparid", 0).empty());

  // First record of a writing in table order, or 0 when it has none; 0 cannot be mistaken for a
  // record because numbering starts at 1. Several checks below depend on which row comes first, so
  // reordering linkpar can break them even when its content is unchanged.
  auto first_of = [&](long long w) {
    auto rows = rows_where(*linkpar, "writingid", w);
    return rows.empty() ? std::size_t(0) : rows[0];
  };
  // Verse links of the NIV: its first row of section 5836 links to book 47, chapter 1, version 31.
  std::size_t niv = 0;
  // The rows come in table order, so stopping at the first one in section 5836 picks the row whose
  // link is compared. If none is found niv stays 0 and the assertion ends the test before record 0
  // is read.
  for (std::size_t r : rows_where(*linkpar, "writingid", 807))
    if (id(*linkpar, r, "sectionid") == 5836) {
      niv = r;
      break;
    }
  ASSERT_NE(niv, 0u);
  EXPECT_TRUE(tessarine::xbase::search_equal(text(*linkpar, niv, "link1"),
                                             "https://passage.example/passage/?book_id=47&chapter=1&version=31"));
  // It is not enough that writing 816 has paragraphs in section 12794: its very first row must be
  // one of them.
  EXPECT_EQ(id(*linkpar, first_of(816), "sectionid"), 12794);
  EXPECT_TRUE(rows_where(*writings, "writingid", 3736).empty());
  EXPECT_TRUE(rows_where(*writings, "writingid", 394).empty());
  std::string audio = text(*linkpar, first_of(3737), "link1");
  // Only the ending of the address is fixed; the rest of it may change without touching this test.
  EXPECT_EQ(audio.substr(audio.size() - 3), "mp3");
  EXPECT_NE(id(*linkpar, first_of(346), "personid"), 58);

  // Stays false both when the verse is absent and when its text is blank, so one expectation
  // covers the two cases.
  bool asv_verse = false;
  // The prefix test accepts a book called "Psalm" as well as "Psalms". The loop ends at the first
  // row for 115:1, whatever its text, so a later duplicate cannot hide a blank first one.
  for (std::size_t r : rows_where(*linkpar, "writingid", 3760))
    if (text(*linkpar, r, "book").rfind("Psalm", 0) == 0 && id(*linkpar, r, "chapter") == 115 &&
        id(*linkpar, r, "verse") == 1) {
      asv_verse = !text(*linkpar, r, "partext").empty();
      break;
    }
  EXPECT_TRUE(asv_verse);

  auto images = open("images");
  // Looks only at the first image that has a map key, then stops. The expected address is built
  // from that key: a key of 12, for example, would need a link ending in map12.htm.
  for (std::size_t r = 1; r <= images->record_count(); ++r) {
    std::string key = text(*images, r, "mapkey");
    if (key.empty()) continue;
    EXPECT_TRUE(tessarine::xbase::search_equal(text(*images, r, "link1"),
                                               "https://biblemap.example/main_pages/map_pages/map" + key + ".htm"));
    break;
  }
  // Canon law waits for its text: section 32122 holds one empty paragraph.
  int in_32122 = 0;
  // Writing 1371 owns section 32123 as well, so its rows are filtered by section before they are
  // counted. Both a second paragraph in 32122 and none at all would fail the count.
  for (std::size_t r : rows_where(*linkpar, "writingid", 1371))
    if (id(*linkpar, r, "sectionid") == 32122) {
      ++in_32122;
      EXPECT_TRUE(text(*linkpar, r, "partext").empty());
    }
  EXPECT_EQ(in_32122, 1);
  // Every writing has a paragraph (the repair that clears writings without any would otherwise
  // find work), and the persons from 553 on are marked as writers of classics.
  std::unordered_set<long long> with_text;
  // The writing ids are gathered in one pass over linkpar, so the loop below needs a hash lookup
  // for each writing instead of another walk over the whole table.
  for (std::size_t r = 1; r <= linkpar->record_count(); ++r) with_text.insert(id(*linkpar, r, "writingid"));
  for (std::size_t r = 1; r <= writings->record_count(); ++r)
    EXPECT_TRUE(with_text.count(id(*writings, r, "writingid"))) << "writing " << id(*writings, r, "writingid");
  auto person = open("person");
  // The range includes 553 and excludes 1000: persons with lower ids, and those from 1000 up, may
  // have any marks.
  for (std::size_t r = 1; r <= person->record_count(); ++r)
    if (id(*person, r, "personid") >= 553 && id(*person, r, "personid") < 1000) {
      EXPECT_EQ(text(*person, r, "writer"), "Y");
      EXPECT_EQ(text(*person, r, "classics"), "Y");
    }
  // The catechism's row comes first in download: the start-up writes its address there.
  EXPECT_EQ(id(*open("download"), 1, "writingid"), 806);
  // At least one writing is read online with a routine and an empty first paragraph, so the
  // download offer has something to offer.
  bool offer = false;
  // The two tests on the writing's own row come first, so the walk over linkpar made by first_of
  // is run only for writings that are online and have a routine. One match is enough to set the
  // flag.
  for (std::size_t r = 1; r <= writings->record_count(); ++r)
    if (text(*writings, r, "web") == "Y" && !text(*writings, r, "routine").empty() &&
        text(*linkpar, first_of(id(*writings, r, "writingid")), "partext").empty())
      offer = true;
  EXPECT_TRUE(offer);
}

TEST(SampleLibrary, BibleTranslationsHoldTheirChapters) {
  auto linkpar = open("linkpar");
  auto sections = open("sections");
  auto books = open("books");
  // The counts are exact, so a verse lost or doubled by the builder shows up here. The two
  // translations differ by seven rows, so one number cannot serve for both.
  EXPECT_EQ(rows_where(*linkpar, "writingid", 811).size(), 31102u);
  EXPECT_EQ(rows_where(*linkpar, "writingid", 814).size(), 31095u);
  std::map<long long, std::string> title;
  // Section titles are loaded once by id, because the loop below needs one for every Bible
  // paragraph and a table walk for each would be far too slow.
  for (std::size_t r = 1; r <= sections->record_count(); ++r) title[id(*sections, r, "sectionid")] = text(*sections, r, "subtitle1");
  std::set<long long> translations = {729, 807, 809, 811, 812, 813, 814, 815, 3649, 3650, 3758, 3759, 3760, 3761, 3792};
  std::set<long long> seen;
  for (std::size_t r = 1; r <= linkpar->record_count(); ++r) {
    long long w = id(*linkpar, r, "writingid");
    if (!translations.count(w)) continue;
    seen.insert(w);
    std::string book = text(*linkpar, r, "book");
    const std::string& t = title[id(*linkpar, r, "sectionid")];
    // A verse of Genesis chapter 1 must lie in a section titled "Genesis 1". A paragraph whose
    // section does not exist gets an empty title from the map and fails too. The assertion stops
    // at the first mismatch instead of reporting thousands.
    ASSERT_EQ(t, book + " " + std::to_string(id(*linkpar, r, "chapter"))) << "paragraph " << id(*linkpar, r, "linkparid");
  }
  // Set equality proves that each of the fifteen translations has at least one paragraph; without
  // it, a translation with no rows would slip through the loop unnoticed.
  EXPECT_EQ(seen, translations);
  // Canon order, the Old Testament below 48.
  ASSERT_EQ(books->record_count(), 66u);
  EXPECT_EQ(text(*books, 1, "book"), "Genesis");
  // Records 39 and 40 are the two sides of the border between the Testaments. The bookseq value,
  // not the record number, is what is compared with 48, and the test of the greek table relies on
  // the same limit.
  EXPECT_LT(id(*books, 39, "bookseq"), 48);
  EXPECT_EQ(text(*books, 39, "otnt"), "OT");
  EXPECT_GE(id(*books, 40, "bookseq"), 48);
  EXPECT_EQ(text(*books, 40, "testament"), "New");
  // The exporter's mends: no glued words at the notes, no glossary after the last verse, no
  // pilcrows.
  for (std::size_t r : rows_where(*linkpar, "writingid", 814)) {
    std::string t = linkpar->get(r, "partext").text();
    ASSERT_EQ(t.find("Godcreated"), std::string::npos);
    ASSERT_EQ(t.find("Glossary"), std::string::npos);
  }
  // The pilcrow is sought as the single byte B6. That byte is also the second one of its UTF-8
  // form, so the mark is found in either encoding.
  for (std::size_t r : rows_where(*linkpar, "writingid", 811))
    ASSERT_EQ(linkpar->get(r, "partext").text().find('\xB6'), std::string::npos);
}

TEST(SampleLibrary, StrongsNumbersStandInTheTextInBothForms) {
  auto greek = open("greek");
  auto strong3 = open("strong3");
  std::map<long long, std::string> rtype;
  for (std::size_t r = 1; r <= strong3->record_count(); ++r) rtype[id(*strong3, r, "strong")] = text(*strong3, r, "rtype");
  // John 3:16 carries Greek numbers in angle brackets, Genesis 1:1 Hebrew ones in parentheses,
  // and each number has its dictionary row of the matching kind.
  std::string john, genesis;
  for (std::size_t r = 1; r <= greek->record_count(); ++r) {
    std::string book = text(*greek, r, "book");
    // The expectation inside this branch runs only if the verse exists. An absent verse is caught
    // after the loop, where searching the still empty string finds nothing.
    if (book == "John" && id(*greek, r, "chapter") == 3 && id(*greek, r, "verse") == 16) {
      john = greek->get(r, "partext").text();
      EXPECT_GE(id(*greek, r, "bookseq"), 48);
    }
    if (book == "Genesis" && id(*greek, r, "chapter") == 1 && id(*greek, r, "verse") == 1) {
      genesis = greek->get(r, "partext").text();
      EXPECT_LT(id(*greek, r, "bookseq"), 48);
    }
  }
  EXPECT_NE(john.find("loved <25>"), std::string::npos) << john;
  EXPECT_NE(genesis.find("God (10430)"), std::string::npos) << genesis;
  // A number without a dictionary row yields an empty string from the map, which differs from "G",
  // so a missing row and a wrong kind both fail.
  EXPECT_EQ(rtype[25], "G");
  EXPECT_EQ(rtype[10430], "T");
  EXPECT_EQ(greek->record_count(), 31102u);
}

// The interlinear view holds every tagged word of the KJV in reading order, with the
// dictionary's headword, transliteration and gloss: Greek in the New Testament, Hebrew in the Old.
TEST(SampleLibrary, InterlinearHoldsTheTaggedWordsOfEveryVerse) {
  auto interl = open("interl");
  struct Word {
    std::string english, greekword, lemma;
    long long strong;
  };
  std::map<std::string, std::vector<Word>> verses;
  long long last = 0;
  for (std::size_t r = 1; r <= interl->record_count(); ++r) {
    // Each sort1 must be greater than the one before, starting above 0. This rejects duplicates as
    // well as disorder, and shows that the stored record order is already the reading order.
    ASSERT_GT(id(*interl, r, "sort1"), last);
    last = id(*interl, r, "sort1");
    std::string key = text(*interl, r, "book") + " " + std::to_string(id(*interl, r, "chapter")) + ":" +
                      std::to_string(id(*interl, r, "verse"));
    // Only three verses are kept for the detailed checks below; for the other rows the order and
    // the transliteration are checked as they pass.
    if (key == "John 3:16" || key == "Genesis 1:1" || key == "Revelation 22:21")
      verses[key].push_back({text(*interl, r, "english"), text(*interl, r, "greekword"), text(*interl, r, "lemma"),
                             id(*interl, r, "strong")});
    if (key == "John 3:16") EXPECT_FALSE(text(*interl, r, "gloss").empty());
    // Transliterations hold letters, never the dictionary's markup nor a letter lost on the way.
    const std::string word = text(*interl, r, "greekword");
    if (word.find_first_of("<?") != std::string::npos) ADD_FAILURE() << key << ": " << word;
  }
  const auto& john = verses["John 3:16"];
  // The size is asserted before the indexing. Positions count from 0, so john[3] is the fourth
  // tagged word of the verse.
  ASSERT_EQ(john.size(), 22u);
  EXPECT_EQ(john[0].english, "For");
  EXPECT_EQ(john[0].strong, 1063);
  EXPECT_EQ(john[3].english, "loved");
  EXPECT_EQ(john[3].strong, 25);
  EXPECT_EQ(john[3].lemma, "A)GAPA/W");
  EXPECT_EQ(john.back().english, "life");
  const auto& genesis = verses["Genesis 1:1"];
  ASSERT_FALSE(genesis.empty());
  EXPECT_EQ(genesis[1].english, "God");
  EXPECT_EQ(genesis[1].strong, 10430);
  // Some letters are stored as numeric entities and others as single bytes. A hex escape swallows
  // every hex digit after it; these end in time because h and y are not hex digits, but a letter
  // from a to f there would change the byte.
  EXPECT_EQ(genesis[1].greekword, "'&#277;l\xF4h\xEEym");
  EXPECT_EQ(genesis[1].lemma, "&#1488;&#1500;&#1492;&#1497;&#1501;");  // the Hebrew letters
  // The closing verse of the New Testament has words, so the table reaches the end of the text.
  EXPECT_FALSE(verses["Revelation 22:21"].empty());
}

// Gives the first matching verse of writing 811, untrimmed, or an empty string when there is none.
// In the caller a search in that empty string finds nothing, so an absent verse fails there.
std::string verse_text_of(const Table& t, const std::string& book, long long chapter, long long verse) {
  for (std::size_t r = 1; r <= t.record_count(); ++r)
    if (id(t, r, "writingid") == 811 && text(t, r, "book") == book && id(t, r, "chapter") == chapter &&
        id(t, r, "verse") == verse)
      return t.get(r, "partext").text();
  return {};
}

// The divine name stands in capitals wherever the module marks it, also inside the words the
// translators supplied, in the plain and in the tagged text; "Lord" for the other name stays.
TEST(SampleLibrary, DivineNameStandsInCapitals) {
  // One verse and the form of the name it must show: with divine set, "LORD" and no "Lord";
  // without it, the reverse. Each verse was chosen to hold only one of the forms, and a new case
  // has to keep to that.
  struct Case {
    std::string book;
    long long chapter, verse;
    bool divine;
  };
  const std::vector<Case> cases = {
      {"Numbers", 23, 15, true},     {"Deuteronomy", 16, 10, true}, {"Deuteronomy", 33, 12, true},
      {"1 Samuel", 3, 17, true},     {"1 Samuel", 16, 7, true},     {"1 Kings", 13, 22, true},
      {"2 Kings", 23, 19, true},     {"2 Chronicles", 3, 1, true},  {"2 Chronicles", 17, 4, true},
      {"2 Chronicles", 18, 21, true}, {"Genesis", 2, 4, true},      {"Genesis", 18, 3, false},
      {"Exodus", 9, 29, true},       {"Psalms", 24, 1, true},
  };
  auto linkpar = open("linkpar");
  auto greek = open("greek");
  // The possessive after the name keeps its small letter, as the printed text has it.
  std::size_t possessives = 0;
  for (std::size_t r = 1; r <= linkpar->record_count(); ++r) {
    if (id(*linkpar, r, "writingid") != 811) continue;
    const std::string t = linkpar->get(r, "partext").text();
    EXPECT_EQ(t.find("LORD\x92S"), std::string::npos) << t;
    EXPECT_EQ(t.find("\\nd"), std::string::npos) << t;  // no marker of another format left as text
    // Counts paragraphs, not occurrences: a verse with the possessive twice adds one.
    if (t.find("LORD\x92s") != std::string::npos) ++possessives;
  }
  EXPECT_EQ(possessives, 105u);  // 104 within the mark, and 2 Samuel 21:7, opened by a stray marker
  EXPECT_NE(verse_text_of(*linkpar, "Psalms", 68, 4).find("by his name JAH,"), std::string::npos);
  // Writing 0 means that the writing does not matter. It is used for the greek table, and because
  // that test comes first, writingid is not read there at all.
  auto verse_text = [](const Table& t, const Case& c, long long writing) {
    for (std::size_t r = 1; r <= t.record_count(); ++r)
      if ((writing == 0 || id(t, r, "writingid") == writing) && text(t, r, "book") == c.book &&
          id(t, r, "chapter") == c.chapter && id(t, r, "verse") == c.verse)
        return t.get(r, "partext").text();
    return std::string();
  };
  for (const Case& c : cases) {
    for (const std::string& t : {verse_text(*linkpar, c, 811), verse_text(*greek, c, 0)}) {
      SCOPED_TRACE(c.book + " " + std::to_string(c.chapter) + ":" + std::to_string(c.verse) + ": " + t);
      // Empty text has to be ruled out first, since the last check, that the other form is absent,
      // would hold for it.
      ASSERT_FALSE(t.empty());
      EXPECT_NE(t.find(c.divine ? "LORD" : "Lord"), std::string::npos);
      // The search is case-sensitive, so "Lord" does not match inside "LORD". For Genesis 18:3,
      // the case without the divine name, the text must contain "Lord" and nowhere "LORD".
      EXPECT_EQ(t.find(c.divine ? "Lord" : "LORD"), std::string::npos);
    }
  }
}

// Every history period of the sample has its events: a walk through the periods meets no empty
// page unless its own copy of the library was emptied.
TEST(SampleLibrary, EveryHistoryPeriodHasEvents) {
  auto years = open("yearsort");
  auto events = open("events1");
  std::map<std::string, int> count;
  // Events are counted by the same trimmed label that the yearsort table holds, so a period
  // spelled differently in the two tables gets a count of 0 and fails below.
  for (std::size_t r = 1; r <= events->record_count(); ++r) ++count[text(*events, r, "yearsort")];
  ASSERT_GT(years->record_count(), 2u);
  for (std::size_t r = 1; r <= years->record_count(); ++r) {
    const std::string period = text(*years, r, "yearsort");
    // The row labelled ALL is left out, as no event has to carry that label.
    if (period != "ALL") EXPECT_GT(count[period], 0) << period;
  }
  EXPECT_EQ(count["1st Century"], 3);
}

TEST(SampleLibrary, SameSourcesGiveTheSameBytes) {
  TempDir again("tessarine_library_again");
  ASSERT_EQ(mklibrary(again.path).substr(0, 2), "0:");
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(kHome)) {
    // Both files are read in binary mode, since text mode may translate line ends on some
    // platforms and hide a difference.
    std::ifstream a(e.path(), std::ios::binary), b(again.path / e.path().filename(), std::ios::binary);
    ASSERT_TRUE(b) << e.path().filename();
    std::stringstream sa, sb;
    sa << a.rdbuf();
    sb << b.rdbuf();
    // The comparison is wrapped in ASSERT_TRUE so that a failure prints the file's name and not
    // the whole content of two tables.
    ASSERT_TRUE(sa.str() == sb.str()) << e.path().filename() << " differs between two builds";
    ++files;
  }
  // Guards against a loop that passed because the folder held few files or none.
  EXPECT_GT(files, 60u);
}

// The search cache mklibrary writes beside the paragraphs is read as it stands, and answers as
// the plain walk over the table does.
TEST(SampleLibrary, SearchCacheFileAnswersAsThePlainWalk) {
  auto linkpar = open("linkpar");
  // One cache object serves all the queries, so those after the first also test that it answers
  // correctly when it is reused.
  tessarine::reader::LinkparCache cache;
  const std::vector<tessarine::reader::TextQuery> queries = {
      {"grace", "", false}, {"Israel", "", false}, {"lord", "mercy", false}, {"god's", "", false}, {"race", "", true}};
  for (const auto& q : queries) {
    const auto expected = tessarine::reader::plain_search(*linkpar, true, {}, q);
    // Two empty results would agree with each other, so each query must really find something
    // before the comparison counts.
    EXPECT_FALSE(expected.empty()) << q.word1;
    EXPECT_EQ(cache.search(linkpar, true, {}, q), expected) << q.word1;
    EXPECT_TRUE(cache.read_from_file()) << "the file beside the table was not read";
  }
}

TEST(SampleLibrary, ScaleAddsWritingsUpToTheGivenSize) {
  TempDir big("tessarine_library_scale");
  ASSERT_EQ(mklibrary(big.path, "--scale 200000").substr(0, 2), "0:");
  auto linkpar = open("linkpar", big.path);
  auto sections = open("sections", big.path);
  // The scale is the total number of paragraphs, the ordinary library included, and not the number
  // added to it.
  EXPECT_EQ(linkpar->record_count(), 200000u);
  std::unordered_set<long long> ids, section_ids;
  for (std::size_t r = 1; r <= sections->record_count(); ++r)
    ASSERT_TRUE(section_ids.insert(id(*sections, r, "sectionid")).second);
  for (std::size_t r = 1; r <= linkpar->record_count(); ++r) {
    ASSERT_TRUE(ids.insert(id(*linkpar, r, "linkparid")).second) << "paragraph id used twice";
    ASSERT_TRUE(section_ids.count(id(*linkpar, r, "sectionid"))) << "paragraph in a missing section";
  }
  // Each generated volume is the KJV text again, paragraph by paragraph, in sections of its own
  // that its paragraphs name, the last volume cut short as well.
  std::unordered_map<long long, long long> generated_sections;  // section: its writing
  // Writing ids above 900000 mark the generated volumes; the same limit is used in the loop below,
  // and the two must change together.
  for (std::size_t r = 1; r <= sections->record_count(); ++r)
    if (id(*sections, r, "writingid") > 900000)
      generated_sections[id(*sections, r, "sectionid")] = id(*sections, r, "writingid");
  std::vector<std::string> kjv;
  std::unordered_set<long long> named;
  std::size_t generated = 0;
  for (std::size_t r = 1; r <= linkpar->record_count(); ++r) {
    const long long writing = id(*linkpar, r, "writingid");
    // The KJV verses are collected during the same pass that checks the copies, so they must stand
    // in the table before the generated rows.
    if (writing == 811) kjv.push_back(linkpar->get(r, "partext").text());
    if (writing <= 900000) continue;
    ++generated;
    const long long par = id(*linkpar, r, "par");
    // Paragraph numbers start at 1 while the vector starts at 0, so par 1 is compared with kjv[0].
    // The range is checked before the indexing, and the lower bound goes first so that the cast
    // never sees a negative number.
    ASSERT_TRUE(par >= 1 && static_cast<std::size_t>(par) <= kjv.size()) << "record " << r;
    ASSERT_EQ(linkpar->get(r, "partext").text(), kjv[par - 1]) << "record " << r;
    const long long section = id(*linkpar, r, "sectionid");
    ASSERT_EQ(generated_sections.count(section), 1u) << "record " << r;
    ASSERT_EQ(generated_sections[section], writing) << "record " << r;
    named.insert(section);
  }
  // With 31102 verses in the KJV, this asks for more than 124408 generated paragraphs, which is
  // more than four full volumes.
  EXPECT_GT(generated, kjv.size() * 4);
  EXPECT_NE(generated % kjv.size(), 0u) << "the last volume is whole: nothing cut short is tried";
  // The loop has already proved that every named section is a generated one, so equal sizes mean
  // that each generated section has at least one paragraph.
  EXPECT_EQ(named.size(), generated_sections.size()) << "a generated section without paragraphs";
}

TEST(SampleLibrary, RefusesToReplaceAFolderThatIsNotALibrary) {
  TempDir dir("tessarine_library_foreign");
  fs::create_directories(dir.path);
  // The stream is a temporary, destroyed at the end of the statement, so the file is written and
  // closed before the builder runs.
  std::ofstream(dir.path / "notes.txt") << "keep me";
  std::string result = mklibrary(dir.path);
  // Both halves are needed: the builder must report failure, and the file that was there before
  // must still exist.
  EXPECT_NE(result.substr(0, 2), "0:");
  EXPECT_TRUE(fs::exists(dir.path / "notes.txt"));
}
