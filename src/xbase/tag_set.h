// A table's index tags: each tag's order of the rows in memory, read from the compound index
// file when the table has one (or built by sorting), brought up to date after the writes that
// changed keys, and the index file kept in step with them (a few changed keys in place, else the
// file written whole and renamed over the old one). A tag whose order nobody has asked for yet
// stays in the file alone: writes change it down the file's tree, and its order is read when
// it is first needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/cdx_file.h"
#include "xbase/index_expr.h"
#include "xbase/record_codec.h"
#include "xbase/table.h"
#include "xbase/tag_order.h"

namespace tessarine::xbase::detail {

class SharedFile;

// Tells a problem with an index file that does not stop the table from working (see
// set_index_reporter).
void report_index_problem(const std::string& message);

class TagSet {
 public:
  // What the tags read of their table.
  class Rows {
   public:
    virtual ~Rows() = default;
    virtual std::size_t row_count() const = 0;
    virtual Record record(std::size_t recno) const = 0;  // range-checked as Table::get checks it
    virtual const RecordCodec& layout() const = 0;
    virtual const Table& table() const = 0;  // the argument of a key function the program gave
    virtual SharedFile* shared_file() const = 0;  // null for a table held in memory
    // Under the table's header lock: takes in the rows another program appended (count_changed).
    virtual void take_rows_on_disk() = 0;
    // The table's header marks its index file from now on.
    virtual void mark_index_in_header() = 0;
    // This handle holds the table's flock: no other program holds the table exclusively.
    virtual bool holds_flock() const = 0;
    // Whether this handle may write the table now (see Table::Impl::check_writable).
    virtual bool may_write() = 0;
  };

  struct Tag {
    TagDef def;
    int field = -1;  // index into the table's fields
    bool numeric = false;
    KeyType type = KeyType::Character;
    int length = 0;                                    // key bytes in the index file
    std::function<bool(const Record&)> condition;      // rows in the tag; empty: all
    bool in_file = false;   // kept in the index file (the tag has an expression)
    mutable int file_tag = -1;  // its tag in `cdx`, while its order is still to be read from there
    // The record count for which the file's entries were found as many as the rows.
    mutable std::size_t file_count = std::numeric_limits<std::size_t>::max();
    mutable cdx::Layout layout;  // where its pages lie in the index file we last wrote
    std::function<IndexKey(const Record&)> compiled;  // an expression tag's keys (def.key stays the caller's own)
    // A tag kept in the file alone (see in_file_only): the rows a write is changing, each with
    // its entry's key as the file holds it before the change (none: the row was not in the tag).
    mutable std::map<std::size_t, std::optional<std::string>> file_before;
    mutable bool built = false;
    mutable TagOrder order;
    mutable std::vector<std::size_t> pending;
    mutable std::vector<char> pending_flag;
  };

  explicit TagSet(Rows& rows) : rows_(rows) {}
  TagSet(const TagSet&) = delete;
  TagSet& operator=(const TagSet&) = delete;
  ~TagSet() { close_change(); }

  // Reads the tags of the index file that the table's header marks.
  void open_index();
  // The table's count went from `before` to `after`: new rows are noted, fewer rows mean the
  // orders are built again. `ours`: this handle appended them, so the index file lacks them.
  void count_changed(std::size_t before, std::size_t after, bool ours = false);
  // Record `recno` is about to be written (`field`, or -1: any field or its deleted flag), under
  // the header lock after begin_change(): the keys the file holds for it are noted.
  void before_change(std::size_t recno, int field);
  // Record `recno` was written (`field`, or -1: any field or its deleted flag).
  void note_change(std::size_t recno, int field);
  void mark_all_stale();
  // Before a write: the tags that must be sorted from the rows are, out of the header lock (the
  // changes noted already are left for write(), which writes them where they belong). Tags the
  // file keeps are left there.
  void ready() const;
  // Before rows change that the index file holds keys of: the file is marked unfinished until
  // the write() that follows has brought it in step, so that a write cut short in between
  // leaves a file that the next open knows to be wrong. Called under the table's exclusive
  // header lock (or with the table held exclusively), which the next write() keeps or takes.
  void begin_change();
  // Brings the index file in step with the tags, under the table's header lock (`lock_held`:
  // the caller holds it), after taking in rows another program appended.
  void write(bool lock_held = false);
  // Whether a write of `field` changes a key kept in the file (-1: the deleted flag).
  bool file_keyed_by(int field) const;
  bool any_condition() const;

  // Adds tags (see Table::add_tags); true when one was new or changed. Throws, adding none, when
  // one cannot be made.
  bool add(std::vector<TagDef> defs);
  // Writes the whole index file for the tags, the file named after the table when it had none.
  void write_whole();
  void drop();
  bool index_writable() const;

  const Tag& tag(std::string_view name) const;
  bool has(std::string_view name) const;
  std::vector<TagDef> defs() const;
  const std::filesystem::path& path() const { return cdx_path_; }

  const TagOrder& order(const Tag& t) const;
  IndexKey key(const Tag& t, std::size_t recno) const;
  std::size_t position(const Tag& t, std::size_t recno) const;
  std::size_t lower_bound(const Tag& t, const IndexKey& key) const;
  std::vector<std::size_t> records_of_key(const Tag& t, const IndexKey& key) const;
  std::vector<std::size_t> records_between(const Tag& t, const IndexKey& low, const IndexKey& high) const;
  std::optional<std::size_t> next_in_file(const Tag& t, std::size_t recno,
                                          const std::function<bool(std::size_t)>& accept) const;

  static std::uint64_t built_in_memory();
  static std::uint64_t read_from_file();

 private:
  bool in_tag(const Tag& t, std::size_t recno) const;
  // The tag's order is not in memory, and the index file holds it: writes change it there.
  static bool in_file_only(const Tag& t) { return t.in_file && !t.built && t.file_tag >= 0; }
  // The record's key as the index file holds it.
  std::string entry_key(const Tag& t, std::size_t recno) const;
  // Reads every tag of the file (out of the header lock).
  void read_all() const;
  void build(const Tag& t) const;
  bool load(const Tag& t) const;
  void finish(const Tag& t) const;
  void merge_pending(const Tag& t) const;
  bool answers_in_file(const Tag& t) const;
  bool file_fits_count(const Tag& t, const cdx::TagHeader& h) const;
  std::optional<std::vector<std::size_t>> records_in_file(const Tag& t, const IndexKey& k) const;
  std::optional<std::vector<std::size_t>> records_between_in_file(const Tag& t, const IndexKey& low,
                                                                  const IndexKey& high) const;
  bool write_changes(int fd);
  // Builds the tags from the rows and writes the index file whole, when this handle may write
  // it (a file found wrong); otherwise the next write does.
  void repair() const;
  void close_change();

  Rows& rows_;
  std::vector<Tag> tags_;
  // The structural index file: tags read from it, and rewritten whole after each write.
  std::filesystem::path cdx_path_;  // empty: the table keeps no index file
  bool cdx_damaged_ = false;        // reported; the tags live in memory and the file is left alone
  mutable cdx::IndexFile cdx_;      // the file as read, while some tag's order is still to be read
  std::uint32_t cdx_version_ = 0;
  // The next write of the index writes it whole: a tag was added or dropped, or the orders
  // were built again (pack, zap, a file that did not fit), so places before mean nothing.
  mutable bool cdx_whole_ = false;
  int change_fd_ = -1;  // the index file, open from begin_change() to the end of the write
  bool found_marked_ = false;  // begin_change() found a mark that no write of ours had set
  mutable bool mark_told_ = false;  // a mark found on reading was reported already
  mutable bool in_write_ = false;
};

}  // namespace tessarine::xbase::detail
