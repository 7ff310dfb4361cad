// The Qt windows both programs hand to the core before anything else runs: the message boxes and
// transient messages, the progress window, and the program's icon read from the home folder
// (not the current folder, which the reader changes and the navigator never sets).
#pragma once

#include <QString>
#include <exception>
#include <filesystem>

#include "common/env.h"
#include "gui/qt_ui.h"
#include "gui/thermometer.h"

class QWidget;

namespace tessarine::gui {

class FrontEnd {
 public:
  static constexpr const char* kIcon = "early.ico";

  FrontEnd() = default;
  FrontEnd(const FrontEnd&) = delete;
  FrontEnd& operator=(const FrontEnd&) = delete;

  // Reads the icon from the home folder and makes it every window's and dialog's icon.
  void set_home(const std::filesystem::path& home);
  // Gives the core its progress window (the Ui is handed to Env's constructor).
  void attach(common::Env& env);
  // Message boxes, transient messages and the progress window then stand over `window`.
  void set_parent(QWidget* window);

  // An error that ends the program (`program` is its command): its line on standard error, and,
  // with `in_window`, a message box with the error's words and what the person can do, before
  // the program ends. Returns the exit status, 1.
  int end_with(const std::exception& e, const char* program, bool in_window);

  QtUi ui;
  ThermometerWindow progress;
};

}  // namespace tessarine::gui
