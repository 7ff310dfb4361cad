/*
 * Plays a browser without a window: every navigation, whether typed, clicked or backwards, passes
 * through go(), which asks the callback first and changes the page only when it is let through.
 */
#include "support/scripted_browser.h"

namespace tessarine::support {

bool ScriptedBrowser::go(const std::string& url, bool record_history) {
  offered_.push_back(url);
  if (before_navigate(url)) {
    cancelled_.push_back(url);
    return false;
  }
  navigations_.push_back(url);
  location_ = url;
  if (record_history) history_.push_back(url);
  ready_state_ = loads_ ? kReadyComplete : 1;
  return true;
}

void ScriptedBrowser::navigate(const std::string& target) {
  std::string t = platform::navigation_target(target);
  if (t.empty()) return;
  go(t, true);
}

bool ScriptedBrowser::follow(const std::string& url) { return go(platform::navigation_target(url), true); }

void ScriptedBrowser::go_back() {
  if (history_.size() < 2) return;
  std::string previous = history_[history_.size() - 2];
  // Going back from B in A, B loads A unrecorded and then drops B; a cancelled step leaves the
  // history as it was.
  if (go(previous, false)) history_.pop_back();
}

bool ScriptedBrowser::set_ref() {
  ++set_ref_calls_;
  return set_ref_ok_ && ready_state_ == kReadyComplete;
}

}  // namespace tessarine::support
