// The GUI tests and the acceptance walks share this start: one QApplication per process (the web
// engine starts once), and the link scheme registered before the application exists.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "gui/qt_browser.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  tessarine::gui::prepare_web_engine();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
