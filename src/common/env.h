// What every subsystem's routine receives: the open tables, the user interface, the progress
// window's view, the clock, the public state and the home folder.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "common/public_state.h"
#include "platform/progress.h"
#include "platform/ui.h"
#include "xbase/session.h"

namespace tessarine::common {

struct Env {
  Env(xbase::Session& s, platform::Ui& u, PublicState& p) : session(s), ui(u), state(p) {}

  xbase::Session& session;
  platform::Ui& ui;
  PublicState& state;
  platform::ProgressView* progress_view = nullptr;  // none in a headless run

  // The home folder (the folder of prefs.dbf). Until the entry program has found it, the folder
  // the session opens tables from.
  std::filesystem::path home() const { return state.home.empty() ? session.folder() : state.home; }

  // Pauses (the progress window's 1 ms repaint pause, the page-ready polls). Tests replace it.
  std::function<void(int milliseconds)> sleep = [](int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  };
  // Seconds since some fixed moment (timings the user is told about).
  std::function<double()> seconds = [] {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  };
  // The scheme-and-host prefix of an outside site, by kind ("publisher", "passage", "maps",
  // "textlib", ...), without a trailing "/". Empty when the site is not set.
  std::function<std::string(std::string_view kind)> site_prefix = [](std::string_view) { return std::string(); };
};

}  // namespace tessarine::common
