#include "gui/thermometer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionFrame>

#include "gui/qt_text.h"

namespace tessarine::gui {

ThermometerWindow::ThermometerWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
  setObjectName("gsThermometer");
  setFixedSize(kWidth, kHeight);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // The job runs inside the handler of whatever started it, and each redraw lets events through:
  // while the window is up, the other windows take no input, so nothing starts that job (or
  // another) over again halfway through.
  setWindowModality(Qt::ApplicationModal);
  cancel_ = new QPushButton("Cancel", this);
  cancel_->setObjectName("cancel");
  cancel_->setGeometry(kWidth - 6 - 88, 70, 88, 28);
  cancel_->setFocusPolicy(Qt::NoFocus);  // the window never takes the keyboard from the job's
  cancel_->setEnabled(false);
  connect(cancel_, &QPushButton::clicked, this, [this] {
    pressed_ = true;
    cancel_->setEnabled(false);
    cancel_->setText("Cancelling...");
  });
}

void ThermometerWindow::cancellable_changed(const platform::ThermometerBar& bar) {
  cancel_->setEnabled(bar.cancellable() && !pressed_);
  let_window_repaint();
}

bool ThermometerWindow::cancel_pressed() {
  if (!isVisible()) return false;
  // Asked while a transfer waits: the window repaints and takes the click meanwhile.
  let_window_repaint();
  return pressed_;
}

void ThermometerWindow::shown(const platform::ThermometerBar& bar) {
  pressed_ = false;
  cancel_->setText("Cancel");
  cancel_->setEnabled(bar.cancellable());
  bar_width_ = bar.bar_width();
  caption_ = to_qt(bar.caption());
  // Centred over the application window, or over the screen when there is none.
  QWidget* over = over_ ? over_.data() : parentWidget();
  QRect area = over ? over->geometry() : (screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768));
  move(area.center() - QPoint(kWidth / 2, kHeight / 2));
  show();
  raise();
  let_window_repaint();
}

void ThermometerWindow::changed(const platform::ThermometerBar& bar) {
  bar_width_ = bar.bar_width();
  caption_ = to_qt(bar.caption());
  // Paints at once; update() would only queue the painting for the event loop.
  repaint();
  let_window_repaint();
}

void ThermometerWindow::released(const platform::ThermometerBar&) { hide(); }

// User input is among the events handled, so click and key handlers can run inside the job's call
// to shown() or changed().
void ThermometerWindow::let_window_repaint() {
  // The job never yields otherwise: a millisecond of events keeps the window current.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void ThermometerWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(240, 240, 240));
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QColor(160, 160, 160));
  p.setBrush(Qt::NoBrush);
  // The half pixels put the one-pixel line on whole pixels, so it stays sharp with antialiasing
  // on.
  p.drawRoundedRect(QRectF(6.5, 6.5, 395, 57), 10, 10);  // Shape1
  p.setRenderHint(QPainter::Antialiasing, false);

  QFont label_font = font();
  p.setPen(QColor(0, 0, 128));
  p.setFont(label_font);
  p.drawText(QRect(12, 12, 384, 14), Qt::AlignLeft | Qt::AlignVCenter, "Progress");  // lblProgress

  // ProgressBarBack, sunken.
  QRect back(12, 29, 384, 24);
  p.fillRect(back, QColor(240, 240, 240));
  p.setPen(QColor(128, 128, 128));
  p.drawLine(back.topLeft(), back.topRight());
  p.drawLine(back.topLeft(), back.bottomLeft());
  p.setPen(Qt::white);
  p.drawLine(back.bottomLeft(), back.bottomRight());
  p.drawLine(back.topRight(), back.bottomRight());

  // The bar sits 2 pixels inside the 384 by 24 trough, so a width up to 380 stays within its rim.
  if (bar_width_ > 0) p.fillRect(QRect(14, 31, bar_width_, 20), QColor(224, 0, 0));  // ProgressBar

  QFont percent_font = font();
  percent_font.setItalic(true);
  percent_font.setPointSize(9);
  p.setFont(percent_font);
  p.setPen(QColor(0, 0, 128));
  p.drawText(QRect(192, 34, 36, 18), Qt::AlignLeft | Qt::AlignVCenter, caption_);  // ProgressPercent
}

}  // namespace tessarine::gui
