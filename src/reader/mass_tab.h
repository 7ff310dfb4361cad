// The Mass tab (page 6) and the audio links.
#pragma once

#include <string>

#include "reader/controls.h"

namespace tessarine::reader {

class MainWindow;

struct MassTab : TabLabels {
  // The tab's Click: the Mass page.
  void click(MainWindow& window);
  // Link AUDIOID: opens a paragraph's audio address in a browser window of its own.
  void listennow(MainWindow& window, const std::string& value);
};

}  // namespace tessarine::reader
