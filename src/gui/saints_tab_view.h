// The Saints tab drawn with Qt widgets: the title and writer labels, the letter ranges ("Alpha
// Index"), the saints ("List") and the search boxes with Go. The widgets show the tab's model
// (reader::SaintsTab) and hand the user's clicks to it; refresh() redraws them.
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
struct SaintsTab;
struct ListBox;
}  // namespace tessarine::reader

namespace tessarine::gui {

class SaintsTabView : public QWidget {
  Q_OBJECT
 public:
  explicit SaintsTabView(reader::MainWindow& window, QWidget* parent = nullptr);

  void refresh();
  // Runs after each event the view handed to the model (the host redraws the rest of the window).
  std::function<void()> after_event;

  QWidget* control(const std::string& name) const;
  QListWidget* lstSaintsi() const { return index_; }
  QListWidget* lstSaints() const { return saints_; }
  QLineEdit* txtWordtoSearch() const { return word1_; }
  QLineEdit* txtWordtoSearch2() const { return word2_; }
  QPushButton* cmdSearchGo() const { return go_; }

 private:
  void run(const std::function<void()>& work);
  void fill(QListWidget* widget, const reader::ListBox& list);

  reader::MainWindow& window_;
  reader::SaintsTab& tab_;
  bool refreshing_ = false;
  QLabel* title_ = nullptr;
  QLabel* writer_ = nullptr;
  QListWidget* index_ = nullptr;
  QListWidget* saints_ = nullptr;
  QLineEdit* word1_ = nullptr;
  QLineEdit* word2_ = nullptr;
  QPushButton* go_ = nullptr;
};

}  // namespace tessarine::gui
