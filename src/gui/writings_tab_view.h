// The Writings tab drawn with Qt widgets: the writers and writings lists, the twelve category
// boxes, the sort, select, clear and mode buttons, the title and writer labels, Next, Previous
// and Table of Contents, the search-all boxes and the search words with Go. The widgets show the
// tab's model (reader::WritingsTab) and hand the user's clicks and the writers list's keys to it.
#pragma once

#include "gui/tab_widgets.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tessarine::reader {
struct WritingsTab;
}  // namespace tessarine::reader

namespace tessarine::gui {

class WritingsTabView : public TabView {
  Q_OBJECT
 public:
  explicit WritingsTabView(reader::MainWindow& window, QWidget* parent = nullptr);

  QListWidget* lstWriters() const { return writers_; }
  QListWidget* lstWritings() const { return writings_; }

 protected:
  void redraw() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* label(reader::Label& model, const char* name);
  QPushButton* button(reader::Button& model, const char* name, std::function<void()> click);
  QCheckBox* check(reader::CheckBox& model, const char* name, std::function<void()> click);

  reader::WritingsTab& tab_;
  QListWidget* writers_ = nullptr;
  QListWidget* writings_ = nullptr;
};

}  // namespace tessarine::gui
