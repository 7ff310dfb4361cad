// Shared helpers of the GUI tests: waiting on the event loop, the sample library, screenshots.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>

namespace tessarine::gui::testing {

// Runs the event loop until `done` holds or `ms` have passed; false on time-out.
bool wait_until(const std::function<bool()>& done, int ms = 15000);
// Lets the window (and the web engine's compositor) catch up for a while.
void settle(int ms = 300);
// The sample library built by the library tests (or by scripts/run); empty when none is built.
std::filesystem::path sample_library();
// Saves a picture of the widget under the build folder's screenshots/.
void shoot(QWidget& w, const std::string& name);

}  // namespace tessarine::gui::testing
