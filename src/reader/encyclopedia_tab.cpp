#include "reader/encyclopedia_tab.h"

#include "reader/main_window.h"

namespace tessarine::reader {

// The tab's page is empty until its own controls and pages are built.
void EncyclopediaTab::click(MainWindow&) {}

}  // namespace tessarine::reader
