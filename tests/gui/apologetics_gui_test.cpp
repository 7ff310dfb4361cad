// The Apologetics tab in the reader's window on the sample library, offscreen: the tab's click
// shows its first doctrine, a doctrine chosen in the list shows its page with the three blocks,
// the convert-stories option shows the first tradition's stories, and a story's "Read" link
// clicked in the page opens its section. Screenshots of each step.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <filesystem>

#include "common/env.h"
#include "gui/main_window_view.h"
#include "gui/qt_browser.h"
#include "gui/qt_ui.h"
#include "gui_support.h"
#include "reader/main_window.h"
#include "support/fixture.h"
#include "xbase/session.h"

namespace tessarine::gui {
namespace {

namespace fs = std::filesystem;
using testing::sample_library;
using testing::shoot;
using testing::wait_until;

TEST(ApologeticsWindow, DoctrinesAndConvertStories) {
  fs::path sample = sample_library();
  if (sample.empty()) GTEST_SKIP() << "no sample library built (scripts/run builds it)";
  support::TempLibrary lib;
  fs::copy(sample, lib.folder(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);

  xbase::Session session(lib.folder());
  QtUi ui;
  common::PublicState state;
  state.declare();
  state.set_home(lib.folder());
  common::Env env(session, ui, state);
  QtBrowser browser;
  reader::MainWindow window(env, browser);
  MainWindowView view(window, browser);
  ui.set_parent(&view);
  browser.set_trusted_folders({state.cache});
  view.resize(1400, 900);
  view.show();
  window.open();
  view.sync();

  auto shows_new_page = [&](const std::string& before) {
    return [&, before] {
      return browser.ready_state() == platform::Browser::kReadyComplete && window.road().in_cache(browser.location()) &&
             browser.location() != before;
    };
  };
  auto page_holds = [&](const QString& text) {
    bool found = false, done = false;
    browser.view()->page()->findText(text, {}, [&](const QWebEngineFindTextResult& r) {
      found = r.numberOfMatches() > 0;
      done = true;
    });
    wait_until([&] { return done; }, 5000);
    return found;
  };

  std::string before = browser.location();
  emit view.tabs()->tabBar()->tabBarClicked(4);
  ASSERT_TRUE(wait_until(shows_new_page(before))) << browser.location();
  QWidget* tab = view.tabs()->widget(4);
  auto* cats = tab->findChild<QListWidget*>("lstDoccats");
  auto* docs = tab->findChild<QListWidget*>("lstdocs");
  auto* converts = tab->findChild<QListWidget*>("lstConverts");
  auto* stories = tab->findChild<QRadioButton*>("Optiongroup1_2");
  ASSERT_TRUE(cats && docs && converts && stories);
  EXPECT_GT(cats->count(), 0);
  ASSERT_GT(docs->count(), 1);
  EXPECT_EQ(docs->currentRow(), 0);
  EXPECT_TRUE(docs->isVisible());
  EXPECT_FALSE(converts->isVisible());
  EXPECT_EQ(window.apologetics.lblTitle.caption, "The Trinity");
  EXPECT_TRUE(page_holds("Magesterial Quotes"));
  shoot(view, "apologetics_doctrine.png");

  // The second doctrine of the first category, chosen in the list.
  before = browser.location();
  QListWidgetItem* second = docs->item(1);
  emit docs->itemClicked(second);
  ASSERT_TRUE(wait_until(shows_new_page(before))) << browser.location();
  EXPECT_EQ(window.apologetics.lblTitle.caption, "The Divinity of Christ");
  EXPECT_TRUE(page_holds("Supporting Bible Passages"));
  EXPECT_TRUE(page_holds("Early Church Fathers"));
  shoot(view, "apologetics_doctrine2.png");

  // Convert stories: the first tradition.
  before = browser.location();
  stories->click();
  ASSERT_TRUE(wait_until(shows_new_page(before))) << browser.location();
  EXPECT_TRUE(converts->isVisible());
  EXPECT_FALSE(docs->isVisible());
  ASSERT_GT(converts->count(), 0);
  EXPECT_EQ(converts->currentItem()->text(), "Baptist");
  EXPECT_TRUE(page_holds("From the Baptist Pulpit"));
  shoot(view, "apologetics_converts.png");

  // A story's "Read" link clicked inside the page opens its section.
  before = browser.location();
  browser.view()->page()->runJavaScript("document.querySelector('a[href^=\"lnkx://Sectionid/\"]').click();");
  ASSERT_TRUE(wait_until(shows_new_page(before))) << browser.location();
  EXPECT_EQ(window.currentwritingid, 2601);
  shoot(view, "apologetics_story.png");
}

}  // namespace
}  // namespace tessarine::gui
