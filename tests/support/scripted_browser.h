// A headless Browser for tests: a navigation goes through the before-navigate callback and, when
// not cancelled, "loads" at once (ready state 4). A test follows a link in the page with follow(),
// which runs the same callback, and plays the page's script with page_call().
#pragma once

#include <string>
#include <vector>

#include "platform/browser.h"

namespace tessarine::support {

class ScriptedBrowser : public platform::Browser {
 public:
  void navigate(const std::string& target) override;
  void go_back() override;
  int ready_state() const override { return ready_state_; }
  std::string location() const override { return location_; }
  void print_preview() override { ++previews_; }
  bool set_ref() override;

  // A click on a link in the page on show (an lnkx:// link or any address): true when the
  // callback let it through and the browser went there.
  bool follow(const std::string& url);
  // The page's script calling a window method through the handed-over object; what the method
  // queued to run after the call runs when it has returned, as in the real browser.
  std::optional<std::string> page_call(const std::string& name, const std::vector<std::string>& args = {});
  // Methods queued by page calls that have not run yet (set_hold_posted() keeps them queued).
  std::size_t posted() const { return posted_.size(); }
  void set_hold_posted(bool hold) { hold_posted_ = hold; }
  void run_posted();

  // Pages that never finish loading (ready state stays below 4), to test time-outs.
  void set_loads(bool loads) { loads_ = loads; }
  // What the next set_ref() calls report (the page has a working SetRef by default).
  void set_ref_result(bool ok) { set_ref_ok_ = ok; }

  // Every address offered to the callback, in order; those that went through; those cancelled.
  const std::vector<std::string>& offered() const { return offered_; }
  const std::vector<std::string>& navigations() const { return navigations_; }
  const std::vector<std::string>& cancelled() const { return cancelled_; }
  // The browser's own history (the page on show last).
  const std::vector<std::string>& history() const { return history_; }
  int set_ref_calls() const { return set_ref_calls_; }
  int previews() const { return previews_; }

 protected:
  void post(std::function<void()> work) override { posted_.push_back(std::move(work)); }

 private:
  bool go(const std::string& url, bool record_history);
  std::vector<std::function<void()>> posted_;
  bool hold_posted_ = false;
  std::string location_;
  int ready_state_ = 0;
  bool loads_ = true;
  bool set_ref_ok_ = true;
  int set_ref_calls_ = 0;
  int previews_ = 0;
  std::vector<std::string> offered_, navigations_, cancelled_, history_;
};

}  // namespace tessarine::support
