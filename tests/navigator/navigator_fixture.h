// A small library for the navigator's tests: writers, writings of several kinds, sections,
// paragraphs with references and two translations of one verse, the master menu and the
// report forms of the program.
#pragma once

#include <memory>

#include "common/env.h"
#include "common/public_state.h"
#include "navigator/report_dispatch.h"
#include "platform/page_engine.h"
#include "support/fixture.h"
#include "support/scripted_previewer.h"
#include "support/scripted_ui.h"
#include "xbase/session.h"

namespace tessarine::navigator::testing {

class NavigatorLibrary {
 public:
  NavigatorLibrary();

  support::TempLibrary lib;
  std::unique_ptr<xbase::Session> session;
  support::ScriptedUi ui;
  common::PublicState state;
  std::unique_ptr<common::Env> env;
  platform::PageEngine engine;
  support::ScriptedPreviewer previewer;
  std::unique_ptr<Navigator> nav;

  // Runs a code into the previewer (which is on show, so the call returns at once).
  const support::ScriptedPreviewer::Tab& run(int code, std::string_view key = {});
  // A cursor's values of one field, trimmed (numbers as text), in cursor order.
  std::vector<std::string> column(std::string_view cursor, std::string_view field);
};

}  // namespace tessarine::navigator::testing
