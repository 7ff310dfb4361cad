// A progress window for headless tests: records what the job drew and plays the person who
// presses Cancel, at a value of the bar or when a condition holds (a page was requested).
#pragma once

#include <functional>
#include <vector>

#include "platform/progress.h"

namespace tessarine::support {

class ScriptedProgress : public platform::ProgressView {
 public:
  // Cancel is pressed the first time it is asked while the window offers it and `when` holds.
  void press_cancel_when(std::function<bool()> when) { when_ = std::move(when); }
  // Cancel is pressed once the bar has shown `value` (or more).
  void press_cancel_at(int value) {
    when_ = [this, value] { return !values.empty() && values.back() >= value; };
  }

  void shown(const platform::ThermometerBar& bar) override {
    shown_ = true;
    offered = bar.cancellable();
    pressed = false;
  }
  void changed(const platform::ThermometerBar& bar) override { values.push_back(bar.value()); }
  void released(const platform::ThermometerBar&) override {
    released_ = true;
    offered = false;
  }
  void cancellable_changed(const platform::ThermometerBar& bar) override {
    offered = bar.cancellable();
    offers.push_back(offered);
  }
  bool cancel_pressed() override {
    ++asked;
    if (!pressed && offered && when_ && when_()) pressed = true;
    return pressed;
  }

  std::vector<int> values;   // every value drawn, in order
  std::vector<bool> offers;  // each change of whether Cancel could be pressed
  bool shown_ = false, released_ = false;
  bool offered = false;  // Cancel can be pressed now
  bool pressed = false;
  int asked = 0;  // how often the job asked

 private:
  std::function<bool()> when_;
};

}  // namespace tessarine::support
