// What every subsystem's routine receives: the open tables, the user interface, the progress
// window's view, the clock, the public state and the home folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/public_state.h"
#include "platform/clock.h"
#include "platform/previewer.h"
#include "platform/progress.h"
#include "platform/sites.h"
#include "platform/ui.h"
#include "xbase/session.h"

namespace tessarine::common {

struct Env {
  Env(xbase::Session& s, platform::Ui& u, PublicState& p)
      : session(s), ui(u), state(p), site_prefix([&s](std::string_view kind) { return platform::site_prefix(s, kind); }) {}

  xbase::Session& session;
  platform::Ui& ui;
  PublicState& state;
  platform::ProgressView* progress_view = nullptr;  // none in a headless run
  platform::Previewer* previewer = nullptr;         // the report previewer; none until a front end gives one
  // Clock, sleep and random numbers; tests hand in a scripted one.
  platform::Environment* clock = &platform::system_environment();

  // The home folder (the folder of prefs.dbf). Until the entry program has found it, the folder
  // the session opens tables from.
  std::filesystem::path home() const { return state.home.empty() ? session.folder() : state.home; }

  // The scheme-and-host prefix of an outside site by kind ("publisher", "passage", "biblemap",
  // "textlibrary", ...), without a closing "/". Reads the sites table of the session's folder;
  // tests may replace it.
  std::function<std::string(std::string_view kind)> site_prefix;
};

}  // namespace tessarine::common
