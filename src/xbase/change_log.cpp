#include "xbase/change_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include "xbase/byte_order.h"
#include "xbase/error.h"

namespace tessarine::xbase::detail {

namespace {

constexpr char kMagic[8] = {'T', 'S', 'C', 'H', 'G', '0', '0', '1'};
constexpr std::uint64_t kBefore = 1, kAfter = 2;
constexpr std::size_t kWords = ChangeLog::kEntryBytes / 8;

std::uint64_t mix(const std::uint64_t* words, std::size_t n, std::uint64_t h = 1469598103934665603ull) {
  for (std::size_t i = 0; i < n; ++i)
    for (int b = 0; b < 8; ++b) h = (h ^ ((words[i] >> (8 * b)) & 0xFF)) * 1099511628211ull;
  return h;
}

std::int64_t ns(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

bool same_files(const WriteMark& a, const WriteMark& b) {
  return a.dbf_size == b.dbf_size && a.dbf_time == b.dbf_time && a.memo_size == b.memo_size && a.memo_time == b.memo_time;
}

bool read_all(int fd, void* out, std::size_t n, std::uint64_t at) {
  auto* p = static_cast<char*>(out);
  while (n > 0) {
    const ssize_t r = ::pread(fd, p, n, static_cast<off_t>(at));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
    at += static_cast<std::uint64_t>(r);
  }
  return true;
}

bool write_all(int fd, const void* in, std::size_t n, std::uint64_t at) {
  const auto* p = static_cast<const char*>(in);
  while (n > 0) {
    const ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(at));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
    at += static_cast<std::uint64_t>(w);
  }
  return true;
}

// The log's id from its header, or 0 when it has none.
std::uint64_t id_in(int fd) {
  char h[ChangeLog::kHeaderBytes];
  if (!read_all(fd, h, sizeof h, 0) || std::memcmp(h, kMagic, sizeof kMagic) != 0) return 0;
  return le64(h + 8);
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::filesystem::path ChangeLog::path_of(const std::filesystem::path& table) {
  std::filesystem::path p = table;
  return p.replace_extension(".changes");
}

WriteMark ChangeLog::stamp(int dbf_fd, int memo_fd) {
  WriteMark m;
  struct stat st {};
  if (dbf_fd >= 0 && ::fstat(dbf_fd, &st) == 0) {
    m.dbf_size = static_cast<std::uint64_t>(st.st_size);
    m.dbf_time = ns(st.st_mtim);
  }
  if (memo_fd >= 0 && ::fstat(memo_fd, &st) == 0) {
    m.memo_size = static_cast<std::uint64_t>(st.st_size);
    m.memo_time = ns(st.st_mtim);
  }
  return m;
}

ChangeLog::~ChangeLog() {
  if (fd_ >= 0) ::close(fd_);
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

bool ChangeLog::present(const std::filesystem::path& table) {
  if (fd_ >= 0) return true;
  if (path_.empty()) {
    path_ = path_of(table).string();
    const std::filesystem::path folder = table.parent_path();
    folder_fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  // A log made since changed the folder's time, which was far enough back when it was noted
  // that any later change gives another.
  struct stat st {};
  const bool folder_seen = folder_fd_ >= 0 && ::fstat(folder_fd_, &st) == 0;
  if (folder_seen && absent_at_ != 0 && ns(st.st_mtim) == absent_at_) return false;
  // Appended to from wherever the file ends: a reader may have emptied it since.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd_ >= 0) return true;
  absent_at_ = 0;
  if (folder_seen && errno == ENOENT) {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // File times move a clock tick at a time, or whole seconds on some file systems.
    const std::int64_t margin = st.st_mtim.tv_nsec == 0 ? std::int64_t(3000000000) : std::int64_t(100000000);
    if (ns(st.st_mtim) + margin < ns(now)) absent_at_ = ns(st.st_mtim);
  }
  return false;
}

void ChangeLog::unnoted(const std::filesystem::path& table) {
  if (!present(table)) return;
  if (::ftruncate(fd_, 0) != 0)
    throw XbaseError(path_ + ": cannot mark the change log as not to be trusted (" + std::strerror(errno) + ")");
}

void ChangeLog::put(std::uint64_t kind, std::size_t first, std::size_t last, const WriteMark& s) {
  // A log without its header was emptied as not to be trusted: nothing is noted in it until a
  // reader makes it anew (under the shared header lock, which no noting writer holds with it).
  // One grown past what a reader takes in (writes by the hundred thousand) is emptied so.
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end >= 0 && static_cast<std::uint64_t>(end) < kHeaderBytes) return;
  if (end >= 0 && static_cast<std::uint64_t>(end) > kMostRead) {
    if (::ftruncate(fd_, 0) != 0)
      throw XbaseError(path_ + ": cannot mark the change log as not to be trusted (" + std::strerror(errno) + ")");
    return;
  }
  std::uint64_t w[kWords] = {kind,
                             first,
                             last,
                             s.dbf_size,
                             static_cast<std::uint64_t>(s.dbf_time),
                             s.memo_size,
                             static_cast<std::uint64_t>(s.memo_time),
                             0};
  w[kWords - 1] = mix(w, kWords - 1);
  unsigned char bytes[kEntryBytes];
  for (std::size_t i = 0; i < kWords; ++i) put_le64(reinterpret_cast<char*>(bytes) + 8 * i, w[i]);
  // One write in append mode: the entry lands whole after the last one, or (a full disk, a
  // kill) cut short, which breaks the chain as a missing one does.
  const ssize_t n = ::write(fd_, bytes, sizeof bytes);
  if (n == static_cast<ssize_t>(sizeof bytes)) return;
  // A note that is not there must not leave a log that reads as whole without it.
  if (::ftruncate(fd_, 0) != 0)
    throw XbaseError(path_ + ": cannot note a write in the change log (" + std::strerror(errno) + ")");
}

void ChangeLog::before(std::size_t first, std::size_t last, const WriteMark& stamp) { put(kBefore, first, last, stamp); }
void ChangeLog::after(const WriteMark& stamp) { put(kAfter, 0, 0, stamp); }

std::optional<std::pair<std::uint64_t, std::uint64_t>> ChangeLog::end_of(const std::filesystem::path& table, bool keep,
                                                                          const WriteMark& now) {
  const std::filesystem::path path = path_of(table);
  Fd f;
  f.fd = ::open(path.c_str(), (keep ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  bool made = false;
  if (f.fd < 0 && keep && errno == ENOENT) {
    f.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    made = f.fd >= 0;
    if (f.fd < 0 && errno == EEXIST) f.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (made) ::fchmod(f.fd, 0644);  // readable as the table beside it is
  }
  if (f.fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const std::uint64_t id = size >= kHeaderBytes ? id_in(f.fd) : 0;
  if (id != 0 && size <= kMaxBytes) return std::make_pair(id, size);
  if (!keep) return std::nullopt;
  // A log made here takes its id from the files' stamp, so that the same library built twice
  // has the same bytes. One emptied in place (never replaced: writers keep the file open) takes
  // an id never had before, which no mark of the log as it was can name, even with the files
  // as they were then.
  const std::uint64_t seed[6] = {now.dbf_size, static_cast<std::uint64_t>(now.dbf_time), now.memo_size,
                                 static_cast<std::uint64_t>(now.memo_time), made ? 0 : std::random_device{}(),
                                 made ? 0 : (std::uint64_t{std::random_device{}()} << 32 | size)};
  std::uint64_t fresh = mix(seed, 6);
  if (fresh == 0 || fresh == id) fresh = id + 1;
  char h[kHeaderBytes] = {};
  std::memcpy(h, kMagic, sizeof kMagic);
  put_le64(h + 8, fresh);
  if (::ftruncate(f.fd, 0) != 0 || !write_all(f.fd, h, sizeof h, 0)) return std::nullopt;
  return std::make_pair(fresh, std::uint64_t{kHeaderBytes});
}

std::optional<RowsWritten> ChangeLog::since(const std::filesystem::path& table, const WriteMark& from, WriteMark now) {
  RowsWritten out;
  if (from.log == 0) {
    // No log was kept: only a table written by no one since is known.
    if (!same_files(from, now)) return std::nullopt;
    now.log = 0;
    now.offset = 0;
    out.now = now;
    return out;
  }
  Fd f;
  f.fd = ::open(path_of(table).c_str(), O_RDONLY | O_CLOEXEC);
  if (f.fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size < kHeaderBytes || from.offset < kHeaderBytes || from.offset > size || size - from.offset > kMostRead ||
      (size - from.offset) % kEntryBytes != 0 || id_in(f.fd) != from.log)
    return std::nullopt;
  std::string tail(size - from.offset, '\0');
  if (!read_all(f.fd, tail.data(), tail.size(), from.offset)) return std::nullopt;
  WriteMark expect = from;
  bool open_write = false;
  for (std::size_t at = 0; at < tail.size(); at += kEntryBytes) {
    std::uint64_t w[kWords];
    for (std::size_t i = 0; i < kWords; ++i) w[i] = le64(tail.data() + at + 8 * i);
    if (mix(w, kWords - 1) != w[kWords - 1]) return std::nullopt;
    WriteMark s;
    s.dbf_size = w[3];
    s.dbf_time = static_cast<std::int64_t>(w[4]);
    s.memo_size = w[5];
    s.memo_time = static_cast<std::int64_t>(w[6]);
    if (w[0] == kBefore && !open_write) {
      // Nothing may have changed the files since the write before it.
      if (!same_files(s, expect) || w[1] == 0 || w[2] < w[1]) return std::nullopt;
      out.ranges.emplace_back(static_cast<std::size_t>(w[1]), static_cast<std::size_t>(w[2]));
      open_write = true;
    } else if (w[0] == kAfter && open_write) {
      expect = s;
      open_write = false;
    } else {
      return std::nullopt;
    }
  }
  // A write whose second note is missing was cut short (a writer holds the lock while it writes).
  if (open_write || !same_files(expect, now)) return std::nullopt;
  now.log = from.log;
  now.offset = size;
  out.now = now;
  return out;
}

}  // namespace tessarine::xbase::detail
