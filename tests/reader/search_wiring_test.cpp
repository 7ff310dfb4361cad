// The tabs' Go buttons reaching the text search: the Writings tab in browse and search-all mode
// (its layout, its scope pair, the hidden boxes), the results page and its "Read More" link,
// and the Bible tab's "Search Translation".
#include <gtest/gtest.h>

#include <algorithm>

#include "bible_fixture.h"
#include "ency_fixture.h"
#include "reader/search_tabs.h"
#include "support/page_text.h"
#include "xbase/text.h"

namespace tessarine::reader::testing {
namespace {

using Strings = std::vector<std::string>;

std::vector<long long> result_ids(xbase::Session& s) {
  std::vector<long long> out;
  const xbase::Table& t = s.area("linkpar2").table();
  for (std::size_t r = 1; r <= t.record_count(); ++r) out.push_back(t.get(r, "linkparid").integer());
  return out;
}

using support::has;

// The reader fixture with "grace" in three writings: Confessions (10, writer 1), the
// encyclopedia (3663) and, under the book code "CCC", City of God (11, writer 1).
struct GraceLibrary : EncyLibrary {
  GraceLibrary() {
    paragraphs.push_back(paragraph(1111, 111, 11, 1, "Grace builds the city.", "CCC"));
    write_all();
  }
};

TEST(SearchWiring, WritingsBrowseSearchKeepsToTheWriterAndItsScopePair) {
  GraceLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  WritingsTab& t = w.writings;
  w.newopen = true;
  w.currentpersonid = 1;
  w.currentwritingid = 10;
  t.txtWordtoSearch.text = " grace ";
  ASSERT_TRUE(t.chkThisWriting.value);

  // "Saints" (ticked at start) admits every paragraph; the writer and writing restrict.
  w.writings.search_go_click(w);
  EXPECT_FALSE(w.newopen);
  EXPECT_EQ(result_ids(run.session), (std::vector<long long>{1002}));
  EXPECT_EQ(run.state.vars.get("msearch1").text(), "grace");
  EXPECT_TRUE(has(run.state.vars.get("msearch2").text(), " AND personid=1 AND writingid=10"));
  EXPECT_TRUE(has(run.read(run.last_navigation()), "lnkx://LinkparID/1002"));

  // "Author": the whole writer; exactly one of the pair is ticked.
  t.chkAllWritings.value = true;
  all_writings_changed(w);
  EXPECT_FALSE(t.chkThisWriting.value);
  w.writings.search_go_click(w);
  EXPECT_EQ(result_ids(run.session), (std::vector<long long>{1002, 1111}));
  t.chkThisWriting.value = true;
  this_writing_changed(w);
  EXPECT_FALSE(t.chkAllWritings.value);

  // "Select All" also ticks the four search-all boxes, which are hidden while browsing: with
  // "Saints" cleared, the "Catechism" box must not let the CCC paragraph in.
  w.writings.select_all_click(w);
  ASSERT_TRUE(t.chkCCC.value);
  ASSERT_FALSE(t.chkCCC.visible);
  t.chkSaints.value = false;
  t.chkAllWritings.value = true;
  all_writings_changed(w);
  w.currentpersonid = 1;
  run.ui.clear_record();
  w.writings.search_go_click(w);
  EXPECT_EQ(run.ui.messages(), (Strings{"No matches"}));
  EXPECT_FALSE(has(run.state.vars.get("msearch2").text(), "CCC"));

  // Nothing typed: the message, and no query.
  run.ui.clear_record();
  t.txtWordtoSearch.text = "";
  t.txtWordtoSearch2.text = "grace";
  w.writings.search_go_click(w);
  EXPECT_EQ(run.ui.messages(), (Strings{"You must enter a word to search"}));
  EXPECT_TRUE(run.ui.transients().empty());
}

TEST(SearchWiring, SearchAllLayoutTicksTheFourBoxesOnlyWhenAllCategoriesAre) {
  GraceLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  WritingsTab& t = w.writings;

  for (bool all : {true, false}) {
    w.writings.setbrowse();
    w.currentmode = "B";
    for (CheckBox* b : t.category_boxes()) b->value = true;
    if (!all) t.chkPopes.value = false;
    for (CheckBox* b : {&t.chkCanon, &t.chkCCC, &t.chkVelmorant, &t.chkDravik}) b->value = !all;
    w.writings.mode_click(w);
    ASSERT_EQ(w.currentmode, "S");
    for (const CheckBox* b : {&t.chkCanon, &t.chkCCC, &t.chkVelmorant, &t.chkDravik}) {
      EXPECT_TRUE(b->visible) << b->caption;
      EXPECT_EQ(b->value, all) << b->caption;
    }
  }
  for (const Label* l : {&t.lblTitle, &t.lblWriter, &t.lblWriters}) EXPECT_FALSE(l->visible) << l->caption;
  for (const Label* l : {&t.lblWordtoSearch, &t.lblWordtoSearch2, &t.lblSearchWords, &t.lblSearchAllWritings})
    EXPECT_TRUE(l->visible) << l->caption;
  for (const Button* b : {&t.cmdNextChapter, &t.cmdPreviousChapter, &t.cmdTableofContents})
    EXPECT_FALSE(b->visible) << b->caption;
  EXPECT_TRUE(t.cmdSearchGo.visible);
  EXPECT_TRUE(t.txtWordtoSearch.visible && t.txtWordtoSearch2.visible);
  EXPECT_FALSE(t.chkThisWriting.visible || t.chkAllWritings.visible);
  for (const CheckBox* b : {&t.chkAuthorName, &t.chkWritingText, &t.chkChapterTitle, &t.chkBookTitle})
    EXPECT_TRUE(b->visible) << b->caption;
  EXPECT_TRUE(t.chkWritingText.value);
  EXPECT_EQ(t.Command4.caption, "Cancel");

  // Search-all: no browse restriction; the shown "Catechism" box admits the CCC paragraph even
  // with every category cleared.
  for (CheckBox* b : t.boxes()) b->value = false;
  t.chkCCC.value = true;
  t.txtWordtoSearch.text = "grace";
  w.writings.search_go_click(w);
  EXPECT_EQ(result_ids(run.session), (std::vector<long long>{1111}));
  EXPECT_EQ(run.state.vars.get("msearch2").text(), "AND ( (linkpar.book='CCC') )");
  // No box at all: every paragraph.
  t.chkCCC.value = false;
  w.writings.search_go_click(w);
  std::vector<long long> all = result_ids(run.session);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<long long>{1002, 1111, 3010, 3011}));
  EXPECT_EQ(run.state.vars.get("msearch2").text(), "");

  // Back to browsing: the four are hidden and cleared again.
  w.writings.mode_click(w);
  EXPECT_EQ(w.currentmode, "B");
  EXPECT_FALSE(t.chkCCC.visible);
}

TEST(SearchWiring, ResultsPageReadMoreOpensTheParagraphInItsSection) {
  GraceLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  w.writings.mode_click(w);  // search-all, every category ticked
  w.writings.txtWordtoSearch.text = "grace";
  w.writings.txtWordtoSearch2.text = "found";
  w.writings.search_go_click(w);
  EXPECT_EQ(result_ids(run.session), (std::vector<long long>{1002}));
  EXPECT_EQ(xbase::trim(run.session.area("linkpar2").table().get(1, "wsearch2").text()), "found");
  EXPECT_EQ(run.history_titles().back(), "Book I");
  const std::string page = run.read(run.last_navigation());
  EXPECT_TRUE(has(page, "<font color=\"#FF0000\" >grace</font>"));
  EXPECT_TRUE(has(page, "<font color=\"#FF0000\" >found</font>"));
  ASSERT_TRUE(has(page, "lnkx://LinkparID/1002"));

  // The link leaves search-all mode and shows the paragraph at its place.
  EXPECT_FALSE(run.browser.follow("lnkx://LinkparID/1002"));
  EXPECT_EQ(w.currentmode, "B");
  EXPECT_EQ(w.writings.Command4.caption, "Search All");
  EXPECT_EQ(w.currentlinkparid, 1002);
  EXPECT_TRUE(has(run.last_navigation(), "#1002"));
  EXPECT_TRUE(has(run.read(run.last_navigation()), "By grace I was found."));
}

TEST(SearchWiring, BookmarksSearchShowsItsPageEvenWithoutMatches) {
  GraceLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  // A word counts only after a blank: "race" is not in "grace", nor at a paragraph's start.
  std::size_t shown = run.browser.navigations().size();
  bookmarks_search_go(w, "race", "");
  EXPECT_TRUE(run.ui.messages().empty());
  EXPECT_TRUE(result_ids(run.session).empty());
  ASSERT_EQ(run.browser.navigations().size(), shown + 1);
  EXPECT_FALSE(has(run.read(run.last_navigation()), "lnkx://LinkparID/"));

  bookmarks_search_go(w, "grace", "");
  EXPECT_EQ(result_ids(run.session), (std::vector<long long>{1002, 3010}));
  EXPECT_TRUE(has(run.read(run.last_navigation()), "lnkx://LinkparID/3010"));
}

TEST(SearchWiring, BibleSearchTranslationKeepsToATranslation) {
  BibleLibrary lib;
  lib.library_template("searchall.pgt");
  Reader run(lib.lib.folder());
  MainWindow& w = *run.window;
  w.tab_click(2);
  const long long shown = w.currentwritingid;
  ASSERT_TRUE(shown == 811 || shown == 814);
  BibleTab& b = w.bible;
  b.txtWordtoSearch.text = "loved";
  ASSERT_EQ(b.optSearch, 1);

  auto writings_found = [&] {
    std::vector<long long> out;
    const xbase::Table& t = run.session.area("linkpar2").table();
    for (std::size_t r = 1; r <= t.record_count(); ++r) out.push_back(t.get(r, "writingid").integer());
    return out;
  };
  // The translation on show; the boxes do not matter.
  for (TranslationBox* t : b.translation_boxes()) t->box.value = false;
  b.search_go_click(w);
  EXPECT_EQ(writings_found(), (std::vector<long long>{shown}));
  EXPECT_EQ(run.state.vars.get("msearch2").text(), " AND writingid = " + std::to_string(shown));
  EXPECT_TRUE(has(run.page(), "lnkx://LinkparID/"));

  // After a page of another writing (a result's "Read More" to the essay), still the translation
  // chosen in the tab's list, not the essay.
  w.currentwritingid = 10;
  b.search_go_click(w);
  EXPECT_EQ(writings_found(), (std::vector<long long>{shown}));
  EXPECT_EQ(search_translation(w), shown);

  // "Search All Selected" with no box ticked: the whole library.
  b.optSearch = 2;
  b.txtWordtoSearch.text = "the";
  b.search_go_click(w);
  std::vector<long long> found = writings_found();
  EXPECT_NE(std::find(found.begin(), found.end(), 811), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), 814), found.end());
  EXPECT_EQ(run.state.vars.get("msearch2").text(), "");
}

}  // namespace
}  // namespace tessarine::reader::testing
