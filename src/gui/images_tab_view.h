// The Art and Images tab drawn with Qt widgets: the title and writer labels, the kinds of
// pictures, their subjects ("Subjects"), and the caption search ("Search For", "And", Go). The
// widgets show the tab's model (reader::ImagesTab) and hand the clicks to it.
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
struct ImagesTab;
}  // namespace tessarine::reader

namespace tessarine::gui {

class ImagesTabView : public TabView {
  Q_OBJECT
 public:
  explicit ImagesTabView(reader::MainWindow& window, QWidget* parent = nullptr);

  QListWidget* lstImageRecType() const { return kinds_; }
  QListWidget* lstImageSubject() const { return subjects_; }
  QLineEdit* txtWordtoSearch() const { return search_.word1; }
  QLineEdit* txtWordtoSearch2() const { return search_.word2; }
  QPushButton* cmdSearchGo() const { return search_.go; }

 protected:
  void redraw() override;

 private:
  reader::ImagesTab& tab_;
  QListWidget* kinds_ = nullptr;
  QListWidget* subjects_ = nullptr;
  SearchBox search_;
};

}  // namespace tessarine::gui
