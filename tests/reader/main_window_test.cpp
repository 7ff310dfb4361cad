// The window's opening: what the browser shows after the start-up, the lists and boxes it
// leaves, the visited pages, and the tab clicks and frame buttons.
#include <gtest/gtest.h>

#include <fstream>

#include "common/end_program.h"
#include "reader_fixture.h"

namespace tessarine::reader::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> list_texts(ReaderRun& run, const ListBox& list) {
  std::vector<std::string> out;
  for (const auto& r : list_rows(run.session, list)) out.push_back(r.text);
  return out;
}

TEST(MainWindowStart, KeepsTheStartPageAndRecordsTheHiddenFirstSection) {
  ReaderLibrary lib;
  // A page file of the last run is removed by the start.
  lib.write();
  lib.lib.file("cache/old.htm", "old");
  ReaderRun run(lib);
  MainWindow& w = *run.window;

  EXPECT_EQ(run.last_navigation(), run.start_page());
  EXPECT_FALSE(fs::exists(lib.lib.path("cache/old.htm")));
  // Aquinas sorts before Augustine; his only writing opened at its section behind the start page.
  EXPECT_EQ(list_texts(run, w.writings.lstWriters), (std::vector<std::string>{"Aquinas", "Augustine"}));
  EXPECT_EQ(list_texts(run, w.writings.lstWritings), (std::vector<std::string>{"Summa"}));
  auto urls = run.history_urls();
  ASSERT_GE(urls.size(), 2u);
  EXPECT_EQ(urls[0], run.start_page());
  EXPECT_TRUE(run.window->road().in_cache(urls[1]));
  EXPECT_EQ(run.history_titles()[1], "Question 1");
  EXPECT_NE(run.read(urls[1]).find("Whether God exists."), std::string::npos);

  EXPECT_EQ(w.test.lblCompleted.caption, "Not Taken");
  EXPECT_FALSE(w.newopen);
  EXPECT_EQ(w.currentmode, "B");
  EXPECT_EQ(w.sortby1, "A");
  EXPECT_TRUE(w.doctrines);
  EXPECT_EQ(w.currentsectionid, 200);
  EXPECT_TRUE(w.session().hide_deleted());
  for (CheckBox* b : w.writings.category_boxes()) EXPECT_TRUE(b->value) << b->caption;
  EXPECT_TRUE(w.writings.chkThisWriting.value);
  EXPECT_FALSE(w.writings.chkAllWritings.value);
  EXPECT_FALSE(w.writings.chkCCC.visible);
  EXPECT_FALSE(w.writings.cmdTableofContents.enabled);  // a one-section writing has no neighbour

  // The user's first choice is shown.
  w.writings.writings_click(w, w.session().area("lstwritings").recno());
  EXPECT_TRUE(w.road().in_cache(run.last_navigation()));
}

TEST(MainWindowStart, ShowsTheContentsPageOfAnOnlineFirstWritingAndThenTheUsersSection) {
  ReaderLibrary lib;
  lib.writings[2] = writing(20, 2, "Summa", "Y");
  lib.sections.push_back(section(201, 20, "Question 2"));
  ReaderRun run(lib);
  std::string page = run.last_navigation();
  ASSERT_TRUE(run.window->road().in_cache(page));
  EXPECT_NE(run.read(page).find("lnkx://SectionID/201"), std::string::npos);
  EXPECT_EQ(run.browser.set_ref_calls(), 1);

  // The first section asked for after the start is the user's own: it is shown.
  EXPECT_FALSE(run.browser.follow("lnkx://SectionID/201"));
  EXPECT_TRUE(run.window->road().in_cache(run.last_navigation()));
  EXPECT_NE(run.read(run.last_navigation()).find("Question 2"), std::string::npos);
}

TEST(MainWindowStart, RowsMarkedDeletedAreHiddenOnceOpen) {
  ReaderLibrary lib;
  lib.write();
  lib.lib.table("writings", layout::writings, lib.writings, {3});  // Summa marked deleted
  ReaderRun run(lib);
  EXPECT_EQ(list_texts(run, run.window->writings.lstWriters), (std::vector<std::string>{"Augustine"}));
}

TEST(MainWindowTabs, WritingsClickInSearchAllModeReturnsToBrowsing) {
  ReaderLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  w.currentmode = "S";
  w.writings.Command4.caption = "Cancel";
  w.writings.cmdNextChapter.visible = false;
  std::size_t before = run.browser.navigations().size();
  w.tab_click(1);
  EXPECT_EQ(w.currentmode, "B");
  EXPECT_EQ(w.writings.Command4.caption, "Search All");
  EXPECT_TRUE(w.writings.cmdNextChapter.visible);
  EXPECT_GT(run.browser.navigations().size(), before);  // the selected writing shown again
}

TEST(MainWindowTabs, HistoryClickStandsOnTheSecondPeriodAndTutorialsShowTheStartPage) {
  ReaderLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  w.tab_click(4);
  EXPECT_EQ(w.session().area("lstyearsort").recno(), 2u);
  w.tab_click(11);
  EXPECT_EQ(w.Pageframe1.active, 11);
  EXPECT_EQ(run.last_navigation(), run.start_page());
}

TEST(MainWindowFrame, OnlyGoNavigatesAndCloseEndsTheProgram) {
  ReaderLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  std::size_t before = run.browser.offered().size();
  w.txtUrl.text = "https://example.org/   ";
  w.address_box_left();
  EXPECT_EQ(run.browser.offered().size(), before);
  w.go();
  EXPECT_EQ(run.last_navigation(), "https://example.org/");
  EXPECT_THROW(w.close(), common::EndProgram);
  bool quit = false;
  w.view.quit = [&] { quit = true; };
  w.close();
  EXPECT_TRUE(quit);
}

}  // namespace
}  // namespace tessarine::reader::testing
