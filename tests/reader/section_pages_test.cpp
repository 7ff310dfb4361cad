// Contents, section, paragraph and references pages, and the section buttons.
#include <gtest/gtest.h>

#include "reader_fixture.h"

namespace tessarine::reader::testing {
namespace {

// Sections are opened in turn in one window, so each case also checks that nothing lingers from
// the one before: 200 must leave mnext unset or empty although 110 has just set it to 111.
TEST(SectionPage, NeighbourValues) {
  ReaderLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  struct Case {
    const char* id;
    // Being first in a writing is not enough for mFIRSTCHAP: 110 gives true because the row before
    // it belongs to another writing, while 100 gives false because no row comes before it.
    bool toc, firstchap;
    // The previous section is used when it lies in the same writing, otherwise the following one:
    // 102 gives 101, but 110 gives 111.
    const char* next;  // "" when unset
  } cases[] = {
      {"100", true, false, "101"},  // the first row of the table
      {"101", true, false, "100"},  // the previous section wins
      {"102", true, false, "101"},
      {"110", true, true, "111"},   // first section of a writing after another writing
      {"200", false, true, ""},     // a writing of one section
  };
  for (const Case& c : cases) {
    w.showinvoiceform(c.id);
    EXPECT_EQ(w.page_vars().logical("mTOC"), c.toc) << c.id;
    EXPECT_EQ(w.page_vars().logical("mFIRSTCHAP"), c.firstchap) << c.id;
    EXPECT_EQ(w.page_vars().has("mnext") ? w.page_vars().str("mnext") : "", c.next) << c.id;
  }
  // The last section opened is 200, whose mTOC is false, and the button is enabled even so.
  EXPECT_TRUE(w.writings.cmdTableofContents.enabled);
}

TEST(SectionPage, LabelsOfTheActiveTabAndTheListsFollowTheWriter) {
  ReaderLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  w.Pageframe1.active = 3;
  w.showinvoiceform("%31%30%31");  // URL-encoded 101
  EXPECT_EQ(w.encyclopedia.lblTitle.caption, "The Confessions");
  EXPECT_EQ(w.encyclopedia.lblWriter.caption, "Augustine");
  EXPECT_EQ(w.writings.lblTitle.caption, "The Confessions");
  // Both lists must have moved their current row to the opened section's writer and writing; the
  // values are trimmed before they are compared.
  EXPECT_EQ(xbase::trim(run.session.area("lstwriters").str("father1")), "Augustine");
  EXPECT_EQ(xbase::trim(run.session.area("lstwritings").str("titleshort")), "Confessions");
  EXPECT_NE(run.state.vars.str("imgpath").find("p7.gif"), std::string::npos);
  std::string page = run.read(run.last_navigation());
  EXPECT_NE(page.find("Of my boyhood."), std::string::npos);
  EXPECT_EQ(page.find("Great art thou"), std::string::npos);  // only this section's paragraphs

  w.Pageframe1.active = 10;
  // These captions are set by hand so that any overwrite shows. One call then checks two separate
  // rules: tab 10 spares the first label, mode "S" the second.
  w.encyclopedia.lblTitle.caption = "kept";
  w.currentmode = "S";
  w.writings.lblTitle.caption = "kept too";
  w.showinvoiceform("200");
  EXPECT_EQ(w.encyclopedia.lblTitle.caption, "kept");
  EXPECT_EQ(w.writings.lblTitle.caption, "kept too");  // search-all mode leaves the tab alone
}

TEST(SectionButtons, NextAndPreviousStayWithinTheWriting) {
  ReaderLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  w.showinvoiceform("101");
  w.next_chapter_click();
  EXPECT_EQ(w.currentsectionid, 102);
  // The navigation count shows that a click at the end of the writing loads no page at all, not
  // even the same section again.
  std::size_t shown = run.browser.navigations().size();
  w.next_chapter_click();  // 110 belongs to another writing
  EXPECT_EQ(w.currentsectionid, 102);
  EXPECT_EQ(run.browser.navigations().size(), shown);
  w.previous_chapter_click();
  w.previous_chapter_click();
  EXPECT_EQ(w.currentsectionid, 100);
  w.previous_chapter_click();  // the first row of the table
  EXPECT_EQ(w.currentsectionid, 100);
  // Table of Contents shows the writing selected in the writings list.
  w.table_of_contents_click();
  EXPECT_NE(run.read(run.last_navigation()).find("lnkx://SectionID/102"), std::string::npos);
}

TEST(ContentsPage, TableOfSectionsOneSectionAndNoSections) {
  ReaderLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  std::string html = w.showinvoices(11);
  // Position 0 means that the returned text starts with the table, with nothing before it.
  EXPECT_EQ(html.find("<table class=\"body\" cellpadding=\"3\">"), 0u);
  EXPECT_NE(html.find("bgcolor=\"#640073\"><font color=\"#FFFFFF\">Table of Contents</font>"), std::string::npos);
  EXPECT_NE(html.find("<a href=\"lnkx://SectionID/111\">Part 2</a></td></tr>\n<tr id=\"Section111\"></tr>"),
            std::string::npos);
  EXPECT_NE(html.find("<hr>The End"), std::string::npos);
  // A writing number without sections still yields a page with its closing line, just without
  // links.
  std::string none = w.showinvoices(999);
  EXPECT_EQ(none.find("lnkx://"), std::string::npos);
  EXPECT_NE(none.find("The End"), std::string::npos);

  w.showtoc(20);  // one section: that section's page
  EXPECT_EQ(w.currentsectionid, 200);
  EXPECT_NE(run.read(run.last_navigation()).find("Whether God exists."), std::string::npos);
}

TEST(ParagraphPage, LocalParagraphOpensAtItsAnchorOnlineOneAtItsAddress) {
  ReaderLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  w.currentmode = "S";
  w.showlinkparform("1001");
  EXPECT_EQ(w.currentmode, "B");
  EXPECT_EQ(w.currentlinkparid, 1001);
  EXPECT_EQ(w.currentsectionid, 100);
  std::string target = run.last_navigation();
  // With fewer than five characters, size() - 5 would wrap round and substr would throw, so the
  // test stops here first.
  ASSERT_GT(target.size(), 5u);
  EXPECT_EQ(target.substr(target.size() - 5), "#1001");
  EXPECT_NE(run.read(target).find("id=\"1001\""), std::string::npos);

  std::size_t rows = run.history_urls().size();
  w.showlinkparform("1100");
  EXPECT_EQ(run.last_navigation(), "http://example.org/city/1");
  // Exactly one more row: the online address must be recorded, and not twice.
  EXPECT_EQ(run.history_urls().size(), rows + 1);  // recorded by the before-navigate event
}

TEST(ReferencesPage, ListsTheCitedParagraphsOrEmpty) {
  ReaderLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  w.currentmode = "S";
  // Sets the caption by hand to stand for the search-all layout, so that the change back can be
  // seen.
  w.writings.Command4.caption = "Cancel";
  w.newrefform("1000");
  EXPECT_EQ(w.currentmode, "B");
  EXPECT_EQ(w.writings.Command4.caption, "Search All");  // the layout goes with the mode
  std::string page = run.read(run.last_navigation());
  EXPECT_NE(page.find("Whether God exists."), std::string::npos);
  EXPECT_NE(page.find("Of my boyhood."), std::string::npos);
  EXPECT_NE(page.find("lnkx://LinkparID/2000"), std::string::npos);
  EXPECT_EQ(run.session.area("linkpar3").reccount(), 2u);
  // Filling linkpar3 must leave linkpar on the citing paragraph, not on one of those it cites.
  EXPECT_EQ(run.session.area("linkpar").id("linkparid"), 1000);

  w.newrefform("1020");
  EXPECT_NE(run.read(run.last_navigation()).find("refers to no other passage"), std::string::npos);
  // The two rows left by paragraph 1000 must be gone, so the table is emptied even when nothing
  // new goes in.
  EXPECT_EQ(run.session.area("linkpar3").reccount(), 0u);
}

}  // namespace
}  // namespace tessarine::reader::testing
