#include "xbase/header_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "xbase/mapped_file.h"
#include "xbase/error.h"

namespace tessarine::xbase::detail {

namespace {

// File systems that offer no open-file-description locks get the process's own record locks
// (the same byte, so programs on either kind still exclude each other there).
bool unsupported(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }

bool set_lock(int fd, long long offset, short type, bool& busy, int& err) {
  struct flock l {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = static_cast<off_t>(offset);
  l.l_len = 1;
  int command = F_OFD_SETLK;
  for (;;) {
    if (::fcntl(fd, command, &l) == 0) return true;
    if (errno == EINTR) continue;
    if (command == F_OFD_SETLK && unsupported(errno)) {
      command = F_SETLK;
      l.l_pid = 0;
      continue;
    }
    busy = errno == EAGAIN || errno == EACCES;
    err = errno;
    return false;
  }
}

}  // namespace

HeaderLock::HeaderLock(const MappedFile& file, Kind kind, bool take)
    : HeaderLock(file.fd(), file.path(), kind, take) {}

// Polls rather than blocks, so that a program that holds the lock and hangs (stopped in a
// debugger, say) makes this one report it instead of hanging with it. Holders keep it for
// milliseconds, so the first tries nearly always succeed.
HeaderLock::HeaderLock(int fd, const std::filesystem::path& path, Kind kind, bool take, long long offset)
    : offset_(offset) {
  if (!take) return;
  const short type = kind == Kind::Exclusive ? F_WRLCK : F_RDLCK;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto pause = std::chrono::microseconds(50);
  for (;;) {
    bool busy = false;
    int err = 0;
    if (set_lock(fd, offset_, type, busy, err)) break;
    if (!busy)
      throw XbaseError(path.string() + ": cannot lock the file (" + std::strerror(err) + ")");
    if (std::chrono::steady_clock::now() > deadline)
      throw XbaseError(path.string() + ": another program has kept the file locked for half a minute");
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(5)) pause *= 2;
  }
  fd_ = fd;
}

void HeaderLock::release() {
  if (fd_ < 0) return;
  bool busy = false;
  int err = 0;
  set_lock(fd_, offset_, F_UNLCK, busy, err);
  fd_ = -1;
}

}  // namespace tessarine::xbase::detail
