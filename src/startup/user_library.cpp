#include "startup/user_library.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "common/failure_text.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace fs = std::filesystem;

namespace tessarine::startup {

namespace {

bool has_file(const fs::path& folder, const char* name) {
  std::error_code ec;
  return fs::is_regular_file(xbase::find_file(folder, name), ec);
}

bool empty_or_missing(const fs::path& folder) {
  std::error_code ec;
  if (!fs::exists(folder, ec)) return true;
  return fs::is_directory(folder, ec) && fs::is_empty(folder, ec);
}

// The copy may come from a read-only installation; the user's library is theirs to write.
void make_writable(const fs::path& folder) {
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    auto wanted = entry.is_directory() ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(entry.path(), wanted, fs::perm_options::add);
  }
}

std::runtime_error cannot_make(const fs::path& folder, const std::string& why) {
  return std::runtime_error("Your library could not be made in " + folder.string() + ": " + why);
}

// The copy is built beside its place and moved there whole, so that the reader and the navigator
// starting together never see half a library: the one whose move comes second finds the other's
// library in place and drops its own copy.
bool copy_sample(const fs::path& sample, const fs::path& folder) {
  fs::path part = folder;
  part += ".part-" + std::to_string(::getpid());
  try {
    fs::create_directories(folder.parent_path());
    fs::remove_all(part);
    fs::copy(sample, part, fs::copy_options::recursive);
    make_writable(part);
  } catch (const fs::filesystem_error& e) {
    std::error_code ec;
    fs::remove_all(part, ec);
    throw cannot_make(folder, e.code().message());
  }
  std::error_code ec;
  fs::rename(part, folder, ec);
  if (!ec) return true;
  std::error_code ignored;
  fs::remove_all(part, ignored);
  if (holds_library(folder)) return false;
  throw cannot_make(folder, ec.message());
}

// A folder named on the command line is taken at its word only when it holds a library: one that
// is not there, or holds something else, is named as such (not mistaken for a broken installation).
void check_given(const fs::path& folder) {
  const std::string advice =
      "Give the folder of a library, or start the program without a folder to use your own library.";
  std::error_code ec;
  if (!fs::exists(folder, ec)) throw common::AdvisedError("The folder " + folder.string() + " does not exist.", advice);
  if (!fs::is_directory(folder, ec)) throw common::AdvisedError(folder.string() + " is a file, not a folder.", advice);
  if (!holds_library(folder))
    throw common::AdvisedError(
        "The folder " + folder.string() + " holds no library (it has neither t50.dbf nor prefs.dbf).", advice);
}

}  // namespace

bool holds_library(const fs::path& folder) { return has_file(folder, "t50.dbf") || has_file(folder, "prefs.dbf"); }

fs::path user_library_folder(const char* xdg_data_home, const char* home) {
  fs::path data;
  if (xdg_data_home && fs::path(xdg_data_home).is_absolute())
    data = xdg_data_home;
  else if (home && *home)
    data = fs::path(home) / ".local" / "share";
  else
    return {};
  return data / "tessarine" / "library";
}

HomeChoice choose_home(const std::optional<fs::path>& given, const fs::path& current, const fs::path& user_library,
                       const fs::path& sample) {
  if (given) {
    check_given(*given);
    return {*given, false};
  }
  if (holds_library(current) || user_library.empty()) return {current, false};
  if (holds_library(user_library) || !holds_library(sample)) return {user_library, false};
  if (!empty_or_missing(user_library)) {
    // The other program may have moved its copy in between the two looks.
    if (holds_library(user_library)) return {user_library, false};
    throw cannot_make(user_library, "the folder holds other files; move them elsewhere and start again");
  }
  return {user_library, copy_sample(sample, user_library)};
}

HomeChoice choose_home(const std::optional<fs::path>& given) {
  return choose_home(given, fs::current_path(), user_library_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")),
                     installed_sample_library());
}

fs::path installed_sample_library() {
  std::error_code ec;
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return (program.parent_path() / TESSARINE_SAMPLE_LIBRARY_FROM_BIN).lexically_normal();
}

std::string library_made_text(const fs::path& folder) {
  return xbase::utf8_to_cp1252("Your library has been made in " + folder.string() +
                               ", copied from the sample library that comes with the program.");
}

}  // namespace tessarine::startup
