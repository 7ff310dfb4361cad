// The Bookmarks tab (page 9) and the bookmark links.
#pragma once

#include <string>

#include "reader/controls.h"

namespace tessarine::reader {

class MainWindow;

struct BookmarksTab : TabLabels {
  // The tab's Click: the categories, the first category and its bookmarks.
  void click(MainWindow& window);
  // Links ADDBOOKMARKID (a paragraph), EDITBOOKMARKID and DELBOOKMARKID (a bookmark).
  void showbookmarkform(MainWindow& window, const std::string& value);
  void editbookmarkform(MainWindow& window, const std::string& value);
  void delbookmarkform(MainWindow& window, const std::string& value);
};

}  // namespace tessarine::reader
