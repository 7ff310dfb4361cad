// The report navigator after its command line is read: the home folder found, the start form,
// the previewer with the master index, and every report link followed. Its own function, so that
// tests run the program's real start in their process.
#pragma once

#include <filesystem>
#include <optional>

namespace tessarine::gui {

// Runs the navigator on the library `home` (or the one found without it) in the running
// QApplication; returns the exit status. An error that ends it is said on standard error and in a
// message box.
int run_navigator(const std::optional<std::filesystem::path>& home);

}  // namespace tessarine::gui
