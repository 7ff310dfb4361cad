// The Tutorials tab (page 11): the tutorial videos.
#pragma once

#include <string>

#include "reader/controls.h"

namespace tessarine::reader {

class MainWindow;

struct TutorialsTab {
  // The videos list comes with the tab's own controls; the Click only shows the start page.
  ListBox lstVideos;
};

}  // namespace tessarine::reader
