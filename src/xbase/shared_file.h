// A table's file as several programs share it: the table file mapped and flocked, its memo file,
// and the rules for writing a file that another program may write at the same time. Writers of
// the header take the header lock (header_lock.h) and read the count again under it; the count
// is written after the rows; before its first write a handle makes sure that the file it holds
// still has its name (pack, zap and create rename new files over old ones), and an append then
// goes to the new file while a change of a row is refused.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "xbase/mapped_file.h"
#include "xbase/memo_file.h"
#include "xbase/table.h"

namespace tessarine::xbase::detail {

class RecordCodec;

class SharedFile {
 public:
  // Opens the table file and takes its flock (shared, or exclusive for OpenMode::Exclusive:
  // throws when the table is in use), reads its layout into `codec` and returns the record
  // count, waited for while a writer is in the middle of an append. Then opens the memo file
  // when a field needs one.
  std::size_t open(const std::filesystem::path& path, OpenMode mode, RecordCodec& codec);
  // The same for a file just written under another name and renamed to `path`, whose descriptor
  // `fd` holds its exclusive flock already: opened exclusively with no moment unheld.
  std::size_t open_held(const std::filesystem::path& path, int fd, RecordCodec& codec);

  bool is_open() const { return dbf_.is_open(); }
  const std::filesystem::path& path() const { return path_; }
  OpenMode mode() const { return mode_; }
  // Open shared: others may write too, so appends and memo blocks are made under the header locks.
  bool shared() const { return is_open() && mode_ == OpenMode::Shared; }
  bool writable() const { return mode_ != OpenMode::ReadOnly && dbf_.writable(); }
  bool flush() const { return flush_; }
  // Holds the table's flock (shared or exclusive): no other handle holds it exclusively.
  bool holds_flock() const { return locked_; }
  void set_flush(bool flush) { flush_ = flush; }

  MappedFile& dbf() { return dbf_; }
  const MappedFile& dbf() const { return dbf_; }
  MemoFile& memo() { return memo_; }
  const MemoFile& memo() const { return memo_; }

  // Before every write: refuses a write the file does not allow, and takes the flock once. When
  // another program had replaced the file, an append goes on in the new one (opened in place of
  // the old one when its fields are the same; `codec` takes its header) and its record count is
  // returned, for the caller to take in; a change of a row is refused.
  std::optional<std::size_t> check_writable(bool appending, RecordCodec& codec);

  std::size_t rows_in_file() const;
  // The record count as the file's header has it now (another program may have appended),
  // never more than the whole rows the file holds, so that a writer's last row that is not yet
  // (or never was) complete is not read.
  std::size_t rows_on_disk();
  void write_count(std::size_t records);
  void write_record_bytes(std::size_t recno, std::size_t offset, const char* bytes, std::size_t n);
  void write_flags(unsigned char flags);
  // Stamps the header with today's date, once for the handle (every write calls it).
  void touch_date();
  // The header's date, as it was read or as this handle last stamped it.
  const std::string& header_date() const { return header_date_; }
  // Takes a rewritten file (pack, zap) that was renamed over the old one.
  void adopt(int fd);

 private:
  [[noreturn]] void fail(const std::string& what) const;
  void open_memo(const RecordCodec& codec);
  std::size_t read_header(RecordCodec& codec);
  std::optional<std::size_t> replaced(bool appending, RecordCodec& codec);

  std::filesystem::path path_;
  OpenMode mode_ = OpenMode::Shared;
  MappedFile dbf_;
  MemoFile memo_;
  std::size_t header_len_ = 0, record_len_ = 1;
  std::string header_date_;
  bool locked_ = false;  // holds its flock (shared or exclusive)
  bool date_written_ = false;
  bool flush_ = true;  // new files are flushed before their rename (see Durability)
};

}  // namespace tessarine::xbase::detail
