#include "reader/saints_tab.h"

#include "reader/main_window.h"

namespace tessarine::reader {

// The tab's page is empty until its own controls and pages are built.
void SaintsTab::click(MainWindow&) {}
void SaintsTab::showsaintimageform(MainWindow&, const std::string&) {}

}  // namespace tessarine::reader
