// The Test tab drawn with Qt widgets: the quizzes, "Show Answers" and "New Test", and the stored
// result: last taken, the seven rating captions with the reached one lit, time start, completed
// and correct. The widgets show the tab's model (reader::TestTab).
#pragma once

#include "gui/tab_widgets.h"
#include <array>
#include <functional>
#include <string>

class QLabel;
class QListWidget;
class QPushButton;

namespace tessarine::reader {
class MainWindow;
struct TestTab;
}  // namespace tessarine::reader

namespace tessarine::gui {

class TestTabView : public TabView {
  Q_OBJECT
 public:
  explicit TestTabView(reader::MainWindow& window, QWidget* parent = nullptr);

  QListWidget* lstTests() const { return tests_; }

 protected:
  void redraw() override;

 private:
  reader::TestTab& tab_;
  QListWidget* tests_ = nullptr;
  std::array<QLabel*, 7> results_{};
};

}  // namespace tessarine::gui
