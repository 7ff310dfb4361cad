// The Apologetics tab in the reader's window on the sample library, offscreen: the tab's click
// shows its first doctrine, a doctrine chosen in the list shows its page with the three blocks,
// the convert-stories option shows the first tradition's stories, and a story's "Read" link
// clicked in the page opens its section. Screenshots of each step.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWebEnginePage>

#include "gui_support.h"

namespace tessarine::gui {
namespace {

using testing::sample_library;
using testing::shoot;
using testing::wait_until;

TEST(ApologeticsWindow, DoctrinesAndConvertStories) {
  if (sample_library().empty()) GTEST_SKIP() << "no sample library built (scripts/run builds it)";
  testing::ReaderHarness<> h;
  auto& browser = h.browser;
  auto& window = h.window;
  auto& view = h.view;

  std::string before = browser.location();
  emit view.tabs()->tabBar()->tabBarClicked(4);
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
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
  EXPECT_TRUE(h.page_holds("Magesterial Quotes"));
  shoot(view, "apologetics_doctrine.png");

  // The second doctrine of the first category, chosen in the list.
  before = browser.location();
  QListWidgetItem* second = docs->item(1);
  emit docs->itemClicked(second);
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
  EXPECT_EQ(window.apologetics.lblTitle.caption, "The Divinity of Christ");
  EXPECT_TRUE(h.page_holds("Supporting Bible Passages"));
  EXPECT_TRUE(h.page_holds("Early Church Fathers"));
  shoot(view, "apologetics_doctrine2.png");

  // Convert stories: the first tradition.
  before = browser.location();
  stories->click();
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
  EXPECT_TRUE(converts->isVisible());
  EXPECT_FALSE(docs->isVisible());
  ASSERT_GT(converts->count(), 0);
  EXPECT_EQ(converts->currentItem()->text(), "Baptist");
  EXPECT_TRUE(h.page_holds("From the Baptist Pulpit"));
  shoot(view, "apologetics_converts.png");

  // A story's "Read" link clicked inside the page opens its section.
  before = browser.location();
  browser.view()->page()->runJavaScript("document.querySelector('a[href^=\"lnkx://Sectionid/\"]').click();");
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
  EXPECT_EQ(window.currentwritingid, 2601);
  shoot(view, "apologetics_story.png");
}

}  // namespace
}  // namespace tessarine::gui
