// The text searches end to end over small libraries: which rows reach linkpar2 and in what
// order, the messages and the 500 question, and the fast road against the plain one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <functional>
#include <thread>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "platform/variables.h"
#include "reader/search.h"
#include "support/child_process.h"
#include "support/fixture.h"
#include "support/scripted_ui.h"
#include "xbase/change_log.h"
#include "xbase/session.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace tessarine::reader {
namespace {

using xbase::Value;
using support::Field;
using support::Rows;

// The order of these fields is relied on elsewhere: para fills its values in this order, the
// result table repeats it after its two word columns, and the verse test writes chapter and verse
// by their positions, 7 and 8.
const std::vector<Field> kLinkpar = {
    {"linkparid", 'N', 10}, {"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"personid", 'N', 10},
    {"partext", 'M', 0},    {"par", 'N', 5},        {"book", 'C', 20},      {"chapter", 'N', 5},
    {"verse", 'N', 5},      {"abbrev", 'C', 10},    {"bookseq", 'N', 10},   {"link1", 'C', 200},
    {"refind", 'C', 1},
};

// One paragraph: id, writing, writer, book, bookseq, text.
Rows::value_type para(long long id, long long writing, long long person, const std::string& book, double bookseq,
                      const std::string& text) {
  // Thirteen values, one for each field of kLinkpar in the same order. Section and paragraph
  // number are fixed at 1, chapter and verse at 0, so a test that needs other values must
  // overwrite them in the returned row.
  return {Value(static_cast<double>(id)), Value(1), Value(static_cast<double>(writing)),
          Value(static_cast<double>(person)), Value(text), Value(1), Value(book), Value(0), Value(0),
          Value("ab"), Value(bookseq), Value(""), Value("")};
}

// Walks by record number from 1 to the count, so the list shows the order in which the rows were
// written to the table. It does not look at deletion marks, so a row marked deleted would be
// listed too.
std::vector<long long> ids_of(xbase::Session& s, std::string_view table) {
  std::vector<long long> out;
  xbase::Table& t = s.area(table).table();
  for (std::size_t r = 1; r <= t.record_count(); ++r) out.push_back(t.get(r, "linkparid").integer());
  return out;
}

// Takes each field as its stored text, padding included, so comparing two such copies also catches
// differences in the word columns or in their widths. The copy stays valid after the next search
// has replaced the table.
std::vector<std::vector<std::string>> contents(xbase::Session& s, std::string_view table) {
  std::vector<std::vector<std::string>> out;
  xbase::Table& t = s.area(table).table();
  for (std::size_t r = 1; r <= t.record_count(); ++r) {
    std::vector<std::string> row;
    for (int f = 0; f < static_cast<int>(t.fields().size()); ++f) row.push_back(t.get(r, f).text());
    out.push_back(row);
  }
  return out;
}

// The session is held by pointer because it can be opened only after the constructor has written
// the table into the folder. Members are destroyed in reverse order, so the cache and the session
// go before the library folder they work on.
struct Library {
  support::TempLibrary lib;
  std::unique_ptr<xbase::Session> session;
  support::ScriptedUi ui;
  platform::Variables vars;
  LinkparCache cache{4};

  // The numbers in deleted are record numbers counted from 1, not paragraph ids: {4} marks the
  // fourth row given.
  explicit Library(const Rows& rows, const std::vector<std::size_t>& deleted = {}) {
    lib.table("linkpar", kLinkpar, rows, deleted);
    session = std::make_unique<xbase::Session>(lib.folder());
    session->set_hide_deleted(true);
    ui.answer_by_default();
  }
  // A null cache sends the search down the plain road, and a cache down the fast one. The context
  // points into this object and must not outlive it.
  SearchContext ctx(bool fast) { return SearchContext{*session, ui, vars, fast ? &cache : nullptr}; }
  // Searches with no box ticked and no writer or writing, so the words alone decide which
  // paragraphs are found.
  bool all(std::string_view w1, std::string_view w2 = "", bool fast = true) {
    auto c = ctx(fast);
    return writings_search(c, w1, w2, WritingsBoxes{}, 'S', 0, 0, false);
  }
};

// The parameter is handed on as the fast flag, so each test of this suite must hold word for word
// on both roads.
class SearchRoads : public ::testing::TestWithParam<bool> {};

TEST_P(SearchRoads, WordsMatchIgnoringCaseInsideWordsInAnyOrder) {
  Library l({
      para(10, 1, 1, "CCC", 5, "Amazing Grace how sweet"),   // 1
      para(11, 1, 1, "CCC", 1, "the human race"),            // 2
      para(12, 1, 1, "CCC", 5, "peace and GRACE"),           // 3
      para(13, 1, 1, "CCC", 5, "grace deleted"),             // 4, deleted
      para(9, 1, 1, "CCC", 5, "no match here"),              // 5
      para(8, 1, 1, "CCC", 5, "Peace first, then grace"),    // 6
  }, {4});
  struct Case {
    const char* w1;
    const char* w2;
    std::vector<long long> ids;  // in bookseq, linkparid order
  };
  // Id 11 leads where it matches because its bookseq is 1; the others share bookseq 5 and follow
  // by id, 8, 10, 12, although they were stored as 10, 12, 8. Id 13 contains "grace" but is
  // deleted, so no case may list it.
  const Case cases[] = {
      {"race", "", {11, 8, 10, 12}},
      {"  GRACE ", "", {8, 10, 12}},
      {"grace", "peace", {8, 12}},
      {"peace", "grace", {8, 12}},
      {"grace", "race", {8, 10, 12}},  // both words may share one occurrence
      {"zzz", "", {}},
  };
  for (const Case& c : cases) {
    // The returned flag is left aside because the "zzz" case finds nothing. That case also shows
    // that a search without matches empties linkpar2, which still held three rows from the case
    // before.
    l.all(c.w1, c.w2, GetParam());
    EXPECT_EQ(ids_of(*l.session, "linkpar2"), c.ids) << c.w1 << "/" << c.w2;
  }
}

// A person types the straight apostrophe and quotation mark; the texts hold the curly ones
// (Windows-1252 0x91-0x94) as often as the straight: each matches the others, also where a
// word begins or ends with one.
TEST_P(SearchRoads, StraightAndCurlyQuotesMatchEachOther) {
  Library l({
      para(1, 1, 1, "PR", 1, "the earth is God\x92s"),        // right single quotation mark
      para(2, 1, 1, "PR", 2, "God's own word"),                // straight
      para(3, 1, 1, "PR", 3, "the \x91God\x92 of Abraham"),   // left and right
      para(4, 1, 1, "PR", 4, "he said \x93Peace be with you\x94"),
      para(5, 1, 1, "PR", 5, "he said \"peace\" again"),
      para(6, 1, 1, "PR", 6, "Gods of the nations"),
      para(7, 1, 1, "PR", 7, "a dash \x96 and a bullet \x95"),
  });
  struct Case {
    const char* w1;
    const char* w2;
    std::vector<long long> ids;
  };
  const Case cases[] = {
      {"God's", "", {1, 2}},
      {"GOD\x92S", "", {1, 2}},
      {"god\x91s", "", {1, 2}},
      {"'god'", "", {3}},
      {"\"peace", "", {4, 5}},
      {"peace\"", "", {5}},
      {"with you\x94", "", {4}},
      {"'", "", {1, 2, 3}},
      {"\"", "", {4, 5}},
      {"god'", "said", {}},
      {"'s", "earth", {1}},
      {"\x96", "", {7}},  // other punctuation stays itself
      {"-", "", {}},
  };
  for (const Case& c : cases) {
    l.all(c.w1, c.w2, GetParam());
    EXPECT_EQ(ids_of(*l.session, "linkpar2"), c.ids) << c.w1 << "/" << c.w2;
  }
}

TEST_P(SearchRoads, ResultTableHoldsTheWordsThenEveryParagraphField) {
  Library l({para(42, 7, 83, "CCC", 3, "Full of grace.")});
  ASSERT_TRUE(l.all(" grace", "", GetParam()));
  xbase::Table& t = l.session->area("linkpar2").table();
  ASSERT_EQ(t.fields().size(), kLinkpar.size() + 2);
  EXPECT_TRUE(xbase::iequal(t.field(0).name, "wsearch1"));
  // The column is as wide as the trimmed word: " grace" gives 5. An empty second word still gets a
  // column of width 1, which reads back as a single blank.
  EXPECT_EQ(t.field(0).width, 5);
  EXPECT_TRUE(xbase::iequal(t.field(1).name, "wsearch2"));
  EXPECT_EQ(t.field(1).width, 1);
  // The two word columns come first, so paragraph field i stands at position i + 2.
  for (std::size_t i = 0; i < kLinkpar.size(); ++i) EXPECT_TRUE(xbase::iequal(t.field(int(i) + 2).name, kLinkpar[i].name));
  ASSERT_EQ(t.record_count(), 1u);
  EXPECT_EQ(t.get(1, "wsearch1").text(), "grace");
  EXPECT_EQ(t.get(1, "wsearch2").text(), " ");
  EXPECT_EQ(t.get(1, "partext").text(), "Full of grace.");
  EXPECT_EQ(t.get(1, "personid").integer(), 83);
  EXPECT_EQ(xbase::trim(t.get(1, "book").text()), "CCC");

  ASSERT_TRUE(l.all("grace", "full", GetParam()));
  // The column must now hold four letters instead of one blank, so the table has a new layout; it
  // is looked up again here instead of being read through t.
  EXPECT_EQ(l.session->area("linkpar2").table().get(1, "wsearch2").text(), "full");
}

TEST_P(SearchRoads, MoreThan500MatchesAsksWhetherToKeepTheFirst500) {
  Rows rows;
  // Ids fall from 1000 to 500 while bookseq cycles through 0, 1 and 2, 167 rows each, so storage
  // order and result order differ. The smallest id with bookseq 0 comes from i = 498, which is
  // 502; the last row in result order comes from i = 2, which is 998.
  for (int i = 0; i < 501; ++i) rows.push_back(para(1000 - i, 1, 1, "PR", i % 3, "word " + std::to_string(i)));
  Library l(rows);

  // The answer has to be set before the search, because the question is asked while the search
  // runs.
  l.ui.answer(platform::Answer::Yes);
  ASSERT_TRUE(l.all("word", "", GetParam()));
  ASSERT_EQ(l.ui.messages().size(), 1u);
  const platform::MessageBox& q = l.ui.shown(support::Shown::Kind::Message)[0]->box;
  EXPECT_EQ(q.text, "Only show first 500?");
  EXPECT_EQ(q.title, "501 matches found");
  EXPECT_EQ(q.buttons, platform::Buttons::YesNo);
  EXPECT_EQ(q.icon, platform::Icon::Stop);
  EXPECT_EQ(q.default_button, platform::DefaultButton::Second);
  EXPECT_EQ(l.ui.transients().back(), "501 matches found in 1 seconds");
  std::vector<long long> kept = ids_of(*l.session, "linkpar2");
  ASSERT_EQ(kept.size(), 500u);
  // After the cut linkpar3 must hold the same 500 ids in the same order as linkpar2.
  EXPECT_EQ(ids_of(*l.session, "linkpar3"), kept);
  // The first 500 in result order: bookseq 0 first, highest bookseq's largest id dropped.
  EXPECT_EQ(kept.front(), 502);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), 1000 - 2), 0);  // bookseq 2, the largest id

  // Answering No keeps the whole result of 501 rows; it does not cancel the search.
  l.ui.answer(platform::Answer::No);
  ASSERT_TRUE(l.all("word", "", GetParam()));
  EXPECT_EQ(ids_of(*l.session, "linkpar2").size(), 501u);

  l.ui.clear_record();
  // Of the numbers 0 to 500, 176 contain the digit 2, well under the limit. The limit therefore
  // applies to rows matching both words, not to the 501 that match the first.
  ASSERT_TRUE(l.all("word", "2", GetParam()));  // far fewer rows: no question
  EXPECT_TRUE(l.ui.messages().empty());
}

// Together with the test of 501 rows this fixes the edge: 500 matches are shown without a
// question, and the next one brings it up.
TEST_P(SearchRoads, Exactly500MatchesAskNothing) {
  Rows rows;
  for (int i = 0; i < 500; ++i) rows.push_back(para(i + 1, 1, 1, "PR", 1, "word"));
  Library l(rows);
  ASSERT_TRUE(l.all("word", "", GetParam()));
  EXPECT_TRUE(l.ui.messages().empty());
  EXPECT_EQ(ids_of(*l.session, "linkpar2").size(), 500u);
}

TEST_P(SearchRoads, MessagesWhenThereIsNothingToShow) {
  Library l({para(1, 3663, 5, "CATH", 1, "Abbey of the monks"), para(2, 9, 5, "PR", 1, "Another text")});
  auto ctx = l.ctx(GetParam());

  // A second word alone: the variables are replaced, no query runs.
  l.all("grace", "", GetParam());
  // Drops what the first search reported, so that the checks below see only the messages of the
  // search with the blank word. That first search also left "grace" in msearch1, which makes the
  // later check for an empty value meaningful.
  l.ui.clear_record();
  EXPECT_FALSE(writings_search(ctx, "   ", "monks", WritingsBoxes{}, 'S', 0, 0, false));
  EXPECT_EQ(l.ui.messages(), std::vector<std::string>{"You must enter a word to search"});
  EXPECT_TRUE(l.ui.transients().empty());
  EXPECT_EQ(l.vars.str("msearch1"), "");
  EXPECT_EQ(l.vars.str("msearch3"), "monks");

  l.ui.clear_record();
  EXPECT_FALSE(writings_search(ctx, "zebra", "", WritingsBoxes{}, 'S', 0, 0, false));
  EXPECT_EQ(l.ui.messages(), std::vector<std::string>{"No matches"});
  EXPECT_EQ(l.ui.transients().back(), "0 matches found in 1 seconds");
  EXPECT_TRUE(ids_of(*l.session, "linkpar2").empty());

  // The encyclopedia's text search says so before any count, and keeps to its writing.
  l.ui.clear_record();
  // "Another text" does contain the word, but it belongs to writing 9. Only writing 3663 counts
  // here, so the search must come back empty.
  EXPECT_FALSE(encyclopedia_text_search(ctx, "another", ""));
  EXPECT_EQ(l.ui.messages(), std::vector<std::string>{"No matches found"});
  EXPECT_TRUE(l.ui.transients().empty());
  EXPECT_TRUE(encyclopedia_text_search(ctx, "monks", ""));
  EXPECT_EQ(ids_of(*l.session, "linkpar2"), std::vector<long long>{1});
  EXPECT_EQ(l.vars.str("msearch2"), "AND (");

  // The Bookmarks tab shows its page even when empty.
  l.ui.clear_record();
  // Returns true with an empty result table, where writings_search returns false for the same
  // word. The caller can therefore show the page whatever was found.
  EXPECT_TRUE(bookmarks_search(ctx, "zebra", "", WritingsBoxes{}));
  EXPECT_TRUE(l.ui.messages().empty());
  EXPECT_TRUE(ids_of(*l.session, "linkpar2").empty());
}

TEST_P(SearchRoads, BookmarksMatchAWordOnlyAfterABlank) {
  struct Case {
    const char* text;
    bool found;
  };
  // Only a blank directly before the word counts: a letter, a line break, a tab, a quotation mark
  // or the start of the text does not. What follows is free, so "RACES" matches "race", and case
  // is still ignored.
  const Case cases[] = {
      {"won a race today", true}, {"by grace alone", false}, {"race to the end", false},
      {"line\nrace", false},      {"the \"race\"", false},    {"tab\trace", false},
      {"two  RACES", true},
  };
  Rows rows;
  // Ids run from 1 in the order of the cases and bookseq is the same for all, so the expected list
  // can be built by walking the cases in order.
  for (std::size_t i = 0; i < std::size(cases); ++i) rows.push_back(para(long(i) + 1, 1, 1, "PR", 1, cases[i].text));
  Library l(rows);
  auto ctx = l.ctx(GetParam());
  ASSERT_TRUE(bookmarks_search(ctx, "race", "", WritingsBoxes{}));
  std::vector<long long> expected;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    if (cases[i].found) expected.push_back(long(i) + 1);
  EXPECT_EQ(ids_of(*l.session, "linkpar2"), expected);
  // Both words need a blank before them.
  ASSERT_TRUE(bookmarks_search(ctx, "race", "today", WritingsBoxes{}));
  EXPECT_EQ(ids_of(*l.session, "linkpar2"), std::vector<long long>{1});
  // "won" is in the first text but opens it, with no blank before it, so the pair fails although
  // "race" alone matches there.
  ASSERT_TRUE(bookmarks_search(ctx, "race", "won", WritingsBoxes{}));
  EXPECT_TRUE(ids_of(*l.session, "linkpar2").empty());
}

TEST_P(SearchRoads, BrowseModeAndCategoryBoxes) {
  Library l({
      para(1, 100, 83, "CCC", 1, "grace in the catechism"),
      para(2, 101, 83, "Genesis", 1, "grace in a verse"),
      para(3, 100, 84, "PR", 1, "grace elsewhere"),
      para(4, 102, 467, "Ephesians", 1, "grace by Dravik"),
      para(5, 103, 9, "EC", 1, "grace of a council"),
  });
  auto ctx = l.ctx(GetParam());
  WritingsBoxes none;
  // In mode 'B' the writer restricts, and the last argument decides whether the writing does too.
  // Paragraph 2 shares only the writer and paragraph 3 only the writing, so 1 alone is left; with
  // the flag off, paragraph 2 comes back.
  ASSERT_TRUE(writings_search(ctx, "grace", "", none, 'B', 83, 100, true));
  EXPECT_EQ(ids_of(*l.session, "linkpar2"), std::vector<long long>{1});
  ASSERT_TRUE(writings_search(ctx, "grace", "", none, 'B', 83, 100, false));
  EXPECT_EQ(ids_of(*l.session, "linkpar2"), (std::vector<long long>{1, 2}));
  EXPECT_EQ(l.vars.str("msearch2"), " AND personid=83");

  WritingsBoxes early;
  early.fathers = true;
  ASSERT_TRUE(writings_search(ctx, "grace", "", early, 'S', 0, 0, false));
  EXPECT_EQ(ids_of(*l.session, "linkpar2"), std::vector<long long>{5});
  // Ticked boxes widen the result: the first box admits paragraph 5 by its book "EC", and this one
  // adds paragraph 4 by its writer, 467.
  early.dravik = true;
  early.extra_shown = true;
  ASSERT_TRUE(writings_search(ctx, "grace", "", early, 'S', 0, 0, false));
  EXPECT_EQ(ids_of(*l.session, "linkpar2"), (std::vector<long long>{4, 5}));
  // This box admits every paragraph, so the other ticked boxes no longer make a difference.
  early.saints = true;
  ASSERT_TRUE(writings_search(ctx, "grace", "", early, 'S', 0, 0, false));
  EXPECT_EQ(ids_of(*l.session, "linkpar2"), (std::vector<long long>{1, 2, 3, 4, 5}));

  BibleBoxes bible;
  bible.current_writingid = 101;
  ASSERT_TRUE(bible_search(ctx, "grace", "", bible));
  EXPECT_EQ(ids_of(*l.session, "linkpar2"), std::vector<long long>{2});
}

TEST(SearchTopics, FindsArticleTitlesOfTheEncyclopediaOnly) {
  support::TempLibrary lib;
  const std::vector<Field> sections = {{"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"subtitle1", 'C', 100}};
  lib.table("sections", sections,
             {{Value(30), Value(3663), Value("Grace, Actual")},
              {Value(10), Value(3663), Value("Sanctifying grace")},
              {Value(20), Value(800), Value("Grace in another writing")},
              {Value(40), Value(3663), Value("Abbey")},
              {Value(5), Value(3663), Value("Grace deleted")}},
             {5});
  // An earlier list must already exist, so that the search without matches has something it could
  // wrongly overwrite.
  lib.table("lsttopics", sections, {{Value(1), Value(3663), Value("Earlier list")}});
  xbase::Session session(lib.folder());
  session.set_hide_deleted(true);
  support::ScriptedUi ui;
  ui.answer_by_default();
  platform::Variables vars;
  SearchContext ctx{session, ui, vars, nullptr};

  EXPECT_FALSE(encyclopedia_topic_search(ctx, "zebra", ""));
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"No matches"});
  // Opened straight from the file and not through the session, to check what is on disk. The
  // handle is released again before the next search replaces that list.
  auto earlier = xbase::Table::open(lib.path("lsttopics.dbf"));
  EXPECT_EQ(earlier->record_count(), 1u);
  earlier.reset();

  ui.clear_record();
  ASSERT_TRUE(encyclopedia_topic_search(ctx, "GRACE", ""));
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_TRUE(ui.transients().empty());
  xbase::WorkArea& topics = session.area("lsttopics");
  // After a successful search the work area stands on the first topic of the list, not merely open
  // at some row.
  EXPECT_EQ(topics.id("sectionid"), 10);
  std::vector<long long> ids;
  for (std::size_t r = 1; r <= topics.reccount(); ++r) ids.push_back(topics.table().get(r, "sectionid").integer());
  // Sorted by sectionid although 30 was stored before 10. Of the other titles with the word, 20
  // belongs to another writing and 5 is deleted.
  EXPECT_EQ(ids, (std::vector<long long>{10, 30}));
  EXPECT_EQ(vars.str("msearch2"), "AND (");

  ASSERT_TRUE(encyclopedia_topic_search(ctx, "grace", "actual"));
  EXPECT_EQ(session.area("lsttopics").reccount(), 1u);
}

// Runs every SearchRoads test twice, the plain road first; the names "plain" and "fast" show in a
// failing test which road broke.
INSTANTIATE_TEST_SUITE_P(SearchPlainAndFast, SearchRoads, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "fast" : "plain"; });

// A library with the cases that trip a fast scanner: deleted rows, empty texts, words at the very
// start and end of texts and split across two neighbouring texts, mixed-case book names, codes
// sharing a prefix, letters above 127, rows tying on bookseq and id.
Rows tricky_rows() {
  // Short codes stand beside longer ones that start with them, such as "CCC" and "CCCX", so a
  // match on the prefix alone would show. The literal "\xC9" "CC" is in two pieces because a hex
  // escape takes in all the hex digits that follow it.
  const std::vector<std::string> books = {"CCC", "CCCX", "CC", "CODE", "CODEX", "EC", "ED", "EA", "EE", "CD",
                                          "CL", "CM", "CN", "CV", "POPE", "POP", "OT", "AP", "PR", "CATH",
                                          "Ecclesiastes", "Ephesians", "Colossians", "1 Corinthians", "\xC9" "CC", ""};
  const std::vector<std::string> words = {"grace", "GRACE", "Grace", "gra", "ce", "race", "peace", "\xE9t\xE9",
                                          "\xC9T\xC9", "caf\xE9", "CAF\xC9", "the", "and", " ", ".", "amen"};
  // A fixed seed gives the same rows on every run. Adding or removing a call to rng shifts all the
  // choices after it, and with them what the searches below find.
  std::mt19937 rng(12345);
  Rows rows;
  for (int i = 0; i < 6000; ++i) {
    std::string text;
    int n = static_cast<int>(rng() % 12);
    for (int k = 0; k < n; ++k) {
      text += words[rng() % words.size()];
      if (rng() % 3) text += ' ';
    }
    // These steps build on each other, so their order counts. Row 0 meets the first three: its
    // text is emptied, set to "grace" and then extended to "gracegra". At 83 the text ends in
    // "gra" and the one at 84 starts with "ce", a word that must not be found across the border.
    if (i % 97 == 0) text.clear();
    if (i % 89 == 0) text = "grace";                  // the word is the whole text
    if (i % 83 == 0) text += "gra";                   // and the next text begins with "ce"
    if (i % 83 == 1) text = "ce" + text;
    // Ids repeat every 1700 rows, but those repeats differ in bookseq. Full ties come from the
    // zero ids: rows 0 and 1899 both have id 0 and bookseq 0, so both roads must settle such ties
    // alike.
    long long id = (i % 211 == 0) ? 0 : 5000 - (i % 1700);
    // The special writers and writings overlap so that restricted searches have rows to find: row
    // 119 is a multiple of both 17 and 7, which gives writer 83 and writing 3663, the pair used by
    // "browse writing".
    long long person = (i % 13 == 0) ? 467 : (i % 17 == 0) ? 83 : i % 5;
    long long writing = (i % 7 == 0) ? 3663 : (i % 11 == 0) ? 807 : 900 + i % 4;
    rows.push_back(para(id, writing, person, books[rng() % books.size()], double(i % 9), text));
  }
  return rows;
}

// Record numbers 3, 40, 77 and so on up to 5997, 163 rows in all.
std::vector<std::size_t> tricky_deleted() {
  std::vector<std::size_t> d;
  for (std::size_t r = 3; r <= 6000; r += 37) d.push_back(r);
  return d;
}

TEST(SearchFastRoad, GivesTheSameResultTablesAsThePlainWalk) {
  Library l(tricky_rows(), tricky_deleted());
  l.cache = LinkparCache(8);

  using Run = std::function<bool(SearchContext&)>;
  // The saints box is left out on purpose: it admits every paragraph, and the other conditions
  // would then have no effect on the result.
  auto all_boxes = [] {
    WritingsBoxes b;
    b.ccc = b.canon = b.councils = b.doctors = b.fathers = b.nonchristian = b.other = b.popes = b.classics = true;
    b.dravik = b.velmorant = b.extra_shown = true;
    return b;
  };
  // Takes the box as a pointer to member, so each category can be ticked alone and a difference
  // between the roads points to one condition.
  auto one = [](bool WritingsBoxes::*m, bool extra) {
    WritingsBoxes b;
    b.*m = true;
    b.extra_shown = extra;
    return b;
  };
  BibleBoxes kjv_niv;
  kjv_niv.search_translation = false;
  kjv_niv.ticked[0] = kjv_niv.ticked[2] = true;
  BibleBoxes current;
  current.current_writingid = 807;

  // The category cases search for the single letter "a", which is common in the texts, so that the
  // box and not the word decides the result. "e ." checks that a blank and a stop inside a word
  // are matched like any other character.
  const std::vector<std::pair<std::string, Run>> searches = {
      {"grace everywhere", [](SearchContext& c) { return writings_search(c, "grace", "", {}, 'S', 0, 0, false); }},
      {"split word", [](SearchContext& c) { return writings_search(c, "gRAce", "", {}, 'S', 0, 0, false); }},
      {"accented", [](SearchContext& c) { return writings_search(c, "\xC9t\xE9", "", {}, 'S', 0, 0, false); }},
      {"caf\xE9 and the", [](SearchContext& c) { return writings_search(c, "caf\xE9", "THE", {}, 'S', 0, 0, false); }},
      {"blank and stop", [](SearchContext& c) { return writings_search(c, "e .", "", {}, 'S', 0, 0, false); }},
      {"every category box",
       [&](SearchContext& c) { return writings_search(c, "peace", "", all_boxes(), 'S', 0, 0, false); }},
      {"catechism", [&](SearchContext& c) { return writings_search(c, "a", "", one(&WritingsBoxes::ccc, true), 'S', 0, 0, false); }},
      {"canon", [&](SearchContext& c) { return writings_search(c, "a", "", one(&WritingsBoxes::canon, true), 'S', 0, 0, false); }},
      {"early", [&](SearchContext& c) { return writings_search(c, "a", "", one(&WritingsBoxes::fathers, false), 'S', 0, 0, false); }},
      {"classics", [&](SearchContext& c) { return writings_search(c, "a", "", one(&WritingsBoxes::classics, false), 'S', 0, 0, false); }},
      {"dravik", [&](SearchContext& c) { return writings_search(c, "race", "", one(&WritingsBoxes::dravik, true), 'S', 0, 0, false); }},
      {"browse writer", [&](SearchContext& c) { return writings_search(c, "grace", "amen", {}, 'B', 467, 0, false); }},
      {"browse writing", [&](SearchContext& c) { return writings_search(c, "the", "", {}, 'B', 83, 3663, true); }},
      {"bible boxes", [&](SearchContext& c) { return bible_search(c, "and", "", kjv_niv); }},
      {"bible current", [&](SearchContext& c) { return bible_search(c, "grace", "", current); }},
      {"encyclopedia", [](SearchContext& c) { return encyclopedia_text_search(c, "grace", "peace"); }},
      {"bookmarks", [](SearchContext& c) { return bookmarks_search(c, "race", "", {}); }},
      {"bookmarks two", [](SearchContext& c) { return bookmarks_search(c, "grace", "amen", {}); }},
      {"nothing", [](SearchContext& c) { return writings_search(c, "zebra", "", {}, 'S', 0, 0, false); }},
  };
  for (const auto& [name, run] : searches) {
    auto plain = l.ctx(false);
    // No keeps every match when there are more than 500, so the comparison covers the full result
    // and not just its first part. The answer is set again for the second run.
    l.ui.answer(platform::Answer::No);
    bool shown_plain = run(plain);
    // Copied before the fast run, which writes its own result into the same table.
    auto expected = contents(*l.session, "linkpar2");
    auto fast = l.ctx(true);
    l.ui.answer(platform::Answer::No);
    bool shown_fast = run(fast);
    EXPECT_EQ(shown_fast, shown_plain) << name;
    EXPECT_EQ(contents(*l.session, "linkpar2"), expected) << name;
    // Two empty tables would agree whatever the scanner did, so each search except "nothing" must
    // find at least one row.
    EXPECT_FALSE(expected.empty() && name != "nothing") << name << " finds nothing: a weak case";
  }
}

TEST(SearchFastRoad, FollowsEveryWriteToTheTable) {
  Library l({para(1, 1, 1, "PR", 1, "grace"), para(2, 1, 1, "PR", 1, "nothing")});
  // One context, and so one cache, serves all the searches below. Each write must be noticed by a
  // cache that was filled before it.
  auto fast = l.ctx(true);
  auto found = [&](const char* w) {
    writings_search(fast, w, "", {}, 'S', 0, 0, false);
    return ids_of(*l.session, "linkpar2");
  };
  ASSERT_EQ(found("grace"), std::vector<long long>{1});
  xbase::Table& t = l.session->area("linkpar").table();

  t.put(2, "partext", Value("more grace"));
  EXPECT_EQ(found("grace"), (std::vector<long long>{1, 2}));
  // Changes only the sort key, not a text: record 2 moves ahead because its bookseq falls from 1
  // to 0.
  t.put(2, "bookseq", Value(0));
  EXPECT_EQ(found("grace"), (std::vector<long long>{2, 1}));
  // The new row is filled in by three separate writes after the append, and the next search must
  // see all of them.
  std::size_t r = t.append_blank();
  t.put(r, "linkparid", Value(3));
  t.put(r, "partext", Value("grace again"));
  t.put(r, "bookseq", Value(5));
  EXPECT_EQ(found("grace"), (std::vector<long long>{2, 1, 3}));
  // Addresses record 1, which here is also id 1. The session hides deleted rows, so the paragraph
  // must leave the result although its text is unchanged.
  t.set_deleted(1, true);
  EXPECT_EQ(found("grace"), (std::vector<long long>{2, 3}));
}


// A row whose text lies past the end of the memo file, read by one of a build's threads, ends
// the build with an error its caller hears of, not the program.
TEST(SearchFastRoad, ARowWhoseTextCannotBeReadFailsTheBuildNotTheProgram) {
  Rows rows;
  for (int i = 1; i <= 5000; ++i) rows.push_back(para(i, 1, 1, "PR", 1, "grace"));
  support::TempLibrary lib;
  lib.table("linkpar", kLinkpar, rows);
  const std::filesystem::path dbf = lib.folder() / "linkpar.dbf";
  {
    // The memo pointer of record 4500 is made to point far past the end of the memo file.
    std::fstream f(dbf, std::ios::in | std::ios::out | std::ios::binary);
    char h[32];
    f.read(h, 32);
    const auto u16 = [](const char* p) { return std::size_t(static_cast<unsigned char>(p[0])) | std::size_t(static_cast<unsigned char>(p[1])) << 8; };
    const std::size_t header = u16(h + 8), record = u16(h + 10);
    std::size_t offset = 1, width = 0;
    for (char d[32]; f.read(d, 32) && d[0] != '\x0D'; offset += static_cast<unsigned char>(d[16]))
      if (xbase::iequal(std::string(d, strnlen(d, 11)), "partext")) {
        width = static_cast<unsigned char>(d[16]);
        break;
      }
    ASSERT_GT(width, 0u);
    std::string pointer(width, ' ');
    if (width == 4) pointer = std::string("\xFF\xFF\xFF\x0F", 4);
    else pointer.replace(width - 9, 9, "999999999");
    f.seekp(static_cast<std::streamoff>(header + 4499 * record + offset));
    f.write(pointer.data(), static_cast<std::streamsize>(width));
  }
  LinkparCache cache(4);
  EXPECT_THROW(cache.build(xbase::Table::open(dbf, xbase::OpenMode::ReadOnly)), std::exception);
}

TEST(SearchFastRoad, BuildsInTheBackgroundAndAWriteMeanwhileIsNotLost) {
  Library l(tricky_rows(), tricky_deleted());
  std::shared_ptr<xbase::Table> linkpar = l.session->use("linkpar").shared_table();
  // Asks the cache and the plain search directly with the same query, without going through the
  // result tables. The expected list is worked out at each call, so it follows the writes made
  // before it.
  auto same_as_plain = [&](const char* w1, const char* w2) {
    const TextQuery q{w1, w2, false};
    EXPECT_EQ(l.cache.search(linkpar, true, ParagraphFilter{}, q), plain_search(*linkpar, true, ParagraphFilter{}, q))
        << w1 << " " << w2;
  };
  // Nothing written while it builds: the background build itself answers.
  l.cache.build_in_background(linkpar);
  // The test does not wait for the build itself: the cache has to count as fresh as soon as the
  // build has been started.
  EXPECT_TRUE(l.cache.fresh(*linkpar));
  same_as_plain("grace", "");
  same_as_plain("e", "a");

  // Written through the caller's handle while the build may still be reading the file.
  for (std::size_t r : {std::size_t{1}, std::size_t{2}, linkpar->record_count()}) {
    l.cache.build_in_background(linkpar);
    // No generated text contains "zebra", so it is found only if this write was noticed. The
    // search for "grace" checks the opposite, that the text replaced here no longer counts.
    linkpar->put(r, "partext", Value("a zebra written now"));
    same_as_plain("zebra", "");
    same_as_plain("grace", "");
  }
}

// Long texts, the word on either side of every 32- and 64-byte step of the scan and at the very
// end of the memo file, rows whose texts were written again (so that they lie out of row order in
// the memo file, and the scan's stretches break there), runs of writings and deleted rows, and a
// result order that runs against the rows' order.
TEST(SearchFastRoad, FindsEveryWordWhereverItStandsInTheTextsAndTheirStretches) {
  Rows rows;
  for (int i = 0; i < 400; ++i) {
    std::string text(static_cast<std::size_t>(i * 7 % 190), 'x');
    const std::size_t at = static_cast<std::size_t>(i % 70);
    if (i % 3 != 2 && at <= text.size()) text.insert(at, i % 2 ? "Grace" : "GRACE");
    if (i % 5 == 0) text += "grace";
    if (i % 11 == 0) text += "xgrac";  // and the next text begins with the word's last letter
    if (i % 11 == 1) text = "e" + text;
    rows.push_back(para(1000 - i, 900 + i / 40, i / 80, "PR", double(i % 4), text));
  }
  std::vector<std::size_t> deleted;
  for (std::size_t r = 5; r <= 400; r += 29) deleted.push_back(r);
  Library l(rows, deleted);
  std::shared_ptr<xbase::Table> on_disk = l.session->use("linkpar").shared_table();
  std::shared_ptr<xbase::Table> in_memory = xbase::Table::create_memory("linkpar", support::TempLibrary::defs(kLinkpar));
  in_memory->append_rows(rows);
  for (std::size_t r : deleted) in_memory->set_deleted(r, true);

  ParagraphFilter one_writer;
  one_writer.personid = 2;
  for (const auto& linkpar : {on_disk, in_memory}) {
    for (std::size_t r = 3; r <= 400; r += 7)
      linkpar->put(r, "partext", Value(std::string(r % 100, 'y') + (r % 2 ? "grace" : "gracy")));
    linkpar->put(400, "partext", Value(std::string(61, 'z') + "grace"));  // the memo file's last bytes
    LinkparCache cache(3);
    for (const ParagraphFilter& filter : {ParagraphFilter{}, one_writer})
      for (bool hide : {false, true})
        for (const TextQuery& q : {TextQuery{"grace", "", false}, TextQuery{"x", "grace", false}, TextQuery{"gracy", "", false}}) {
          const auto expected = plain_search(*linkpar, hide, filter, q);
          EXPECT_FALSE(expected.empty()) << q.word1;
          EXPECT_EQ(cache.search(linkpar, hide, filter, q), expected)
              << (linkpar->in_memory() ? "in memory: " : "on disk: ") << q.word1 << " " << q.word2 << " hide " << hide;
        }
  }
}

// The fast road reads texts as stored and compares them with the upper-cased words itself: in
// place in the memo file of a table on disk, from its own copy for a table in memory.
TEST(SearchFastRoad, IgnoresCaseAsThePlainWalkDoesWhereverTheTextsLie) {
  // Every letter with its other case (š Š, œ Œ, ž Ž, ÿ Ÿ sit apart from the rest), and bytes
  // that have no other case.
  std::vector<std::pair<char, char>> pairs;
  for (int ch = 0; ch < 256; ++ch) {
    const char c = static_cast<char>(ch), up = xbase::upper_char(c);
    if (up != c) pairs.push_back({c, up});
  }
  ASSERT_EQ(pairs.size(), 26u + 30u + 4u);
  Rows rows;
  std::vector<std::string> words = {"\xDF", "\xF7", "\xD7", std::string("A\0B", 3), "\xF7 \xD7"};
  long long id = 1;
  auto add = [&](const std::string& text) { rows.push_back(para(id++, 900, 1, "PR", 1, text)); };
  for (const auto& [lo, up] : pairs) {
    add(std::string("one x") + lo + "y two");
    add(std::string("X") + up + "Y");
    add(std::string(1, lo));
    words.push_back(std::string("x") + up + "y");
    words.push_back(std::string("X") + lo + "Y");
    words.push_back(std::string(1, up));
  }
  add("\xDF \xF7 \xD7");
  add(std::string("a\0b", 3));
  // The quotes fold to the straight ones: three forms of one byte.
  add("God\x92s \x93word\x94");
  add("\x91quoted\x92 'plain' \"plain\"");
  for (const char* w : {"god's", "'", "\"", "\"word\"", "'quoted'", "\x92plain\x91", "s \x94"}) words.push_back(w);

  Library disk(rows);
  std::shared_ptr<xbase::Table> on_disk = disk.session->use("linkpar").shared_table();
  std::shared_ptr<xbase::Table> in_memory = xbase::Table::create_memory("linkpar", support::TempLibrary::defs(kLinkpar));
  in_memory->append_rows(rows);
  for (const auto& table : {on_disk, in_memory}) {
    LinkparCache cache(2);
    for (const std::string& w : words) {
      const TextQuery q{w, "", false};
      const auto expected = plain_search(*table, false, ParagraphFilter{}, q);
      EXPECT_FALSE(expected.empty()) << w;
      EXPECT_EQ(cache.search(table, false, ParagraphFilter{}, q), expected)
          << (table->in_memory() ? "in memory: " : "on disk: ") << w;
    }
  }
}

// Every answer of `cache` equals the plain walk's, over deleted rows shown and hidden and a
// filter that keeps one writer.
void expect_plain_answers(LinkparCache& cache, const std::shared_ptr<xbase::Table>& linkpar, const std::string& when) {
  ParagraphFilter one_writer;
  one_writer.personid = 467;
  const std::vector<TextQuery> queries = {{"grace", "", false}, {"e", "a", false}, {"race", "", true},
                                          {"zebra", "", false}, {"ce", "", false}};
  for (const TextQuery& q : queries)
    for (bool hide : {true, false})
      for (const ParagraphFilter& f : {ParagraphFilter{}, one_writer})
        EXPECT_EQ(cache.search(linkpar, hide, f, q), plain_search(*linkpar, hide, f, q))
            << when << ": " << q.word1 << (hide ? ", deleted hidden" : "") << (f.personid ? ", one writer" : "");
}

// Moves a table file's time on, as any later write of another program would.
void move_time_on(const std::filesystem::path& file) {
  std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(1));
}

// Writes a record's bytes the way a program without the engine does, past its notes.
void write_outside(const std::filesystem::path& dbf, std::size_t recno, std::size_t offset, const std::string& bytes) {
  std::fstream f(dbf, std::ios::in | std::ios::out | std::ios::binary);
  char head[12];
  f.read(head, sizeof head);
  const auto header_len = static_cast<std::size_t>(static_cast<unsigned char>(head[8]) | static_cast<unsigned char>(head[9]) << 8);
  const auto record_len = static_cast<std::size_t>(static_cast<unsigned char>(head[10]) | static_cast<unsigned char>(head[11]) << 8);
  f.seekp(static_cast<std::streamoff>(header_len + (recno - 1) * record_len + offset));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The cache kept beside the table: a fresh cache reads it instead of building, with the same
// answers, and with the rows that the engine wrote since read again; a write it cannot account
// for, or a damaged file, makes it build (and write the file) again.
TEST(SearchFastRoad, ReadsItsFileOnlyWhileTheFileDescribesTheTable) {
  Library l(tricky_rows(), tricky_deleted());
  std::shared_ptr<xbase::Table> linkpar = l.session->use("linkpar").shared_table();
  const std::filesystem::path file = LinkparCache::file_of(linkpar->path());
  // A fresh cache's first search, each answer the plain walk's; true when it read the file.
  auto fresh_search = [&](const char* when) {
    LinkparCache cache(3);
    expect_plain_answers(cache, linkpar, when);
    return cache.read_from_file();
  };
  ASSERT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(fresh_search("no file yet"));
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_TRUE(fresh_search("from the file"));

  const std::uint64_t whole = LinkparCache::rows_read_whole();
  linkpar->put(2, "partext", Value("a zebra written after the file"));
  linkpar->set_deleted(3, false);
  // Appended rows that belong at the head of the order, in its midst and at its end.
  linkpar->append_rows({para(9001, 3663, 467, "CC", 4, "one more zebra"), para(1, 900, 1, "CC", -1, "grace zebra"),
                        para(9002, 900, 1, "CC", 99, "grace"), para(4999, 807, 83, "POPE", 4, "zebra grace")});
  EXPECT_TRUE(fresh_search("after the engine's writes"));
  EXPECT_EQ(LinkparCache::rows_read_whole(), whole) << "only the rows written are read again";

  // The same row changed by a program that keeps no notes.
  write_outside(linkpar->path(), 2, 0, "*");
  move_time_on(linkpar->path());
  EXPECT_FALSE(fresh_search("after an outside write"));
  EXPECT_TRUE(fresh_search("the file written again"));

  // Damaged: cut short, or an order that names a row past the last.
  const auto size = std::filesystem::file_size(file);
  std::filesystem::resize_file(file, size - 4);
  EXPECT_FALSE(fresh_search("cut short"));
  ASSERT_EQ(std::filesystem::file_size(file), size);
  // The order column follows the header, deleted, categories, the two ids and the verses.
  auto write_first_order = [&](std::optional<std::uint32_t> value) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    const std::size_t n = linkpar->record_count();
    auto pad = [](std::size_t b) { return (b + 7) / 8 * 8; };
    const auto at = static_cast<std::streamoff>(8 + 8 * 8 + pad(n) + pad(2 * n) + 24 * n);
    std::uint32_t v = 0;
    if (!value) {  // the second entry's row, so that the order names it twice
      f.seekg(at + 4);
      f.read(reinterpret_cast<char*>(&v), sizeof v);
    }
    v = value.value_or(v);
    f.seekp(at);
    f.write(reinterpret_cast<const char*>(&v), sizeof v);
  };
  write_first_order(0xFFFFFFFFu);
  EXPECT_FALSE(fresh_search("an order naming a row past the last"));
  EXPECT_TRUE(fresh_search("the file written again"));
  write_first_order(std::nullopt);
  EXPECT_FALSE(fresh_search("an order naming a row twice"));
  EXPECT_TRUE(fresh_search("the file written again"));
}

// Another program appends paragraphs and changes others (texts, deleted marks, places in the
// order): the cache already built here, and a fresh one that reads the file, answer as the
// plain walk does without reading every row again.
TEST(SearchFastRoad, AnotherProgramsWritesAreReadWithoutABuild) {
  Library l(tricky_rows(), tricky_deleted());
  std::shared_ptr<xbase::Table> linkpar = l.session->use("linkpar").shared_table();
  LinkparCache open(3);
  expect_plain_answers(open, linkpar, "before");
  const std::uint64_t whole = LinkparCache::rows_read_whole();

  const std::filesystem::path folder = l.lib.folder();
  const pid_t child = support::spawn([folder] {
    std::shared_ptr<xbase::Table> t = xbase::Table::open(folder / "linkpar.dbf");
    Rows more;
    for (int i = 0; i < 600; ++i)
      more.push_back(para(7000 + i, 3663, i % 2 ? 467 : 5, "CC", i % 9, i % 3 ? "grace and zebra" : "peace"));
    for (int i = 0; i < 600; i += 100) t->append_rows({more.begin() + i, more.begin() + i + 100});
    t->append_rows({para(7700, 807, 467, "POPE", 0, "")});  // an empty text last
    t->put(10, "partext", Value("a zebra where grace was"));
    t->put(11, "partext", Value(""));
    t->put(12, "bookseq", Value(-5));  // to the head of the order
    t->put(5990, "linkparid", Value(1));
    t->set_deleted(20, true);
    t->set_deleted(40, false);
  });
  ASSERT_EQ(support::wait_for(child), 0);

  linkpar->refresh();
  ASSERT_EQ(linkpar->record_count(), 6000u + 601u);
  expect_plain_answers(open, linkpar, "the cache already built");
  // Having read that many rows again, it wrote its file again (waited for here), so that a
  // fresh cache has none to read.
  const std::uint64_t again = LinkparCache::rows_read_again();
  EXPECT_GE(again, 601u + 4u);
  open = LinkparCache(3);
  LinkparCache fresh(3);
  expect_plain_answers(fresh, linkpar, "a fresh cache");
  EXPECT_TRUE(fresh.read_from_file());
  EXPECT_EQ(LinkparCache::rows_read_again(), again);
  EXPECT_EQ(LinkparCache::rows_read_whole(), whole);
}

// Another program's write whose file times stay as they were (within the clock tick of the
// write before, as a quick one's may): the cache already built still sees it.
TEST(SearchFastRoad, AWriteThatLeavesTheFileTimesAsTheyWereIsSeen) {
  Library l(tricky_rows(), tricky_deleted());
  std::shared_ptr<xbase::Table> linkpar = l.session->use("linkpar").shared_table();
  LinkparCache open(3);
  expect_plain_answers(open, linkpar, "before");
  const std::filesystem::path dbf = linkpar->path(), fpt = std::filesystem::path(dbf).replace_extension(".fpt");
  const auto dbf_time = std::filesystem::last_write_time(dbf), fpt_time = std::filesystem::last_write_time(fpt);
  const std::filesystem::path folder = l.lib.folder();
  const pid_t child = support::spawn([folder] { xbase::Table::open(folder / "linkpar.dbf")->put(10, "personid", Value(467)); });
  ASSERT_EQ(support::wait_for(child), 0);
  std::filesystem::last_write_time(dbf, dbf_time);
  std::filesystem::last_write_time(fpt, fpt_time);
  expect_plain_answers(open, linkpar, "after");
}

// What a write the change log cannot account for leaves: the cache is never read from its file
// then, but built again, with the plain walk's answers.
TEST(SearchFastRoad, WritesTheLogCannotAccountForMakeTheCacheBuildAgain) {
  struct Case {
    const char* name;
    std::function<void(xbase::Table&)> write;
  };
  auto stamp = [](xbase::Table& t) {
    std::filesystem::path memo = t.path();
    memo.replace_extension(".fpt");
    const int dbf_fd = ::open(t.path().c_str(), O_RDONLY | O_CLOEXEC), memo_fd = ::open(memo.c_str(), O_RDONLY | O_CLOEXEC);
    const xbase::WriteMark m = xbase::detail::ChangeLog::stamp(dbf_fd, memo_fd);
    ::close(dbf_fd);
    ::close(memo_fd);
    return m;
  };
  const std::vector<Case> cases = {
      {"a writer killed between its notes",
       [&](xbase::Table& t) {
         // It noted the row it was about to write and wrote it, and died before its second note.
         xbase::detail::ChangeLog killed;
         ASSERT_TRUE(killed.present(t.path()));
         killed.before(2, 2, stamp(t));
         write_outside(t.path(), 2, 0, "*");
       }},
      {"a log cut short",
       [&](xbase::Table& t) {
         t.put(2, "partext", Value("zebra"));
         const std::filesystem::path log = xbase::detail::ChangeLog::path_of(t.path());
         std::filesystem::resize_file(log, std::filesystem::file_size(log) - 10);
       }},
      {"a log emptied", [&](xbase::Table& t) {
         t.put(2, "partext", Value("zebra"));
         std::filesystem::resize_file(xbase::detail::ChangeLog::path_of(t.path()), 0);
       }},
      {"a write of another program between two of ours", [&](xbase::Table& t) {
         t.put(2, "partext", Value("zebra"));
         write_outside(t.path(), 3, 0, "*");
         move_time_on(t.path());
         t.put(4, "partext", Value("zebra"));
       }},
  };
  for (const Case& c : cases) {
    Library l(tricky_rows(), tricky_deleted());
    std::shared_ptr<xbase::Table> linkpar = l.session->use("linkpar").shared_table();
    LinkparCache open(3);
    expect_plain_answers(open, linkpar, std::string(c.name) + ", before");
    c.write(*linkpar);
    const std::uint64_t whole = LinkparCache::rows_read_whole();
    LinkparCache fresh(3);
    expect_plain_answers(fresh, linkpar, std::string(c.name) + ", a fresh cache");
    EXPECT_FALSE(fresh.read_from_file()) << c.name;
    EXPECT_EQ(LinkparCache::rows_read_whole(), whole + 1) << c.name << ": built again";
    // The one built before cannot catch up either; it reads the file just written.
    expect_plain_answers(open, linkpar, std::string(c.name) + ", the cache already built");
  }
}

// A writer killed at any moment of its writes: whatever the log then holds, the caches answer
// as the plain walk does.
TEST(SearchFastRoad, AWriterKilledAtAnyMomentLeavesNoCacheThatAnswersWrongly) {
  Library l(tricky_rows(), tricky_deleted());
  std::shared_ptr<xbase::Table> linkpar = l.session->use("linkpar").shared_table();
  LinkparCache open(3);
  expect_plain_answers(open, linkpar, "before");
  const std::filesystem::path folder = l.lib.folder();
  for (int round = 0; round < 6; ++round) {
    const pid_t child = support::spawn([folder, round] {
      std::shared_ptr<xbase::Table> t = xbase::Table::open(folder / "linkpar.dbf");
      for (std::size_t k = 0;; ++k) {
        const std::size_t r = 1 + (k * 7919 + static_cast<std::size_t>(round)) % 6000;
        t->put(r, "partext", Value("zebra " + std::to_string(k)));
        t->set_deleted(r + 1, k % 2 == 0);
        if (k % 5 == 0) t->append_rows({para(8000 + static_cast<long long>(k), 900, 1, "CC", 1, "grace zebra")});
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
    ::kill(child, SIGKILL);
    ASSERT_EQ(support::wait_for(child), 128 + SIGKILL);
    linkpar->refresh();
    expect_plain_answers(open, linkpar, "round " + std::to_string(round) + ", the cache already built");
    LinkparCache fresh(3);
    expect_plain_answers(fresh, linkpar, "round " + std::to_string(round) + ", a fresh cache");
  }
}

TEST(SearchFastRoad, VerseCandidatesHoldEveryCopyOfTheVerse) {
  auto verse = [](long long id, const char* book, double chapter, double v) {
    auto row = para(id, 1, 1, book, 1, "text");
    // Positions 7 and 8 are chapter and verse in kLinkpar; moving fields there would make these
    // lines write into others.
    row[7] = Value(chapter);
    row[8] = Value(v);
    return row;
  };
  Library l({verse(1, "John", 3, 16), verse(2, "John", 3, 17), verse(3, "John", 4, 16), verse(4, "John", 3, 16),
             verse(5, "Jude", 3, 16), verse(6, "", 3, 16)});
  std::shared_ptr<xbase::Table> linkpar = l.session->use("linkpar").shared_table();
  EXPECT_FALSE(l.cache.verse_candidates(*linkpar, linkpar->get(1, "book").text(), 3, 16)) << "not built yet";
  // Until this build the answer is an empty optional, not an empty list. The caller can thus tell
  // "cannot say" from "no such verse".
  l.cache.build(linkpar);
  const std::string john = linkpar->get(1, "book").text();  // as stored, padded
  auto got = l.cache.verse_candidates(*linkpar, john, 3, 16);
  ASSERT_TRUE(got);
  // These are record numbers, which match the ids here because the rows were stored in id order.
  EXPECT_EQ(*got, (std::vector<std::size_t>{1, 4}));  // not Jude, not another chapter or verse
  EXPECT_EQ(*l.cache.verse_candidates(*linkpar, john, 4, 16), std::vector<std::size_t>{3});
  // Record 2 now is John 3:16 as well, so the earlier answer of 1 and 4 would miss it. The cache
  // gives no answer rather than an outdated one.
  linkpar->put(2, "verse", Value(16));
  EXPECT_FALSE(l.cache.verse_candidates(*linkpar, john, 3, 16)) << "a write makes the cache stale";
}

}  // namespace
}  // namespace tessarine::reader
