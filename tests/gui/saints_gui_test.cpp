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
#include <QWebEnginePage>

#include "gui_support.h"

namespace tessarine::gui {
namespace {

using testing::sample_library;
using testing::shoot;
using testing::wait_until;

TEST(SaintsWindow, RangesCardsSearchAndPictures) {
  if (sample_library().empty()) GTEST_SKIP() << "no sample library built (scripts/run builds it)";
  testing::ReaderHarness<> h;
  auto& browser = h.browser;
  auto& window = h.window;
  auto& view = h.view;

  std::string before = browser.location();
  emit view.tabs()->tabBar()->tabBarClicked(6);
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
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
  EXPECT_TRUE(h.page_holds("Catherine of Siena"));
  shoot(view, "saints_range.png");

  // Another range, then one saint of it.
  before = browser.location();
  emit index->itemClicked(index->item(2));
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
  EXPECT_EQ(window.saints.lblTitle.caption, "L - P");
  ASSERT_GT(saints->count(), 1);
  before = browser.location();
  emit saints->itemClicked(saints->item(1));
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
  EXPECT_EQ(window.saints.lblWriter.caption, "Saints");
  EXPECT_EQ(window.saints.lblTitle.caption, "Monica");
  shoot(view, "saints_one.png");

  // A search by name.
  before = browser.location();
  word1->setText("great");
  emit word1->textEdited("great");
  go->click();
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
  EXPECT_EQ(saints->count(), 2);
  EXPECT_TRUE(h.page_holds("Gregory the Great"));
  shoot(view, "saints_search.png");

  // The "Images" link of the first card (Gregory), clicked inside the page.
  before = browser.location();
  browser.view()->page()->runJavaScript("document.querySelector('a[href^=\"lnkx://SImages/\"]').click();");
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
  EXPECT_EQ(window.saints.lblTitle.caption, "Gregory the Great");
  EXPECT_TRUE(h.page_holds("Pope Gregory the Great"));
  shoot(view, "saints_images.png");
}

}  // namespace
}  // namespace tessarine::gui
