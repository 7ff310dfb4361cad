/*
 * Finds or makes the scratch folder, maps file names into it and gives the process a locked folder
 * of its own. scratch_folder() repeats its checks at each call, and the other public functions go
 * through it. The first own_folder() call builds the static OwnFolder, which clears its old path,
 * makes and locks the folder, then sweeps out folders whose locks are free. The lock tells a
 * living process from an ended one, so it must stay open until the folder is removed.
 */
#include "platform/scratch.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tessarine::platform {

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::filesystem::path choose_folder() {
  if (std::string run = env("XDG_RUNTIME_DIR"); !run.empty()) return std::filesystem::path(run) / "tessarine";
  if (std::string home = env("HOME"); !home.empty())
    return std::filesystem::path(home) / ".cache" / "tessarine" / "scratch";
  std::string tmp = env("TMPDIR");
  if (tmp.empty()) tmp = "/tmp";
  // The user number in the name keeps the folders of different users apart in a shared temporary
  // folder.
  return std::filesystem::path(tmp) / ("tessarine-" + std::to_string(::geteuid()));
}

constexpr const char* kOwnPrefix = "own-";
constexpr const char* kOwnLock = ".lock";

// The lock of a process's own folder, taken without waiting: taken, the folder's process is gone.
int lock_folder(const std::filesystem::path& folder, bool create) {
  // O_CLOEXEC keeps a program started by this process from inheriting the descriptor and so
  // holding the lock after the process has ended. O_NOFOLLOW refuses a link in place of the lock
  // file.
  int fd = ::open((folder / kOwnLock).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void remove_folders_of_ended_processes(const std::filesystem::path& scratch, const std::filesystem::path& mine) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(scratch, ec)) {
    const std::filesystem::path p = entry.path();
    if (p == mine || p.filename().string().rfind(kOwnPrefix, 0) != 0 || !entry.is_directory(ec) || entry.is_symlink(ec))
      continue;
    // A folder just made may not have its lock yet: only one left alone for a while is looked at.
    const auto written = std::filesystem::last_write_time(p, ec);
    if (ec || std::filesystem::file_time_type::clock::now() - written < std::chrono::seconds(10)) continue;
    int fd = lock_folder(p, false);
    // A folder without its lock file is one whose process was stopped while it made it.
    if (fd < 0 && std::filesystem::exists(p / kOwnLock, ec)) continue;
    std::filesystem::remove_all(p, ec);
    // Closed after the removal, so the lock is held while the files go.
    if (fd >= 0) ::close(fd);
  }
}

class OwnFolder {
 public:
  OwnFolder() {
    const std::filesystem::path scratch = scratch_folder();
    path_ = own_folder_of(::getpid());
    std::error_code ec;
    // A folder of this number is left from an ended process that had it before.
    std::filesystem::remove_all(path_, ec);
    // mkdir also fails when the old folder could not be removed, so leftovers are never taken over
    // as the new folder.
    if (::mkdir(path_.c_str(), 0700) != 0)
      throw std::runtime_error("cannot create the folder " + path_.string() + ": " + std::strerror(errno));
    lock_ = lock_folder(path_, true);
    if (lock_ < 0) throw std::runtime_error("cannot lock the folder " + path_.string() + ": " + std::strerror(errno));
    remove_folders_of_ended_processes(scratch, path_);
  }
  ~OwnFolder() {
    // A forked child that ends normally leaves its parent's folder alone.
    if (::getpid() != owner_) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    ::close(lock_);
  }
  OwnFolder(const OwnFolder&) = delete;
  OwnFolder& operator=(const OwnFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  int lock_ = -1;
  // Remembered at construction, because after a fork getpid() in the child gives another number.
  pid_t owner_ = ::getpid();
};

}  // namespace

std::filesystem::path own_folder_of(long long pid) {
  return scratch_folder() / (std::string(kOwnPrefix) + std::to_string(pid));
}

std::filesystem::path own_folder() {
  // A constructor that throws leaves the static unmade, and the next call tries again.
  static const OwnFolder folder;
  return folder.path();
}

std::filesystem::path scratch_folder() {
  std::filesystem::path folder = choose_folder();
  std::error_code ec;
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::runtime_error("cannot create the scratch folder " + folder.string() + ": " + std::strerror(errno));
  struct stat st {};
  // lstat describes a link itself, where stat would follow it and the link test below could not
  // succeed.
  if (::lstat(folder.c_str(), &st) != 0)
    throw std::runtime_error("cannot read the scratch folder " + folder.string() + ": " + std::strerror(errno));
  if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
    throw std::runtime_error("the scratch folder " + folder.string() + " is not a plain folder");
  if (st.st_uid != ::geteuid())
    throw std::runtime_error("the scratch folder " + folder.string() + " belongs to another user");
  // Mode 0755 leaves 055 after the mask, so an existing folder open to group or others is narrowed
  // to 0700.
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
    throw std::runtime_error("cannot make the scratch folder " + folder.string() + " private");
  return folder;
}

std::filesystem::path scratch_file(std::string_view name) {
  std::string_view n = name;
  if (n.size() >= 2 && n[1] == ':') n.remove_prefix(2);
  std::size_t sep = n.find_last_of("\\/");
  if (sep != std::string_view::npos) n.remove_prefix(sep + 1);
  // By now "c:\" has become empty, and ".." would lead out of the scratch folder.
  if (n.empty() || n == "." || n == "..") throw std::invalid_argument("not a scratch file name: " + std::string(name));
  return scratch_folder() / std::string(n);
}

}  // namespace tessarine::platform
