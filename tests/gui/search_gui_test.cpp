// The text search in the reader's window on the sample library, offscreen: a search-all search
// from the Writings tab shows its results page, a "Read More" link clicked inside that page
// opens the paragraph in its section; the Encyclopedia tab shows its first article and finds
// articles by title. Screenshots of each step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QRadioButton>
#include <QWebEnginePage>
#include <filesystem>
#include <functional>
#include <vector>

#include "common/env.h"
#include "gui/encyclopedia_tab_view.h"
#include "gui_support.h"
#include "gui/main_window_view.h"
#include "gui/qt_browser.h"
#include "gui/qt_text.h"
#include "gui/qt_ui.h"
#include "reader/main_window.h"
#include "startup/preload.h"
#include "support/fixture.h"
#include "xbase/session.h"
#include "xbase/text.h"

namespace tessarine::gui {
namespace {

namespace fs = std::filesystem;

using testing::sample_library;
using testing::shoot;
using testing::wait_until;

// The window's Ui, but questions take their default button and plain messages are only
// recorded: a modal box would wait for a user who is not there.
class AnsweringUi : public platform::Ui {
 public:
  explicit AnsweringUi(QtUi& inner) : inner_(inner) {}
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

TEST(SearchWindow, SearchesTheLibraryAndReadMoreOpensTheParagraph) {
  fs::path sample = sample_library();
  if (sample.empty()) GTEST_SKIP() << "no sample library built (scripts/run builds it)";
  support::TempLibrary lib;
  fs::copy(sample, lib.folder(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);

  xbase::Session session(lib.folder());
  QtUi qt_ui;
  AnsweringUi ui(qt_ui);
  common::PublicState state;
  state.declare();
  state.set_home(lib.folder());
  common::Env env(session, ui, state);
  // The letter ranges are made by the program's start, which this test does not run.
  startup::createency2(env);
  QtBrowser browser;
  reader::MainWindow window(env, browser);
  MainWindowView view(window, browser);
  qt_ui.set_parent(&view);
  browser.set_trusted_folders({state.cache});
  view.resize(1400, 900);
  view.show();
  window.open();
  view.sync();

  auto shows = [&](const std::string& suffix) {
    std::string at = browser.location();
    return browser.ready_state() == platform::Browser::kReadyComplete && at.size() >= suffix.size() &&
           at.compare(at.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  auto shows_new_page = [&](const std::string& before) {
    return [&, before] {
      return browser.ready_state() == platform::Browser::kReadyComplete && window.road().in_cache(browser.location()) &&
             browser.location() != before;
    };
  };
  ASSERT_TRUE(wait_until([&] { return shows("open1.htm"); }));

  // Search-all mode, every category ticked at start: two words across the whole library.
  // The tab's own mode button (the frame's "Command4" is Close).
  auto* mode = view.tabs()->widget(0)->findChild<QPushButton*>("Command4");
  ASSERT_NE(mode, nullptr);
  mode->click();
  ASSERT_EQ(window.currentmode, "S");
  auto* word1 = view.tabs()->widget(0)->findChild<QLineEdit*>("txtWordtoSearch");
  auto* word2 = view.tabs()->widget(0)->findChild<QLineEdit*>("txtWordtoSearch2");
  auto* go = view.tabs()->widget(0)->findChild<QPushButton*>("cmdSearchGo");
  ASSERT_TRUE(word1 && word2 && go);
  word1->setText("grace");
  emit word1->textEdited("grace");
  word2->setText("peace");
  emit word2->textEdited("peace");
  std::string before = browser.location();
  go->click();
  ASSERT_TRUE(wait_until(shows_new_page(before))) << browser.location();
  EXPECT_TRUE(ui.messages.empty()) << (ui.messages.empty() ? "" : ui.messages[0]);
  ASSERT_EQ(ui.transients.size(), 1u);
  EXPECT_NE(ui.transients[0].find(" matches found in "), std::string::npos);
  const xbase::Table& results = session.area("linkpar2").table();
  ASSERT_GT(results.record_count(), 0u);
  const std::string results_page = browser.location();
  shoot(view, "search_results.png");

  // "Read More" of the first result, clicked inside the page.
  const long long first = results.get(1, "linkparid").integer();
  browser.view()->page()->runJavaScript("document.querySelector('a[href^=\"lnkx://LinkparID/\"]').click();");
  ASSERT_TRUE(wait_until([&] { return window.currentlinkparid == first && shows_new_page(results_page)(); }))
      << browser.location();
  EXPECT_EQ(window.currentmode, "B");
  EXPECT_NE(browser.location().find("#" + std::to_string(first)), std::string::npos) << browser.location();
  shoot(view, "search_read_more.png");

  // The Encyclopedia tab: its first letter's first article, then a topic search.
  before = browser.location();
  emit view.tabs()->tabBar()->tabBarClicked(2);
  ASSERT_TRUE(wait_until(shows_new_page(before)))
      << browser.location() << " " << window.currentsectionid << " " << (ui.messages.empty() ? "" : ui.messages.back());
  EncyclopediaTabView* ency = view.encyclopedia_view();
  ASSERT_NE(ency, nullptr);
  EXPECT_GT(ency->lstEncy()->count(), 0);
  ASSERT_GT(ency->lstTopics()->count(), 0);
  EXPECT_EQ(ency->lstEncy()->currentRow(), 0);
  EXPECT_EQ(ency->lstTopics()->currentRow(), 0);
  EXPECT_EQ(window.encyclopedia.lblTitle.caption, from_qt(ency->lstTopics()->item(0)->text()));
  shoot(view, "ency_topic.png");

  ASSERT_TRUE(ency->searchTopics()->isChecked());
  ency->txtWordtoSearch()->setText("great");
  emit ency->txtWordtoSearch()->textEdited("great");
  before = browser.location();
  ency->cmdSearchGo()->click();
  ASSERT_TRUE(wait_until(shows_new_page(before))) << browser.location();
  ASSERT_GT(ency->lstTopics()->count(), 0);
  for (int i = 0; i < ency->lstTopics()->count(); ++i)
    EXPECT_TRUE(ency->lstTopics()->item(i)->text().contains("great", Qt::CaseInsensitive));
  shoot(view, "ency_search_topics.png");
}

}  // namespace
}  // namespace tessarine::gui
