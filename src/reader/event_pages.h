// The event and person link pages of history rows and saint cards: an event's pictures, the
// first paragraph of each of a person's writings, the passages an event cites, a map, and the
// doctrine quotations taken from a person's writings. Each is one link kind's handler and goes
// the script road; the references and quotations pages are result lists in linkpar2.
#pragma once

#include <string>

#include "reader/controls.h"

namespace tessarine::reader {

class MainWindow;

struct EventPages {
  // Links of history rows and saint cards: MAPID (a map's image id), EIMAGES (an event id),
  // READLIST and QUOTEID (a person id), EVENTREFID (an event's reference key). Each value is
  // URL-decoded and taken as a number.
  void showmapform(MainWindow& window, const std::string& value);
  void showeventimageform(MainWindow& window, const std::string& value);
  void showreadlist(MainWindow& window, const std::string& value);
  void showeventrefs(MainWindow& window, const std::string& value);
  void showquotes(MainWindow& window, const std::string& value);

  // The references and quotations pages over what linkpar2 holds now.
  void showrefresults(MainWindow& window);
  void showquoteresults(MainWindow& window);
};

}  // namespace tessarine::reader
