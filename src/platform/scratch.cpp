/*
 * Chooses a per-user directory, creates it if needed, checks it and hands it back; the file mapper
 * joins a bare file name to it. Nothing is cached, so the environment is read and the checks are
 * made again on each call.
 */
#include "platform/scratch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tessarine::platform {

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// An empty variable counts as unset, because env() returns an empty string for both. The last
// choice carries the user id since a temporary folder may be shared between users.
std::filesystem::path choose_folder() {
  if (std::string run = env("XDG_RUNTIME_DIR"); !run.empty()) return std::filesystem::path(run) / "tessarine";
  if (std::string home = env("HOME"); !home.empty())
    return std::filesystem::path(home) / ".cache" / "tessarine" / "scratch";
  std::string tmp = env("TMPDIR");
  if (tmp.empty()) tmp = "/tmp";
  return std::filesystem::path(tmp) / ("tessarine-" + std::to_string(::geteuid()));
}

}  // namespace

std::filesystem::path scratch_folder() {
  std::filesystem::path folder = choose_folder();
  std::error_code ec;
  // The error is not read here: if the parent is still absent, mkdir below fails and throws.
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::runtime_error("cannot create the scratch folder " + folder.string() + ": " + std::strerror(errno));
  struct stat st {};
  // lstat describes a link itself, where stat would follow it and hide it from the next test.
  if (::lstat(folder.c_str(), &st) != 0)
    throw std::runtime_error("cannot read the scratch folder " + folder.string() + ": " + std::strerror(errno));
  if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
    throw std::runtime_error("the scratch folder " + folder.string() + " is not a plain folder");
  if (st.st_uid != ::geteuid())
    throw std::runtime_error("the scratch folder " + folder.string() + " belongs to another user");
  // Mode 0755 gives 055 under the mask and is tightened to 0700.
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
    throw std::runtime_error("cannot make the scratch folder " + folder.string() + " private");
  return folder;
}

std::filesystem::path scratch_file(std::string_view name) {
  std::string_view n = name;
  if (n.size() >= 2 && n[1] == ':') n.remove_prefix(2);
  std::size_t sep = n.find_last_of("\\/");
  if (sep != std::string_view::npos) n.remove_prefix(sep + 1);
  // A name ending in a separator is empty by now.
  if (n.empty() || n == "." || n == "..") throw std::invalid_argument("not a scratch file name: " + std::string(name));
  return scratch_folder() / std::string(n);
}

}  // namespace tessarine::platform
