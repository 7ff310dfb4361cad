// The Saints tab in the reader's window on the sample library, offscreen: the tab's click shows
// the cards of the first letter range, another range and a saint chosen in the list show their
// cards, a search finds saints by name, and a card's "Images" link clicked in the page shows the
// saint's pictures. Screenshots of each step.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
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

TEST(SaintsWindow, RangesCardsSearchAndPictures) {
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
  emit view.tabs()->tabBar()->tabBarClicked(6);
  ASSERT_TRUE(wait_until(shows_new_page(before))) << browser.location();
  QWidget* tab = view.tabs()->widget(6);
  auto* index = tab->findChild<QListWidget*>("lstSaintsi");
  auto* saints = tab->findChild<QListWidget*>("lstSaints");
  auto* word1 = tab->findChild<QLineEdit*>("txtWordtoSearch");
  auto* go = tab->findChild<QPushButton*>("cmdSearchGo");
  ASSERT_TRUE(index && saints && word1 && go);
  ASSERT_EQ(index->count(), 4);
  EXPECT_EQ(index->currentRow(), 0);
  ASSERT_GT(saints->count(), 0);
  EXPECT_EQ(saints->item(0)->text(), "Augustine of Hippo");
  EXPECT_EQ(window.saints.lblWriter.caption, "Saint Index");
  EXPECT_TRUE(page_holds("Catherine of Siena"));
  shoot(view, "saints_range.png");

  // Another range, then one saint of it.
  before = browser.location();
  emit index->itemClicked(index->item(2));
  ASSERT_TRUE(wait_until(shows_new_page(before))) << browser.location();
  EXPECT_EQ(window.saints.lblTitle.caption, "L - P");
  ASSERT_GT(saints->count(), 1);
  before = browser.location();
  emit saints->itemClicked(saints->item(1));
  ASSERT_TRUE(wait_until(shows_new_page(before))) << browser.location();
  EXPECT_EQ(window.saints.lblWriter.caption, "Saints");
  EXPECT_EQ(window.saints.lblTitle.caption, "Monica");
  shoot(view, "saints_one.png");

  // A search by name.
  before = browser.location();
  word1->setText("great");
  emit word1->textEdited("great");
  go->click();
  ASSERT_TRUE(wait_until(shows_new_page(before))) << browser.location();
  EXPECT_EQ(saints->count(), 2);
  EXPECT_TRUE(page_holds("Gregory the Great"));
  shoot(view, "saints_search.png");

  // The "Images" link of the first card (Gregory), clicked inside the page.
  before = browser.location();
  browser.view()->page()->runJavaScript("document.querySelector('a[href^=\"lnkx://SImages/\"]').click();");
  ASSERT_TRUE(wait_until(shows_new_page(before))) << browser.location();
  EXPECT_EQ(window.saints.lblTitle.caption, "Gregory the Great");
  EXPECT_TRUE(page_holds("Pope Gregory the Great"));
  shoot(view, "saints_images.png");
}

}  // namespace
}  // namespace tessarine::gui
