/*
 * Most of these helpers start something in the window or page, then run the event loop until a
 * flag set by a callback or a test's condition holds. BoxAnswers works the other way round: a
 * modal box keeps the calling code waiting in its own event loop, so a timer running in that loop
 * finds the box and clicks it. It must therefore exist before the action that brings the box up,
 * with done() called afterwards.
 */
#include "gui_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVariant>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <fstream>
#include <sstream>

#include "gui/qt_text.h"
#include "platform/browser.h"

namespace tessarine::gui::testing {

namespace fs = std::filesystem;

bool wait_until(const std::function<bool()>& done, int ms) { return run_events_until(done, ms); }

void settle(int ms) {
  // The condition never holds, so the full time passes while events are handled.
  wait_until([] { return false; }, ms);
}

fs::path sample_library() {
  // The first folder holding t50.dbf wins, so the tests' own library goes before one built
  // elsewhere.
  for (fs::path p : {fs::path(TESSARINE_BINARY_DIR) / "tests" / "library" / "home", fs::path(TESSARINE_BINARY_DIR) / "library",
                     fs::path(TESSARINE_SOURCE_DIR) / "build" / "library"})
    if (fs::exists(p / "t50.dbf")) return p;
  return {};
}

void shoot(QWidget& w, const std::string& name) {
  fs::path folder = fs::path(TESSARINE_BINARY_DIR) / "screenshots";
  fs::create_directories(folder);
  settle(400);  // the compositor draws a moment after the page changes
  EXPECT_TRUE(w.grab().save(path_to_qt(folder / name))) << name;
}

std::string file_text(const std::string& address) {
  std::ifstream in(platform::split_file_target(address).path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool pick(QListWidget* list, const QString& text) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->text() == text) {
      list->setCurrentRow(i);
      // Changing the current row does not emit itemClicked, so handlers of a click need it sent by
      // hand.
      emit list->itemClicked(list->item(i));
      return true;
    }
  return false;
}

QString js(QtBrowser& browser, const QString& script) {
  QVariant out;
  bool done = false;
  browser.view()->page()->runJavaScript(script, [&](const QVariant& v) {
    out = v;
    done = true;
  });
  wait_until([&] { return done; });
  return out.toString();
}

bool find_in_page(QtBrowser& browser, const QString& text) {
  bool found = false, done = false;
  browser.view()->page()->findText(text, {}, [&](const QWebEngineFindTextResult& r) {
    found = r.numberOfMatches() > 0;
    done = true;
  });
  wait_until([&] { return done; }, 5000);
  return found;
}

platform::Answer AnsweringUi::message(const platform::MessageBox& box) {
  messages.push_back(box.text);
  return platform::default_answer(box);
}

BoxAnswers::BoxAnswers(std::vector<Answer> answers) : answers_(std::move(answers)) {
  timer_.setInterval(20);
  QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
  // With no answers the timer stays off and done() succeeds at once.
  if (!answers_.empty()) timer_.start();
}

BoxAnswers::~BoxAnswers() { timer_.stop(); }

void BoxAnswers::look() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  // A box already answered may still be on show at a later tick; last_ keeps it from taking the
  // next answer too.
  if (!box || !box->isVisible() || box == last_.data() || texts_.size() >= answers_.size()) return;
  // The count of texts is also the index of the next answer: after one box, answers_[1] is due.
  const Answer& a = answers_[texts_.size()];
  QAbstractButton* button = a.button == QMessageBox::NoButton ? static_cast<QAbstractButton*>(box->defaultButton())
                                                                : box->button(a.button);
  if (!button) return;  // not the box's buttons yet
  last_ = box;
  // The text is read before the click, which can close the box.
  texts_.push_back(box->text());
  if (a.shot) shoot(*box, a.shot);
  if (texts_.size() == answers_.size()) timer_.stop();
  QTest::mouseClick(button, Qt::LeftButton);
}

bool BoxAnswers::done(int ms) {
  if (wait_until([this] { return texts_.size() == answers_.size(); }, ms)) return true;
  // With one of three boxes answered, this reports box 2 of 3.
  ADD_FAILURE() << "message box " << texts_.size() + 1 << " of " << answers_.size() << " was never shown";
  return false;
}

void AnsweringUi::transient(const std::string& text) {
  transients.push_back(text);
  platform::UnattendedUi::transient(text);
}

bool AnsweringUi::open_in_desktop_browser(const std::string& address) {
  opened.push_back(address);
  return platform::is_web_address(address);
}

}  // namespace tessarine::gui::testing
