#include "gui/qt_ui.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

#include "gui/bookmark_dialogs_view.h"
#include "gui/gtest9_view.h"
#include "gui/newbooks_view.h"
#include "gui/paragraph_pick_view.h"
#include "gui/print_dialog_view.h"
#include "gui/qt_text.h"
#include "xbase/text.h"

namespace tessarine::gui {

using platform::Answer;
using platform::Buttons;

namespace {
std::exception_ptr& deferred() {
  static std::exception_ptr pending;
  return pending;
}
}  // namespace

void defer_exception(std::exception_ptr e) {
  if (!deferred()) deferred() = std::move(e);
}

void press(QDialog* view, platform::Dialog& model, const std::function<void()>& work) {
  try {
    work();
  } catch (...) {
    defer_exception(std::current_exception());
  }
  if (model.released()) view->hide();
}

QPushButton* dialog_button(const std::string& caption, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(to_qt(caption), parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

QtUi::QtUi(QWidget* parent) : parent_(parent) {
  transient_timer_.setSingleShot(true);
  transient_timer_.setInterval(kTransientMs);
  connect(&transient_timer_, &QTimer::timeout, this, [this] { hide_transient(); });
  register_dialog_view("gtest9", make_download_chooser_view);
  register_dialog_view("gtest", make_new_books_view);
  register_dialog_view("linkparbrowse", make_paragraph_pick_view);
  for (const char* kind : {"addmark", "editmark", "addcat", "editcat"}) register_dialog_view(kind, make_bookmark_dialog_view);
  register_dialog_view("printprev", make_print_dialog_view);
  register_dialog_view("bibleprev", make_print_dialog_view);
}

QtUi::~QtUi() {
  if (filtering_) qApp->removeEventFilter(this);
  if (transient_) delete transient_.data();
}

Answer QtUi::message(const platform::MessageBox& box) {
  QMessageBox mb(parent_);
  mb.setWindowTitle(box.title.empty() ? QString("Tessarine") : to_qt(box.title));
  mb.setText(to_qt(box.text));
  switch (box.icon) {
    case platform::Icon::Stop: mb.setIcon(QMessageBox::Critical); break;
    case platform::Icon::Question: mb.setIcon(QMessageBox::Question); break;
    case platform::Icon::Exclamation: mb.setIcon(QMessageBox::Warning); break;
    case platform::Icon::Information: mb.setIcon(QMessageBox::Information); break;
    case platform::Icon::None: mb.setIcon(QMessageBox::NoIcon); break;
  }
  std::vector<std::pair<QMessageBox::StandardButton, Answer>> buttons;
  switch (box.buttons) {
    case Buttons::Ok: buttons = {{QMessageBox::Ok, Answer::Ok}}; break;
    case Buttons::YesNo: buttons = {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}}; break;
    case Buttons::YesNoCancel:
      buttons = {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}, {QMessageBox::Cancel, Answer::Cancel}};
      break;
  }
  for (const auto& [b, a] : buttons) mb.addButton(b);
  std::size_t def = static_cast<std::size_t>(box.default_button);
  if (def >= buttons.size()) def = 0;
  mb.setDefaultButton(buttons[def].first);
  // Closing the box with Escape or its close button counts as its last button (No or Cancel).
  mb.setEscapeButton(buttons.back().first);
  int pressed = mb.exec();
  for (const auto& [b, a] : buttons)
    if (pressed == b) return a;
  return buttons.back().second;
}

QLabel* QtUi::ensure_transient() {
  if (!transient_) {
    transient_ = new QLabel(parent_, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    transient_->setObjectName("transientMessage");
    transient_->setAttribute(Qt::WA_ShowWithoutActivating);
    transient_->setMargin(10);
    transient_->setStyleSheet("QLabel { background: #ffffe1; color: black; border: 1px solid #808080; }");
  }
  return transient_;
}

void QtUi::hide_transient() {
  transient_timer_.stop();
  if (filtering_) {
    qApp->removeEventFilter(this);
    filtering_ = false;
  }
  if (transient_) {
    transient_->hide();
    transient_->clear();
  }
}

bool QtUi::eventFilter(QObject* watched, QEvent* event) {
  // The user's next key or click in the program ends the message; the event itself goes on.
  // Only where the press first arrives: a key or click that a widget leaves to its parents
  // (Enter in a search box) comes by again after it has shown the message it caused.
  const bool window = watched->isWindowType();
  if (event->type() == QEvent::KeyPress) {
    if (window || watched == QApplication::focusWidget()) hide_transient();
  } else if (event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (window || watched == QApplication::widgetAt(mouse->globalPosition().toPoint())) hide_transient();
  }
  return false;
}

void QtUi::transient(const std::string& text) {
  QLabel* w = ensure_transient();
  if (text.empty()) {
    hide_transient();
    return;
  }
  w->setText(to_qt(text));
  w->adjustSize();
  // The lower right corner of the window: the frame's buttons stand along its top.
  QRect area = parent_ ? parent_->geometry() : (w->screen() ? w->screen()->availableGeometry() : QRect(0, 0, 1024, 768));
  w->move(area.right() - w->width() - 20, area.bottom() - w->height() - 20);
  w->show();
  w->raise();
  w->repaint();
  transient_timer_.start();
  if (!filtering_) {
    qApp->installEventFilter(this);
    filtering_ = true;
  }
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

namespace {
// Ends a local loop at the next key or mouse press anywhere in the application.
class AnyKey : public QObject {
 public:
  explicit AnyKey(QEventLoop& loop) : loop_(loop) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress) {
      loop_.quit();
      return true;
    }
    return false;
  }

 private:
  QEventLoop& loop_;
};
}  // namespace

void QtUi::transient_wait(const std::string& text) {
  hide_transient();
  // A window of its own that takes the keyboard, so that a key ends the wait also before the
  // main window exists (or while no window of the program has the focus).
  QLabel box(parent_, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  wait_ = &box;
  box.setObjectName("waitMessage");
  box.setText(to_qt(text));
  box.setMargin(16);
  box.setStyleSheet("QLabel { background: #ffffe1; color: black; border: 1px solid #808080; }");
  box.setFocusPolicy(Qt::StrongFocus);
  box.adjustSize();
  QRect area = parent_ ? parent_->geometry() : (box.screen() ? box.screen()->availableGeometry() : QRect(0, 0, 1024, 768));
  box.move(area.center() - QPoint(box.width() / 2, box.height() / 2));
  box.show();
  box.raise();
  box.activateWindow();
  box.setFocus(Qt::OtherFocusReason);
  QEventLoop loop;
  AnyKey filter(loop);
  qApp->installEventFilter(&filter);
  loop.exec();
  qApp->removeEventFilter(&filter);
  wait_ = nullptr;
}

std::optional<std::filesystem::path> QtUi::save_file(const std::string& prompt, const std::filesystem::path& default_path,
                                                     const std::string& type) {
  QString filter = type.empty() ? QString() : to_qt(type) + " (*." + to_qt(type).toLower() + " *." + to_qt(type).toUpper() + ")";
  QString chosen = QFileDialog::getSaveFileName(parent_, to_qt(prompt), path_to_qt(default_path), filter);
  if (chosen.isEmpty()) return std::nullopt;
  return path_from_qt(chosen);
}

bool QtUi::open_in_desktop_browser(const std::string& address) {
  if (!platform::is_web_address(address)) {
    message(platform::refused_address_message(address));
    return false;
  }
  QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(xbase::trim(address)), QUrl::TolerantMode);
  if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) {
    message(platform::refused_address_message(address));
    return false;
  }
  // The desktop's opener ends with an error when it finds no browser; that is said when it
  // comes, and a browser it starts runs on its own.
  const QString opener = QStandardPaths::findExecutable("xdg-open");
  const std::string said = kNoBrowserMessage + xbase::trim(address);
  if (opener.isEmpty()) {
    if (QDesktopServices::openUrl(url)) return true;
    message(said, "", Buttons::Ok, platform::Icon::Exclamation);
    return false;
  }
  auto* run = new QProcess(this);
  connect(run, &QProcess::finished, this, [this, run, said](int code, QProcess::ExitStatus status) {
    run->deleteLater();
    if (status != QProcess::NormalExit || code != 0) message(said, "", Buttons::Ok, platform::Icon::Exclamation);
  });
  run->start(opener, {url.toString(QUrl::FullyEncoded)});
  if (run->waitForStarted(3000)) return true;
  run->deleteLater();
  message(said, "", Buttons::Ok, platform::Icon::Exclamation);
  return false;
}

void QtUi::show_table(const platform::GridTable& table) {
  QDialog dialog(parent_);
  dialog.setWindowTitle(to_qt(table.title));
  auto* layout = new QVBoxLayout(&dialog);
  auto* grid = new QTableWidget(static_cast<int>(table.rows.size()), static_cast<int>(table.captions.size()), &dialog);
  QStringList captions;
  for (const auto& c : table.captions) captions << to_qt(c);
  grid->setHorizontalHeaderLabels(captions);
  for (std::size_t r = 0; r < table.rows.size(); ++r)
    for (std::size_t c = 0; c < table.rows[r].size() && c < table.captions.size(); ++c)
      grid->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(to_qt(table.rows[r][c])));
  grid->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(grid);
  dialog.resize(800, 500);
  dialog.exec();
}

void QtUi::run_modal(platform::Dialog& dialog) {
  auto it = views_.find(dialog.kind());
  if (it == views_.end()) {
    message("There is no window for the dialog \"" + dialog.kind() + "\".", "", Buttons::Ok, platform::Icon::Stop);
    return;
  }
  std::unique_ptr<QDialog> view = it->second(dialog, parent_);
  if (!view) return;
  view->setModal(true);
  view->show();
  // The dialog ends when its model releases itself (from one of its buttons) or its window closes.
  while (!dialog.released() && view->isVisible() && !deferred()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  view->hide();
  if (deferred()) std::rethrow_exception(std::exchange(deferred(), nullptr));
}

void QtUi::process_events() { QCoreApplication::processEvents(); }

bool QtUi::wait_events(int ms) {
  // The web view's loading is many short steps through this thread's event loop: sleeping
  // between passes held each step back, a page of 2 KB took 200 ms. The loop sleeps in the
  // event dispatcher instead and wakes for each event.
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
  return true;
}

bool run_events_until(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace tessarine::gui
