#include "gui_support.h"

#include <gtest/gtest.h>

#include "gui/qt_text.h"

namespace tessarine::gui::testing {

namespace fs = std::filesystem;

bool wait_until(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

void settle(int ms) {
  wait_until([] { return false; }, ms);
}

fs::path sample_library() {
  for (fs::path p : {fs::path(TESSARINE_BINARY_DIR) / "tests" / "library" / "home", fs::path(TESSARINE_BINARY_DIR) / "library",
                     fs::path(TESSARINE_SOURCE_DIR) / "build" / "library"})
    if (fs::exists(p / "t50.dbf")) return p;
  return {};
}

void shoot(QWidget& w, const std::string& name) {
  fs::path folder = fs::path(TESSARINE_BINARY_DIR) / "screenshots";
  fs::create_directories(folder);
  settle(400);  // the compositor draws a moment after the page changes
  EXPECT_TRUE(w.grab().save(path_to_qt(folder / name))) << name;
}

}  // namespace tessarine::gui::testing
