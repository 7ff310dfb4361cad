// Where the program finds its home folder when it is started from the desktop's menu, without a
// folder and outside a library: a library of the user's own, copied once from the sample library
// installed with the program, so that what the user adds survives updates of the program.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tessarine::startup {

// A folder holds a library when it has the install marker t50 or the preferences table prefs
// (names matched without regard to case).
bool holds_library(const std::filesystem::path& folder);

// $XDG_DATA_HOME/tessarine/library; ~/.local/share/tessarine/library when XDG_DATA_HOME is unset,
// empty or relative (the base-directory rules ignore a relative one). Empty when there is no home
// either.
std::filesystem::path user_library_folder(const char* xdg_data_home, const char* home);

struct HomeChoice {
  std::filesystem::path folder;
  bool made = false;  // this start copied the sample library into the folder
};

// The folder given on the command line (which must hold a library); else the current folder when it holds a library; else the
// user's library folder, which gets a copy of the sample library when it has no library yet. A
// missing sample leaves the folder as it is and the start-up's install check speaks. Throws
// std::runtime_error, with a text for the user, when the given folder is missing or holds no
// library, or when the copy cannot be made or the folder holds other files (they are never
// overwritten).
HomeChoice choose_home(const std::optional<std::filesystem::path>& given, const std::filesystem::path& current,
                       const std::filesystem::path& user_library, const std::filesystem::path& sample);

// choose_home with this process's current folder, its environment and the sample library
// installed beside the program.
HomeChoice choose_home(const std::optional<std::filesystem::path>& given);

// The sample library that is installed with the running program.
std::filesystem::path installed_sample_library();

// What the first start says once it has made the user's library (Windows-1252, as every text the
// program shows).
std::string library_made_text(const std::filesystem::path& folder);

}  // namespace tessarine::startup
