// The change log beside a table ("NAME.changes"): which rows every write of this engine touched,
// for a reader that keeps what it read of the table (the paragraphs' search file) and later
// wants to read again only the rows written since, not the whole table.
//
// A table has a log only once a reader asked for one (Table::write_mark); from then on every
// write through any handle of this engine notes itself there, under the table's exclusive header
// lock: first the rows it is about to write and the table's stamp before it (the table and memo
// files' sizes and modification times), then, once the write is on the files, the stamp after
// it. A write made while the table keeps no log takes no lock for it and looks for the log
// again once made: a log made meanwhile is emptied, since the mark of the reader that made it
// may not have seen the write. A reader, under the shared header lock, takes the log from the
// place it knows as a chain of such pairs: each write's stamp before must be the one after the
// write before it, and the last stamp must be the files' now. Anything else (a write of another
// program, which moves the stamp without an entry; a write cut short, whose second entry is
// missing; a log cut short, emptied or of another era) breaks the chain, and the reader
// then reads the table whole, as it would without the log. The log is never renamed over or
// removed by the engine (a writer keeps it open), only emptied in place: by a writer that cannot
// note a write or finds it grown past what a reader takes in (which notes nothing more in it
// then), and by a reader, with a new id, when it has grown large or no longer reads as a log.
//
// A header of 32 bytes ("TSCHG001", the log's id, 16 zero bytes), then entries of 64 bytes,
// little-endian 64-bit words: a kind (1 rows about to be written, 2 written), the first and last
// record number (kind 1), the four words of the stamp, and a check word over the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessarine::xbase {

// The table and memo files' sizes and modification times (nanoseconds) with the change log's
// id (0: none) and the place where its next entry goes.
struct WriteMark {
  std::uint64_t log = 0;
  std::uint64_t offset = 0;
  std::uint64_t dbf_size = 0, memo_size = 0;
  std::int64_t dbf_time = 0, memo_time = 0;
  bool operator==(const WriteMark&) const = default;
};

// The record numbers (ranges, first and last, in the order written) that writes since a mark
// touched, and the mark after them.
struct RowsWritten {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  WriteMark now;
};

namespace detail {

class ChangeLog {
 public:
  static constexpr std::size_t kHeaderBytes = 32;
  static constexpr std::size_t kEntryBytes = 64;
  // Past this a reader asking for a mark empties the log (with a new id).
  static constexpr std::uint64_t kMaxBytes = std::uint64_t{16} << 20;
  // The most a reader takes in; a writer empties a log grown past it.
  static constexpr std::uint64_t kMostRead = 2 * kMaxBytes;

  static std::filesystem::path path_of(const std::filesystem::path& table);
  // The files' stamp now (the memo's zero without one), with no log.
  static WriteMark stamp(int dbf_fd, int memo_fd);

  ChangeLog() = default;
  ~ChangeLog();
  ChangeLog(const ChangeLog&) = delete;
  ChangeLog& operator=(const ChangeLog&) = delete;

  // ----- writers -----
  // Before a write: whether the table keeps a log, so that the write is to be noted (then under
  // the table's exclusive header lock, or holding the table exclusively). Its absence is known
  // from the folder's time without looking again while the folder is unchanged.
  bool present(const std::filesystem::path& table);
  // Notes the rows about to be written. A note that cannot be written (a full disk) empties the
  // log, which no reader then trusts; throws XbaseError only when not even that can be done.
  void before(std::size_t first, std::size_t last, const WriteMark& stamp);
  void after(const WriteMark& stamp);
  // After a write made without notes, since the table kept no log: a log made meanwhile (by a
  // reader, whose mark may not have seen the write) is emptied, so that no reader trusts it.
  void unnoted(const std::filesystem::path& table);

  // ----- readers, under the table's shared header lock -----
  // Where the log ends now, the log made (or emptied, when it is damaged or too large) when
  // `keep` and the folder allows it; nothing when there is no log to be had.
  // `now` is the files' stamp, which a new id is made from.
  static std::optional<std::pair<std::uint64_t, std::uint64_t>> end_of(const std::filesystem::path& table, bool keep,
                                                                       const WriteMark& now);
  // The rows written from `from` to `now` (the files' stamp now), when the log accounts for
  // every write in between.
  static std::optional<RowsWritten> since(const std::filesystem::path& table, const WriteMark& from, WriteMark now);

 private:
  void put(std::uint64_t kind, std::size_t first, std::size_t last, const WriteMark& stamp);
  int fd_ = -1;
  std::string path_;  // the log's, once looked for
  int folder_fd_ = -1;
  std::int64_t absent_at_ = 0;  // the folder's time when the log was last found missing; 0: look
};

}  // namespace detail
}  // namespace tessarine::xbase
