// The Saints tab (page 7): the saint index, saint cards and their pictures.
//
// An index of letter ranges (lstsainti) chooses the saints of the saint list (lstsaints2, from
// lstsaints1); the saints page ("saints.pgt") shows a card per saint of the list, or the chosen
// saint's card alone. A two-word search fills the list by name. A card's "Images" link shows the
// saint's pictures ("simage.pgt").
#pragma once

#include <cstddef>
#include <string>

#include "reader/controls.h"
#include "reader/page_road.h"

namespace tessarine::reader {

class MainWindow;

// The transient messages of the saints page.
inline const MergeMessages kSaintsMessages{"Loading Saints...", "History Saints..."};

struct SaintsTab : TabLabels, SearchControls {
  Label lblSaintsi{"Alpha Index"};
  ListBox lstSaintsi{"lstsainti", "arange"};
  Label lblSaints{"List"};
  ListBox lstSaints{"lstsaints2", "saintname"};

  // --- events
  // The tab's Click: the first letter of the saint index and its saints.
  void click(MainWindow& window);
  void index_click(MainWindow& window, std::size_t recno);   // a row chosen in lstSaintsi
  void saints_click(MainWindow& window, std::size_t recno);  // a row chosen in lstSaints
  void search_go_click(MainWindow& window);                  // cmdSearchGo

  // --- the list and pages
  // The saints of the letter range lstsainti stands on, and their page.
  void getsaintlist(MainWindow& window);
  // The cards of every saint of lstsaints2 (HTML).
  std::string showsaint(MainWindow& window);
  // The card of the saint lstsaints2 stands on.
  void getonesaint(MainWindow& window);
  // The cards of the saint with this key and of the saints right after it that share the key,
  // from the row `from` of lstsaints2 when it has the key (else from the first row that has it).
  // A saint without a key (0) shares it with no one.
  std::string showonesaint(MainWindow& window, long long sectionid, std::size_t from = 0);
  // Link SIMAGES: the pictures of a saint (value: the saint's section id).
  void showsaintimageform(MainWindow& window, const std::string& value);

 private:
  void show_saints_page(MainWindow& window, const std::string& title);
};

}  // namespace tessarine::reader
