// The event and person link pages of history rows and saint cards.
#pragma once

#include <string>

#include "reader/controls.h"

namespace tessarine::reader {

class MainWindow;

struct EventPages {
  // Links of history rows and saint cards: MAPID (a map's image id), EIMAGES (an event id),
  // READLIST and QUOTEID (a person id), EVENTREFID (an event's reference key).
  void showmapform(MainWindow& window, const std::string& value);
  void showeventimageform(MainWindow& window, const std::string& value);
  void showreadlist(MainWindow& window, const std::string& value);
  void showeventrefs(MainWindow& window, const std::string& value);
  void showquotes(MainWindow& window, const std::string& value);
};

}  // namespace tessarine::reader
