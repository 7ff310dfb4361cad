/*
 * Turns work done into percent values and sends them to a view that several bars can share. The
 * view's owner_ decides who draws: show() claims it, release() clears it, and a bar that finds
 * another owner joins it, still recording values. A table walk runs from ProgressStep::at()
 * through set_value().
 */
#include "platform/progress.h"

#include <algorithm>

namespace tessarine::platform {

ThermometerBar::~ThermometerBar() {
  if (visible_) release();
}

void ThermometerBar::show() {
  // Settled only when going from hidden to shown: a repeated show() keeps a joined bar joined.
  if (!visible_) joined_ = view_ && view_->owner_ && view_->owner_ != this;
  visible_ = true;
  cancellable_ = false;
  if (joined_) return;
  if (view_) {
    view_->owner_ = this;
    view_->shown(*this);
  }
}

void ThermometerBar::set_value(int value) {
  value_ = std::clamp(value, 0, 100);
  history_.push_back(value_);
  if (view_ && !joined_) view_->changed(*this);
}

void ThermometerBar::set_cancellable(bool on) {
  if (on == cancellable_) return;
  cancellable_ = on;
  if (view_ && visible_ && !joined_) view_->cancellable_changed(*this);
}

bool ThermometerBar::cancel_pressed() {
  if (!visible_) return false;
  if (joined_) return view_->owner_ && view_->owner_->cancel_pressed();
  return cancellable_ && platform::cancel_pressed(view_);
}

void ThermometerBar::release() {
  if (!visible_) return;
  visible_ = false;
  cancellable_ = false;
  if (joined_) {
    joined_ = false;
    return;
  }
  if (view_) {
    view_->owner_ = nullptr;
    view_->released(*this);
  }
}

void ProgressStep::at(std::size_t recno, std::size_t count) {
  if (count == 0) return;
  // start + (end - start) * recno / count, halves rounded upward, in whole numbers so that
  // 0.5 steps never fall the wrong way through floating point.
  long long span = static_cast<long long>(end_) - start_;
  // From 0 to 50 at row 1 of 4, num is 104 and den 8: 12.5 gives 13.
  long long num = 2 * span * static_cast<long long>(recno) + static_cast<long long>(count);
  long long den = 2 * static_cast<long long>(count);
  long long q = num / den;
  // From 100 to 0 at row 1 of 3, -197 / 6 truncates to -32; the floor -33 gives 67.
  if (num % den != 0 && num < 0) --q;  // floor for a bar that runs backwards
  int value = static_cast<int>(start_ + q);
  if (value == last_) return;
  last_ = value;
  bar_.set_value(value);
}

int whole_share(std::size_t done, std::size_t total) {
  if (total == 0) return 0;
  return static_cast<int>(done * 100 / total);
}

}  // namespace tessarine::platform
