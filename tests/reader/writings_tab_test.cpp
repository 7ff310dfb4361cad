// The writers and writings lists: the category filter, the sort order, the empty list, the
// online writing's contents page, the mode and the writers list's keys.
#include <gtest/gtest.h>

#include "reader_fixture.h"

namespace tessarine::reader::testing {
namespace {

std::vector<std::string> texts(ReaderRun& run, const ListBox& list) {
  std::vector<std::string> out;
  for (const auto& r : list_rows(run.session, list)) out.push_back(r.text);
  return out;
}

TEST(WritersList, CategoryBoxesSortAndEmptyFilter) {
  ReaderLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  auto& t = w.writings;

  w.writings.clear_all_click(w);  // leaves the lists as they were
  EXPECT_EQ(texts(run, t.lstWriters), (std::vector<std::string>{"Aquinas", "Augustine"}));
  t.chkDoctors.value = true;
  w.writings.box_click(w);
  EXPECT_EQ(texts(run, t.lstWriters), (std::vector<std::string>{"Aquinas"}));
  t.chkDoctors.value = false;
  w.writings.box_click(w);  // no box: every writer who owns a writing (Jerome owns none)
  EXPECT_EQ(texts(run, t.lstWriters), (std::vector<std::string>{"Aquinas", "Augustine"}));

  // The one-writer boxes count only while shown.
  t.chkCCC.value = t.chkPopes.value = true;
  w.writings.box_click(w);
  EXPECT_TRUE(texts(run, t.lstWriters).empty());
  // No writer: no writings (not those of a writer 0) and no page.
  std::size_t shown = run.browser.navigations().size();
  EXPECT_TRUE(texts(run, t.lstWritings).empty());
  EXPECT_EQ(run.browser.navigations().size(), shown);

  w.writings.select_all_click(w);
  w.writings.sort_click(w);
  EXPECT_EQ(w.sortby1, "Y");
  EXPECT_EQ(t.Command1.caption, "Sort Alpha");
  EXPECT_EQ(texts(run, t.lstWriters), (std::vector<std::string>{"Augustine", "Aquinas"}));
  w.writings.sort_click(w);
  EXPECT_EQ(t.Command1.caption, "Sort By Year");
}

TEST(WritingsList, OnlineWritingOpensItsContentsAndLocalOneItsFirstSection) {
  ReaderLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  auto rows = list_rows(run.session, w.writings.lstWriters);
  w.writings.writers_click(w, rows[1].recno);  // Augustine
  EXPECT_EQ(texts(run, w.writings.lstWritings), (std::vector<std::string>{"City of God", "Confessions"}));
  // City of God is read online with three sections: its contents page.
  std::string page = run.read(run.last_navigation());
  EXPECT_NE(page.find("lnkx://SectionID/110"), std::string::npos);
  EXPECT_NE(page.find("The City of God"), std::string::npos);
  auto writings = list_rows(run.session, w.writings.lstWritings);
  w.writings.writings_click(w, writings[1].recno);  // Confessions, held locally
  EXPECT_EQ(w.currentsectionid, 100);
  EXPECT_NE(run.read(run.last_navigation()).find("Great art thou"), std::string::npos);
}

TEST(WritingsTab, ModeButtonAndListClicksLeaveSearchAll) {
  ReaderLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  w.writings.mode_click(w);
  EXPECT_TRUE(w.writings.lblSearchAllWritings.visible);  // laid out for search-all
  EXPECT_EQ(w.currentmode, "S");
  EXPECT_EQ(w.writings.Command4.caption, "Cancel");
  w.writings.chkCCC.value = true;
  w.writings.writers_click(w, list_rows(run.session, w.writings.lstWriters)[0].recno);
  EXPECT_EQ(w.currentmode, "B");
  EXPECT_EQ(w.writings.Command4.caption, "Search All");
  EXPECT_FALSE(w.writings.chkCCC.value);  // cleared with the browse layout
}

TEST(WritersKeys, LettersAndArrowsFindTheNextWriter) {
  ReaderLibrary lib;
  lib.persons.push_back(person(4, "Ambrose", 340, "f"));
  lib.persons.push_back(person(5, "Basil", 330, "f"));
  lib.writings.push_back(writing(40, 4, "On the Mysteries"));
  lib.writings.push_back(writing(50, 5, "Hexaemeron"));
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  // Pages shown in browse mode rebuild the list tables: look them up afresh each time.
  auto name = [&] { return xbase::trim(run.session.area("lstwriters").str("father1")); };
  auto first_writing = [&] { return xbase::trim(run.session.area("lstwritings").str("titleshort")); };
  ASSERT_EQ(name(), "Ambrose");

  w.writings.writers_key(w, 'a');
  EXPECT_EQ(name(), "Aquinas");
  w.writings.writers_key(w, 'A');
  EXPECT_EQ(name(), "Augustine");
  w.writings.writers_key(w, 'a');  // the last writer with "A" stays
  EXPECT_EQ(name(), "Augustine");
  EXPECT_EQ(first_writing(), "City of God");
  w.writings.writers_key(w, 'b');
  EXPECT_EQ(name(), "Basil");
  EXPECT_EQ(first_writing(), "Hexaemeron");
  w.writings.writers_key(w, kKeyUp);
  EXPECT_EQ(name(), "Augustine");
  w.writings.writers_key(w, kKeyDown);
  EXPECT_EQ(name(), "Basil");
  EXPECT_EQ(w.writings.writers_key(w, 200), 0u);  // other keys do nothing

  w.writings.sort_click(w);  // year order: keys do nothing
  std::string at = name();
  EXPECT_EQ(w.writings.writers_key(w, 'a'), 0u);
  EXPECT_EQ(name(), at);
}

}  // namespace
}  // namespace tessarine::reader::testing
