// The Saints tab (page 7): the saint index, saint cards and their pictures.
#pragma once

#include <string>

#include "reader/controls.h"

namespace tessarine::reader {

class MainWindow;

struct SaintsTab : TabLabels {
  // The tab's Click: the first letter of the saint index and its saints.
  void click(MainWindow& window);
  // Link SIMAGES: the pictures of a saint (value: the saint's section id).
  void showsaintimageform(MainWindow& window, const std::string& value);
};

}  // namespace tessarine::reader
