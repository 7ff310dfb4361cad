// The text search in the reader's window on the sample library, offscreen: a search-all search
// from the Writings tab shows its results page, a "Read More" link clicked inside that page
// opens the paragraph in its section; the Encyclopedia tab shows its first article and finds
// articles by title. Screenshots of each step.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWebEnginePage>
#include <string>

#include "gui/encyclopedia_tab_view.h"
#include "gui/qt_text.h"
#include "gui_support.h"
#include "startup/preload.h"

namespace tessarine::gui {
namespace {

using testing::sample_library;
using testing::shoot;
using testing::wait_until;

TEST(SearchWindow, SearchesTheLibraryAndReadMoreOpensTheParagraph) {
  if (sample_library().empty()) GTEST_SKIP() << "no sample library built (scripts/run builds it)";
  testing::ReaderOptions options;
  // The letter ranges are made by the program's start, which this test does not run.
  options.before_window = [](common::Env& env) { startup::createency2(env); };
  testing::ReaderHarness<testing::AnsweringUi> h(std::move(options));
  auto& session = h.session;
  auto& ui = h.ui;
  auto& browser = h.browser;
  auto& window = h.window;
  auto& view = h.view;
  ASSERT_TRUE(h.wait_for_page("open1.htm"));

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
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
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
  ASSERT_TRUE(wait_until([&] { return window.currentlinkparid == first && h.on_new_page(results_page); }))
      << browser.location();
  EXPECT_EQ(window.currentmode, "B");
  EXPECT_NE(browser.location().find("#" + std::to_string(first)), std::string::npos) << browser.location();
  shoot(view, "search_read_more.png");

  // The Encyclopedia tab: its first letter's first article, then a topic search.
  before = browser.location();
  emit view.tabs()->tabBar()->tabBarClicked(2);
  ASSERT_TRUE(h.wait_for_new_page(before))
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
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
  ASSERT_GT(ency->lstTopics()->count(), 0);
  for (int i = 0; i < ency->lstTopics()->count(); ++i)
    EXPECT_TRUE(ency->lstTopics()->item(i)->text().contains("great", Qt::CaseInsensitive));
  shoot(view, "ency_search_topics.png");
}

// A long chapter lays out its later paragraphs only near the screen: Read More of a verse in
// the middle of Psalm 119 must still bring that verse to the top of the screen, marked.
TEST(SearchWindow, ReadMoreOfAVerseDeepInALongChapterShowsItAtTheTop) {
  if (sample_library().empty()) GTEST_SKIP() << "no sample library built (scripts/run builds it)";
  testing::ReaderHarness<testing::AnsweringUi> h;
  auto& browser = h.browser;
  auto& window = h.window;
  auto& view = h.view;
  ASSERT_TRUE(h.wait_for_page("open1.htm"));

  view.tabs()->widget(0)->findChild<QPushButton*>("Command4")->click();
  auto* word1 = view.tabs()->widget(0)->findChild<QLineEdit*>("txtWordtoSearch");
  auto* word2 = view.tabs()->widget(0)->findChild<QLineEdit*>("txtWordtoSearch2");
  ASSERT_TRUE(word1 && word2);
  word1->setText("bottle");
  emit word1->textEdited("bottle");
  word2->setText("");
  emit word2->textEdited("");
  std::string before = browser.location();
  view.tabs()->widget(0)->findChild<QPushButton*>("cmdSearchGo")->click();
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();

  before = browser.location();
  ASSERT_EQ(testing::js(browser, "(function () {"
                                 "  var r = [...document.querySelectorAll('div.result')]"
                                 "    .find(d => / 119:83$/.test(d.querySelector('p.where').textContent));"
                                 "  if (!r) return 'no result';"
                                 "  r.querySelector('a[href^=\"lnkx://LinkparID/\"]').click();"
                                 "  return 'clicked';"
                                 "})()"),
            "clicked");
  ASSERT_TRUE(wait_until([&] { return h.on_new_page(before) && window.currentlinkparid != 0; })) << browser.location();
  const QString id = QString::number(window.currentlinkparid);
  // The verse's paragraph is the anchor's target, at the top of the screen, and shows its text.
  const QString where = QString("(function () { var p = document.getElementById('%1');"
                                " if (!p || !p.matches(':target')) return 'not the target';"
                                " var top = p.getBoundingClientRect().top;"
                                " return (top > -2 && top < 60 ? 'top ' : 'at ' + top + ' ') + p.textContent; })()")
                            .arg(id);
  EXPECT_TRUE(wait_until([&] { return testing::js(browser, where).startsWith("top "); })) << from_qt(testing::js(browser, where));
  EXPECT_TRUE(testing::js(browser, where).contains("For I am become like a bottle")) << from_qt(testing::js(browser, where));
  shoot(view, "search_read_more_deep.png");
}

// A common word's every row (No to "Only show first 500?"): the page comes with its first
// results, and End pressed in the page brings the rest, piece by piece, until every row of the
// result table is on it, in its order.
TEST(SearchWindow, EveryRowOfALongListComesAsTheReaderScrollsToItsEnd) {
  if (sample_library().empty()) GTEST_SKIP() << "no sample library built (scripts/run builds it)";
  testing::ReaderHarness<testing::AnsweringUi> h;
  auto& browser = h.browser;
  auto& view = h.view;
  ASSERT_TRUE(h.wait_for_page("open1.htm"));

  view.tabs()->widget(0)->findChild<QPushButton*>("Command4")->click();
  auto* word1 = view.tabs()->widget(0)->findChild<QLineEdit*>("txtWordtoSearch");
  ASSERT_NE(word1, nullptr);
  word1->setText("Israel");
  emit word1->textEdited("Israel");
  std::string before = browser.location();
  view.tabs()->widget(0)->findChild<QPushButton*>("cmdSearchGo")->click();
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
  ASSERT_FALSE(h.ui.messages.empty());
  EXPECT_EQ(h.ui.messages[0], "Only show first 500?");

  const xbase::Table& results = h.session.area("linkpar2").table();
  auto shown = [&] { return testing::js(browser, "String(document.querySelectorAll('div.result').length)").toInt(); };
  EXPECT_EQ(shown(), 200);
  shoot(view, "search_long_list_first.png");

  // The list is written whole meanwhile; End in the page asks for more until it is all there.
  ASSERT_TRUE(wait_until([&] { return results.record_count() > 2200; })) << results.record_count();
  for (int round = 0; round < 100 && static_cast<std::size_t>(shown()) < results.record_count(); ++round) {
    const int had = shown();
    QTest::keyClick(browser.view()->focusProxy(), Qt::Key_End);
    wait_until([&] { return shown() > had; }, 3000);
  }
  ASSERT_EQ(static_cast<std::size_t>(shown()), results.record_count());
  const long long last = results.get(results.record_count(), "linkparid").integer();
  EXPECT_EQ(testing::js(browser, "[...document.querySelectorAll('div.result')].pop().querySelector("
                                 "'a[href^=\"lnkx://LinkparID/\"]').getAttribute('href')"),
            QString("lnkx://LinkparID/%1").arg(last));
  shoot(view, "search_long_list_end.png");
}

}  // namespace
}  // namespace tessarine::gui
