// The Art and Images tab (page 8): pictures by kind and subject, and the picture pages.
#pragma once

#include <string>

#include "reader/controls.h"

namespace tessarine::reader {

class MainWindow;

struct ImagesTab : TabLabels {
  // The tab's Click: the first kind of picture and its subjects.
  void click(MainWindow& window);
  // Links IMAGEID (one picture) and MULTIIMAGEID (the pictures of a section).
  void showimageform(MainWindow& window, const std::string& value);
  void showmultiimageform(MainWindow& window, const std::string& value);
};

}  // namespace tessarine::reader
