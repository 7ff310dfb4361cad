#include "reader/history_tab.h"

#include "reader/main_window.h"

namespace tessarine::reader {

// The tab's page is empty until its own controls and pages are built.
void HistoryTab::click(MainWindow&) {}
void HistoryTab::reset_boxes(MainWindow&) {}

}  // namespace tessarine::reader
