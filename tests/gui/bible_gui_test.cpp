// The Bible tab in a real window over the sample library: pick the KJV, John and chapter 3, open
// the references page of John 3:16 with the WEB verse in its Parallel block, go back and follow a
// Strong's number to its page and on to its New Testament verses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <string>

#include "gui_support.h"
#include "gui/bible_tab_view.h"
#include "gui/qt_text.h"
#include "xbase/text.h"

namespace tessarine::gui {
namespace {

using testing::sample_library;
using testing::shoot;
using testing::js;
using testing::pick;
using testing::wait_until;

TEST(BibleTabGui, ChapterReferencesAndStrongsPages) {
  if (sample_library().empty()) GTEST_SKIP() << "no sample library built (scripts/run builds it)";
  testing::ReaderOptions options;
  options.make_cache = true;
  testing::ReaderHarness<> h(std::move(options));
  auto& session = h.session;
  auto& browser = h.browser;
  auto& window = h.window;
  auto& host = h.view;
  BibleTabView* view = host.bible_view();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(wait_until([&] { return browser.ready_state() == 4; }));
  // A page's words as a person finds them on it. A long chapter lays out its later verses only
  // as they come near the screen, and the page's innerText leaves them out until then: the
  // engine's own find sees the whole page, as a person searching it does.
  auto shows = [&](const QString& text) { return wait_until([&] { return h.page_holds(text); }); };

  // The Bible tab's click.
  std::string before = browser.location();
  emit host.tabs()->tabBar()->tabBarClicked(1);
  ASSERT_TRUE(h.wait_for_new_page(before));
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(view->txtWordtoSearch()));
  ASSERT_TRUE(pick(view->lstTranslations(), "Bible - KJV"));
  ASSERT_TRUE(pick(view->lstBooks(), "John"));
  before = browser.location();
  ASSERT_TRUE(pick(view->lstChapters(), "John 3"));
  ASSERT_TRUE(h.wait_for_new_page(before));
  ASSERT_TRUE(wait_until([&] { return js(browser, "document.title") == "John 3"; }));
  EXPECT_EQ(window.bible.lblTitle.caption, "John 3");
  EXPECT_EQ(view->lblTitle()->text(), "John 3");
  EXPECT_EQ(view->lstChapters()->currentItem()->text(), "John 3");
  // The tab's controls are shown as their models say.
  window.bible.cmdNextChapter.visible = false;
  host.sync();
  EXPECT_FALSE(view->cmdNextChapter()->isVisible());
  window.bible.cmdNextChapter.visible = true;
  host.sync();
  EXPECT_TRUE(view->cmdNextChapter()->isVisible());
  // The tagged text: the verse's words with their numbers as links. Verse 16 is below the first
  // screen.
  EXPECT_TRUE(shows("only begotten"));
  EXPECT_EQ(js(browser, "String(document.querySelectorAll('a.strong').length > 100)"), "true");
  shoot(host, "bible_chapter.png");

  // John 3:16's references: the Parallel block holds the WEB verse.
  xbase::WorkArea& linkpar = session.area("linkpar");
  ASSERT_TRUE(linkpar.locate([](const xbase::WorkArea& a) {
    return a.id("writingid") == 814 && xbase::trim(a.str("book")) == "John" && a.num("chapter") == 3 &&
           a.num("verse") == 16;
  }));
  const QString web_verse = to_qt(xbase::trim(linkpar.str("partext")));
  ASSERT_FALSE(web_verse.isEmpty());
  before = browser.location();
  js(browser,
     "[...document.querySelectorAll('p.par')].find(p => p.querySelector('span.verse').textContent == '16')"
     ".querySelector('a.refs').click()");
  ASSERT_TRUE(h.wait_for_new_page(before));
  EXPECT_TRUE(shows("Other Related Passages"));
  const QString refs = js(browser, "document.body.innerText");
  EXPECT_TRUE(refs.contains("Parallel")) << refs.toStdString();
  EXPECT_TRUE(refs.contains(web_verse.left(40))) << refs.toStdString();
  EXPECT_TRUE(refs.contains("Other Related Passages"));
  shoot(host, "bible_references.png");

  // Back to the chapter, then a Strong's number of the verse ("loved", 25).
  before = browser.location();
  window.back();
  ASSERT_TRUE(h.wait_for_new_page(before));
  ASSERT_TRUE(shows("only begotten"));
  before = browser.location();
  js(browser, "document.querySelector('a[href=\"lnkx://StrongID/25\"]').click()");
  ASSERT_TRUE(h.wait_for_new_page(before));
  EXPECT_TRUE(shows("Strong's Number 25"));
  const QString number = js(browser, "document.body.innerText");
  EXPECT_TRUE(number.contains("Strong's Number 25")) << number.toStdString();
  shoot(host, "bible_strong.png");

  before = browser.location();
  js(browser, "document.querySelector('a[href=\"lnkx://StrongNT/25\"]').click()");
  ASSERT_TRUE(h.wait_for_new_page(before));
  EXPECT_TRUE(shows("New Testament Verses Using"));
  const QString verses = js(browser, "document.body.innerText");
  EXPECT_TRUE(verses.contains("New Testament Verses Using")) << verses.toStdString().substr(0, 400);
  EXPECT_TRUE(verses.contains("John 3"));
  EXPECT_FALSE(verses.contains("Malachi"));
  shoot(host, "bible_strong_nt.png");

  // Next Chapter from the tab.
  before = browser.location();
  window.bible.showbibleform(window, std::to_string(window.currentsectionid));
  ASSERT_TRUE(h.wait_for_new_page(before));
  before = browser.location();
  view->refresh();
  view->cmdNextChapter()->click();
  ASSERT_TRUE(h.wait_for_new_page(before));
  EXPECT_TRUE(shows("John 4"));
}

}  // namespace
}  // namespace tessarine::gui
