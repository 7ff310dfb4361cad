/*
 * Lays out the categories above the chosen category's bookmarks and forwards clicks to the tab
 * model as record numbers. The lists are filled from the model in redraw, so the widgets hold no
 * data of their own.
 */
#include "gui/bookmarks_tab_view.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/qt_text.h"
#include "reader/bookmarks_tab.h"
#include "reader/main_window.h"

namespace tessarine::gui {

BookmarksTabView::BookmarksTabView(reader::MainWindow& window, QWidget* parent)
    : TabView(window, parent), tab_(window.bookmarks) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  add_title_labels(layout, tab_);

  layout->addWidget(heading(tab_.lblCategories));
  categories_ = list_widget(this, "lstCategories");
  layout->addWidget(categories_, 2);
  layout->addWidget(heading(tab_.lblBookmarks));
  bookmarks_ = list_widget(this, "lstBookmarks");
  layout->addWidget(bookmarks_, 3);
  on_row_click(categories_, [this](std::size_t recno) { tab_.categories_click(window_, recno); });
  // A bookmark chosen in the list only stands selected.
  connect(bookmarks_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (!item) return;
    const std::size_t recno = recno_of(item);
    // The work area is moved to the clicked record before the model hears of the click. Record
    // numbers start at 1: with 5 records, 0 or 6 moves nothing, nor does a missing work area, but
    // bookmarks_click still runs.
    if (xbase::WorkArea* list = window_.session().find("lstbookmarks"); list && recno >= 1 && recno <= list->reccount())
      list->go(recno);
    tab_.bookmarks_click(window_, recno);
  });

  search_ = add_search_box(layout, tab_, [this] { tab_.search_go_click(window_); });

  // Comes last because redraw needs both lists to exist.
  refresh();
}

void BookmarksTabView::redraw() {
  fill_list_widget(window_, categories_, tab_.lstCategories);
  fill_list_widget(window_, bookmarks_, tab_.lstBookmarks);
}

}  // namespace tessarine::gui
