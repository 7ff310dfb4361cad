// The Test tab (page 10): the quizzes. The window's start-up guard lives here: the value label
// beside "Completed:" reads "Never" until the window's start-up is nearly done.
#pragma once

#include <string>

#include "reader/controls.h"

namespace tessarine::reader {

class MainWindow;

struct TestTab {
  Label lblCompletedCaption{"Completed:"};
  Label lblCompleted{"Never"};
  ListBox lstTests;  // the quizzes: lsttests' testname

  // Page methods return at once while the window is still starting.
  bool starting() const { return lblCompleted.caption.rfind("Never", 0) == 0; }

  // The tab is created with the window: it selects the first quiz and asks for its page.
  void create(MainWindow& window);
  // The tab's Click.
  void click(MainWindow& window);
  // The quiz page of the quiz selected in lstTests.
  void showtest(MainWindow& window);
};

}  // namespace tessarine::reader
