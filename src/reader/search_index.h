// Finding the paragraphs of `linkpar` that hold the search words.
//
// A paragraph matches when its text, folded byte for byte (xbase::fold: the Windows-1252 upper
// case, the curly apostrophes and quotation marks as straight ones), contains the first word
// folded the same way, and the second word when there is one, and
// when the filter admits it. Two roads give exactly the same rows in the same order:
//  - plain_search walks the table row by row (the reference);
//  - LinkparCache keeps the columns the search needs in memory and scans the texts on every
//    core where the memo file holds them (a copy only when the memos cannot be read in place).
//    It never answers from stale data: once the table has been written since it was last in
//    step, it reads again the rows that the table's change log (xbase/change_log.h) says were
//    written and the rows appended, when they are few, and is built again otherwise. A cache
//    built over texts read in place is kept in a file beside the table ("linkpar.search") with
//    the mark of the table's writes it was built at; the next process reads it instead of
//    building, with the rows written since the mark read again, while the change log accounts
//    for every write since. A file that does not describe the table so is built again and
//    replaced.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "reader/search_filter.h"
#include "xbase/change_log.h"

namespace tessarine::xbase {
class FileBytes;
class Table;
}

namespace tessarine::reader {

namespace detail {
// Where the fields that a search reads lie in `linkpar` (chapter and verse: -1 without them).
struct LinkparFields {
  int book, personid, writingid, bookseq, linkparid, partext, chapter, verse;
};
}  // namespace detail

struct TextQuery {
  std::string word1;         // trimmed, not empty
  std::string word2;         // trimmed; empty for a one-word search
  bool after_blank = false;  // a word counts only where a blank stands before it
};

// Record numbers of the matching rows, ordered by `bookseq`, then `linkparid` (rows that tie on
// both, such as rows still without an id, stay in record order). Rows marked deleted are left
// out while `hide_deleted` is on.
std::vector<std::size_t> plain_search(const xbase::Table& linkpar, bool hide_deleted, const ParagraphFilter& filter,
                                      const TextQuery& query);

// Pages mapped for a column of the cache, let go of with the last column that uses them.
struct CachePages {
  void* base = nullptr;
  std::size_t bytes = 0;
  CachePages() = default;
  CachePages(const CachePages&) = delete;
  CachePages& operator=(const CachePages&) = delete;
  ~CachePages();
  // `bytes` of zeroed pages of our own, held only as they are written (null for none).
  static std::shared_ptr<CachePages> reserve(std::size_t bytes);
  // The `bytes` at `offset` of the open file `fd`, mapped privately, with `room` more bytes of
  // our own after them; `at` is where the file's bytes begin. Null when the system refuses.
  static std::shared_ptr<CachePages> map(int fd, std::uint64_t offset, std::size_t bytes, std::size_t room, void*& at);
};

// A column of the cache: values of its own after a build, or the cache file's mapped privately
// (a value changed copies its page only, the file stays as it is), with room after them for the
// rows appended later, so that neither a changed row nor a few more rows copy the column.
template <class T>
class CacheColumn {
 public:
  CacheColumn() = default;
  CacheColumn(CacheColumn&&) noexcept = default;
  CacheColumn& operator=(CacheColumn&&) noexcept = default;
  CacheColumn(const CacheColumn&) = delete;
  CacheColumn& operator=(const CacheColumn&) = delete;

  // `n` zeroed values, with room for `room` more.
  void resize(std::size_t n, std::size_t room = 0) {
    pages_ = CachePages::reserve((n + room) * sizeof(T));
    data_ = static_cast<T*>(pages_ ? pages_->base : nullptr);
    n_ = n;
    cap_ = n + room;
  }
  // The `n` values at `offset` of the open file `fd` (whose size the caller checked), with room
  // for `room` more. False when the system refuses the mapping.
  bool map(int fd, std::uint64_t offset, std::size_t n, std::size_t room) {
    void* at = nullptr;
    std::shared_ptr<CachePages> pages = CachePages::map(fd, offset, n * sizeof(T), room * sizeof(T), at);
    if (!pages) return false;
    pages_ = std::move(pages);
    data_ = static_cast<T*>(at);
    n_ = n;
    cap_ = n + room;
    return true;
  }
  // `n` values (no fewer than now), the new ones zero; moved only when the room runs out.
  void grow(std::size_t n) {
    if (n <= cap_) {
      // The room after a file's values may hold the file's next bytes until written.
      if (n > n_) std::memset(static_cast<void*>(data_ + n_), 0, (n - n_) * sizeof(T));
      n_ = n;
      return;
    }
    CacheColumn bigger;
    bigger.resize(n, n / 8);
    if (n_) std::memcpy(bigger.data_, data_, n_ * sizeof(T));
    *this = std::move(bigger);
  }
  T& own(std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  std::size_t size() const { return n_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + n_; }

 private:
  std::shared_ptr<CachePages> pages_;
  T* data_ = nullptr;
  std::size_t n_ = 0, cap_ = 0;
};

class LinkparCache {
 public:
  explicit LinkparCache(unsigned threads = 0);  // 0: one per core
  ~LinkparCache();
  LinkparCache(const LinkparCache&) = delete;
  LinkparCache& operator=(const LinkparCache&) = delete;
  LinkparCache& operator=(LinkparCache&& other) noexcept;  // waits for both caches' builds

  // Builds the cache when it is missing or stale, then scans it.
  std::vector<std::size_t> search(const std::shared_ptr<xbase::Table>& linkpar, bool hide_deleted,
                                  const ParagraphFilter& filter, const TextQuery& query);

  // Builds (or rebuilds) the cache over the table now.
  void build(const std::shared_ptr<xbase::Table>& linkpar);
  // Starts building the cache over the table's files on a thread of its own, through a handle
  // of its own: the caller's handle is never read off the caller's thread. Every other call
  // waits for the build first. The cache describes the table as it was when this was called, so
  // a write meanwhile leaves it stale (never wrong) and the next search builds it again.
  void build_in_background(const std::shared_ptr<xbase::Table>& linkpar);
  // True when the cache describes the table as it is now.
  bool fresh(const xbase::Table& linkpar) const;
  // The file that keeps the cache of a table between runs, beside the table's file.
  static std::filesystem::path file_of(const std::filesystem::path& table_file);
  // True when the last build read the cache from that file instead of the table.
  bool read_from_file() const;
  // How many times, in this process, a cache was built by reading every row of a table that has
  // rows (rather than read from its file, or brought up to date by reading the rows written).
  static std::uint64_t rows_read_whole();
  // How many rows, in this process, caches read again to catch up with the writes to a table.
  static std::uint64_t rows_read_again();
  void invalidate();
  std::size_t rows() const;

  // The record numbers, in record order, of the rows that may be the verse (book as stored,
  // chapter, verse): every row that is, and perhaps a few that only share its hash, so the
  // caller compares each. Nothing when the cache does not describe the table as it is now.
  std::optional<std::vector<std::size_t>> verse_candidates(const xbase::Table& linkpar, std::string_view book,
                                                           double chapter, double verse) const;
  static std::uint64_t verse_hash(std::string_view book, double chapter, double verse);

 private:
  struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time{};
    bool operator==(const FileStamp&) const = default;
  };
  struct Stamp {
    const xbase::Table* table = nullptr;
    std::uint64_t generation = 0;
    std::size_t records = 0;
    FileStamp dbf, memo;
    // The change log's size: every noted write grows it, even one whose file times stay within
    // the clock tick of the write before.
    std::uintmax_t log = 0;
    bool operator==(const Stamp&) const = default;
  };
  static Stamp stamp_of(const xbase::Table& t);
  // Whether the cache was built from `linkpar` and describes it as its stamp `now` finds it.
  bool in_step(const xbase::Table& linkpar, const Stamp& now) const;
  struct BookCats {  // the last stored book value read and its categories
    std::string book;
    std::uint16_t cats = 0;
    bool known = false;
  };
  // Reads the first `n` rows of the table into the cache's columns.
  void fill(const xbase::Table& t, std::size_t n, bool in_background = false);
  // Reads row index `i` into the columns: its text where it lies in the memo file, or copied
  // to the end of `copy`; an empty text starts at `end_of_last`, where the row before ends.
  void read_row(const xbase::Table& t, const detail::LinkparFields& c, std::size_t i, std::uint64_t end_of_last,
                std::string* copy, BookCats& book);
  // The build: from the table's cache file when that, with the rows written since it was made,
  // describes the table, else from the table, writing the file anew.
  void load_or_fill(const xbase::Table& t, std::size_t n, bool in_background);
  void load_or_fill_columns(const xbase::Table& t, std::size_t n, bool in_background, bool from_file);
  void drop_columns();
  bool read_saved(const xbase::Table& t, std::size_t n);
  void save(const std::filesystem::path& table_file) const;
  // Writes the file again, off the caller's thread, once catching up has read many rows since
  // the file was made, so that the next process has fewer to read.
  void save_again_when_far(const xbase::Table& t);
  void stop_saving() const;
  // Brings the cache to the table's first `n` rows by reading again only the rows written since
  // its mark and the rows after its last, when the table's change log accounts for them and they
  // are few. False when it cannot (the cache is to be built then).
  bool catch_up(const xbase::Table& t, std::size_t n, const xbase::RowsWritten& written);
  // Cuts the first `n` rows into slices, one a thread (one for a few rows).
  void cut_slices(std::size_t n);
  void settle() const;
  // Works out what a scan goes by from the columns, once after each build; false (and nothing
  // worked out) when the order is no order of the rows.
  bool plan(bool in_background = false);
  // fn(0) ... fn(count - 1), on as many threads as the cache has (this one among them).
  template <class Fn>
  void run_pieces(std::size_t count, Fn&& fn) const;

  mutable std::thread pending_;  // the background build, joined before anything reads the cache
  // Maps the texts' pages a while after a background build (see map_texts_later), and stops
  // when the cache is replaced or goes.
  void map_texts_later();
  void stop_mapping_texts() const;
  mutable std::thread mapping_;
  mutable std::mutex mapping_mutex_;
  mutable std::condition_variable mapping_wake_;
  mutable bool mapping_stop_ = false;
  mutable std::thread saving_;   // the file written again, joined before anything changes the cache
  std::size_t read_since_file_ = 0;  // rows read again since the state the cache file holds

  unsigned threads_;
  bool built_ = false;
  bool from_file_ = false;
  Stamp stamp_;
  std::optional<xbase::WriteMark> mark_;  // where the table's writes stood when the cache was last in step
  std::weak_ptr<xbase::Table> table_;
  std::size_t rows_ = 0;
  CacheColumn<std::uint8_t> deleted_;
  CacheColumn<std::uint16_t> cats_;
  CacheColumn<long long> personid_, writingid_;
  CacheColumn<std::uint64_t> verse_;  // verse_hash of each row; 0 for a row that is no verse
  CacheColumn<std::uint32_t> order_;  // row indexes (record number - 1) in result order
  // Where each row's text lies: at start_[i] for length_[i] bytes, as stored (the scan ignores
  // case), in the memo file when the table's memos can be read in place, else in its slice's own
  // copy. An empty text starts where the one before it ends, so that the starts of texts laid
  // out in row order (as a library is written) keep rising and a scan goes through them in one
  // stretch.
  CacheColumn<std::uint64_t> start_;
  CacheColumn<std::uint32_t> length_;
  // The rows in one slice per thread: each thread builds and later scans its own slice.
  struct Slice {
    std::size_t begin = 0, end = 0;  // row indexes
    std::string text;  // the texts end to end, when they are not read in place
  };
  std::vector<Slice> slices_;
  std::shared_ptr<const xbase::FileBytes> memo_;  // where the texts are read in place; null: in the slices
  // Worked out from the columns above once after each build (plan()); whatever changes the
  // columns in place must set planned_ to false, so that the next search works them out again:
  //  - each row's place in the result order, so that a scan marks what it finds in that order;
  //  - each slice's rows in segments of equal categories, personid and writingid (a writing's
  //    rows lie together), the filter's answer for a whole segment at once; `follows`: the
  //    segment's texts go on from where the previous segment's end, so both are one stretch.
  //  - the segments in pieces of about equal text, a few to a slice, which the threads of a
  //    scan take in turn. A segment of more text than a piece is cut in two that follow.
  struct Segment {
    std::uint32_t begin;  // row index; the segment ends where the next one begins
    bool follows;
  };
  struct Piece {
    unsigned slice;
    std::uint32_t first, end;  // the slice's segments [first, end)
  };
  static constexpr std::size_t kPiecesPerSlice = 8;
  bool planned_ = false;
  std::unique_ptr<std::uint32_t[]> rank_;  // one a row
  std::vector<std::vector<Segment>> segments_;
  std::vector<Piece> pieces_;
};

}  // namespace tessarine::reader
