// The Tutorials tab (page 11): the tutorial videos. A click on a video sends the browser to it.
#pragma once

#include <cstddef>
#include <string>

#include "reader/controls.h"

namespace tessarine::reader {

class MainWindow;

struct TutorialsTab {
  Label lblVideos{"Video Tutorials"};
  ListBox lstVideos;  // lstvideos' title1, pointed there when the window builds the list

  // The tab's Click: the start page.
  void click(MainWindow& window);

  // A row chosen in lstVideos: the video's web address in the main browser.
  void videos_click(MainWindow& window, std::size_t recno);
  // Sends the browser to the video lstvideos stands on.
  void showvideo(MainWindow& window);
};

}  // namespace tessarine::reader
