// The Writings tab (page 1): category boxes, the writers who have writings in the ticked
// categories, the chosen writer's writings, sort and mode buttons, and the browse-mode controls
// (Next, Previous, Table of Contents and the search boxes). The lists are the list tables
// lstwriters and lstwritings; the tab's layout is either browsing (setbrowse) or search-all
// (setsearch), as the window's currentmode says.
#pragma once

#include <cstddef>
#include <string>

#include "reader/controls.h"
#include "reader/search_filter.h"

namespace tessarine::reader {

class MainWindow;

// Person ids of the four boxes that count in search-all mode only.
inline constexpr long long kVelmorantPerson = 83;
inline constexpr long long kDravikPerson = 467;
inline constexpr long long kCanonLawPerson = 370;
inline constexpr long long kCatechismPerson = 72;

// Key codes the writers list's key handler knows besides the printable ones.
inline constexpr int kKeyDown = 24;
inline constexpr int kKeyUp = 5;

struct WritingsTab : SearchControls {
  ListBox lstWriters;   // lstwriters' father1
  ListBox lstWritings;  // lstwritings' titleshort
  Label lblWriters{"Writers"};
  Label Label2{"Writings"};
  Label lblTitle{"Title"};
  Label lblWriter{"Writer"};

  // The eight category boxes, in the order their conditions are joined.
  CheckBox chkSaints{"Saints"};
  CheckBox chkClassics{"Classics"};
  CheckBox chkFathers{"Early"};
  CheckBox chkDoctors{"Doctors"};
  CheckBox chkCouncils{"Councils"};
  CheckBox chkNonChristian{"Non-Christian"};
  CheckBox chkOther{"Other Christian"};
  CheckBox chkPopes{"Popes"};
  // One writer each; shown, and counted, in search-all mode only.
  CheckBox chkVelmorant{"Velmorant"};
  CheckBox chkDravik{"Dravik"};
  CheckBox chkCanon{"Canon Law"};
  CheckBox chkCCC{"Catechism"};

  Button Command1{"Sort By Year"};
  Button Command2{"Select All"};
  Button Command3{"Clear All"};
  Button Command4{"Search"};  // the mode button

  Button cmdNextChapter{"Next"};
  Button cmdPreviousChapter{"Previous"};
  Button cmdTableofContents{"Table of Contents", true, false};

  // The search's scope and, in search-all mode, what to search (the words and Go are the
  // SearchControls); the text search reads them.
  CheckBox chkAllWritings{"Author"};
  CheckBox chkThisWriting{"Writing", true};
  Label lblSearchWords{"Word(s) to Search For and What to Search", false};
  CheckBox chkAuthorName{"Author Name", false, false};
  CheckBox chkWritingText{"Writing Text", false, false};
  CheckBox chkChapterTitle{"Chapter Title", false, false};
  CheckBox chkBookTitle{"Title", false, false};
  Label lblSearchAllWritings{"Select Writings to Search", false};

  // The twelve boxes in one list, for "Select All" and "Clear All".
  std::array<CheckBox*, 12> boxes() {
    return {&chkSaints, &chkClassics, &chkFathers,  &chkDoctors, &chkCouncils, &chkNonChristian,
            &chkOther,  &chkPopes,    &chkVelmorant, &chkDravik, &chkCanon,    &chkCCC};
  }
  std::array<CheckBox*, 8> category_boxes() {
    return {&chkSaints, &chkClassics, &chkFathers, &chkDoctors, &chkCouncils, &chkNonChristian, &chkOther, &chkPopes};
  }
  // The boxes as the text search takes them.
  WritingsBoxes search_boxes() const;

  // --- the lists
  // Both lists afresh from the boxes, on their first rows, and the first writing's page.
  void getwriters(MainWindow& window);
  // The writings of the writer lstwriters stands on, and the first one's page.
  void getwritings(MainWindow& window);
  // The page of the writing lstwritings stands on: its contents when it is read online and has
  // more than one section, else its first section.
  void showrecord2(MainWindow& window);
  // lstwriters: the persons who own a writing and pass the ticked boxes. The four one-writer
  // boxes count only when `with_extra_boxes` (search-all mode).
  void rebuild_writers(MainWindow& window, bool with_extra_boxes);
  // lstwritings: the writings of one writer by short title; empty when there is no writer (-1).
  void rebuild_writings(MainWindow& window, long long personid);
  // The portrait of the writer lstwriters stands on ("" when there is none).
  std::string writer_portrait(MainWindow& window);

  // --- the layouts
  void setbrowse();
  // Search-all mode (the mode button has set currentmode "S").
  void setsearch();

  // --- events
  // The tab's Click: browsing again, and the page of the writing the list stands on.
  void click(MainWindow& window);
  void writers_click(MainWindow& window, std::size_t recno);   // a row chosen in the writers list
  void writings_click(MainWindow& window, std::size_t recno);  // a row chosen in the writings list
  // The writers list's key handler; returns the record of lstwriters the key leads to (0 when
  // the key does nothing). The list is put on that writer.
  std::size_t writers_key(MainWindow& window, int code);
  void mode_click(MainWindow& window);        // Command4
  void sort_click(MainWindow& window);        // Command1
  void select_all_click(MainWindow& window);  // Command2
  void clear_all_click(MainWindow& window);   // Command3
  void box_click(MainWindow& window);         // any of the twelve boxes, after its value changed
  void search_go_click(MainWindow& window);   // cmdSearchGo
};

}  // namespace tessarine::reader
