// The reader's window on the sample library, offscreen: start, pick a writer and a writing, Next
// and Previous, a section link clicked inside the page, Back and Forward, with screenshots.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QWebEnginePage>
#include <string>

#include "gui_support.h"

namespace tessarine::gui {
namespace {

using testing::sample_library;
using testing::shoot;
using testing::wait_until;

// One harness serves the whole walk, so each step starts from the page the step before left open,
// and the section id and page locations saved on the way are what later steps compare against.
TEST(ReaderWindow, ReadsAWritingSectionBySectionAndWalksBackAndForward) {
  if (sample_library().empty()) GTEST_SKIP() << "no sample library built (scripts/run builds it)";
  testing::ReaderHarness<> h;
  auto& browser = h.browser;
  auto& window = h.window;
  auto& view = h.view;
  ASSERT_TRUE(h.wait_for_page("open1.htm"));
  shoot(view, "reader_start.png");

  // Pick a writer with several sections in a writing held locally: the Confessions' writer.
  QListWidget* writers = view.writers_list();
  // Stays null when no writer matches, which ends the test below; with several matches the last
  // one wins, as the loop does not stop.
  QListWidgetItem* pick = nullptr;
  for (int i = 0; i < writers->count(); ++i)
    if (writers->item(i)->text().startsWith("Augustine")) pick = writers->item(i);
  ASSERT_NE(pick, nullptr);
  // Emitting the signal runs the connected slots without a mouse event and does not itself move
  // the list's current row.
  emit writers->itemClicked(pick);
  ASSERT_TRUE(h.wait_for_cached_page());
  QListWidget* writings = view.writings_list();
  ASSERT_GT(writings->count(), 0);
  // Falls back to the first writing if no title matches, so the list must be known to hold a row
  // first.
  QListWidgetItem* writing = writings->item(0);
  for (int i = 0; i < writings->count(); ++i)
    if (writings->item(i)->text().startsWith("Confessions")) writing = writings->item(i);
  emit writings->itemClicked(writing);
  ASSERT_TRUE(h.wait_for_cached_page());
  long long first = window.currentsectionid;
  shoot(view, "reader_section.png");

  auto* next = qobject_cast<QPushButton*>(view.control("cmdNextChapter"));
  auto* previous = qobject_cast<QPushButton*>(view.control("cmdPreviousChapter"));
  auto* contents = qobject_cast<QPushButton*>(view.control("cmdTableofContents"));
  ASSERT_TRUE(next && previous && contents);
  // The location is read before the click because the wait looks for a page other than this one.
  std::string page = browser.location();
  next->click();
  ASSERT_TRUE(h.wait_for_new_page(page));
  EXPECT_NE(window.currentsectionid, first);
  shoot(view, "reader_next.png");
  previous->click();
  // Waiting for the section id as well proves the return to the starting section, not merely to
  // some other page.
  ASSERT_TRUE(wait_until([&] { return h.on_cached_page() && window.currentsectionid == first; }));

  // The contents page, then a section link clicked inside it.
  ASSERT_TRUE(contents->isEnabled());
  page = browser.location();
  contents->click();
  ASSERT_TRUE(h.wait_for_new_page(page));
  std::string contents_page = browser.location();
  shoot(view, "reader_contents.png");
  // The script is only handed to the page here, so its effect has to be waited for. The last link
  // is used to land on a section other than the first.
  browser.view()->page()->runJavaScript(
      "var a = document.querySelectorAll('a[href^=\"lnkx://SectionID/\"]'); a[a.length - 1].click();");
  ASSERT_TRUE(h.wait_for_new_page(contents_page));
  std::string linked_page = browser.location();
  EXPECT_NE(window.currentsectionid, first);
  shoot(view, "reader_link.png");

  auto* back = qobject_cast<QPushButton*>(view.control("Command1"));
  auto* forward = qobject_cast<QPushButton*>(view.control("Command2"));
  back->click();
  ASSERT_TRUE(wait_until([&] { return h.on_cached_page() && browser.location() == contents_page; }));
  forward->click();
  ASSERT_TRUE(wait_until([&] { return h.on_cached_page() && browser.location() == linked_page; }));
  shoot(view, "reader_forward.png");
}

}  // namespace
}  // namespace tessarine::gui
