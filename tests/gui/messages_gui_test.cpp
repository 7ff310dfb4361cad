// The transient message window, the messages that wait for a key, and the set-up that both
// programs give the core (its Ui, its progress window and its icon).
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "common/env.h"
#include "common/public_state.h"
#include "gui/front_end.h"
#include "gui/qt_ui.h"
#include "import/canon_law.h"
#include "platform/sites.h"
#include "support/loopback_server.h"
#include "gui_support.h"
#include "platform/progress.h"
#include "support/fixture.h"
#include "xbase/session.h"

namespace tessarine::gui::testing {
namespace {

namespace fs = std::filesystem;

TEST(TransientMessage, GoesAtTheNextKeyOrClickAnotherTextOrAfterAWhile) {
  QWidget window;
  window.resize(600, 400);
  auto* box = new QLineEdit(&window);
  window.show();
  window.activateWindow();
  box->setFocus();
  QtUi ui(&window);
  struct Case {
    const char* what;
    std::function<void()> act;
    const char* left;  // the text on show afterwards, or none
  } cases[] = {
      {"another text", [&] { ui.transient("3 matches found"); }, "3 matches found"},
      {"a key", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_A); }, nullptr},
      {"a click", [&] { QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(300, 300)); }, nullptr},
      {"the time", [] { settle(QtUi::kTransientMs + 500); }, nullptr},
  };
  for (const Case& c : cases) {
    ui.transient("2 matches found");
    ASSERT_TRUE(ui.transient_window()->isVisible()) << c.what;
    c.act();
    EXPECT_EQ(ui.transient_window()->isVisible(), c.left != nullptr) << c.what;
    if (c.left) EXPECT_EQ(ui.transient_window()->text(), c.left) << c.what;
    // Away from the top edge, where the window's buttons stand.
    EXPECT_GT(ui.transient_window()->y(), window.geometry().top() + 60) << c.what;
  }
}

// Before any window of the program exists the message takes the keyboard, and Enter, any other
// key or a click ends it.
TEST(WaitingMessage, TakesTheKeyboardAndEndsOnAKeyOrAClick) {
  struct Case {
    const char* what;
    Qt::Key key;  // none: a click on the message
  } cases[] = {{"Enter", Qt::Key_Return}, {"a letter", Qt::Key_X}, {"a click", Qt::Key_unknown}};
  for (const Case& c : cases) {
    QtUi ui;
    QString focused_name;
    bool shown = false;
    QTimer::singleShot(100, [&] {
      shown = ui.wait_window() && ui.wait_window()->isVisible();
      QWidget* focused = QApplication::focusWidget();
      if (focused) focused_name = focused->objectName();
      // A key goes where a person's keyboard goes: to the widget with the focus.
      if (c.key == Qt::Key_unknown)
        QTest::mouseClick(ui.wait_window(), Qt::LeftButton);
      else if (focused)
        QTest::keyClick(focused, c.key);
    });
    QTimer guard;  // a wait that never ends fails the case instead of hanging the run
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
      if (ui.wait_window()) QTest::mouseClick(ui.wait_window(), Qt::LeftButton);
    });
    guard.start(5000);
    ui.transient_wait("Par not found, press ENTER");
    EXPECT_TRUE(guard.isActive()) << c.what << ": the wait did not end";
    EXPECT_TRUE(shown) << c.what;
    EXPECT_EQ(focused_name, "waitMessage") << c.what << ": the message has no focus";
    EXPECT_EQ(ui.wait_window(), nullptr) << c.what;
  }
}

TEST(FrontEnd, GivesTheCoreItsProgressWindowAndTheIconOfTheHomeFolder) {
  fs::path home = sample_library();
  if (home.empty()) GTEST_SKIP() << "no sample library built";
  support::TempLibrary elsewhere;
  fs::path was = fs::current_path();
  fs::current_path(elsewhere.folder());  // the icon is the home folder's, wherever the program runs
  QApplication::setWindowIcon(QIcon());
  {
    FrontEnd front;
    front.set_home(home);
    EXPECT_FALSE(QApplication::windowIcon().availableSizes().isEmpty());

    xbase::Session session(home);
    common::PublicState state;
    common::Env env(session, front.ui, state);
    front.attach(env);
    platform::ThermometerBar bar(env.progress_view);
    bar.show();
    bar.set_value(50);
    EXPECT_TRUE(front.progress.isVisible());
    bar.release();
    EXPECT_FALSE(front.progress.isVisible());
  }
  fs::current_path(was);
}

// The progress window's Cancel, pressed by a real click while an import waits on a server that
// accepted the connection and says nothing: the transfer stops there, the window goes and the
// person is told that the import was cancelled and nothing was imported.
TEST(ProgressWindow, CancelStopsAnImportWaitingOnASilentServer) {
  support::LoopbackServer server;
  server.stall("/canon/p1.htm");
  support::TempLibrary lib;
  platform::write_sites(lib.folder(), {{"publisher", server.prefix()}});
  lib.table("codeofcanon", {{"weblink", 'C', 200}, {"filename", 'C', 60}},
            {{"https://publisher.example/canon/p1.htm", "p1.htm"}, {"https://publisher.example/canon/p2.htm", "p2.htm"}});
  FrontEnd front;
  xbase::Session session(lib.folder());
  common::PublicState state;
  common::Env env(session, front.ui, state);
  front.attach(env);

  bool enabled_before = false, clicked = false;
  QTimer press;
  QObject::connect(&press, &QTimer::timeout, [&] {
    QPushButton* cancel = front.progress.cancel_button();
    if (clicked || !front.progress.isVisible() || server.requests().empty()) return;
    enabled_before = cancel->isEnabled();
    shoot(front.progress, "progress_cancel.png");
    QTest::mouseClick(cancel, Qt::LeftButton);
    clicked = true;
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_EQ(cancel->text(), "Cancelling...");
  });
  press.start(50);
  BoxAnswers answers({BoxAnswers::Answer{QMessageBox::Ok, "import_cancelled.png"}});
  EXPECT_FALSE(import::canon(env));
  ASSERT_TRUE(answers.done());
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(enabled_before);
  ASSERT_EQ(answers.texts().size(), 1u);
  EXPECT_EQ(answers.texts()[0], "The import of the Code of Canon Law was cancelled. Nothing was imported.");
  EXPECT_FALSE(front.progress.isVisible());
  EXPECT_EQ(server.requests(), std::vector<std::string>{"/canon/p1.htm"});
  EXPECT_FALSE(std::filesystem::exists(lib.folder() / "download" / "canon" / "p1.htm"));
}

}  // namespace
}  // namespace tessarine::gui::testing
