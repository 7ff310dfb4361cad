// A file read through a shared mapping and written with pwrite, so that opening a large table
// reads nothing but what is touched, and every write goes straight to the file.
//
// The mapping reaches past the end of the file, so that rows appended here or by another
// program become readable without mapping again. data() is valid for size() bytes at all times:
// a mapping that cannot be made larger keeps the old one (and size() what it covers), so a
// failure is an error at the call that needed more, never a stale pointer for a later read.
//
// Every page read through a mapping counts in the process's resident memory for as long as it
// stays mapped, so a walk over a large table would keep all of it. Readers tell what they read
// (note_read); once a large file has had more than resident_bound() bytes of pages read since
// they were last let go of, they all are let go of (the page cache keeps them, and the next read
// maps them again with the same bytes, so pointers into data() stay valid and nothing read changes).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tessarine::xbase::detail {

// The bytes of pages that a file's mapping may keep after reads before they are let go of;
// files no larger than it are never let go of. Process-wide. Unless set, a thirty-second of the
// machine's memory and at least 32 MB: the pages are the page cache's, which the system takes
// back as it needs, so a walk over a table that fits that share maps its pages once and reads
// them again at the speed of the cache, while a walk over a file larger than it never holds more.
extern std::atomic<std::size_t> g_resident_bound;
inline std::size_t resident_bound() { return g_resident_bound.load(std::memory_order_relaxed); }
inline void set_resident_bound(std::size_t bytes) { g_resident_bound.store(bytes, std::memory_order_relaxed); }

// A thread's count of the pages it read of one open file and not yet added to the file's count
// (see MappedFile::note_read). A thread reads a few files in turn (a table and its memo file row
// by row), each counted in the place that its open's serial number gives it.
struct ReadSlot {
  std::uint64_t serial = 0;  // 0: free
  std::size_t last_page = 0;
  std::size_t pending = 0;
};
inline constexpr std::size_t kReadSlots = 8;
inline thread_local ReadSlot t_read_slots[kReadSlots];

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile() { close(); }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  void swap(MappedFile& other) noexcept;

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
  // The identity of the open file, to tell whether its path still names it.
  dev_t device() const { return device_; }
  ino_t inode() const { return inode_; }
  // How many writes this process has made to the open file, through this handle and every other
  // one open on it, since the first of them opened it. Whoever holds the counter keeps it counting
  // after the handles are closed, for a file opened again later: a reader that kept what it read
  // tells from it that nothing of this process wrote to the file in between.
  using WriteCount = std::shared_ptr<const std::atomic<std::uint64_t>>;
  WriteCount write_count() const { return writes_; }

  std::size_t size() const { return size_; }
  const char* data() const { return base_; }  // valid for size() bytes

  // Notes that [offset, offset + length) was read through data(): see above. Safe to call from
  // several threads that read one file at once. Every row of a walk comes here, so a read within
  // the page that this thread read of the file last returns at once.
  void note_read(std::size_t offset, std::size_t length) const {
    if (size_ <= resident_bound()) return;
    const ReadSlot& slot = t_read_slots[serial_ % kReadSlots];
    const std::size_t page = offset >> page_shift_;
    if (length && slot.serial == serial_ && page == slot.last_page && (offset + length - 1) >> page_shift_ == page) return;
    count_read(offset, length);
  }
  // Lets go of every page of the mapping that reads brought in (they are read again on need).
  void release() const;

  // Takes in what another program wrote past size(): reads the file's size again and maps
  // more when needed. When the mapping cannot grow, size() stays at what is mapped and
  // false is returned; the object stays usable.
  bool refresh();
  // True when the file no longer has a name: another program renamed a new file over it (or
  // removed it). Takes in its growth as refresh() does.
  bool removed();

  // Writes bytes at an offset (growing the file as needed); throws XbaseError on failure.
  void write(std::size_t offset, const void* bytes, std::size_t length);
  void sync();

 private:
  bool map(std::size_t need);
  void count_read(std::size_t offset, std::size_t length) const;
  int fd_ = -1;
  std::filesystem::path path_;
  bool writable_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  nlink_t links_ = 1;
  std::size_t size_ = 0;
  char* base_ = nullptr;
  std::size_t capacity_ = 0;
  std::shared_ptr<std::atomic<std::uint64_t>> writes_;  // shared by the handles on one file
  std::uint64_t serial_ = 0;  // names this open of the file for the reading threads' own counts
  unsigned page_shift_ = 12;  // log2 of the page size
  // Pages read since they were last let go of. Threads walking one table at once count here, so
  // the count has a cache line of its own: sharing one with the size and the base, which every
  // read looks at, made each count stall every other thread's next read.
  struct alignas(64) ReadCount {
    std::atomic<std::size_t> pages{0};
  };
  mutable ReadCount read_pages_;
};

// The name of a ReplacementFile is its target's followed by this (X: letters and digits).
inline constexpr const char* kTempPattern = "XXXXXX.tmp";
inline constexpr const char* kTempSuffix = ".tmp";
// Whether a file name has the form of a ReplacementFile's beside a table, memo or index file,
// or of the temporary of a table's paragraph search file ("NAME.search"), made the same way.
bool is_replacement_name(std::string_view name);

// A whole file written under a temporary name beside its target and flushed to disk, then put in
// place by commit() (a rename, so a reader sees the old file or the new one, never a part).
// Dropped without commit(), the temporary file is removed and the target is as it was.
class ReplacementFile {
 public:
  // Takes an exclusive flock on the new file when `lock_exclusive` (a table kept open
  // exclusively after it is rewritten). Without `flush` the file is renamed into place without
  // being flushed to disk first: other programs still see the old file or the new one whole
  // (they read the same page cache), but after a crash of the system the new file may be empty
  // or hold zeros, so only a file that is always written again before it is read may skip it.
  // Throws XbaseError naming the target.
  ReplacementFile(std::filesystem::path target, const std::string& bytes, bool lock_exclusive, bool flush = true);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Writes more after what the constructor wrote, or over bytes already written (a header whose
  // count is known at the end); commit() then flushes the file to disk first.
  void append(const char* data, std::size_t size);
  void overwrite(std::size_t offset, const std::string& bytes);
  void commit();
  // The descriptor of the committed file, for the caller to keep (adopt).
  int release();

 private:
  std::filesystem::path target_, temp_;
  int fd_ = -1;
  bool committed_ = false;
  bool unsynced_ = false;
  bool flush_ = true;
  bool unlock_after_ = false;  // its lock is for the writing only (see the constructor)
};

// Flushes a folder's entries (renames into it) to disk.
void sync_folder(const std::filesystem::path& folder);

}  // namespace tessarine::xbase::detail
