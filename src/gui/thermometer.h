// The progress window: a small frameless window with "Progress", a red bar and the percentage,
// and a Cancel button that a job fetching pages honours (pressable only while it does).
#pragma once

#include <QPointer>
#include <QWidget>

class QPushButton;

#include "platform/progress.h"

namespace tessarine::gui {

class ThermometerWindow : public QWidget, public platform::ProgressView {
  Q_OBJECT
 public:
  static constexpr int kWidth = 408;
  static constexpr int kHeight = 104;  // the bar's frame, and the Cancel button below it

  explicit ThermometerWindow(QWidget* parent = nullptr);

  void shown(const platform::ThermometerBar& bar) override;
  void changed(const platform::ThermometerBar& bar) override;
  void released(const platform::ThermometerBar& bar) override;
  void cancellable_changed(const platform::ThermometerBar& bar) override;
  bool cancel_pressed() override;
  QPushButton* cancel_button() const { return cancel_; }
  // The window it is centred over (it stays a window of its own: it outlives that one).
  void set_over(QWidget* window) { over_ = window; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void let_window_repaint();
  QPointer<QWidget> over_;
  QPushButton* cancel_ = nullptr;
  bool pressed_ = false;
  int bar_width_ = 0;
  QString caption_ = "0%";
};

}  // namespace tessarine::gui
