// A file read through a shared mapping and written with pwrite, so that opening a large table
// reads nothing but what is touched, and every write goes straight to the file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tessarine::xbase::detail {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile() { close(); }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Opens the file for reading, and for writing when `writable` (falls back to reading only
  // when the file may not be written; writable() tells). Throws XbaseError.
  void open(const std::filesystem::path& path, bool writable);
  // Adopts an already open descriptor (a freshly written file).
  void adopt(int fd, const std::filesystem::path& path, bool writable);
  void close();
  bool is_open() const { return fd_ >= 0; }
  bool writable() const { return writable_; }
  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }

  std::size_t size() const { return size_; }
  const char* data() const { return base_; }  // valid for size() bytes

  // Writes bytes at an offset (growing the file as needed); throws XbaseError on failure.
  void write(std::size_t offset, const void* bytes, std::size_t length);
  void sync();

 private:
  void map(std::size_t need);
  int fd_ = -1;
  std::filesystem::path path_;
  bool writable_ = false;
  std::size_t size_ = 0;
  char* base_ = nullptr;
  std::size_t capacity_ = 0;
};

}  // namespace tessarine::xbase::detail
