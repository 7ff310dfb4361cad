// The Bookmarks tab drawn with Qt widgets: the title and writer labels, the categories and the
// chosen category's bookmarks, and the search boxes with Go. The widgets show the tab's model
// (reader::BookmarksTab) and hand the user's clicks to it.
#pragma once

#include "gui/tab_widgets.h"
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tessarine::reader {
class MainWindow;
struct BookmarksTab;
struct ListBox;
}  // namespace tessarine::reader

namespace tessarine::gui {

class BookmarksTabView : public TabView {
  Q_OBJECT
 public:
  explicit BookmarksTabView(reader::MainWindow& window, QWidget* parent = nullptr);

  QListWidget* lstCategories() const { return categories_; }
  QListWidget* lstBookmarks() const { return bookmarks_; }

 protected:
  void redraw() override;

 private:
  reader::BookmarksTab& tab_;
  QListWidget* categories_ = nullptr;
  QListWidget* bookmarks_ = nullptr;
  SearchBox search_;
};

}  // namespace tessarine::gui
