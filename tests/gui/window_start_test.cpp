// The program's start with the web engine started beside the checks: the checks' messages are
// shown by the window's thread, the window opens there once the checks are done, and the empty
// page the engine was started with is never seen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gui/main_thread_ui.h"
#include "gui/qt_browser.h"
#include "gui/qt_text.h"
#include "gui/window_start.h"
#include "gui_support.h"
#include "support/fixture.h"
#include "support/scripted_ui.h"
#include "reader/main_window.h"
#include "xbase/session.h"

namespace tessarine::gui {
namespace {

namespace fs = std::filesystem;

// A scripted user that also notes every call that did not come on the window's thread.
class ThreadCheckingUi : public support::ScriptedUi {
 public:
  using support::ScriptedUi::message;
  platform::Answer message(const platform::MessageBox& box) override {
    note();
    return support::ScriptedUi::message(box);
  }
  void transient(const std::string& text) override {
    note();
    support::ScriptedUi::transient(text);
  }
  void transient_wait(const std::string& text) override {
    note();
    support::ScriptedUi::transient_wait(text);
  }
  std::atomic<int> calls{0}, off_thread{0};

 private:
  void note() {
    ++calls;
    if (!on_window_thread()) ++off_thread;
  }
};

struct Start {
  explicit Start(const fs::path& folder) : session(folder), checks_ui(ui), env(session, checks_ui, state) {
    ui.answer_by_default();
  }
  int run(const std::function<int(common::Env&, QtBrowser&)>& window) {
    startup::StartupHooks hooks;
    hooks.change_directory = false;
    return run_startup_beside_web_engine(env, checks_ui, hooks, window);
  }
  xbase::Session session;
  ThreadCheckingUi ui;
  MainThreadUi checks_ui;
  common::PublicState state;
  common::Env env;
};

TEST(WindowStart, TheChecksRunBesideTheEngineAndTheWindowOpensOnItsThreadAfterThem) {
  fs::path source = testing::sample_library();
  if (source.empty()) GTEST_SKIP() << "the sample library is not built (mklibrary)";
  support::TempLibrary lib;
  fs::copy(source, lib.folder(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  Start start(lib.folder());
  bool opened = false;
  int status = start.run([&](common::Env& env, QtBrowser& browser) {
    opened = true;
    EXPECT_TRUE(on_window_thread());
    // The checks are done: the home folder is known, and the Ui still answers here.
    EXPECT_FALSE(env.state.home.empty());
    env.ui.transient("window open");
    // The engine warms up on the start page, unseen: the window's own showing of it is the
    // first the callback sees, whether or not the warm-up has ended.
    std::vector<std::string> seen;
    browser.set_before_navigate([&](const std::string& url, bool&) { seen.push_back(url); });
    const std::string start_page = (env.session.folder() / reader::MainWindow::kStartPage).string();
    browser.navigate(start_page);
    QElapsedTimer t;
    t.start();
    while (browser.ready_state() != platform::Browser::kReadyComplete && t.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(browser.ready_state(), platform::Browser::kReadyComplete);
    EXPECT_EQ(seen, std::vector<std::string>{start_page});
    return 7;
  });
  EXPECT_EQ(status, 7);
  EXPECT_TRUE(opened);
  EXPECT_GT(start.ui.calls, 1) << "the checks showed nothing";
  EXPECT_EQ(start.ui.off_thread, 0) << "a message was shown off the window's thread";
  auto t = start.ui.transients();
  EXPECT_NE(std::find(t.begin(), t.end(), "One Moment..."), t.end());
}

TEST(WindowStart, AStartEndedByACheckOpensNoWindowAndGivesItsStatus) {
  support::TempLibrary lib;
  lib.file("readme.txt", "");  // no library here: the installation is broken
  Start start(lib.folder());
  bool opened = false;
  int status = start.run([&](common::Env&, QtBrowser&) {
    opened = true;
    return 0;
  });
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(opened);
  auto m = start.ui.messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0], "Please reinstall");
  EXPECT_EQ(start.ui.off_thread, 0);
}

TEST(WindowStart, AFailureOfTheWindowsUiReachesTheThreadThatAsked) {
  class Failing : public support::ScriptedUi {
   public:
    using support::ScriptedUi::message;
    platform::Answer message(const platform::MessageBox&) override { throw std::runtime_error("no window"); }
  } failing;
  MainThreadUi ui(failing);
  std::string caught;
  std::atomic<bool> done{false};
  std::thread asker([&] {
    try {
      ui.message("a question");
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    done = true;
  });
  QElapsedTimer t;
  t.start();
  while (!done && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  asker.join();
  EXPECT_EQ(caught, "no window");
}

// The warm-up page, empty or a page of the library, is seen by no one: not by the callback, not
// as a ready state, not as a page to go back to, also when the first page is asked for while it
// still loads (the first page then comes after it).
TEST(WindowStart, TheWarmUpPageIsNoPageToGoBackTo) {
  support::TempLibrary lib;
  fs::path first = lib.file("cache/first.htm", "<html><body><p>first</p></body></html>");
  fs::path start = lib.file("open1.htm", "<html><body><h1>Welcome</h1></body></html>");
  struct Case {
    const char* what;
    QUrl warm_page;
    bool ask_while_warming;
  };
  const std::vector<Case> cases{
      {"the empty page", QUrl(), false},
      {"a page of the library", QUrl::fromLocalFile(path_to_qt(start)), false},
      {"a page of the library, the first page asked at once", QUrl::fromLocalFile(path_to_qt(start)), true},
      {"the start page itself, asked at once", QUrl::fromLocalFile(path_to_qt(first)), true},
  };
  for (const Case& c : cases) {
    QtBrowser browser;
    std::vector<std::string> seen;
    browser.set_before_navigate([&](const std::string& url, bool&) { seen.push_back(url); });
    browser.warm_up(c.warm_page);
    QElapsedTimer t;
    t.start();
    if (!c.ask_while_warming) {
      while (browser.warming() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      ASSERT_FALSE(browser.warming()) << c.what;
      EXPECT_EQ(browser.ready_state(), 0) << c.what << ": the warm-up page passed for a page";
    }
    browser.navigate(first.string());
    EXPECT_NE(browser.ready_state(), platform::Browser::kReadyComplete) << c.what;
    t.restart();
    while (browser.ready_state() != platform::Browser::kReadyComplete && t.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(browser.ready_state(), platform::Browser::kReadyComplete) << c.what;
    EXPECT_EQ(seen, std::vector<std::string>{first.string()}) << c.what;
    EXPECT_EQ(browser.location(), first.string()) << c.what;
    browser.go_back();
    t.restart();
    while (t.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(browser.location(), first.string()) << c.what;
  }
}

}  // namespace
}  // namespace tessarine::gui
