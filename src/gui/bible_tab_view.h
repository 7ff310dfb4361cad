// The Bible tab drawn with Qt widgets: the three lists, the fifteen translation boxes and the two
// testament boxes, Select All and Clear All, Next and Previous Chapter, the title and writer
// labels and the search controls. The widgets show the tab's model (reader::BibleTab) and hand
// the user's clicks to it.
#pragma once

#include "gui/tab_widgets.h"
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

namespace tessarine::reader {
class MainWindow;
struct BibleTab;
struct ListBox;
}  // namespace tessarine::reader

namespace tessarine::gui {

class BibleTabView : public TabView {
  Q_OBJECT
 public:
  explicit BibleTabView(reader::MainWindow& window, QWidget* parent = nullptr);

  // The controls by their model names, for the window's focus requests and for tests.
  QListWidget* lstTranslations() const { return translations_; }
  QListWidget* lstBooks() const { return books_; }
  QListWidget* lstChapters() const { return chapters_; }
  QPushButton* cmdNextChapter() const { return next_; }
  QPushButton* cmdPreviousChapter() const { return previous_; }
  QPushButton* selectAll() const { return select_all_; }
  QPushButton* clearAll() const { return clear_all_; }
  QCheckBox* translationBox(int index) const { return boxes_[static_cast<std::size_t>(index)]; }
  QCheckBox* chkOld() const { return old_; }
  QCheckBox* chkNew() const { return new_; }
  QLineEdit* txtWordtoSearch() const { return search_.word1; }
  QLabel* lblTitle() const { return title_; }
  QLabel* lblWriter() const { return writer_; }

 protected:
  void redraw() override;

 private:
  reader::BibleTab& tab_;
  QListWidget* translations_ = nullptr;
  QListWidget* books_ = nullptr;
  QListWidget* chapters_ = nullptr;
  std::array<QCheckBox*, 15> boxes_{};
  QCheckBox* old_ = nullptr;
  QCheckBox* new_ = nullptr;
  QPushButton* select_all_ = nullptr;
  QPushButton* clear_all_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* previous_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* writer_ = nullptr;
  SearchBox search_;
  QRadioButton* search_translation_ = nullptr;
  QRadioButton* search_selected_ = nullptr;
};

}  // namespace tessarine::gui
