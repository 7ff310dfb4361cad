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
#include <filesystem>
#include <string>
#include <vector>

#include "common/env.h"
#include "gui/history_tab_view.h"
#include "gui/main_window_view.h"
#include "gui/qt_browser.h"
#include "gui/qt_text.h"
#include "gui/qt_ui.h"
#include "gui_support.h"
#include "reader/main_window.h"
#include "startup/preload.h"
#include "support/fixture.h"
#include "xbase/session.h"

namespace tessarine::gui {
namespace {

namespace fs = std::filesystem;

using testing::sample_library;
using testing::settle;
using testing::shoot;
using testing::wait_until;

// The window's Ui, but questions take their default button and plain messages are only
// recorded: a modal box would wait for a user who is not there.
class RecordingUi : public platform::Ui {
 public:
  explicit RecordingUi(QtUi& inner) : inner_(inner) {}
  platform::Answer message(const platform::MessageBox& box) override {
    messages.push_back(box.text);
    if (box.buttons == platform::Buttons::Ok) return platform::Answer::Ok;
    return box.default_button == platform::DefaultButton::First ? platform::Answer::Yes : platform::Answer::No;
  }
  using platform::Ui::message;
  void transient(const std::string& text) override {
    transients.push_back(text);
    inner_.transient(text);
  }
  void transient_wait(const std::string& text) override { inner_.transient(text); }
  std::optional<fs::path> save_file(const std::string&, const fs::path&, const std::string&) override { return {}; }
  bool open_in_desktop_browser(const std::string&) override { return false; }
  void show_table(const platform::GridTable&) override {}
  void run_modal(platform::Dialog& dialog) override { dialog.release(); }
  void process_events() override { inner_.process_events(); }

  std::vector<std::string> messages, transients;

 private:
  QtUi& inner_;
};

bool ends_with(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TEST(HistoryWindow, PeriodsEventsCouncilsAndTheEventLinks) {
  fs::path sample = sample_library();
  if (sample.empty()) GTEST_SKIP() << "no sample library built (scripts/run builds it)";
  support::TempLibrary lib;
  fs::copy(sample, lib.folder(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);

  xbase::Session session(lib.folder());
  QtUi qt_ui;
  RecordingUi ui(qt_ui);
  common::PublicState state;
  state.declare();
  state.set_home(lib.folder());
  common::Env env(session, ui, state);
  // The work and list tables are made by the program's start, which this test does not run.
  startup::createency2(env);
  startup::createlstfiles(env);
  QtBrowser browser;
  reader::MainWindow window(env, browser);
  MainWindowView view(window, browser);
  qt_ui.set_parent(&view);
  browser.set_trusted_folders({state.cache});
  view.resize(1400, 900);
  view.show();
  window.open();
  view.sync();

  auto ready = [&] { return browser.ready_state() == platform::Browser::kReadyComplete; };
  auto shows_new_page = [&](const std::string& before) {
    return [&, before] { return ready() && window.road().in_cache(browser.location()) && browser.location() != before; };
  };
  ASSERT_TRUE(wait_until([&] { return ready() && ends_with(browser.location(), "open1.htm"); }));

  // The tab's click: the second period and its events.
  std::string before = browser.location();
  emit view.tabs()->tabBar()->tabBarClicked(3);
  ASSERT_TRUE(wait_until(shows_new_page(before))) << browser.location();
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
  ASSERT_TRUE(wait_until([&] { return ready() && ends_with(browser.location(), "#3"); })) << browser.location();
  EXPECT_EQ(browser.location(), history_page + "#3");
  EXPECT_TRUE(ui.transients.empty()) << ui.transients.front();
  settle();
  shoot(view, "history_event.png");

  // Pentecost's map, then the event list again: back on the history page.
  before = browser.location();
  browser.view()->page()->runJavaScript("document.querySelector('a[href^=\"lnkx://MapID/\"]').click();");
  ASSERT_TRUE(wait_until(shows_new_page(before))) << browser.location();
  EXPECT_NE(browser.location().rfind(history_page, 0), 0u);
  settle();
  shoot(view, "history_map.png");
  emit history->lstEvents()->itemClicked(history->lstEvents()->item(0));
  ASSERT_TRUE(wait_until([&] { return ready() && browser.location() == history_page + "#1"; })) << browser.location();

  // The councils: the period list cannot be used, the councils come in year order.
  before = browser.location();
  history->chkCouncils()->click();
  ASSERT_TRUE(wait_until(shows_new_page(before))) << browser.location();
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
  ASSERT_TRUE(wait_until(shows_new_page(before))) << browser.location();
  EXPECT_GT(session.area("linkpar2").reccount(), 0u);
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
  settle();
  shoot(view, "history_references.png");

  // Back to the periods (the first, every event) and a person's quotations.
  before = browser.location();
  history->chkCouncils()->click();
  ASSERT_TRUE(wait_until(shows_new_page(before))) << browser.location();
  EXPECT_TRUE(history->chkOther()->isChecked());
  EXPECT_TRUE(history->lstHist()->isEnabled());
  EXPECT_GT(history->lstEvents()->count(), 10);
  before = browser.location();
  browser.view()->page()->runJavaScript("document.querySelector('a[href^=\"lnkx://QuoteID/\"]').click();");
  ASSERT_TRUE(wait_until(shows_new_page(before))) << browser.location();
  EXPECT_GT(session.area("linkpar2").reccount(), 0u);
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
  settle();
  shoot(view, "history_quotes.png");

  // A heading search.
  history->txtWordtoSearch()->setText("papal");
  emit history->txtWordtoSearch()->textEdited("papal");
  before = browser.location();
  history->cmdSearchGo()->click();
  ASSERT_TRUE(wait_until(shows_new_page(before))) << browser.location();
  ASSERT_GT(history->lstEvents()->count(), 0);
  for (int i = 0; i < history->lstEvents()->count(); ++i)
    EXPECT_TRUE(history->lstEvents()->item(i)->text().contains("papal", Qt::CaseInsensitive));
  settle();
  shoot(view, "history_search.png");
}

}  // namespace
}  // namespace tessarine::gui
