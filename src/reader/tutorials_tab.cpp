#include "reader/tutorials_tab.h"

#include "reader/main_window.h"

namespace tessarine::reader {

// The tab's page is empty until its own controls and pages are built.


}  // namespace tessarine::reader
