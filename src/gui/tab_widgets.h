// What the reader's tab views have in common: the binder that draws control models on their
// widgets, the base that hands a click to the model and redraws, and the small builders and
// fillers every tab uses (lists over a table, bold headings, the title and writer labels, the
// two-word search box).
#pragma once

#include <QLabel>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QGridLayout;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QVBoxLayout;

namespace tessarine::reader {
class MainWindow;
struct Button;
struct CheckBox;
struct Label;
struct ListBox;
struct SearchControls;
struct TabLabels;
struct TextBox;
}  // namespace tessarine::reader

namespace tessarine::gui {

// A label of one line for a text that may not fit, such as a page's title: it shows what fits
// with "..." at the end, and the whole text as its tooltip. Its height is that of one line
// whatever the text, so the controls under it stay where a person last saw them.
class OneLineLabel : public QLabel {
 public:
  explicit OneLineLabel(QWidget* parent = nullptr);
  void set_whole_text(const QString& text);
  const QString& whole_text() const { return whole_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void fit();
  QString whole_;
};

// Pairs of a control model and the widget that shows it. bind() registers a pair; draw() shows
// every pair as its model says: caption, value, visible and enabled. What the user types into a
// text box or ticks in a box is written into its model at once (before any click handler
// connected later runs); drawing is no user's doing and raises no signal.
class Binder {
 public:
  void bind(reader::Label& model, QLabel* widget);
  void bind(reader::Button& model, QPushButton* widget);
  void bind(reader::CheckBox& model, QCheckBox* widget);
  void bind(reader::TextBox& model, QLineEdit* widget);
  void draw() const;

 private:
  std::vector<std::pair<reader::Label*, QLabel*>> labels_;
  std::vector<std::pair<reader::Button*, QPushButton*>> buttons_;
  std::vector<std::pair<reader::CheckBox*, QCheckBox*>> checks_;
  std::vector<std::pair<reader::TextBox*, QLineEdit*>> texts_;
};

// The tab's title (bold, purple) and writer labels.
struct TitleLabels {
  QLabel* title = nullptr;
  QLabel* writer = nullptr;
};

// The two search words and Go in a grid (a view may add rows of its own under them): typing
// writes the words into their models, Enter in either box clicks Go.
struct SearchBox {
  QLineEdit* word1 = nullptr;
  QLineEdit* word2 = nullptr;
  QPushButton* go = nullptr;
  QGridLayout* grid = nullptr;
};

// A tab drawn with Qt widgets over its model in the reader's window. run() hands one user event
// to the model (with the window's error rule), redraws the tab and then lets the host redraw the
// rest; events raised while the tab redraws itself are no user's and are dropped. The bound
// controls are drawn by the base; a view draws its lists and special controls in redraw().
class TabView : public QWidget {
  Q_OBJECT
 public:
  explicit TabView(reader::MainWindow& window, QWidget* parent = nullptr);

  // Redraws every control from the model.
  virtual void refresh();
  // Runs after each event the view handed to the model (the host redraws the rest of the window).
  std::function<void()> after_event;
  // A control by its model name, for the window's focus requests and for tests.
  QWidget* control(const std::string& name) const;

 protected:
  void run(const std::function<void()>& work);
  // Registers a control model and its widget, which refresh() then draws; returns the widget.
  template <class Model, class Widget>
  Widget* bind(Model& model, Widget* widget) {
    binder_.bind(model, widget);
    return widget;
  }
  // What the binder does not draw: lists and special controls.
  virtual void redraw() {}
  // A bold caption over a list, drawn from its model.
  QLabel* heading(reader::Label& model, const char* name = nullptr);
  // The title and writer labels (one line each), added to `layout` one under the other.
  TitleLabels add_title_labels(QVBoxLayout* layout, reader::TabLabels& labels);
  // The search words and Go, added to `layout`; Go runs `go_click` as a user event.
  SearchBox add_search_box(QVBoxLayout* layout, reader::SearchControls& controls, std::function<void()> go_click);
  // Calls `click` with the record number of the row the user clicks in `list`.
  void on_row_click(QListWidget* list, std::function<void(std::size_t)> click);

  reader::MainWindow& window_;
  bool refreshing_ = false;

 private:
  Binder binder_;
};

// A single-selection list; `name` is its model name (none: the caller names it).
QListWidget* list_widget(QWidget* parent, const char* name = nullptr);
// A bold caption over a list.
QLabel* heading(const std::string& text, QWidget* parent, const char* name = nullptr);
// The record number an item of a filled list stands for.
std::size_t recno_of(const QListWidgetItem* item);
// Fills a list widget from a list model: the rows as texts, each item carrying its record
// number, the model's row selected and scrolled into view, the widget shown and enabled as the
// model says. The widget's own signals stay quiet: filling is no user's choice.
void fill_list_widget(reader::MainWindow& window, QListWidget* widget, const reader::ListBox& list);

}  // namespace tessarine::gui
