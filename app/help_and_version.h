// --help and --version for the three programs. They are answered before anything else starts
// (the window system among them), so they work on a terminal without a display, and wherever
// they stand on the command line.
#pragma once

#include <iostream>
#include <optional>
#include <string_view>

namespace tessarine::app {

// The exit status when --help or --version was asked for (and answered), else nothing.
inline std::optional<int> answer_help_or_version(int argc, char** argv, std::string_view program,
                                                 std::string_view help) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--help") {
      std::cout << help;
      return 0;
    }
    if (a == "--version") {
      std::cout << program << " " << TESSARINE_VERSION << "\n";
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace tessarine::app
