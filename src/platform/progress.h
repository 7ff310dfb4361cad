// The progress window "gsThermometerBar": a label "Progress", a bar and a percent caption,
// driven by a value from 0 to 100. Each change redraws the bar and lets the window repaint.
// While a job fetches pages the window offers Cancel; the job asks whether it was pressed.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessarine::platform {

class ProgressView;

// Thrown where a job notices that Cancel was pressed; the job that showed the window catches it,
// says so and leaves the library as it was.
class Cancelled : public std::runtime_error {
 public:
  Cancelled() : std::runtime_error("cancelled") {}
};

// The window's model: what the Qt view draws and what tests read.
class ThermometerBar {
 public:
  static constexpr int kBarWidth = 380;

  explicit ThermometerBar(ProgressView* view = nullptr) : view_(view) {}
  ~ThermometerBar();

  void show();
  void set_value(int value);  // clamped to 0..100; redraws the view
  int value() const { return value_; }
  int bar_width() const { return value_ * kBarWidth / 100; }
  std::string caption() const { return std::to_string(value_) + "%"; }
  bool visible() const { return visible_; }
  void release();  // closes the window
  // Whether the window's Cancel can be pressed: only while the job can still stop without
  // leaving anything half done (off when the window is shown).
  void set_cancellable(bool on);
  bool cancellable() const { return cancellable_; }
  // Shown while another bar had the window (a routine run by a batch that shows its own): this
  // one then draws nothing and leaves the window, its Cancel and its closing to that bar, and a
  // Cancel is the other bar's job to report.
  bool joined() const { return joined_; }
  // True when Cancel was pressed since the window was shown; lets the window handle its events.
  bool cancel_pressed();
  // Every value assigned, in order (tests read it).
  const std::vector<int>& history() const { return history_; }

 private:
  ProgressView* view_;
  int value_ = 0;
  bool visible_ = false;
  bool cancellable_ = false;
  bool joined_ = false;
  std::vector<int> history_;
};

// Draws a ThermometerBar; the Qt layer implements it, and a headless run has none.
class ProgressView {
 public:
  virtual ~ProgressView() = default;
  virtual void shown(const ThermometerBar& bar) = 0;
  virtual void changed(const ThermometerBar& bar) = 0;  // redraw and let the window repaint
  virtual void released(const ThermometerBar& bar) = 0;
  // The window's Cancel became pressable or not (ThermometerBar::cancellable()).
  virtual void cancellable_changed(const ThermometerBar& bar) { (void)bar; }
  // Handles the window's pending events and tells whether its Cancel was pressed since it was
  // last shown, while it is shown and cancellable. A view without a Cancel says no.
  virtual bool cancel_pressed() { return false; }

 private:
  friend class ThermometerBar;
  ThermometerBar* owner_ = nullptr;  // the bar that shows the window now
};

// What a fetch asks between pages and during a transfer: the shown window's Cancel, through the
// view (there is none in a headless run, and then nobody can cancel).
inline bool cancel_pressed(ProgressView* view) { return view != nullptr && view->cancel_pressed(); }

// The stepping convention of a table walk: start + (end - start) * recno / count, rounded with
// halves upward (recno and count include rows marked deleted), assigned only when it changes.
class ProgressStep {
 public:
  ProgressStep(ThermometerBar& bar, int meterstart, int meterend) : bar_(bar), start_(meterstart), end_(meterend) {}
  void at(std::size_t recno, std::size_t count);

 private:
  ThermometerBar& bar_;
  int start_, end_;
  int last_ = 0;  // a walk starts from 0, so a first row that still rounds to 0 draws nothing
};

// The batch runners' rule: the whole part of done / total * 100.
int whole_share(std::size_t done, std::size_t total);

}  // namespace tessarine::platform
