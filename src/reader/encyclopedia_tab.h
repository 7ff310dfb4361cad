// The Encyclopedia tab (page 3): letter ranges, topics and the encyclopedia's pages.
#pragma once

#include <string>

#include "reader/controls.h"

namespace tessarine::reader {

class MainWindow;

struct EncyclopediaTab : TabLabels {
  // The tab's Click: the letter list, its first range and that range's first article.
  void click(MainWindow& window);
};

}  // namespace tessarine::reader
