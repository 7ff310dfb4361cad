// Draws the reader's main window model with Qt widgets: the page frame of eleven tabs on the left
// (each drawn by its own tab view), the web view filling the rest, and the frame's address box,
// buttons, logo and labels above them. Every user event goes to the model's method
// and the widgets are then drawn again from the models.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "gui/qt_browser.h"
#include "gui/tab_widgets.h"
#include "reader/main_window.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace tessarine::gui {

class BibleTabView;
class EncyclopediaTabView;
class WritingsTabView;

class MainWindowView : public QWidget {
  Q_OBJECT
 public:
  MainWindowView(reader::MainWindow& model, QtBrowser& browser, QWidget* parent = nullptr);

  // Draws every control from its model.
  void sync();

  QTabWidget* tabs() const { return tabs_; }
  QListWidget* writers_list() const;
  QListWidget* writings_list() const;
  WritingsTabView* writings_view() const { return writings_view_; }
  BibleTabView* bible_view() const { return bible_view_; }
  EncyclopediaTabView* encyclopedia_view() const { return encyclopedia_view_; }
  // A control by its model's name ("cmdNextChapter", "txtUrl", ...), for focus and tests.
  QWidget* control(const std::string& name) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Runs a model event, then draws the models again.
  void run(const std::function<void()>& work);
  QLabel* label(reader::Label& model, QWidget* parent, const std::string& name);
  QPushButton* button(reader::Button& model, QWidget* parent, const std::string& name, std::function<void()> click);
  QLineEdit* text(reader::TextBox& model, QWidget* parent, const std::string& name);
  void layout_children();

  reader::MainWindow& model_;
  QtBrowser& browser_;
  QTabWidget* tabs_ = nullptr;
  WritingsTabView* writings_view_ = nullptr;  // page 1
  BibleTabView* bible_view_ = nullptr;  // page 2
  EncyclopediaTabView* encyclopedia_view_ = nullptr;  // page 3
  QComboBox* url_ = nullptr;
  QLineEdit* this_url_ = nullptr;
  QLabel* logo_ = nullptr;
  QWidget* top_ = nullptr;
  bool syncing_ = false;

  Binder binder_;  // the frame's controls
  std::vector<std::pair<std::string, QWidget*>> named_;
};

}  // namespace tessarine::gui
