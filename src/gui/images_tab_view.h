// The Art and Images tab drawn with Qt widgets: the title and writer labels, the kinds of
// pictures, their subjects ("Subjects"), and the caption search ("Search For", "And", Go). The
// widgets show the tab's model (reader::ImagesTab) and hand the clicks to it; refresh() redraws.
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
struct ImagesTab;
}  // namespace tessarine::reader

namespace tessarine::gui {

class ImagesTabView : public QWidget {
  Q_OBJECT
 public:
  explicit ImagesTabView(reader::MainWindow& window, QWidget* parent = nullptr);
  void refresh();
  std::function<void()> after_event;

  QListWidget* lstImageRecType() const { return kinds_; }
  QListWidget* lstImageSubject() const { return subjects_; }
  QLineEdit* txtWordtoSearch() const { return word1_; }
  QLineEdit* txtWordtoSearch2() const { return word2_; }
  QPushButton* cmdSearchGo() const { return go_; }

 private:
  void run(const std::function<void()>& work);
  reader::MainWindow& window_;
  reader::ImagesTab& tab_;
  bool refreshing_ = false;
  QLabel* title_ = nullptr;
  QLabel* writer_ = nullptr;
  QListWidget* kinds_ = nullptr;
  QListWidget* subjects_ = nullptr;
  QLineEdit* word1_ = nullptr;
  QLineEdit* word2_ = nullptr;
  QPushButton* go_ = nullptr;
};

}  // namespace tessarine::gui
