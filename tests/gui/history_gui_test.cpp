// The History tab in the reader's window on the sample library, offscreen: the tab's click shows
// the second period's history page, a click in the event list scrolls it to the event (also after
// the event's map page was opened), the councils box lists the councils, and the References and
// Quotes By links clicked inside the page open their pages. Screenshots of each step.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWebEnginePage>
#include <string>

#include "gui/history_tab_view.h"
#include "gui/qt_text.h"
#include "gui_support.h"
#include "startup/preload.h"

namespace tessarine::gui {
namespace {

using testing::settle;
using testing::sample_library;
using testing::shoot;
using testing::wait_until;

TEST(HistoryWindow, PeriodsEventsCouncilsAndTheEventLinks) {
  if (sample_library().empty()) GTEST_SKIP() << "no sample library built (scripts/run builds it)";
  testing::ReaderOptions options;
  // The work and list tables are made by the program's start, which this test does not run.
  options.before_window = [](common::Env& env) {
    startup::createency2(env);
    startup::createlstfiles(env);
  };
  testing::ReaderHarness<testing::AnsweringUi> h(std::move(options));
  auto& session = h.session;
  auto& ui = h.ui;
  auto& browser = h.browser;
  auto& window = h.window;
  auto& view = h.view;
  auto ready = [&] { return browser.ready_state() == platform::Browser::kReadyComplete; };
  ASSERT_TRUE(h.wait_for_page("open1.htm"));

  // The tab's click: the second period and its events.
  std::string before = browser.location();
  emit view.tabs()->tabBar()->tabBarClicked(3);
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
  auto* tab = view.tabs()->widget(3)->findChild<QListWidget*>("lstEvents") ? view.tabs()->widget(3) : nullptr;
  ASSERT_NE(tab, nullptr);
  HistoryTabView* history = qobject_cast<HistoryTabView*>(tab);
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(history->lstHist()->currentRow(), 1);
  ASSERT_EQ(history->lstEvents()->count(), 3);
  EXPECT_EQ(history->lstEvents()->item(0)->text(), "Pentecost");
  EXPECT_TRUE(history->chkOther()->isChecked());
  const std::string history_page = browser.location();
  settle();
  shoot(view, "history_page.png");

  // An event of the list: the same page at its anchor, without a loading message.
  history->lstEvents()->setCurrentRow(2);
  emit history->lstEvents()->itemClicked(history->lstEvents()->item(2));
  ASSERT_TRUE(h.wait_for_page("#3")) << browser.location();
  EXPECT_EQ(browser.location(), history_page + "#3");
  EXPECT_TRUE(ui.transients.empty()) << ui.transients.front();
  settle();
  shoot(view, "history_event.png");

  // Pentecost's map, then the event list again: back on the history page.
  before = browser.location();
  browser.view()->page()->runJavaScript("document.querySelector('a[href^=\"lnkx://MapID/\"]').click();");
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
  EXPECT_NE(browser.location().rfind(history_page, 0), 0u);
  settle();
  shoot(view, "history_map.png");
  emit history->lstEvents()->itemClicked(history->lstEvents()->item(0));
  ASSERT_TRUE(wait_until([&] { return ready() && browser.location() == history_page + "#1"; })) << browser.location();

  // The councils: the period list cannot be used, the councils come in year order.
  before = browser.location();
  history->chkCouncils()->click();
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
  EXPECT_FALSE(history->chkOther()->isChecked());
  EXPECT_FALSE(history->lstHist()->isEnabled());
  ASSERT_GT(history->lstEvents()->count(), 1);
  for (int i = 0; i < history->lstEvents()->count(); ++i)
    EXPECT_TRUE(history->lstEvents()->item(i)->text().startsWith("Ecum")) << from_qt(history->lstEvents()->item(i)->text());
  EXPECT_EQ(window.history.lblTitle.caption, "Ecumenical Councils");
  settle();
  shoot(view, "history_councils.png");

  // A council's references, clicked inside the page.
  before = browser.location();
  browser.view()->page()->runJavaScript("document.querySelector('a[href^=\"lnkx://EventRefID/\"]').click();");
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
  EXPECT_GT(session.area("linkpar2").reccount(), 0u);
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
  settle();
  shoot(view, "history_references.png");

  // Back to the periods (the first, every event) and a person's quotations.
  before = browser.location();
  history->chkCouncils()->click();
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
  EXPECT_TRUE(history->chkOther()->isChecked());
  EXPECT_TRUE(history->lstHist()->isEnabled());
  EXPECT_GT(history->lstEvents()->count(), 10);
  before = browser.location();
  browser.view()->page()->runJavaScript("document.querySelector('a[href^=\"lnkx://QuoteID/\"]').click();");
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
  EXPECT_GT(session.area("linkpar2").reccount(), 0u);
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
  settle();
  shoot(view, "history_quotes.png");

  // A heading search.
  history->txtWordtoSearch()->setText("papal");
  emit history->txtWordtoSearch()->textEdited("papal");
  before = browser.location();
  history->cmdSearchGo()->click();
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
  ASSERT_GT(history->lstEvents()->count(), 0);
  for (int i = 0; i < history->lstEvents()->count(); ++i)
    EXPECT_TRUE(history->lstEvents()->item(i)->text().contains("papal", Qt::CaseInsensitive));
  settle();
  shoot(view, "history_search.png");
}

}  // namespace
}  // namespace tessarine::gui
