// The reader program after its command line is read: the home folder found, one reader per
// library, the start-up beside the web engine, and the main window until it is closed. Its own
// function, so that tests run the program's real start in their process.
#pragma once

#include <filesystem>
#include <optional>

namespace tessarine::gui {

struct ReaderCommand {
  std::optional<std::filesystem::path> home;        // the folder on the command line
  std::optional<std::filesystem::path> screenshot;  // save a picture of the window and end
};

// Runs the reader in the running QApplication; returns the program's exit status. An error that
// ends it is said on standard error and, unless nobody is there (a screenshot), in a message box.
int run_reader(const ReaderCommand& command);

}  // namespace tessarine::gui
