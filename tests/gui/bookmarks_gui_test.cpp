// The Bookmarks tab in a real window over the sample library: the tab's categories and page, a
// category chosen in the list, Edit clicked in the page (the edit dialog, Save), and a bookmark
// added from a section page's bookmark link (the "Add Bookmark" dialog), with screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <string>
#include <functional>

#include "gui/bookmarks_tab_view.h"
#include "gui/qt_text.h"
#include "gui_support.h"
#include "xbase/text.h"

namespace tessarine::gui {
namespace {

using testing::file_text;
using testing::sample_library;
using testing::shoot;
using testing::wait_until;

// Plays the user in the next visible top-level window of that object name: `act` runs once.
void when_shown(const char* name, std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(50);
  QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->objectName() == name) {
        timer->stop();
        timer->deleteLater();
        act(w);
        return;
      }
  });
  timer->start();
}

TEST(BookmarksTabGui, CategoriesPageEditDialogAndAddBookmarkDialog) {
  if (sample_library().empty()) GTEST_SKIP() << "no sample library built (scripts/run builds it)";
  testing::ReaderHarness<> h;
  auto& session = h.session;
  auto& browser = h.browser;
  auto& window = h.window;
  auto& host = h.view;

  auto page_holding = [&](const std::string& text) {
    return [&, text] {
      return h.on_cached_page() && file_text(browser.location()).find(text) != std::string::npos;
    };
  };
  auto bookmarks = [&] { return session.area("bookmark").table().record_count(); };

  // The tab's click: the categories, the first one's bookmarks and their page.
  emit host.tabs()->tabBar()->tabBarClicked(8);
  host.tabs()->setCurrentIndex(8);
  auto* view = host.findChild<BookmarksTabView*>();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(wait_until(page_holding("For God so loved the world")));
  ASSERT_EQ(view->lstCategories()->count(), 3);
  EXPECT_EQ(view->lstCategories()->item(0)->text(), "Favourites");
  EXPECT_EQ(view->lstBookmarks()->count(), 2);
  EXPECT_EQ(view->control("lblTitle")->property("text").toString(), "Favourites");
  shoot(host, "bookmarks_tab.png");

  // Another category from the list.
  QListWidgetItem* notes = view->lstCategories()->item(2);
  ASSERT_EQ(notes->text(), "Study Notes");
  emit view->lstCategories()->itemClicked(notes);
  ASSERT_TRUE(wait_until(page_holding("source and summit")));
  EXPECT_EQ(view->lstBookmarks()->count(), 1);

  // Edit in the page: the edit dialog on that bookmark; a new note, Save, and the page again.
  bool edited = false;
  when_shown("editmark", [&](QWidget* dialog) {
    shoot(*dialog, "bookmarks_edit_dialog.png");
    auto* note = dialog->findChild<QPlainTextEdit*>("Edit1");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->toPlainText(), "Compare with John 6.");
    EXPECT_EQ(dialog->findChild<QComboBox*>("Combo1")->currentText(), "Study Notes");
    note->setPlainText("Read with the sixth chapter of John.");
    dialog->findChild<QPushButton*>("Command1")->click();
    edited = true;
  });
  browser.view()->page()->runJavaScript("document.querySelector('a[href^=\"lnkx://EDITBOOKMARKID\"]').click()");
  ASSERT_TRUE(wait_until(page_holding("Note: Read with the sixth chapter of John.")));
  EXPECT_TRUE(edited);
  shoot(host, "bookmarks_after_edit.png");

  // A section page's bookmark link: "Add Bookmark" on that paragraph, filed under Study.
  const std::size_t before = bookmarks();
  xbase::WorkArea& bm = session.area("bookmark");
  bm.go_top();
  const long long john3 = bm.id("sectionid");
  window.showinvoiceform(std::to_string(john3));
  ASSERT_TRUE(wait_until(page_holding("AddBookmarkID")));
  bool added = false;
  when_shown("addmark", [&](QWidget* dialog) {
    auto* category = dialog->findChild<QComboBox*>("Combo1");
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->count(), 3);
    category->setEditText("Study");
    dialog->findChild<QPlainTextEdit*>("Edit1")->setPlainText("The first verse of the chapter.");
    shoot(*dialog, "bookmarks_add_dialog.png");
    dialog->findChild<QPushButton*>("Command1")->click();
    added = true;
  });
  browser.view()->page()->runJavaScript("document.querySelector('a[href^=\"lnkx://AddBookmarkID\"]').click()");
  ASSERT_TRUE(wait_until([&] { return added && bookmarks() == before + 1; }));
  bm.go_bottom();
  EXPECT_EQ(xbase::trim(bm.str("category")), "Study");
  EXPECT_EQ(xbase::trim(bm.str("note")), "The first verse of the chapter.");
  EXPECT_EQ(bm.id("bookmarkid"), 5);

  // The tab lists it under Study the next time.
  emit host.tabs()->tabBar()->tabBarClicked(8);
  emit view->lstCategories()->itemClicked(view->lstCategories()->item(1));
  ASSERT_TRUE(wait_until(page_holding("The first verse of the chapter.")));
  EXPECT_EQ(view->lstBookmarks()->count(), 2);
  shoot(host, "bookmarks_study.png");
}

}  // namespace
}  // namespace tessarine::gui
