// The page road: page file names, the merge road's wait and hand-over, the visited pages and
// the Back and Forward buttons.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>

#include "reader/section_pages.h"
#include "reader_fixture.h"
#include "support/child_process.h"

namespace tessarine::reader::testing {
namespace {

namespace fs = std::filesystem;

TEST(PageRoad, PagesMadeInOneClockTickGetFilesOfTheirOwn) {
  ReaderLibrary lib;
  ReaderRun run(lib, false);
  PageRoad& road = run.window->road();
  std::string a = road.getcachefile("One");
  std::string b = road.getcachefile("Two");
  std::string c = road.getcachefile(" Three ");
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_NE(a, c);
  EXPECT_EQ(fs::path(a).filename().string().size(), 12u);  // eight characters and ".htm"
  EXPECT_EQ(run.history_urls(), (std::vector<std::string>{a, b, c}));
  EXPECT_EQ(run.history_titles(), (std::vector<std::string>{"One", "Two", "Three"}));
  EXPECT_EQ(run.state.vars.str("mcachepath"), "'" + (lib.lib.folder() / "cache").string() + "'");

  // A file left by an earlier run under the clock's name is not overwritten either.
  lib.lib.file("cache/" + fs::path(a).filename().string(), "earlier");
  ReaderRun again(lib, false);
  EXPECT_NE(again.window->road().getcachefile("Again"), a);
}

// Two programs on one folder making pages in the same clock tick (the clock stands still in
// both) never hand out one file name twice.
TEST(PageRoad, TwoProgramsMakingPagesAtOnceGetFilesOfTheirOwn) {
  ReaderLibrary lib;
  lib.write();
  auto program = [&lib](const std::string& who) {
    return std::make_unique<support::StepChild>([&lib, who](char) {
      ReaderRun run(lib, false);
      std::ofstream out(lib.lib.path("names-" + who), std::ios::trunc);
      for (int i = 0; i < 40; ++i) out << run.window->road().getcachefile(who) << "\n";
    });
  };
  auto reader = program("reader"), other = program("other");
  reader->start('p');
  other->start('p');
  ASSERT_TRUE(reader->done());
  ASSERT_TRUE(other->done());
  std::set<std::string> names;
  for (const char* who : {"reader", "other"}) {
    std::ifstream in(lib.lib.path(std::string("names-") + who));
    for (std::string line; std::getline(in, line);) EXPECT_TRUE(names.insert(line).second) << line << " twice";
  }
  EXPECT_EQ(names.size(), 80u);
}

TEST(PageRoad, MergePageReportsTimeOutAndFailedHandOverAndKeepsThePage) {
  ReaderLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  run.browser.set_loads(false);
  std::int64_t slept = run.clock.slept_ms();
  w.showtoc(11);
  EXPECT_EQ(run.ui.transient_text(), "writings Load Failed...");
  EXPECT_EQ(run.clock.slept_ms() - slept, 8000);  // 8000 rounds of 1 ms
  EXPECT_TRUE(w.road().in_cache(run.last_navigation()));

  run.browser.set_loads(true);
  run.browser.set_ref_result(false);
  w.showtoc(11);
  EXPECT_EQ(run.ui.transient_text(), "Error loading writings...");

  run.browser.set_ref_result(true);
  run.ui.transient("");
  w.showtoc(11);
  EXPECT_EQ(run.ui.transient_text(), "");
}

TEST(PageRoad, MissingTemplateIsReportedAndShowsNothing) {
  ReaderLibrary lib;
  ReaderRun run(lib);
  fs::remove(lib.lib.path("section.pgt"));
  std::size_t rows = run.history_urls().size();
  std::size_t before = run.browser.navigations().size();
  run.window->showinvoiceform("101");
  EXPECT_NE(run.ui.transient_text().find("section.pgt"), std::string::npos);
  EXPECT_EQ(run.history_urls().size(), rows);
  EXPECT_EQ(run.browser.navigations().size(), before);
}

TEST(VisitedPages, RecordingRules) {
  ReaderLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  std::size_t start = run.history_urls().size();
  w.navigate("https://example.org/page");
  w.navigate("https://example.org/page");  // repeats the last row
  w.navigate("https://example.org/pa");    // the last row begins with it
  std::string longest = "https://example.org/" + std::string(300, 'a');
  w.navigate(longest);
  w.navigate(longest);
  auto urls = run.history_urls();
  ASSERT_EQ(urls.size(), start + 2);
  EXPECT_EQ(urls.back().size(), 250u);
  EXPECT_EQ(w.road().url_of(start + 2), longest);

  // A paragraph page is recorded without its anchor.
  w.showlinkparform("1001");
  EXPECT_EQ(run.last_navigation().substr(run.last_navigation().size() - 5), "#1001");
  EXPECT_EQ(run.history_urls().back() + "#1001", run.last_navigation());
}

TEST(VisitedPages, BackAndForwardWalkTheRowsAndStopAtTheEnds) {
  ReaderLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  w.showinvoiceform("100");
  std::string p100 = run.last_navigation();
  w.navigate("https://example.org/web");
  w.showinvoiceform("101");
  std::string p101 = run.last_navigation();
  auto urls = run.history_urls();
  std::size_t rows = urls.size();

  w.forward();  // at the last row: nothing
  EXPECT_EQ(run.last_navigation(), p101);
  w.back();  // from the last row, the row before it
  EXPECT_EQ(run.last_navigation(), "https://example.org/web");
  w.back();
  EXPECT_EQ(run.last_navigation(), p100);
  // Walking to a web address is not a new visit.
  EXPECT_EQ(run.history_urls().size(), rows);
  w.forward();
  EXPECT_EQ(run.last_navigation(), "https://example.org/web");
  w.forward();
  EXPECT_EQ(run.last_navigation(), p101);
  EXPECT_EQ(run.history_urls().size(), rows);

  for (std::size_t i = 0; i < rows + 2; ++i) w.back();
  std::size_t shown = run.browser.navigations().size();
  w.back();  // on the first row: nothing
  EXPECT_EQ(run.browser.navigations().size(), shown);
  EXPECT_EQ(run.session.area("historyt").recno(), 1u);
}

// Pages A, B, C, Back, D: C is dropped, as a web browser drops the pages ahead when a page is
// opened after Back. Back from D returns to B, the page D was opened from, then to A; Forward
// walks A, B, D and stops there.
TEST(VisitedPages, APageOpenedAfterBackDropsThePagesAhead) {
  ReaderLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  const std::string kept = run.history_urls().back();  // the start's page kept from view
  w.showinvoiceform("100");
  const std::string a = run.last_navigation();
  w.navigate("https://example.org/b");
  w.showinvoiceform("101");
  const std::string c = run.last_navigation();
  w.back();
  ASSERT_EQ(run.last_navigation(), "https://example.org/b");
  w.navigate("https://example.org/d");
  const std::size_t rows = run.history_urls().size();

  std::vector<std::string> shown;
  for (int i = 0; i < 2; ++i) {
    w.back();
    shown.push_back(run.last_navigation());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"https://example.org/b", a}));
  shown.clear();
  for (int i = 0; i < 3; ++i) {
    w.forward();
    shown.push_back(run.last_navigation());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"https://example.org/b", "https://example.org/d", "https://example.org/d"}));
  EXPECT_EQ(run.history_urls().size(), rows);  // walking records nothing

  // C's row (and the start's kept page) are still in the table, marked deleted; the last row
  // is the page recorded last.
  const xbase::Table& t = run.session.area("historyt").table();
  std::vector<std::string> dropped;
  for (std::size_t r = 1; r <= t.record_count(); ++r)
    if (t.deleted(r)) dropped.push_back(xbase::trim(t.get(r, "url").text()));
  EXPECT_EQ(dropped, (std::vector<std::string>{kept, c}));
  EXPECT_EQ(run.history_urls().back(), "https://example.org/d");

  // The page on show again after Back is no new visit, and keeps the pages ahead.
  w.back();
  w.navigate("https://example.org/b");
  w.forward();
  EXPECT_EQ(run.last_navigation(), "https://example.org/d");
}

// The start shows its start page and keeps the first section page it made from view: the rows
// come in that order, the start page on show, so Back right after the start goes nowhere, and
// the first page opened takes the kept page's place.
TEST(VisitedPages, StartPageIsRecordedFirstAndBackAfterTheStartStaysThere) {
  ReaderLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  const auto urls = run.history_urls();
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[0], run.start_page());
  EXPECT_TRUE(w.road().in_cache(urls[1]));
  const std::size_t navigations = run.browser.navigations().size();
  w.back();
  EXPECT_EQ(run.browser.navigations().size(), navigations);

  w.showinvoiceform("101");
  const std::string opened = run.last_navigation();
  w.back();
  EXPECT_EQ(run.last_navigation(), run.start_page());
  w.forward();
  EXPECT_EQ(run.last_navigation(), opened);
}

}  // namespace
}  // namespace tessarine::reader::testing
