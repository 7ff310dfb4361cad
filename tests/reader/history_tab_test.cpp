// The History tab: the periods and mode boxes, the history page's rows and links, the event jump,
// the search and the section buttons.
#include <gtest/gtest.h>

#include "history_fixture.h"
#include "support/page_text.h"
#include "xbase/text.h"

namespace tessarine::reader::testing {
namespace {

using Strings = std::vector<std::string>;

using support::has;

// Keeps the list's own order, so comparing the result checks the sorting as well as the contents.
Strings shown(ReaderRun& run, const ListBox& list) {
  Strings out;
  for (const auto& r : list_rows(run.session, list)) out.push_back(r.text);
  return out;
}

// The click handlers and list_selection work with record numbers, not positions, so the position i
// (from 0) is translated here. It is not checked: i must be below the number of periods.
std::size_t period_row(ReaderRun& run, std::size_t i) { return list_rows(run.session, run.window->history.lstHist)[i].recno; }

// The expected lists are in order of year: 325, 431, 440 here, then 325, 431, 1545 for the
// councils and 440, 590 for the popes.
const Strings kEarlyChurch{"Ecumenical Council: Nicaea", "Ecumenical Council: Ephesus", "Papal Election of Leo"};
const Strings kCouncils{"Ecumenical Council: Nicaea", "Ecumenical Council: Ephesus", "Ecumenical Council: Trent"};
const Strings kPopes{"Papal Election of Leo", "Papal Election of Gregory"};

// The order of the members matters, since they are initialised as declared: the library first,
// then the run that reads it, then the references into the run's window. The comma expression
// writes the tables before ReaderRun is constructed from the library.
struct HistoryRun {
  HistoryRun() : run((lib.write_all(), lib)), w(*run.window), h(w.history) {}
  HistoryLibrary lib;
  ReaderRun run;
  MainWindow& w;
  HistoryTab& h;
  std::string page() { return run.read(run.last_navigation()); }
};

TEST(HistoryTab, TabClickShowsTheSecondPeriodsEventsByYear) {
  HistoryRun t;
  // Checked before the tab is first clicked: selecting by century is the window's default, not
  // something the click sets.
  EXPECT_TRUE(t.h.chkOther.value);
  EXPECT_FALSE(t.h.chkPopes.value || t.h.chkCouncils.value);

  t.w.tab_click(4);
  EXPECT_EQ(list_selection(t.run.session, t.h.lstHist), period_row(t.run, 1));
  EXPECT_EQ(shown(t.run, t.h.lstEvents), kEarlyChurch);
  EXPECT_EQ(t.h.lblWriter.caption, "Christian History");
  EXPECT_EQ(t.h.lblTitle.caption, "Early Church");
  EXPECT_EQ(t.run.history_titles().back(), "History Early Church");
  const std::string page = t.page();
  EXPECT_TRUE(has(page, "<form method=\"post\" action=\"history.pgt\">"));
  EXPECT_TRUE(has(page, "class=\"body\""));
  EXPECT_TRUE(has(page, "function SetRef"));
  // Comparing positions in the page proves the order of the rows: 325 before 431 before 440.
  EXPECT_LT(page.find("Nicaea"), page.find("Ephesus"));
  EXPECT_LT(page.find("Ephesus"), page.find("Leo"));
  EXPECT_GT(t.run.browser.set_ref_calls(), 0);
  EXPECT_TRUE(t.run.ui.transients().empty());

  // Another period; a label beginning with "all", in any case, lists every event.
  t.h.hist_click(t.w, period_row(t.run, 2));
  EXPECT_EQ(shown(t.run, t.h.lstEvents), (Strings{"Death of Jerome", "Papal Election of Gregory"}));
  t.h.hist_click(t.w, period_row(t.run, 0));
  // All six events of the fixture, across the periods. The first and last, 325 and 1545, show that
  // the order is still by year.
  EXPECT_EQ(shown(t.run, t.h.lstEvents).size(), 6u);
  EXPECT_EQ(shown(t.run, t.h.lstEvents).front(), "Ecumenical Council: Nicaea");
  EXPECT_EQ(shown(t.run, t.h.lstEvents).back(), "Ecumenical Council: Trent");
  EXPECT_EQ(t.run.history_titles().back(), "History all events");
}

TEST(HistoryTab, ModeBoxesKeepExactlyOneTicked) {
  enum Box { Century, Popes, Councils };
  struct Case {
    const char* name;
    Box start;        // the box ticked before (by a user change from the default)
    Box changed;      // the box the user changes
    bool other, popes, councils, list_enabled;
    const char* title;
    // Empty means the list is not compared for this case, not that it should be empty.
    Strings events;
  } cases[] = {
      {"councils ticked", Century, Councils, false, false, true, false, "Ecumenical Councils", kCouncils},
      {"councils cleared", Councils, Councils, true, false, false, true, "all events", {}},
      {"popes ticked", Century, Popes, false, true, false, false, "Papal Elections", kPopes},
      {"popes cleared", Popes, Popes, true, false, false, true, "all events", {}},
      {"century cleared", Century, Century, false, false, true, true, "Ecumenical Councils", kCouncils},
      {"century ticked", Councils, Century, true, false, false, true, "all events", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HistoryRun t;
    t.w.tab_click(4);
    // Does what a user's click does: the value is flipped first and the handler called afterwards,
    // because the handler has to see the new state. Setting the value alone runs no handler in
    // these tests.
    auto change = [&](Box b) {
      CheckBox& box = b == Century ? t.h.chkOther : b == Popes ? t.h.chkPopes : t.h.chkCouncils;
      box.value = !box.value;
      if (b == Century) t.h.century_changed(t.w);
      if (b == Popes) t.h.popes_changed(t.w);
      if (b == Councils) t.h.councils_changed(t.w);
    };
    // The century box is ticked from the start, so a case starting there needs no first change;
    // flipping it would clear it.
    if (c.start != Century) change(c.start);
    change(c.changed);
    EXPECT_EQ(t.h.chkOther.value, c.other);
    EXPECT_EQ(t.h.chkPopes.value, c.popes);
    EXPECT_EQ(t.h.chkCouncils.value, c.councils);
    // Ticking the council or papal box disables the period list. Clearing the century box also
    // ends in council mode, but leaves the list enabled.
    EXPECT_EQ(t.h.lstHist.enabled, c.list_enabled);
    EXPECT_EQ(t.h.lblTitle.caption, c.title);
    // The papal and council modes put the period list on its first row, which the page's title
    // still names.
    if (!c.events.empty()) EXPECT_EQ(shown(t.run, t.h.lstEvents), c.events);
    // The one case left out is clearing the century box straight from the default; nothing is
    // claimed there about the selected period.
    if (c.start != Century || c.changed != Century)
      EXPECT_EQ(list_selection(t.run.session, t.h.lstHist), period_row(t.run, 0));
  }

  // Clearing "Select By Century" leaves the period list usable, and a period then shows the
  // councils again.
  HistoryRun t;
  t.w.tab_click(4);
  t.h.chkOther.value = false;
  t.h.century_changed(t.w);
  // The period chosen is the Middle Ages, which holds no council in the fixture, so the three
  // councils can only come from the mode and not from the period.
  t.h.hist_click(t.w, period_row(t.run, 2));
  EXPECT_EQ(shown(t.run, t.h.lstEvents), kCouncils);
  EXPECT_EQ(t.run.history_titles().back(), "History Middle Ages");
}

TEST(HistoryTab, EventRowsCarryTheirLinksInOrder) {
  HistoryRun t;
  t.w.tab_click(4);
  const std::string page = t.page();

  // Nicaea has everything: the thumbnail, then the link cell in its fixed order.
  const std::size_t row = page.find("<a name=\"1\"></a><b>Ecumenical Council: Nicaea</b> (325)");
  // Must stop the test: substr below throws when given npos as its start.
  ASSERT_NE(row, std::string::npos);
  // Cuts out this one event, up to the anchor of the next. The search starts one character on, as
  // it would otherwise find the row's own anchor at once.
  const std::string nicaea = page.substr(row, page.find("<a name=", row + 1) - row);
  EXPECT_TRUE(has(nicaea, "<a href=\"lnkx://ImageID/7\"><img src=\""));
  EXPECT_TRUE(has(nicaea, "p7.gif\" width=\"80\""));
  const Strings links{"<a href=\"lnkx://EImages/1\">Images</a><br>",     "<a href=\"lnkx://SectionID/100\">Encyclopedia</a><br>",
                      "<a href=\"lnkx://ReadList/1\">Read</a><br>",      "<a href=\"lnkx://QuoteID/1\">Quotes By</a><br>",
                      "<a href=\"lnkx://EventRefID/1\">References</a><br>", "<a href=\"lnkx://MapID/8\">Map</a><br>"};
  // Each link must lie beyond the one before it. Zero works as the start because the row begins
  // with its anchor and title, so no link can be at position 0. A missing link gives npos, which
  // is greater than any position found, so the order check alone would let it pass; hence the
  // separate check for npos.
  std::size_t at = 0;
  for (const std::string& l : links) {
    std::size_t found = nicaea.find(l);
    EXPECT_NE(found, std::string::npos) << l;
    EXPECT_GT(found, at) << l;
    at = found;
  }

  // Leo has nothing: the summary across two cells and an empty link cell.
  EXPECT_TRUE(has(page, "<tr><td colspan=\"2\" valign=\"top\">Leo is chosen.</td><td align=\"center\" valign=\"top\" "
                        "class=\"links\"></td></tr>"));

  // Trent's person has no writing: no "Read", but "Quotes By".
  t.h.hist_click(t.w, period_row(t.run, 3));
  const std::string modern = t.page();
  EXPECT_TRUE(has(modern, "(1545-1563)"));
  EXPECT_TRUE(has(modern, "lnkx://QuoteID/3"));
  // Trent is the only event of this period, so the absence can be checked on the whole page.
  EXPECT_FALSE(has(modern, "lnkx://ReadList/"));
}

TEST(HistoryTab, ClickingAnEventShowsTheHistoryPageAtItsAnchor) {
  HistoryRun t;
  t.w.tab_click(4);
  // Taken before any other page is shown; the anchors expected below are built on this address.
  const std::string history = t.run.last_navigation();
  const std::size_t rows = t.run.history_urls().size();

  t.h.events_click(t.w, list_rows(t.run.session, t.h.lstEvents)[1].recno);
  // The second event listed is Ephesus, whose eventid is 4: the anchor is the event's id, not its
  // place in the list.
  EXPECT_EQ(t.run.last_navigation(), history + "#4");
  EXPECT_EQ(t.run.history_urls().size(), rows);  // no page made, nothing recorded

  // After the event's map page the anchors are still the history page's.
  EXPECT_FALSE(t.run.browser.follow("lnkx://MapID/8"));  // handled, not loaded
  // Makes sure the map really replaced the history page, otherwise the next click would prove
  // nothing.
  EXPECT_NE(t.run.last_navigation(), history);
  t.h.events_click(t.w, list_rows(t.run.session, t.h.lstEvents)[0].recno);
  EXPECT_EQ(t.run.last_navigation(), history + "#1");
  EXPECT_TRUE(t.run.ui.transients().empty());

  // A page that does not finish loading, and one whose SetRef fails.
  t.run.browser.set_loads(false);
  // The two failures are set up one after the other, with loading switched back on in between, so
  // each click leaves its own message. The order of the two texts below tells which failure gave
  // which.
  t.h.events_click(t.w, list_rows(t.run.session, t.h.lstEvents)[0].recno);
  t.run.browser.set_loads(true);
  t.run.browser.set_ref_result(false);
  t.h.events_click(t.w, list_rows(t.run.session, t.h.lstEvents)[0].recno);
  EXPECT_EQ(t.run.ui.transients(), (Strings{"History Load ...", "Loading history..."}));
}

TEST(HistoryTab, SearchFindsTitlesOrSummariesByYear) {
  struct Case {
    int option;
    const char* word1;
    const char* word2;
    Strings events;
    Strings transients;
  } cases[] = {
      {HistoryTab::kSearchHeadings, "ecumenical", "", kCouncils, {}},
      {HistoryTab::kSearchHeadings, "COUNCIL", "trent", {"Ecumenical Council: Trent"}, {}},
      {HistoryTab::kSearchHeadings, "  election ", "", kPopes, {}},
      {HistoryTab::kSearchText, "grace", "", {"Papal Election of Gregory", "Ecumenical Council: Trent"},
       {"2 matches found in 1 seconds"}},
      {HistoryTab::kSearchText, "grace", "monk", {"Papal Election of Gregory"}, {"1 matches found in 1 seconds"}},
      {HistoryTab::kSearchText, "nothing like it", "", {}, {"0 matches found in 1 seconds"}},
  };
  // A fresh run for each case, so that no search starts from the list or messages of the one
  // before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word1);
    HistoryRun t;
    t.w.tab_click(4);
    t.h.option_click(t.w, c.option);
    t.h.txtWordtoSearch.text = c.word1;
    t.h.txtWordtoSearch2.text = c.word2;
    t.h.search_go_click(t.w);
    // The hits span the periods although "Early Church" is still selected: a search for
    // "ecumenical" also finds Trent, which is filed under "Modern". The words match in any case
    // and with blanks around them, and a second word narrows the result.
    EXPECT_EQ(shown(t.run, t.h.lstEvents), c.events);
    // A search of the headings reports nothing; a search of the text reports its count, even when
    // it is 0.
    EXPECT_EQ(t.run.ui.transients(), c.transients);
    EXPECT_TRUE(t.run.ui.shown(support::Shown::Kind::Message).empty());  // no box, also when nothing is found
    EXPECT_EQ(t.run.history_titles().back(), "History Search Results");
    EXPECT_EQ(t.h.lblTitle.caption, "Early Church");
    EXPECT_EQ(t.w.vars().get("msearch2").text(), "AND (");
    for (const std::string& e : c.events) EXPECT_TRUE(has(t.page(), e));
  }

  // Without a first word: the box, and nothing else changes.
  HistoryRun t;
  t.w.tab_click(4);
  const std::size_t pages = t.run.browser.navigations().size();
  // Blanks count as no word, and the second word is not searched for on its own, though "grace"
  // would have matches.
  t.h.txtWordtoSearch.text = "   ";
  t.h.txtWordtoSearch2.text = "grace";
  t.h.search_go_click(t.w);
  EXPECT_EQ(t.run.ui.messages(), (Strings{"You must enter a word to search"}));
  EXPECT_EQ(shown(t.run, t.h.lstEvents), kEarlyChurch);
  EXPECT_EQ(t.run.browser.navigations().size(), pages);
}

TEST(HistoryTab, NextAndPreviousStepThroughTheCurrentWriting) {
  HistoryRun t;
  t.w.tab_click(4);
  // Set directly, without showing the section: the buttons go by this id alone, not by the page on
  // show, which is still the history page.
  t.w.currentsectionid = 101;
  t.h.next_chapter_click(t.w);
  EXPECT_EQ(t.w.currentsectionid, 102);
  EXPECT_TRUE(has(t.page(), "To Carthage I came."));
  // The label read "Christian History" after the tab click; showing a section replaces it with the
  // section's writer.
  EXPECT_EQ(t.h.lblWriter.caption, "Augustine");

  // The next row belongs to another writing: nothing happens.
  const std::size_t pages = t.run.browser.navigations().size();
  // Section 102 is the last of its writing, so both the id and the number of pages shown have to
  // stay as they were.
  t.h.next_chapter_click(t.w);
  EXPECT_EQ(t.w.currentsectionid, 102);
  EXPECT_EQ(t.run.browser.navigations().size(), pages);
  // Two steps, 102 to 101 to 100, which also shows that the refused Next before them did not move
  // the position.
  t.h.previous_chapter_click(t.w);
  t.h.previous_chapter_click(t.w);
  EXPECT_EQ(t.w.currentsectionid, 100);
  EXPECT_TRUE(has(t.page(), "Great art thou, O Lord."));
}

}  // namespace
}  // namespace tessarine::reader::testing
