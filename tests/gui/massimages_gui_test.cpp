// The Mass, Art and Images and Tutorials tabs in the reader's window on the sample library,
// offscreen: the Mass page and a part of it, a picture of the Mass opened from the page, the
// pictures of a kind and a subject, a caption search with its verse link, an audio link and a
// tutorial video. Screenshots of each step.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWebEnginePage>
#include <filesystem>
#include <string>
#include <vector>

#include "gui/qt_text.h"
#include "gui/qt_ui.h"
#include "gui_support.h"

namespace tessarine::gui {
namespace {

namespace fs = std::filesystem;
using testing::sample_library;
using testing::shoot;
using testing::wait_until;

// The answering Ui records the addresses for the desktop's browser: the test starts no other
// program.
TEST(MassImagesWindow, MassPartsPicturesSearchAudioAndVideos) {
  if (sample_library().empty()) GTEST_SKIP() << "no sample library built (scripts/run builds it)";
  testing::ReaderHarness<testing::AnsweringUi> h;
  auto& session = h.session;
  auto& ui = h.ui;
  auto& browser = h.browser;
  auto& window = h.window;
  auto& view = h.view;
  auto click_in_page = [&](const std::string& href_start) {
    browser.view()->page()->runJavaScript(
        QString::fromStdString("document.querySelector('a[href^=\"" + href_start + "\"]').click();"));
  };

  // --- The Mass: the page from its top, with its parts listed.
  std::string before = browser.location();
  emit view.tabs()->tabBar()->tabBarClicked(5);
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
  QWidget* mass = view.tabs()->widget(5);
  auto* parts = mass->findChild<QListWidget*>("lstMass");
  ASSERT_NE(parts, nullptr);
  ASSERT_EQ(parts->count(), 4);
  EXPECT_EQ(parts->item(0)->text(), "Introductory Rites");
  EXPECT_EQ(window.mass.lblTitle.caption, "A Biblical Prayer");
  EXPECT_TRUE(h.page_holds("Bread and wine are brought to the altar"));
  EXPECT_TRUE(ui.transients.empty()) << ui.transients.front();
  shoot(view, "mass_page.png");

  // A part: a new page file shown at the part's heading.
  before = browser.location();
  emit parts->itemClicked(parts->item(2));
  ASSERT_TRUE(wait_until([&] {
    return h.on_new_page(before) && browser.location().find("#Liturgy") != std::string::npos;
  })) << browser.location();
  shoot(view, "mass_part.png");

  // A picture beside a paragraph, clicked in the page: the picture's own page.
  before = browser.location();
  click_in_page("lnkx://ImageID/");
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
  EXPECT_FALSE(window.vars().str("imgpath").empty());
  // A page opened by a link may be loaded twice (the browser loads it again when the engine
  // ends the first load without cause): its text is read once the engine finds it.
  EXPECT_TRUE(wait_until([&] { return h.page_holds("The chalice"); }));
  shoot(view, "mass_image.png");

  // --- Art and Images: the first kind's first subject, another subject, a caption search.
  before = browser.location();
  emit view.tabs()->tabBar()->tabBarClicked(7);
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
  QWidget* images = view.tabs()->widget(7);
  auto* kinds = images->findChild<QListWidget*>("lstImageRecType");
  auto* subjects = images->findChild<QListWidget*>("lstImageSubject");
  auto* word1 = images->findChild<QLineEdit*>("txtWordtoSearch");
  auto* go = images->findChild<QPushButton*>("cmdSearchGo");
  ASSERT_TRUE(kinds && subjects && word1 && go);
  ASSERT_EQ(kinds->count(), 4);
  EXPECT_EQ(kinds->currentRow(), 0);
  EXPECT_EQ(kinds->item(0)->text(), "Art");
  ASSERT_GT(subjects->count(), 2);
  EXPECT_EQ(subjects->currentRow(), 0);
  EXPECT_EQ(subjects->item(0)->text(), "Councils");
  EXPECT_TRUE(h.page_holds("The council hall"));
  shoot(view, "images_kind.png");

  int life = -1;
  for (int i = 0; i < subjects->count(); ++i)
    if (subjects->item(i)->text() == "Life of Christ") life = i;
  ASSERT_GE(life, 0);
  before = browser.location();
  emit subjects->itemClicked(subjects->item(life));
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
  EXPECT_EQ(subjects->currentRow(), life);
  EXPECT_TRUE(h.page_holds("Pentecost"));
  shoot(view, "images_subject.png");

  before = browser.location();
  word1->setText("world");
  emit word1->textEdited("world");
  go->click();
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
  ASSERT_FALSE(ui.transients.empty());
  // The seconds are the window's real clock: a busy machine may take more than one.
  const std::string& found = ui.transients.back();
  EXPECT_EQ(found.rfind("1 matches found in ", 0), 0u) << found;
  EXPECT_TRUE(found.size() > 8 && found.compare(found.size() - 8, 8, " seconds") == 0) << found;
  EXPECT_TRUE(h.page_holds("God so loved the world"));
  EXPECT_TRUE(h.page_holds("John 3:16"));
  shoot(view, "images_search.png");

  // The verse link of the result: the verse in its chapter.
  before = browser.location();
  click_in_page("lnkx://LinkparID/");
  ASSERT_TRUE(wait_until([&] { return h.on_new_page(before) && window.currentlinkparid != 0; }))
      << browser.location();
  EXPECT_TRUE(wait_until([&] { return h.page_holds("God loved the world so much"); }));
  shoot(view, "images_verse.png");

  // --- An audio link clicked in a page: the recording goes to the desktop's browser, and the
  // main window stays where it is.
  const std::string shown = browser.location();
  browser.view()->page()->runJavaScript(
      "var a = document.createElement('a'); a.href = 'lnkx://AudioID/200110'; a.textContent = 'Listen';"
      "document.body.appendChild(a); a.click();");
  ASSERT_TRUE(wait_until([&] { return !ui.opened.empty(); }));
  EXPECT_EQ(ui.opened, (std::vector<std::string>{"https://broadcaster.example/audio/prayer1.mp3"}));
  testing::settle(300);
  EXPECT_EQ(browser.location(), shown);
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();

  // --- Tutorials: the start page, then a video in the main browser.
  emit view.tabs()->tabBar()->tabBarClicked(10);
  ASSERT_TRUE(wait_until([&] { return browser.location().find("open1.htm") != std::string::npos; }));
  auto* videos = view.tabs()->widget(10)->findChild<QListWidget*>("lstVideos");
  ASSERT_NE(videos, nullptr);
  ASSERT_EQ(videos->count(), 4);
  EXPECT_EQ(videos->item(0)->text(), "Finding your way around the library");
  shoot(view, "tutorials.png");
  emit videos->itemClicked(videos->item(0));
  const std::string video = "https://maker.example/tutorials/tour.htm";
  ASSERT_TRUE(wait_until([&] {
    const std::size_t n = session.area("historyt").reccount();
    return window.road().url_of(n) == video;
  })) << browser.location();
}

}  // namespace
}  // namespace tessarine::gui
