// The Apologetics tab (page 5): doctrines with their quotations, and convert stories.
#pragma once

#include <string>

#include "reader/controls.h"

namespace tessarine::reader {

class MainWindow;

struct ApologeticsTab : TabLabels {
  // The tab's Click: the first category, then the doctrines or the convert stories.
  void click(MainWindow& window);
};

}  // namespace tessarine::reader
