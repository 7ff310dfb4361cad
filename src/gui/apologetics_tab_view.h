// The Apologetics tab drawn with Qt widgets: the title and writer labels, the option group of the
// two modes, the categories and doctrines lists (doctrines mode) or the traditions list
// (convert-stories mode). The widgets show the tab's model (reader::ApologeticsTab) and hand the
// user's clicks to it.
#pragma once

#include "gui/tab_widgets.h"
#include <functional>
#include <string>

class QLabel;
class QListWidget;
class QRadioButton;

namespace tessarine::reader {
class MainWindow;
struct ApologeticsTab;
struct Label;
struct ListBox;
}  // namespace tessarine::reader

namespace tessarine::gui {

class ApologeticsTabView : public TabView {
  Q_OBJECT
 public:
  explicit ApologeticsTabView(reader::MainWindow& window, QWidget* parent = nullptr);

  QListWidget* lstDoccats() const { return cats_; }
  QListWidget* lstdocs() const { return docs_; }
  QListWidget* lstConverts() const { return converts_; }
  QRadioButton* doctrinesOption() const { return opt_doctrines_; }
  QRadioButton* convertsOption() const { return opt_converts_; }

 protected:
  void redraw() override;

 private:
  reader::ApologeticsTab& tab_;
  QRadioButton* opt_doctrines_ = nullptr;
  QRadioButton* opt_converts_ = nullptr;
  QLabel* lbl_cats_ = nullptr;
  QLabel* lbl_docs_ = nullptr;
  QLabel* lbl_converts_ = nullptr;
  QListWidget* cats_ = nullptr;
  QListWidget* docs_ = nullptr;
  QListWidget* converts_ = nullptr;
};

}  // namespace tessarine::gui
