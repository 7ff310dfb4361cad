#include "xbase/mapped_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "xbase/error.h"

namespace tessarine::xbase::detail {

namespace {
std::size_t default_resident_bound() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
  const std::size_t least = std::size_t(32) << 20;
  if (pages <= 0 || page <= 0) return least;
  return std::max(least, static_cast<std::size_t>(pages) * static_cast<std::size_t>(page) / 32);
}

std::string sys_error(const std::filesystem::path& p, const char* what) {
  return p.string() + ": " + what + " (" + std::strerror(errno) + ")";
}

std::size_t page_size() {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}
// The write counter of a file, by device and inode: the one its other handles (or a kept
// reader) hold, or a new one.
std::shared_ptr<std::atomic<std::uint64_t>> write_counter(dev_t device, ino_t inode) {
  static std::mutex mutex;
  static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<std::atomic<std::uint64_t>>> counters;
  static std::size_t sweep_at = 64;
  std::lock_guard lock(mutex);
  auto& slot = counters[{device, inode}];
  if (auto held = slot.lock()) return held;
  auto made = std::make_shared<std::atomic<std::uint64_t>>(0);
  slot = made;
  if (counters.size() >= sweep_at) {
    std::erase_if(counters, [](const auto& e) { return e.second.expired(); });
    sweep_at = std::max<std::size_t>(64, counters.size() * 2);
  }
  return made;
}
}  // namespace

std::atomic<std::size_t> g_resident_bound{default_resident_bound()};

void MappedFile::swap(MappedFile& o) noexcept {
  std::swap(fd_, o.fd_);
  path_.swap(o.path_);
  std::swap(writable_, o.writable_);
  std::swap(device_, o.device_);
  std::swap(inode_, o.inode_);
  std::swap(size_, o.size_);
  std::swap(base_, o.base_);
  std::swap(capacity_, o.capacity_);
  writes_.swap(o.writes_);
  std::swap(serial_, o.serial_);
  std::swap(page_shift_, o.page_shift_);
  read_pages_.pages.store(o.read_pages_.pages.exchange(read_pages_.pages.load()));
}

void MappedFile::open(const std::filesystem::path& path, bool writable) {
  close();
  int fd = -1;
  if (writable) {
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) writable = false;
  }
  if (fd < 0) {
    writable = false;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) throw XbaseError(sys_error(path, "cannot open the file"));
  adopt(fd, path, writable);
}

void MappedFile::adopt(int fd, const std::filesystem::path& path, bool writable) {
  close();
  fd_ = fd;
  path_ = path;
  writable_ = writable;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    std::string msg = sys_error(path, "cannot read the file's size");
    close();
    throw XbaseError(msg);
  }
  device_ = st.st_dev;
  inode_ = st.st_ino;
  links_ = st.st_nlink;
  writes_ = write_counter(device_, inode_);
  if (!map(static_cast<std::size_t>(st.st_size))) {
    std::string msg = sys_error(path, "cannot map the file");
    close();
    throw XbaseError(msg);
  }
  size_ = static_cast<std::size_t>(st.st_size);
  static std::atomic<std::uint64_t> opens{0};
  serial_ = ++opens;
  page_shift_ = static_cast<unsigned>(std::countr_zero(page_size()));
}

void MappedFile::close() {
  if (base_) ::munmap(base_, capacity_);
  base_ = nullptr;
  capacity_ = 0;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
  device_ = 0;
  inode_ = 0;
  writes_.reset();
  read_pages_.pages.store(0);
}

// A walk reads row after row: a page is counted once however many rows of it are read (per
// thread, since threads read one table in slices at once). Reads from far apart count a page each.
// A thread adds its count of a file to the file's count a few pages at a time: threads adding
// each page to one count at once waited on each other for it.
void MappedFile::count_read(std::size_t offset, std::size_t length) const {
  constexpr std::size_t kBatch = 16;  // pages a thread counts before the file's count hears of them
  ReadSlot& slot = t_read_slots[serial_ % kReadSlots];
  const std::size_t first = offset >> page_shift_;
  const std::size_t last = (offset + std::max<std::size_t>(length, 1) - 1) >> page_shift_;
  std::size_t pages = last - first + 1;
  if (slot.serial == serial_) {
    if (first == slot.last_page) --pages;
    slot.last_page = last;
    slot.pending += pages;
    if (slot.pending < kBatch) return;
    pages = slot.pending;
    slot.pending = 0;
  } else {
    // The place was another file's: its few uncounted pages are forgotten, and this read's are
    // counted at once, so that two files read in turn that share a place are still counted.
    slot = ReadSlot{serial_, last, 0};
  }
  const std::size_t now = read_pages_.pages.fetch_add(pages, std::memory_order_relaxed) + pages;
  if ((now << page_shift_) > resident_bound()) release();
}

void MappedFile::release() const {
  read_pages_.pages.store(0, std::memory_order_relaxed);
  if (!base_) return;
  // Read-only shared pages: dropping them loses nothing, the next read faults the file's bytes in.
  const std::size_t page = page_size();
  ::madvise(base_, (size_ + page - 1) / page * page, MADV_DONTNEED);
}

// Maps room for `need` bytes and more. The new mapping is made before the old one is let go,
// so that a failure leaves the old mapping in place.
bool MappedFile::map(std::size_t need) {
  if (base_ && need <= capacity_) return true;
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::size_t cap = need + need / 2 + (std::size_t(16) << 20);
  cap = (cap + page - 1) / page * page;
  void* p = ::mmap(nullptr, cap, PROT_READ, MAP_SHARED, fd_, 0);
  if (p == MAP_FAILED) return false;
  ::madvise(p, cap, MADV_SEQUENTIAL);
  if (base_) ::munmap(base_, capacity_);
  base_ = static_cast<char*>(p);
  capacity_ = cap;
  return true;
}

bool MappedFile::refresh() {
  if (fd_ < 0) return true;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return false;
  links_ = st.st_nlink;
  const auto now = static_cast<std::size_t>(st.st_size);
  if (now <= size_) {
    size_ = now;  // our programs never shrink a file in place; another program may have
    return true;
  }
  const bool mapped = map(now);
  size_ = std::min(now, capacity_);
  return mapped;
}

bool MappedFile::removed() {
  refresh();
  return links_ == 0;
}

void MappedFile::write(std::size_t offset, const void* bytes, std::size_t length) {
  if (!writable_) throw XbaseError(path_.string() + ": the file is open read-only");
  // Counted before the bytes change, so that a reader comparing counts never misses one.
  if (writes_) writes_->fetch_add(1, std::memory_order_relaxed);
  const char* p = static_cast<const char*>(bytes);
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = ::pwrite(fd_, p + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw XbaseError(sys_error(path_, "cannot write the file"));
    }
    done += static_cast<std::size_t>(n);
  }
  if (offset + length > size_) {
    if (!map(offset + length)) {
      size_ = std::max(size_, std::min(offset + length, capacity_));
      throw XbaseError(sys_error(path_, "cannot map the file"));
    }
    size_ = offset + length;
  }
}

void MappedFile::sync() {
  if (fd_ >= 0) ::fdatasync(fd_);
}

ReplacementFile::ReplacementFile(std::filesystem::path target, const std::string& bytes, bool lock_exclusive,
                                 bool flush)
    : target_(std::move(target)), flush_(flush) {
  // A name of its own, so that two programs replacing one table do not write into one file.
  std::string name = target_.string() + "." + kTempPattern;
  fd_ = ::mkostemps(name.data(), static_cast<int>(std::strlen(kTempSuffix)), O_CLOEXEC);
  if (fd_ < 0) throw XbaseError(sys_error(target_, "cannot write the file"));
  temp_ = name;
  struct stat st {};
  const mode_t mode = ::stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  ::fchmod(fd_, mode);
  // Locked while it is written, so that the start-up's clean-up of files that writes cut short
  // left behind never takes one that is being written; kept by a table held exclusively.
  ::flock(fd_, LOCK_EX | LOCK_NB);
  unlock_after_ = !lock_exclusive;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw XbaseError(sys_error(target_, "cannot write the file"));
    done += static_cast<std::size_t>(n);
  }
  // On disk before it replaces anything: a crash after the rename must not leave an empty file.
  if (flush_ && ::fsync(fd_) != 0) throw XbaseError(sys_error(target_, "cannot write the file to disk"));
}

ReplacementFile::~ReplacementFile() {
  if (committed_) {
    if (fd_ >= 0) ::close(fd_);
    return;
  }
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

void ReplacementFile::append(const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd_, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw XbaseError(sys_error(target_, "cannot write the file"));
    done += static_cast<std::size_t>(n);
  }
  unsynced_ = true;
}

void ReplacementFile::overwrite(std::size_t offset, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw XbaseError(sys_error(target_, "cannot write the file"));
    done += static_cast<std::size_t>(n);
  }
  unsynced_ = true;
}

void ReplacementFile::commit() {
  if (flush_ && unsynced_ && ::fsync(fd_) != 0) throw XbaseError(sys_error(target_, "cannot write the file to disk"));
  unsynced_ = false;
  if (::rename(temp_.c_str(), target_.c_str()) != 0)
    throw XbaseError(sys_error(target_, "cannot replace the file"));
  committed_ = true;
}

int ReplacementFile::release() {
  if (unlock_after_ && fd_ >= 0) ::flock(fd_, LOCK_UN);
  int fd = fd_;
  fd_ = -1;
  return fd;
}

bool is_replacement_name(std::string_view name) {
  // NAME.EXT.XXXXXX.tmp, EXT one of the engine's own files or the paragraph search file kept
  // beside a table ("search", written the same way), XXXXXX as mkostemps makes it.
  const std::size_t suffix = std::strlen(kTempSuffix), random = std::strlen(kTempPattern) - suffix;
  if (name.size() < random + suffix + 6 || name.substr(name.size() - suffix) != kTempSuffix) return false;
  const std::string_view x = name.substr(name.size() - suffix - random, random);
  if (!std::all_of(x.begin(), x.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) return false;
  const std::string_view target = name.substr(0, name.size() - suffix - random - 1);
  if (name[target.size()] != '.') return false;
  const std::size_t dot = target.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string ext(target.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "dbf" || ext == "fpt" || ext == "dbt" || ext == "cdx" || ext == "search";
}

void sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace tessarine::xbase::detail

