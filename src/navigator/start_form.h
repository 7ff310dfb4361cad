// The navigator's start form test1: it opens the previewer with the master index and closes
// once the previewer is closed; "Master Menu" opens another one.
#pragma once

#include <string>

#include "navigator/report_dispatch.h"

namespace tessarine::navigator {

class StartForm {
 public:
  static constexpr const char* kCaption = "Tessarine";
  static constexpr const char* kIcon = "early.ico";
  static constexpr const char* kMasterMenuCaption = "Master Menu";  // Command2
  static constexpr const char* kCloseCaption = "Close";             // Command1

  explicit StartForm(Navigator& nav) : nav_(nav) {}

  // The form's Init: the master index in a new previewer; the form goes when that returns.
  void init() {
    runreport(nav_);
    release();
  }
  void command2() { runreport(nav_); }
  void command1() { release(); }
  void release() { released_ = true; }
  bool released() const { return released_; }

 private:
  Navigator& nav_;
  bool released_ = false;
};

}  // namespace tessarine::navigator
