#include "xbase/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "xbase/table.h"

namespace tessarine::xbase::detail {

namespace {
std::string sys_error(const std::filesystem::path& p, const char* what) {
  return p.string() + ": " + what + " (" + std::strerror(errno) + ")";
}
}  // namespace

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
  size_ = static_cast<std::size_t>(st.st_size);
  map(size_);
}

void MappedFile::close() {
  if (base_) ::munmap(base_, capacity_);
  base_ = nullptr;
  capacity_ = 0;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

// The mapping reaches beyond the end of the file, so that appended records become readable
// without mapping again; pages past the end are never touched.
void MappedFile::map(std::size_t need) {
  if (base_ && need <= capacity_) return;
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::size_t cap = need + need / 2 + (std::size_t(16) << 20);
  cap = (cap + page - 1) / page * page;
  if (base_) ::munmap(base_, capacity_);
  base_ = nullptr;
  capacity_ = 0;
  void* p = ::mmap(nullptr, cap, PROT_READ, MAP_SHARED, fd_, 0);
  if (p == MAP_FAILED) throw XbaseError(sys_error(path_, "cannot map the file"));
  ::madvise(p, cap, MADV_SEQUENTIAL);
  base_ = static_cast<char*>(p);
  capacity_ = cap;
}

void MappedFile::write(std::size_t offset, const void* bytes, std::size_t length) {
  if (!writable_) throw XbaseError(path_.string() + ": the file is open read-only");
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
    size_ = offset + length;
    map(size_);
  }
}

void MappedFile::sync() {
  if (fd_ >= 0) ::fdatasync(fd_);
}

}  // namespace tessarine::xbase::detail
