/*
 * Gives the named variables their starting values and keeps the home and cache paths in step with
 * their quoted copies.
 */
#include "common/public_state.h"

namespace tessarine::common {

// Leaves home and cache as they are, so calling it after set_home() would blank only the
// variables.
void PublicState::declare() {
  vars.set("mcache", xbase::Value("X"));
  vars.set("mnewtab", xbase::Value(false));
  vars.set("mhomepath", xbase::Value(""));
  vars.set("mcachepath", xbase::Value(""));
}

void PublicState::set_newtab(bool on) { vars.set("mnewtab", xbase::Value(on)); }

void PublicState::set_home(const std::filesystem::path& folder) {
  home = folder;
  cache = folder / "cache";
  vars.set("mhomepath", xbase::Value(single_quoted(home.string())));
  vars.set("mcachepath", xbase::Value(single_quoted(cache.string())));
}

std::string single_quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace tessarine::common
