#include "reader/images_tab.h"

#include "reader/main_window.h"

namespace tessarine::reader {

// The tab's page is empty until its own controls and pages are built.
void ImagesTab::click(MainWindow&) {}
void ImagesTab::showimageform(MainWindow&, const std::string&) {}
void ImagesTab::showmultiimageform(MainWindow&, const std::string&) {}

}  // namespace tessarine::reader
