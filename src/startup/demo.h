// The entry program and the start-up check sequence.
#pragma once

#include <functional>
#include <string>

#include "common/env.h"
#include "startup/add_on_merge.h"

namespace tessarine::startup {

// The application window as the entry program drives it. The Qt layer implements it; a
// headless run leaves every call a no-op.
class AppWindow {
 public:
  virtual ~AppWindow() = default;
  virtual void set_caption(const std::string&) {}
  virtual void set_icon(const std::string& /*file in the home folder*/) {}
  virtual void show() {}
  virtual void hide() {}
  virtual void maximise() {}
};

struct StartupHooks {
  AppWindow* window = nullptr;
  // Opens the main window and runs the event loop; returns the exit status. Without one the
  // entry program returns 0 once the checks are done.
  std::function<int(common::Env&)> main_window;
  // Makes the home folder the process's current folder as well as the session's (off in tests,
  // which share one process).
  bool change_directory = true;
  MergeSettings merge;
};

// The install check, before any table is touched: "Please reinstall" and the end of the program
// when the folder holds no library (t50.dbf and prefs.dbf both missing); a library that lacks one
// of them is damaged, and the error names the file.
void install_check(common::Env& env);

// The start-up check sequence, in its fixed order, ending with the download offer.
void checkup(common::Env& env, const StartupHooks& hooks = {});

// Makes the folders images and cache; one that cannot be made is skipped.
void make_folders(common::Env& env);
// The catechism's page address, written into the first download row and writing 806.
std::string catechism_address(common::Env& env);
void write_catechism_address(common::Env& env);

// The entry program. Throws common::EndProgram when the program ends before its window opens.
int demo(common::Env& env, const StartupHooks& hooks = {});

// demo, with "end the program" turned into its exit status.
int run_startup(common::Env& env, const StartupHooks& hooks = {});

}  // namespace tessarine::startup
