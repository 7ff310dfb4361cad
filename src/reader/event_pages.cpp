#include "reader/event_pages.h"

#include "reader/main_window.h"

namespace tessarine::reader {

// The tab's page is empty until its own controls and pages are built.
void EventPages::showmapform(MainWindow&, const std::string&) {}
void EventPages::showeventimageform(MainWindow&, const std::string&) {}
void EventPages::showreadlist(MainWindow&, const std::string&) {}
void EventPages::showeventrefs(MainWindow&, const std::string&) {}
void EventPages::showquotes(MainWindow&, const std::string&) {}

}  // namespace tessarine::reader
