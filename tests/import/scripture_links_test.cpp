// The scripture-reference linker over a small library of verses and citing paragraphs.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "common/library_ids.h"
#include "documents_fixture.h"
#include "import/council_documents.h"
#include "import/scripture_links.h"
#include "import_fixture.h"
#include "xbase/text.h"

namespace tessarine::import {
namespace {

using testing::ImportLibrary;

// A verse is known by its place in kVerses: its linkparid is 1000 plus that index.
struct Verse {
  const char* book;
  int chapter, verse;
};

class ScriptureLinks : public ::testing::Test {
 protected:
  // Verse ids: 1000 + index in kVerses.
  static constexpr Verse kVerses[] = {{"John", 3, 16},        {"John", 3, 17},        {"1 Corinthians", 3, 16},
                                      {"1 Corinthians", 4, 2}, {"Matthew", 5, 3},      {"Matthew", 5, 4},
                                      {"Romans", 5, 3},        {"Romans", 5, 4},       {"Romans", 5, 5},
                                      {"Romans", 5, 6},        {"Romans", 5, 7},       {"Romans", 5, 8},
                                      {"Romans", 5, 9},        {"Romans", 5, 10},      {"Romans", 5, 11},
                                      {"Romans", 5, 12},       {"John", 4, 2}};
  // Links from and to paragraph `id`, as (verse book chapter:verse) text, each direction once.
  std::set<std::string> links_of(long long id) {
    // The set hides repeated links, so rows are also counted in each direction. Unequal counts
    // mean that some link was written one way only.
    std::set<std::string> out;
    const xbase::Table& pp = f.session.use("partopar").table();
    std::size_t to_count = 0, from_count = 0;
    for (std::size_t r = 1; r <= pp.record_count(); ++r) {
      long long a = static_cast<long long>(pp.get(r, "linkparid").number()), b = static_cast<long long>(pp.get(r, "childid").number());
      if (a == id) ++from_count, out.insert(name(b));
      if (b == id) ++to_count;
    }
    EXPECT_EQ(from_count, to_count) << id;
    return out;
  }
  static std::string name(long long verse_id) {
    // The id must lie between 1000 and 1016, as it is used as an index without a check. For
    // example, 1003 gives "1 Corinthians 4:2".
    const Verse& v = kVerses[verse_id - 1000];
    return std::string(v.book) + " " + std::to_string(v.chapter) + ":" + std::to_string(v.verse);
  }
  // Writes the three tables the linker works on: abbreviations with their full book names, an
  // empty link table, and the paragraphs together with the verses. It must run before the linker
  // or any helper that opens these tables.
  void library(const std::vector<std::string>& paragraphs) {
    f.lib.table("abbrev", {{"abbrev", 'C', 10}, {"book", 'C', 20}},
                {{"Jn", "John"}, {"John", "John"}, {"1 Cor", "1 Corinthians"}, {"Rom", "Romans"}, {"Mt", "Matthew"}});
    f.lib.table("partopar", {{"linkparid", 'N', 10}, {"childid", 'N', 10}, {"sortid", 'N', 10}});
    f.lib.table("linkpar",
                {{"linkparid", 'N', 10}, {"writingid", 'N', 10}, {"partext", 'M'}, {"refind", 'C', 1},
                 {"book", 'C', 20}, {"chapter", 'N', 5}, {"verse", 'N', 5}},
                rows(paragraphs));
  }
  // Citing paragraphs come first and get ids from 1, so a paragraph's id is also its record
  // number. After them come one paragraph of another writing and then the verses.
  support::Rows rows(const std::vector<std::string>& paragraphs) {
    support::Rows out;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) out.push_back({static_cast<long long>(i + 1), 50, paragraphs[i], ""});
    out.push_back({99, 51, "Jn 3:16 in another writing", ""});
    for (std::size_t i = 0; i < std::size(kVerses); ++i)
      out.push_back({1000 + static_cast<long long>(i), common::ids::kRsv, "verse", "", kVerses[i].book,
                     kVerses[i].chapter, kVerses[i].verse});
    return out;
  }
  // Uses the id as a record number, which holds only for the citing paragraphs. The row with id 99
  // has to be asked for by its position instead.
  std::string refind(long long id) {
    const xbase::Table& lp = f.session.use("linkpar").table();
    return lp.get(static_cast<std::size_t>(id), "refind").text();
  }
  ImportLibrary f;
};

TEST_F(ScriptureLinks, LinksEachCitedVerseBothWaysAndMarksTheParagraph) {
  struct Case {
    std::string text;
    std::set<std::string> linked;
    bool marked;
  };
  // A paragraph is marked once a citation is recognised, even when no verse can be linked. "Jn
  // 3:16-2" links nothing although John 4:2 is in the library, and "10:30" stays unmarked although
  // earlier paragraphs named a book. The huge range end is too large for 32 bits and must still
  // yield just Romans 5:12.
  const std::vector<Case> cases = {
      {"For God so loved the world (Jn 3:16).", {"John 3:16"}, true},
      {"See (cf.Jn 3:17) and more.", {"John 3:17"}, true},  // a bracket glued to the book is dropped
      {"As written in 1 Cor 3:16; 4:2 the temple.", {"1 Corinthians 3:16", "1 Corinthians 4:2"}, true},
      {"Blessed Mt 5:3 and 5:4 too.", {"Matthew 5:3", "Matthew 5:4"}, true},
      {"Hope Rom 5:3-12 in all.",
       {"Romans 5:3", "Romans 5:4", "Romans 5:5", "Romans 5:6", "Romans 5:7", "Romans 5:8", "Romans 5:9",
        "Romans 5:10", "Romans 5:11", "Romans 5:12"},
       true},
      {"Into the next chapter Jn 3:16-2 here.", {}, true},  // a range ending in the next chapter
      {"We met at 10:30 in the morning.", {}, false},
      {"A verse the RSV lacks: Jn 9:99.", {}, true},
      {"A range past the end Rom 5:12-99999999999 stops.", {"Romans 5:12"}, true},
  };
  std::vector<std::string> texts;
  for (const auto& c : cases) texts.push_back(c.text);
  library(texts);
  // All cases run in one pass over writing 50, so a book named in one paragraph is still
  // remembered in the next.
  tsvq3_partopar(f.env, 50);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(links_of(static_cast<long long>(i + 1)), cases[i].linked) << cases[i].text;
    EXPECT_EQ(refind(static_cast<long long>(i + 1)), cases[i].marked ? "R" : " ") << cases[i].text;
  }
  // This is the row with id 99: it cites Jn 3:16 but belongs to writing 51, so it must stay
  // unmarked.
  EXPECT_EQ(refind(static_cast<long long>(cases.size() + 1)), " ");  // another writing's paragraph

  // A second run adds nothing.
  std::size_t count = f.session.use("partopar").table().record_count();
  // Comparing row counts catches doubled links, which the sets from links_of would not show.
  tsvq3_partopar(f.env, 50);
  EXPECT_EQ(f.session.use("partopar").table().record_count(), count);
}

// The first paragraph names John and the second gives only "4:2" after a semicolon. The library
// also holds 1 Corinthians 4:2, so the expected John 4:2 shows which book was carried over.
TEST_F(ScriptureLinks, AListMarkLetsThePreviousBookInFromAnEarlierParagraph) {
  // The previous book carries over from one paragraph to the next within a run.
  library({"First Jn 3:16 here.", "then ; 4:2 again", "item ; 10:30 here"});
  tsvq3_partopar(f.env, 50);
  EXPECT_EQ(links_of(2), std::set<std::string>{"John 4:2"});
  EXPECT_EQ(refind(3), "R");  // "10:30" after a list mark takes the previous book too
  // John 10:30 is not among the verses, so the paragraph is marked but gets no link.
  EXPECT_TRUE(links_of(3).empty());
}

// A re-import appends the paragraphs that are new at the end of the table, after rows of other
// writings: the linker still reads every paragraph of the writing.
TEST(ScriptureLinksAfterReimport, EveryParagraphOfTheWritingIsLinkedWhereverItLies) {
  testing::DocumentLibrary lib("tsunit_red");
  lib.f.lib.table("abbrev", {{"abbrev", 'C', 10}, {"book", 'C', 20}}, {{"Jn", "John"}});
  lib.f.lib.table("partopar", {{"linkparid", 'N', 10}, {"childid", 'N', 10}, {"sortid", 'N', 10}});
  // Records 1 to 138 become paragraphs 1 to 137 (records 4 and 5 are joined); records 147 on
  // become paragraphs 139 on.
  std::vector<std::string> page = testing::labels(149);
  page[1] = "Second, as Jn 3:16 says.";   // paragraph 2
  page[14] = "Fourteenth, Jn 3:17 too.";  // paragraph 14
  lib.page("tsunit_red", page);
  ASSERT_TRUE(tsunit_red(lib.f.env));

  // The Bible's verses arrive after the first import and lie after the writing's rows.
  xbase::Table& lp = lib.f.session.use("linkpar").table();
  const long long verses[][2] = {{3, 16}, {3, 17}, {4, 2}, {4, 3}};
  for (std::size_t i = 0; i < std::size(verses); ++i) {
    std::size_t r = lp.append_blank();
    lp.put(r, "linkparid", xbase::Value(static_cast<long long>(800 + i)));
    lp.put(r, "writingid", xbase::Value(common::ids::kRsv));
    lp.put(r, "book", xbase::Value("John"));
    lp.put(r, "chapter", xbase::Value(verses[i][0]));
    lp.put(r, "verse", xbase::Value(verses[i][1]));
  }

  // The page grew by six records: paragraphs 142 to 147 are new and appended after the verses.
  page = testing::labels(155);
  page[1] = "Second, as Jn 3:16 says.";
  page[14] = "Fourteenth, Jn 3:17 too.";
  page[151] = "New at 144: Jn 4:2.";
  page[154] = "New at 147: Jn 4:3.";
  lib.page("tsunit_red", page);
  ASSERT_TRUE(tsunit_red(lib.f.env));
  ASSERT_EQ(lib.section_texts(501).size(), 147u);
  ASSERT_EQ(lp.get(lp.record_count(), "writingid").integer(), 7);  // after the verses

  tsvq3_partopar(lib.f.env, 7);
  // (paragraph number, verse id) for every reference, both ways.
  std::set<std::pair<long long, long long>> found;
  const xbase::Table& pp = lib.f.session.use("partopar").table();
  std::map<long long, long long> par_of;
  for (std::size_t r = 1; r <= lp.record_count(); ++r)
    if (lp.get(r, "writingid").integer() == 7) par_of[lp.get(r, "linkparid").integer()] = lp.get(r, "par").integer();
  for (std::size_t r = 1; r <= pp.record_count(); ++r) {
    long long from = pp.get(r, "linkparid").integer(), to = pp.get(r, "childid").integer();
    if (par_of.count(from)) found.emplace(par_of[from], to);
    if (par_of.count(to)) found.emplace(par_of[to], -from);
  }
  EXPECT_EQ(found, (std::set<std::pair<long long, long long>>{
                       {2, 800}, {2, -800}, {14, 801}, {14, -801}, {144, 802}, {144, -802}, {147, 803}, {147, -803}}));
  std::set<long long> marked;
  for (std::size_t r = 1; r <= lp.record_count(); ++r)
    if (lp.get(r, "writingid").integer() == 7 && lp.get(r, "refind").text() == "R") marked.insert(lp.get(r, "par").integer());
  EXPECT_EQ(marked, (std::set<long long>{2, 14, 144, 147}));
}

}  // namespace
}  // namespace tessarine::import
