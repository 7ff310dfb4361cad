// The History tab (page 4): the events of Christian history by period, the papal elections or
// the ecumenical councils, shown as one history page with a row per event; a click in the event
// list scrolls that page to the event, and two word boxes search the events' titles or summaries.
#pragma once

#include <cstddef>
#include <string>

#include "reader/controls.h"
#include "reader/page_road.h"

namespace tessarine::reader {

class MainWindow;

// The history page's two transient messages (also those of the event jump).
inline const MergeMessages kHistoryMessages{"Loading history...", "History Load ..."};

struct HistoryTab : TabLabels, SearchControls {
  // The option group's values.
  static constexpr int kSearchHeadings = 1;
  static constexpr int kSearchText = 2;
  static constexpr const char* kSearchHeadingsCaption = "Search Headings";
  static constexpr const char* kSearchTextCaption = "Search Text";

  ListBox lstHist;    // lstyearsort's yearsort
  ListBox lstEvents;  // lstevents' title
  Label lblInclude{"Events to Include"};
  Label lblEvents{"Events"};
  Label lblCentury{"Century"};

  // The mode: exactly one of the three is ticked.
  CheckBox chkOther{"Select By Century"};
  CheckBox chkPopes{"Papal Elections Only"};
  CheckBox chkCouncils{"Ecumenical Councils Only"};

  int Optiongroup1 = kSearchHeadings;
  Button cmdNextChapter{"Next"};
  Button cmdPreviousChapter{"Previous"};

  // The file of the last history page made (by a period, a mode or a search): the page the event
  // list's rows are anchors of.
  std::string history_page;

  // --- events
  // The tab's Click (the window has put the period list on its second period).
  void click(MainWindow& window);
  // The window's start-up resets the tab's boxes ("Select By Century" ticked, the others cleared).
  void reset_boxes(MainWindow& window);
  void hist_click(MainWindow& window, std::size_t recno);    // a row chosen in lstHist
  void events_click(MainWindow& window, std::size_t recno);  // a row chosen in lstEvents
  // A box changed by the user (its value already changed): the mode rules, then the page.
  void century_changed(MainWindow& window);   // chkOther
  void popes_changed(MainWindow& window);     // chkPopes
  void councils_changed(MainWindow& window);  // chkCouncils
  // A button of the option group: the value is the choice; the click only moves the focus.
  void option_click(MainWindow& window, int value);
  void search_go_click(MainWindow& window);           // cmdSearchGo
  void next_chapter_click(MainWindow& window);        // cmdNextChapter
  void previous_chapter_click(MainWindow& window);    // cmdPreviousChapter

  // --- the pages
  // Refills lstevents by the mode and shows the history page.
  void showhistory(MainWindow& window);
  // The rows of lstevents as the page's HTML fragment (the period label is not read).
  std::string buildhistory(MainWindow& window, const std::string& period);
  // Scrolls the history page to the event lstevents stands on.
  void showhistoryone(MainWindow& window);

 private:
  void show_page(MainWindow& window, const std::string& title);
};

}  // namespace tessarine::reader
