// The Writings tab (page 1): category boxes, the writers who have writings in the ticked
// categories, the chosen writer's writings, sort and mode buttons, and the browse-mode controls
// (Next, Previous, Table of Contents and the search boxes). Its methods (getwriters,
// getwritings, showrecord2, setbrowse and the events) are the window's, in writings_tab.cpp.
#pragma once

#include <string>

#include "reader/controls.h"
#include "reader/search_filter.h"

namespace tessarine::reader {

// Person ids of the four boxes that count in search-all mode only.
inline constexpr long long kVelmorantPerson = 83;
inline constexpr long long kDravikPerson = 467;
inline constexpr long long kCanonLawPerson = 370;
inline constexpr long long kCatechismPerson = 72;

// Key codes the writers list's key handler knows besides the printable ones.
inline constexpr int kKeyDown = 24;
inline constexpr int kKeyUp = 5;

struct WritingsTab {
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

  // The search controls; the text search reads them.
  Label lblWordtoSearch{"Search For"};
  TextBox txtWordtoSearch;
  Label lblWordtoSearch2{"And"};
  TextBox txtWordtoSearch2;
  Button cmdSearchGo{"Go"};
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
};

}  // namespace tessarine::reader
