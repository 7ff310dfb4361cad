#include "reader/mass_tab.h"

#include "reader/main_window.h"

namespace tessarine::reader {

// The tab's page is empty until its own controls and pages are built.
void MassTab::click(MainWindow&) {}
void MassTab::listennow(MainWindow&, const std::string&) {}

}  // namespace tessarine::reader
