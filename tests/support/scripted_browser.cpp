/*
 * Every navigation passes through go(), which changes location, history and ready state only if
 * the before-navigate callback does not cancel, while posted work waits for run_posted().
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
  // A cancelled step back leaves the history whole; one let through turns "a, b" into "a", with
  // the page on show still last.
  if (go(previous, false)) history_.pop_back();
}

std::optional<std::string> ScriptedBrowser::page_call(const std::string& name, const std::vector<std::string>& args) {
  std::optional<std::string> answer = call_method(name, args);
  if (!hold_posted_) run_posted();
  return answer;
}

void ScriptedBrowser::run_posted() {
  while (!posted_.empty()) {
    // Moved out and erased before it runs, since the work may post more, which this loop then runs
    // too.
    std::function<void()> work = std::move(posted_.front());
    posted_.erase(posted_.begin());
    work();
  }
}

bool ScriptedBrowser::set_ref() {
  ++set_ref_calls_;
  return set_ref_ok_ && ready_state_ == kReadyComplete;
}

}  // namespace tessarine::support
