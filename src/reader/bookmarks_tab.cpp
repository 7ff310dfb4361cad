#include "reader/bookmarks_tab.h"

#include "reader/main_window.h"

namespace tessarine::reader {

// The tab's page is empty until its own controls and pages are built.
void BookmarksTab::click(MainWindow&) {}
void BookmarksTab::showbookmarkform(MainWindow&, const std::string&) {}
void BookmarksTab::editbookmarkform(MainWindow&, const std::string&) {}
void BookmarksTab::delbookmarkform(MainWindow&, const std::string&) {}

}  // namespace tessarine::reader
