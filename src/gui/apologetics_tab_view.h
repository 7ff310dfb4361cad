// The Apologetics tab drawn with Qt widgets: the title and writer labels, the option group of the
// two modes, the categories and doctrines lists (doctrines mode) or the traditions list
// (convert-stories mode). The widgets show the tab's model (reader::ApologeticsTab) and hand the
// user's clicks to it; refresh() redraws them.
#pragma once

#include <QWidget>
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

class ApologeticsTabView : public QWidget {
  Q_OBJECT
 public:
  explicit ApologeticsTabView(reader::MainWindow& window, QWidget* parent = nullptr);

  void refresh();
  // Runs after each event the view handed to the model (the host redraws the rest of the window).
  std::function<void()> after_event;

  QWidget* control(const std::string& name) const;
  QListWidget* lstDoccats() const { return cats_; }
  QListWidget* lstdocs() const { return docs_; }
  QListWidget* lstConverts() const { return converts_; }
  QRadioButton* doctrinesOption() const { return opt_doctrines_; }
  QRadioButton* convertsOption() const { return opt_converts_; }

 private:
  void run(const std::function<void()>& work);
  void fill(QListWidget* widget, const reader::ListBox& list);

  reader::MainWindow& window_;
  reader::ApologeticsTab& tab_;
  bool refreshing_ = false;
  QLabel* title_ = nullptr;
  QLabel* writer_ = nullptr;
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
