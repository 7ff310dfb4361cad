// The lock that a writer of a shared file holds while it changes the file's header: appending
// rows (the record count), allocating memo blocks (the next free block), and anything else that
// reads a header, changes the file by it and writes the header back (index files too).
//
// It is a write lock on one byte at offset 0x7FFFFFFE of the file (an open-file-description
// lock, F_OFD_SETLK): that byte lies past anything a table's 32-bit offsets reach, so the lock
// covers no data another program may lock as a record, and every program of ours on one folder
// takes the same byte. Being held by the open file rather than by the process, it also keeps
// apart two handles of one table in one process, and closing another descriptor of the file
// does not drop it. A holder that dies loses it with its descriptors.
//
// Under the lock the holder reads the header again from the file (never from what it cached
// when it opened), makes its change, writes the header last and lets go. A table's lock is
// taken before its memo file's, never the other way round.
//
// A shared lock (readers that need a header no writer is in the middle of) excludes writers only.
#pragma once

#include <filesystem>

namespace tessarine::xbase::detail {

class MappedFile;

class HeaderLock {
 public:
  enum class Kind { Shared, Exclusive };
  static constexpr long long kOffset = 0x7FFFFFFE;
  // The byte beside it that a maker of new ids holds (new_ids.h) across its reads and appends,
  // which take and let go of the header's byte each time.
  static constexpr long long kNewIdsOffset = 0x7FFFFFFD;

  // Waits for the lock (up to about half a minute, then throws XbaseError naming the file).
  // With `take` false nothing is locked: the file is open exclusively, no one else writes it.
  HeaderLock(int fd, const std::filesystem::path& path, Kind kind = Kind::Exclusive, bool take = true,
             long long offset = kOffset);
  explicit HeaderLock(const MappedFile& file, Kind kind = Kind::Exclusive, bool take = true);
  ~HeaderLock() { release(); }
  HeaderLock(const HeaderLock&) = delete;
  HeaderLock& operator=(const HeaderLock&) = delete;

  void release();

 private:
  int fd_ = -1;
  long long offset_ = kOffset;
};

}  // namespace tessarine::xbase::detail
