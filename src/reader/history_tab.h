// The History tab (page 4): periods, councils, papal elections and the history pages.
#pragma once

#include <string>

#include "reader/controls.h"

namespace tessarine::reader {

class MainWindow;

struct HistoryTab : TabLabels {
  // The tab's Click: the second period of the period list and its history page.
  void click(MainWindow& window);
  // The window's start-up resets the tab's boxes ("Select By Century" ticked, the others cleared).
  void reset_boxes(MainWindow& window);
};

}  // namespace tessarine::reader
