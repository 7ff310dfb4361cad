// The Mass tab (page 6): the text of the Mass (writing 3711) as one page with a heading per part,
// pictures beside some paragraphs and a references link where a paragraph's scripture
// references are linked; the list of the parts scrolls the page to a part. Also the audio links
// of the pages, which play a paragraph's recording outside the main window.
#pragma once

#include <cstddef>
#include <string>

#include "reader/controls.h"
#include "reader/page_road.h"

namespace tessarine::reader {

class MainWindow;

// The Mass page's two transient messages (the history page's texts, which this page shares).
inline const MergeMessages kMassMessages{"Loading history...", "History Load ..."};

struct MassTab : TabLabels {
  static constexpr const char* kTemplate = "themass.pgt";
  static constexpr const char* kPageTitle = "The Mass";
  static constexpr const char* kWriterCaption = "The Mass";
  static constexpr const char* kTitleCaption = "A Biblical Prayer";

  Label lblMass{"Rites and Prayers"};
  ListBox lstMass{"lstmass", "subtitle1"};  // the parts, in stored order

  // --- events
  // The tab's Click: the Mass page from its top.
  void click(MainWindow& window);
  // A row chosen in lstMass: the Mass page at that part.
  void mass_click(MainWindow& window, std::size_t recno);

  // --- pages
  // Rebuilds lstMassDetail (the paragraphs of the Mass) and shows the page from its top.
  void showmass(MainWindow& window);
  // Shows the page again, from the rows of the last showmass, scrolled to the part lstMass
  // stands on.
  void showmass2(MainWindow& window);
  // The page's fragment (pcMassList) for the rows of lstMassDetail.
  std::string showthemass(MainWindow& window);

  // Link AUDIOID: opens a paragraph's online address in the desktop's browser, which plays it
  // outside the main window.
  void listennow(MainWindow& window, const std::string& value);
};

// The image id a paragraph's abbrev names: its characters from the second on, as a number
// (0 when they are no number).
long long mass_image_id(const std::string& abbrev);

}  // namespace tessarine::reader
