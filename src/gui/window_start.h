// The program's start with the web engine started beside it.
#pragma once

#include <functional>

#include "common/env.h"
#include "gui/main_thread_ui.h"
#include "gui/qt_browser.h"
#include "startup/demo.h"

namespace tessarine::gui {

// Runs the start-up checks on a thread of their own while this thread (the window's) starts the
// web engine and its page process: on a large library each takes about as long as the other, and
// the user waited for both one after the other. The checks' messages and progress go through
// `ui`, which must be `env.ui` (this thread shows them and waits for no one meanwhile).
// Once the checks are done, `main_window` opens the window on this thread with the browser
// already started, and its result is the program's status; a start that ends before the window
// (the program ended by a check) returns its status without calling it.
int run_startup_beside_web_engine(common::Env& env, MainThreadUi& ui, startup::StartupHooks hooks,
                                  const std::function<int(common::Env&, QtBrowser&)>& main_window);

}  // namespace tessarine::gui
