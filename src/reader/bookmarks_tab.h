// The Bookmarks tab (page 9) and the bookmark links: the user's categories (usercat, listed
// through lstcategories), the bookmarks of the chosen category (lstbookmarks) and their page,
// with Read, Edit and Delete links; the links of the section pages that add a bookmark. The
// dialogs are in bookmark_dialogs.h.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "reader/controls.h"

namespace tessarine::reader {

class MainWindow;

struct BookmarksTab : TabLabels, SearchControls {
  static constexpr const char* kTemplate = "bookmarks.pgt";

  Label lblCategories{"Categories"};
  ListBox lstCategories;  // lstcategories' category
  Label lblBookmarks{"Bookmarks"};
  ListBox lstBookmarks;   // lstbookmarks' subtitle1


  // The categories as the dialogs' category box offers them.
  std::vector<std::string> myarr;

  // --- events
  // The tab's Click: the categories, the first category and its bookmarks.
  void click(MainWindow& window);
  // A row chosen in lstCategories.
  void categories_click(MainWindow& window, std::size_t recno);
  // A row chosen in lstBookmarks: nothing happens.
  void bookmarks_click(MainWindow&, std::size_t) {}
  // cmdSearchGo: the text search over the bookmarked paragraphs.
  void search_go_click(MainWindow& window);

  // --- the lists and the page
  void getcategories(MainWindow& window);
  void getbookmarks(MainWindow& window);
  void showbookmarks(MainWindow& window);
  // The page's fragment for the rows of lstbookmarks (the category is not read).
  std::string buildbookmarks(MainWindow& window, const std::string& lcTestID);

  // --- links ADDBOOKMARKID (a paragraph), EDITBOOKMARKID and DELBOOKMARKID (a bookmark)
  void showbookmarkform(MainWindow& window, const std::string& plcLinkparid);
  void editbookmarkform(MainWindow& window, const std::string& plcBookmarkid);
  void delbookmarkform(MainWindow& window, const std::string& plcBookmarkid);
};

}  // namespace tessarine::reader
