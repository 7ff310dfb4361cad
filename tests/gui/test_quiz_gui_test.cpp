// The Test tab in a real window over the sample library: the quiz page, choices clicked in the
// page reaching the window, "Check Your Answers" with its result message, the answers page, and
// the tab's "Show Answers" with the preview page, with screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "gui/qt_text.h"
#include "gui/test_tab_view.h"
#include "gui_support.h"
#include "xbase/text.h"

namespace tessarine::gui {
namespace {

using testing::file_text;
using testing::sample_library;
using testing::shoot;
using testing::wait_until;

TEST(TestTabGui, QuizPageAnswersCheckAndShowAnswers) {
  if (sample_library().empty()) GTEST_SKIP() << "no sample library built (scripts/run builds it)";
  testing::ReaderOptions options;
  // The tab's answers page is written in the home folder, outside the cache.
  options.more_trusted = [](reader::MainWindow& window) {
    return std::vector<std::filesystem::path>{window.current_folder() + reader::TestTab::kPreviewFile};
  };
  testing::ReaderHarness<> h(std::move(options));
  auto& session = h.session;
  auto& ui = h.ui;
  auto& browser = h.browser;
  auto& window = h.window;
  auto& host = h.view;

  auto loaded = [&](const std::string& text) {
    return [&, text] {
      return browser.ready_state() == platform::Browser::kReadyComplete &&
             file_text(browser.location()).find(text) != std::string::npos;
    };
  };
  auto answered = [&] {
    int n = 0;
    const xbase::Table& t = session.area("fquest").table();
    for (std::size_t r = 1; r <= t.record_count(); ++r)
      if (!xbase::trim(t.get(r, "myans").text()).empty()) ++n;
    return n;
  };

  // The tab's click: the first quiz's questions, handed the window (the page reports its start).
  emit host.tabs()->tabBar()->tabBarClicked(9);
  host.tabs()->setCurrentIndex(9);
  auto* view = host.findChild<TestTabView*>();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(wait_until(loaded("Check Your Answers")));
  EXPECT_TRUE(window.road().in_cache(browser.location()));
  ASSERT_TRUE(wait_until([&] { return ui.transient_window() && ui.transient_window()->text().startsWith("Started: "); }));
  EXPECT_EQ(view->lstTests()->count(), 3);
  EXPECT_EQ(qobject_cast<QLabel*>(view->control("lblLastDate"))->text(), "Not Taken");

  // Choose B in every question but the first: the page reports each choice to the window.
  browser.view()->page()->runJavaScript(
      "var r = document.querySelectorAll('input[type=radio][value=b]');"
      "for (var i = 1; i < r.length; i++) r[i].click();");
  ASSERT_TRUE(wait_until([&] { return answered() == 19; }));
  shoot(host, "test_quiz_page.png");

  // Check Your Answers: one left, answered No, then the result and the answers page.
  testing::BoxAnswers check({{QMessageBox::No, "test_unanswered_box.png"}, {QMessageBox::Ok, "test_result_box.png"}});
  browser.view()->page()->runJavaScript("document.getElementsByName('Button2')[0].click()");
  ASSERT_TRUE(check.done());
  QString asked = check.texts()[0], result = check.texts()[1];
  EXPECT_TRUE(asked.startsWith("Question 1 not answered.")) << asked.toStdString();
  EXPECT_TRUE(result.startsWith("1 questions not answered,")) << result.toStdString();
  ASSERT_TRUE(wait_until([&] {
    return browser.ready_state() == platform::Browser::kReadyComplete &&
           file_text(browser.location()).find("color=\"red\"") != std::string::npos;
  }));
  EXPECT_EQ(file_text(browser.location()).find("Check Your Answers"), std::string::npos);
  // The tab shows the stored result without any other event.
  EXPECT_TRUE(wait_until([&] { return qobject_cast<QLabel*>(view->control("lblLastDate"))->text() != "Not Taken"; }));
  EXPECT_EQ(qobject_cast<QLabel*>(view->control("lblCorrect"))->text().toStdString(),
            std::to_string(static_cast<long long>(window.session().area("ftest").num("lastscore"))));
  shoot(host, "test_answers_page.png");

  // Show Answers on the tab: the result again, Yes, and the preview page with the window.
  ui.transient("");
  testing::BoxAnswers show({{QMessageBox::No, "test_unanswered_box2.png"}, {QMessageBox::Yes, "test_show_answers_box.png"}});
  qobject_cast<QPushButton*>(view->control("Command1"))->click();
  ASSERT_TRUE(show.done());
  QString again = show.texts()[1];
  EXPECT_TRUE(again.endsWith(" Would you like to see the correct answers?")) << again.toStdString();
  const std::string preview = window.current_folder() + reader::TestTab::kPreviewFile;
  ASSERT_TRUE(wait_until([&] { return browser.ready_state() == platform::Browser::kReadyComplete && browser.location() == preview; }));
  testing::settle(500);
  // The preview page got the window too: no hand-over message.
  EXPECT_TRUE(!ui.transient_window() || !ui.transient_window()->isVisible() ||
              ui.transient_window()->text().startsWith("Started: "))
      << ui.transient_window()->text().toStdString();
  shoot(host, "test_show_answers.png");
}

}  // namespace
}  // namespace tessarine::gui
