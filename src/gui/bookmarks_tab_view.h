// The Bookmarks tab drawn with Qt widgets: the title and writer labels, the categories and the
// chosen category's bookmarks, and the search boxes with Go. The widgets show the tab's model
// (reader::BookmarksTab) and hand the user's clicks to it; refresh() redraws them.
#pragma once

#include <QWidget>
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

class BookmarksTabView : public QWidget {
  Q_OBJECT
 public:
  explicit BookmarksTabView(reader::MainWindow& window, QWidget* parent = nullptr);

  void refresh();
  std::function<void()> after_event;

  QWidget* control(const std::string& name) const;
  QListWidget* lstCategories() const { return categories_; }
  QListWidget* lstBookmarks() const { return bookmarks_; }

 private:
  void run(const std::function<void()>& work);
  void fill(QListWidget* widget, const reader::ListBox& list);

  reader::MainWindow& window_;
  reader::BookmarksTab& tab_;
  bool refreshing_ = false;
  QLabel* title_ = nullptr;
  QLabel* writer_ = nullptr;
  QListWidget* categories_ = nullptr;
  QListWidget* bookmarks_ = nullptr;
  QLineEdit* word1_ = nullptr;
  QLineEdit* word2_ = nullptr;
  QPushButton* go_ = nullptr;
};

}  // namespace tessarine::gui
