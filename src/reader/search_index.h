// Finding the paragraphs of `linkpar` that hold the search words.
//
// A paragraph matches when its text, folded byte for byte (xbase::fold: the Windows-1252 upper
// case, the curly apostrophes and quotation marks as straight ones), contains the first word
// folded the same way, and the second word when there is one, and
// when the filter admits it. Two roads give exactly the same rows in the same order:
//  - plain_search walks the table row by row (the reference);
//  - LinkparCache keeps the columns the search needs in memory and scans the texts on every
//    core where the memo file holds them (a copy only when the memos cannot be read in place).
//    It is rebuilt whenever the table has been written since it was built, so it never answers
//    from stale data. A cache built over texts read in place is kept in a file beside the table
//    ("linkpar.search"), which the next process reads instead of building while it still
//    describes the table: the same rows, and the table's and memo's files of the same size and
//    time as when it was built. A file that does not is built again and replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "reader/search_filter.h"

namespace tessarine::xbase {
class FileBytes;
class Table;
}

namespace tessarine::reader {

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

// A column of the cache: values of its own after a build, or a view of the cache file's.
template <class T>
class CacheColumn {
 public:
  CacheColumn() = default;
  CacheColumn(CacheColumn&&) noexcept = default;
  CacheColumn& operator=(CacheColumn&&) noexcept = default;
  CacheColumn(const CacheColumn& o) : own_(o.own_), view_(o.own_.empty() ? o.view_ : own_.data()), n_(o.n_) {}
  CacheColumn& operator=(const CacheColumn& o) {
    if (this != &o) *this = CacheColumn(o);
    return *this;
  }
  void resize(std::size_t n) {
    own_.assign(n, T{});
    view_ = own_.data();
    n_ = n;
  }
  void show(const T* values, std::size_t n) {
    own_ = {};
    view_ = values;
    n_ = n;
  }
  T& own(std::size_t i) { return own_[i]; }
  const T& operator[](std::size_t i) const { return view_[i]; }
  std::size_t size() const { return n_; }
  const T* data() const { return view_; }
  const T* begin() const { return view_; }
  const T* end() const { return view_ + n_; }

 private:
  std::vector<T> own_;
  const T* view_ = nullptr;
  std::size_t n_ = 0;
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
    bool operator==(const Stamp&) const = default;
  };
  static Stamp stamp_of(const xbase::Table& t);
  // Reads the first `n` rows of the table into the cache's columns.
  void fill(const xbase::Table& t, std::size_t n, bool in_background = false);
  // The build: from the table's cache file when that describes the table as `now` finds it,
  // else from the table, writing the file anew.
  void load_or_fill(const xbase::Table& t, std::size_t n, const Stamp& now, bool in_background);
  void load_or_fill_columns(const xbase::Table& t, std::size_t n, const Stamp& now, bool in_background, bool from_file);
  void drop_columns();
  bool read_saved(const xbase::Table& t, std::size_t n, const Stamp& now);
  void save(const xbase::Table& t, const Stamp& now) const;
  void settle() const;
  // Works out what a scan goes by from the columns, once after each build; false (and nothing
  // worked out) when the order is no order of the rows.
  bool plan(bool in_background = false);
  // fn(0) ... fn(count - 1), on as many threads as the cache has (this one among them).
  template <class Fn>
  void run_pieces(std::size_t count, Fn&& fn) const;

  mutable std::thread pending_;  // the background build, joined before anything reads the cache

  unsigned threads_;
  bool built_ = false;
  bool from_file_ = false;
  Stamp stamp_;
  std::weak_ptr<xbase::Table> table_;
  std::size_t rows_ = 0;
  CacheColumn<std::uint8_t> deleted_;
  CacheColumn<std::uint16_t> cats_;
  CacheColumn<long long> personid_, writingid_;
  CacheColumn<std::uint64_t> verse_;  // verse_hash of each row; 0 for a row that is no verse
  CacheColumn<std::uint32_t> order_;  // row indexes (record number - 1) in result order
  // The texts in one slice of rows per thread: each thread builds and later scans its own slice.
  // A text is found at start[i] for length[i] bytes, as stored (the scan ignores case), in the
  // memo file when the table's memos can be read in place, else in the slice's own copy. An
  // empty text starts where the one before it ends, so that the starts of texts laid out in
  // row order (as a library is written) keep rising and a scan goes through them in one stretch.
  struct Slice {
    std::size_t begin = 0, end = 0;  // row indexes
    CacheColumn<std::uint64_t> start;
    CacheColumn<std::uint32_t> length;
    std::string text;  // the texts end to end, when they are not read in place
  };
  std::vector<Slice> slices_;
  std::shared_ptr<const xbase::FileBytes> memo_;  // where the texts are read in place; null: in the slices
  std::shared_ptr<const void> saved_;             // the cache file's mapping the columns show, if they do
  // Worked out from the columns above once after each build (plan()):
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
