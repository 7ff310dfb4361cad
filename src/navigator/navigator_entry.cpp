/*
 * Copies the saved new-tab preference into the public state, where runreport reads it for each
 * document it shows.
 */
#include "navigator/navigator_entry.h"

#include <filesystem>

#include "navigator/report_queries.h"

namespace tessarine::navigator {

void prepare_navigator_state(common::Env& env) {
  if (!env.state.vars.has("mnewtab")) env.state.declare();
  bool newtab = false;
  std::error_code ec;
  // Without a prefs table nothing is opened, and the preference stays false.
  if (env.session.is_open("prefs") || std::filesystem::exists(env.session.path_of("prefs"), ec)) {
    xbase::Session::SelectGuard keep(env.session);
    xbase::WorkArea& prefs = open_area(env.session, "prefs");
    if (prefs.locate([](const xbase::WorkArea& a) { return a.id("prefkey") == 1; })) newtab = prefs.logical("newtab");
  }
  env.state.set_newtab(newtab);
}

}  // namespace tessarine::navigator
