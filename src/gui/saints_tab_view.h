// The Saints tab drawn with Qt widgets: the title and writer labels, the letter ranges ("Alpha
// Index"), the saints ("List") and the search boxes with Go. The widgets show the tab's model
// (reader::SaintsTab) and hand the user's clicks to it.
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
struct SaintsTab;
struct ListBox;
}  // namespace tessarine::reader

namespace tessarine::gui {

class SaintsTabView : public TabView {
  Q_OBJECT
 public:
  explicit SaintsTabView(reader::MainWindow& window, QWidget* parent = nullptr);

  QListWidget* lstSaintsi() const { return index_; }
  QListWidget* lstSaints() const { return saints_; }
  QLineEdit* txtWordtoSearch() const { return search_.word1; }
  QLineEdit* txtWordtoSearch2() const { return search_.word2; }
  QPushButton* cmdSearchGo() const { return search_.go; }

 protected:
  void redraw() override;

 private:
  reader::SaintsTab& tab_;
  QListWidget* index_ = nullptr;
  QListWidget* saints_ = nullptr;
  SearchBox search_;
};

}  // namespace tessarine::gui
