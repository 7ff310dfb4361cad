// The reader's window on the sample library, offscreen: start, pick a writer and a writing, Next
// and Previous, a section link clicked inside the page, Back and Forward, with screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QWebEnginePage>
#include <filesystem>
#include <functional>

#include "common/env.h"
#include "gui_support.h"
#include "gui/main_window_view.h"
#include "gui/qt_browser.h"
#include "gui/qt_text.h"
#include "gui/qt_ui.h"
#include "reader/main_window.h"
#include "support/fixture.h"
#include "xbase/session.h"

namespace tessarine::gui {
namespace {

namespace fs = std::filesystem;

using testing::sample_library;
using testing::settle;
using testing::shoot;
using testing::wait_until;

TEST(ReaderWindow, ReadsAWritingSectionBySectionAndWalksBackAndForward) {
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

  auto shows = [&](const std::string& suffix) {
    return [&, suffix] {
      std::string at = browser.location();
      return browser.ready_state() == platform::Browser::kReadyComplete && at.size() >= suffix.size() &&
             at.compare(at.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
  };
  auto shows_a_page = [&] {
    return [&] { return browser.ready_state() == platform::Browser::kReadyComplete && window.road().in_cache(browser.location()); };
  };
  ASSERT_TRUE(wait_until(shows("open1.htm")));
  shoot(view, "reader_start.png");

  // Pick a writer with several sections in a writing held locally: the Confessions' writer.
  QListWidget* writers = view.writers_list();
  QListWidgetItem* pick = nullptr;
  for (int i = 0; i < writers->count(); ++i)
    if (writers->item(i)->text().startsWith("Augustine")) pick = writers->item(i);
  ASSERT_NE(pick, nullptr);
  emit writers->itemClicked(pick);
  ASSERT_TRUE(wait_until(shows_a_page()));
  QListWidget* writings = view.writings_list();
  ASSERT_GT(writings->count(), 0);
  QListWidgetItem* writing = writings->item(0);
  for (int i = 0; i < writings->count(); ++i)
    if (writings->item(i)->text().startsWith("Confessions")) writing = writings->item(i);
  emit writings->itemClicked(writing);
  ASSERT_TRUE(wait_until(shows_a_page()));
  long long first = window.currentsectionid;
  shoot(view, "reader_section.png");

  auto* next = qobject_cast<QPushButton*>(view.control("cmdNextChapter"));
  auto* previous = qobject_cast<QPushButton*>(view.control("cmdPreviousChapter"));
  auto* contents = qobject_cast<QPushButton*>(view.control("cmdTableofContents"));
  ASSERT_TRUE(next && previous && contents);
  std::string page = browser.location();
  next->click();
  ASSERT_TRUE(wait_until([&] { return shows_a_page()() && browser.location() != page; }));
  EXPECT_NE(window.currentsectionid, first);
  shoot(view, "reader_next.png");
  previous->click();
  ASSERT_TRUE(wait_until([&] { return shows_a_page()() && window.currentsectionid == first; }));

  // The contents page, then a section link clicked inside it.
  ASSERT_TRUE(contents->isEnabled());
  page = browser.location();
  contents->click();
  ASSERT_TRUE(wait_until([&] { return shows_a_page()() && browser.location() != page; }));
  std::string contents_page = browser.location();
  shoot(view, "reader_contents.png");
  browser.view()->page()->runJavaScript(
      "var a = document.querySelectorAll('a[href^=\"lnkx://SectionID/\"]'); a[a.length - 1].click();");
  ASSERT_TRUE(wait_until([&] { return shows_a_page()() && browser.location() != contents_page; }));
  std::string linked_page = browser.location();
  EXPECT_NE(window.currentsectionid, first);
  shoot(view, "reader_link.png");

  auto* back = qobject_cast<QPushButton*>(view.control("Command1"));
  auto* forward = qobject_cast<QPushButton*>(view.control("Command2"));
  back->click();
  ASSERT_TRUE(wait_until([&] { return shows_a_page()() && browser.location() == contents_page; }));
  forward->click();
  ASSERT_TRUE(wait_until([&] { return shows_a_page()() && browser.location() == linked_page; }));
  shoot(view, "reader_forward.png");
}

}  // namespace
}  // namespace tessarine::gui
