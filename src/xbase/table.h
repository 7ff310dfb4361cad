// A DBF table file with its memo file and its index tags.
//
// Records are numbered from 1 in physical order; rows marked deleted are counted. Every write
// goes straight to the file. A table whose header marks a structural compound index (".cdx",
// same name) takes its tags from that file and keeps the file correct through every write;
// tags added to a table that may be written are written to that file too. Errors (a truncated or foreign file, a memo pointer past the end,
// a write to a table opened read-only or exclusively elsewhere) throw XbaseError naming the file.
//
// A table opened shared may be written by another program at the same time (the reader and the
// navigator on one folder): appends and memo blocks are made under the files' header locks
// (header_lock.h) with the headers read again under them, and refresh() takes in the rows that
// the other program appended. Pack, zap and create write new files and rename them into place;
// a handle whose file another program replaced notices it before its next write, and an
// append then goes to the new file while a change of a row is refused.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/change_log.h"
#include "xbase/error.h"
#include "xbase/tag_order.h"
#include "xbase/value.h"

namespace tessarine::xbase {

namespace detail {
class MappedFile;
}

enum class OpenMode { Shared, Exclusive, ReadOnly };

// Whether a table's new files are flushed to disk before they are renamed into place (create,
// pack, zap, and its index file). A scratch table is built again, from tables that are kept,
// before anything reads it (the lists that each start and each click build), so one lost or
// left with zeros by a crash of the system is never read; other programs see its files whole
// either way, since a rename still puts each one in place at once. Its rows are appended
// without a flush in both cases, as every table's are.
enum class Durability { Flushed, Scratch };

class Table;

// An index key: bytes that sort in key order. A character key is the text as stored (padded);
// a number is encoded so that byte order is numeric order (see key_of).
using IndexKey = std::string;
using KeyFunction = std::function<IndexKey(const Table&, std::size_t recno)>;

IndexKey key_of(const Value& v, FieldType type = FieldType::Character);
IndexKey key_of_number(double d);

struct TagDef {
  std::string name;      // tag name, looked up without regard to case
  std::string field;     // the field it is built on, or empty for an expression tag
  KeyFunction key;       // set for an expression tag known only to the program (kept in memory)
  bool numeric = false;  // an expression tag whose keys are numbers (seek encodes numbers)
  // The key expression as an index file holds it ("UPPER(TITLE)", "STR(ID,8)+NAME"); a field
  // tag's is the field's name. A tag with an expression is kept in the index file.
  std::string expression;
  std::string condition;    // FOR condition: only rows for which it holds are in the tag
  bool descending = false;  // keys from the highest down (equal keys in record order)
};

// Problems with index files that do not stop the table from working (a damaged file, a tag
// whose expression cannot be evaluated) are told here once; on standard error by default and
// again after set_index_reporter(nullptr).
void set_index_reporter(std::function<void(const std::string&)> reporter);

// A file mapped read-only on its own (see Table::memo_file).
class FileBytes {
 public:
  ~FileBytes();
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  std::string_view bytes() const;
  // Takes in what was appended to the file since: bytes() then reaches its new end, mapped
  // again only when the room the mapping was made with runs out. False when it cannot be mapped
  // (bytes() stays as it was).
  bool grow() const;

 private:
  friend class Table;
  FileBytes();
  std::unique_ptr<detail::MappedFile> file_;
};

class Table {
 public:
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Opens a table file. The name is looked up without regard to case, with or without ".dbf".
  static std::shared_ptr<Table> open(const std::filesystem::path& file, OpenMode mode = OpenMode::Shared);
  // Creates (overwriting) a table file: version 0x30 with an .fpt memo file when a field needs
  // one, version 0x03 without. The new table is open shared, as open() leaves it, or with
  // OpenMode::Exclusive held exclusively from the moment it has its name: a program that fills a
  // new table before anyone else may use it (a library being built) then appends without the
  // header locks, and append_rows writes each call's rows and memos in one piece.
  static std::shared_ptr<Table> create(const std::filesystem::path& file, std::vector<FieldDef> fields,
                                       Durability durability = Durability::Flushed,
                                       OpenMode mode = OpenMode::Shared);
  // A table held only in memory (query cursors); same behaviour, no files.
  static std::shared_ptr<Table> create_memory(std::string name, std::vector<FieldDef> fields);

  // For the table's files written from now on (pack, zap, the index file); create sets it.
  void set_durability(Durability durability);

  const std::filesystem::path& path() const;  // empty for a memory table
  const std::string& name() const;            // file stem as found on disk, or the cursor name
  OpenMode mode() const;
  bool in_memory() const;

  const std::vector<FieldDef>& fields() const;
  int field_index(std::string_view name) const;  // -1 when the table has no such field
  const FieldDef& field(int index) const;
  bool has_field(std::string_view name) const { return field_index(name) >= 0; }

  std::size_t record_count() const;  // rows marked deleted included
  // Reads the record count again from the file, taking in rows another program appended since
  // (walks call it where they start). True when the count changed. No-op for a table open
  // exclusively or held in memory.
  bool refresh();
  bool deleted(std::size_t recno) const;
  Value get(std::size_t recno, int field) const;
  Value get(std::size_t recno, std::string_view field) const;  // throws on an unknown field

  // Memos read where they lie in the memo file, for a reader that scans many of them (the
  // search) and would otherwise copy each one. memo_span() tells where the row's memo text lies
  // in the memo file (an empty memo: length 0), checked against the file as get() checks it, for
  // the same bytes get() gives; nothing when the field is no memo or the table's memos cannot be
  // read in place (a table in memory, a .dbt memo file). memo_file() maps the memo file once more,
  // read-only, apart from this handle: it stays valid after the handle is closed and holds no
  // lock on the table, so a reader may keep it between scans. Null without a memo file.
  struct MemoSpan {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
  };
  std::optional<MemoSpan> memo_span(std::size_t recno, int field) const;
  std::shared_ptr<const FileBytes> memo_file() const;

  void put(std::size_t recno, int field, const Value& v);
  void put(std::size_t recno, std::string_view field, const Value& v);
  std::size_t append_blank();  // returns the new record number
  void set_deleted(std::size_t recno, bool deleted);
  void pack();  // needs the table opened exclusively
  void zap();   // needs the table opened exclusively

  // Index tags, kept in step with every write. Adding a tag that the table already has with
  // the same expression, condition and direction keeps it as it is.
  void add_tag(TagDef tag);
  void add_tag(std::string_view name, std::string_view field);
  // Several tags at once: the index file is written once for all of them.
  void add_tags(std::vector<TagDef> tags);
  bool has_tag(std::string_view name) const;
  std::vector<TagDef> tags() const;
  void drop_tags();
  // Record numbers in the tag's key order (equal keys in record order).
  const TagOrder& tag_order(std::string_view tag) const;
  IndexKey tag_key(std::string_view tag, std::size_t recno) const;
  bool tag_numeric(std::string_view tag) const;
  // The records whose key in the tag is exactly `key`, in the tag's order. While the tag's order
  // is still to be read from the index file they are found down its tree instead, so that a
  // seek on a large table (a relation's child) leaves the order to be read by the first walk
  // that needs it.
  std::vector<std::size_t> tag_records_of_key(std::string_view tag, const IndexKey& key) const;
  // The records whose keys in an ascending tag lie from `low` to `high`, in the tag's order,
  // found as tag_records_of_key finds them.
  std::vector<std::size_t> tag_records_between(std::string_view tag, const IndexKey& low, const IndexKey& high) const;
  // The row after `recno` in the tag's order that `accept` takes (0: none), while the tag's order
  // is still to be read from the index file: found there, so that a short walk from a row
  // found by a seek reads a few leaves rather than the whole order. Nothing once the order is
  // read, or when the file cannot answer (the caller walks the order then).
  std::optional<std::size_t> tag_next_in_file(std::string_view tag, std::size_t recno,
                                              const std::function<bool(std::size_t)>& accept) const;
  // Place of a record in the tag's order (from 0).
  std::size_t tag_position(std::string_view tag, std::size_t recno) const;
  // First place in the tag's order whose key is not below `key` (in a descending tag: the
  // first whose key begins with `key` or is below it).
  std::size_t tag_lower_bound(std::string_view tag, const IndexKey& key) const;
  bool tag_descending(std::string_view tag) const;
  // The index file kept with the table, or empty.
  std::filesystem::path index_path() const;
  // How many times, in this process, a tag's order was built by sorting the rows of a table
  // that has rows (rather than read from an index file or brought up to date after a write).
  static std::uint64_t tags_built_in_memory();
  // How many times, in this process, a tag's whole order was read from an index file.
  static std::uint64_t tags_read_from_file();

  // A blank value of the field's type, as a blank row holds it.
  Value blank_value(int field) const;
  // Appends rows at once (values in field order; a short row leaves its last fields blank).
  void append_rows(const std::vector<std::vector<Value>>& rows);
  // Appends one row per record number of `from`, in their order. A field that `from` has by the
  // same name, type and size is copied as stored (a memo's text into this table's memo file);
  // every other field takes its value from `values` by field number, or stays blank. Faster
  // than reading the values out and writing them back, and the bytes stay exactly as they were.
  void append_copies(const Table& from, std::span<const std::size_t> recnos, const std::vector<Value>& values = {});
  unsigned char version() const;    // the header's version byte
  unsigned char code_page() const;  // the header's code-page byte

  // Copies the table (every row, deleted flags kept) into a new file, with its tags.
  std::shared_ptr<Table> copy_to(const std::filesystem::path& file, bool with_tags = true) const;
  // Appends the rows of another table, field by field by name; returns the rows appended.
  std::size_t append_from(const Table& other, bool skip_deleted = true);

  // The whole-number values of fields over rows [begin, end) (numbered from 0), read in one pass
  // over the records for walks over many rows: out[i][r - begin] is what
  // round_to_int64(get(r + 1, fields[i]).number()) gives, or kNoNumber where it gives nothing.
  // Safe to call from several threads over one table at once.
  void read_whole_numbers(std::span<const int> fields, std::size_t begin, std::size_t end,
                          std::span<long long* const> out) const;

  // The state of the table's file, for a reader that keeps what it read after this handle is
  // closed and wants to know whether a handle opened later sees the same bytes. Equal states
  // (same_as) say: the same file (device and inode), of the same size and record count, with the
  // same times of last change, and no write by this process since, through any handle. A write by
  // another program shows in the times, but only once the times can tell a write from the one
  // before it (their resolution is a clock tick, or whole seconds on some file systems): a state
  // is `settled` when the file's last change lies further back than that, so that any later write
  // must give other times. Writes made through another program's writable mapping may leave the
  // times as they are for a while; ours never write through a mapping. Nothing for a table in memory.
  struct FileState {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified_ns = 0, changed_ns = 0;
    std::size_t records = 0;
    std::shared_ptr<const std::atomic<std::uint64_t>> writes;  // this process's writes to the file
    std::uint64_t writes_then = 0;
    bool settled = false;
    bool same_as(const FileState& o) const;
  };
  std::optional<FileState> file_state() const;

  // For a reader that keeps what it read of the table and wants to read again only the rows
  // written since (see change_log.h). write_mark() tells where the table's writes stand now, no
  // writer being in the middle of one: the files' stamp and the end of the table's change log,
  // made when `keep_log` and the table has none (without one the mark is the stamp alone).
  // rows_written_since() gives the rows that writes since `from` touched, when the log accounts
  // for every write in between, and nothing otherwise (read the table whole then). Rows appended
  // since are among them. Both read the files, not this handle's count: a reader compares the
  // rows it reads with record_count() itself. Nothing for a table in memory.
  std::optional<WriteMark> write_mark(bool keep_log) const;
  std::optional<RowsWritten> rows_written_since(const WriteMark& from) const;

  // A count that changes with every write to the table (a value, an appended row, a deleted
  // mark, pack, zap), so that a cache built over the table can tell that it is out of date.
  // Every writing member calls touch().
  std::uint64_t generation() const { return generation_; }
  void touch() { ++generation_; }

  struct Impl;

 private:
  explicit Table(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  std::uint64_t generation_ = 0;
};

// Finds a file in a folder without regard to case ("Prefs.DBF" finds "prefs.dbf"). Returns the
// path as it exists, or the folder joined with the name when nothing matches.
std::filesystem::path find_file(const std::filesystem::path& folder, std::string_view name);

// Removes from `folder` the files that writes of this engine cut short (a kill, a full disk)
// left: a new table, memo or index file is written as "NAME.EXT.XXXXXX.tmp" beside its target
// (EXT dbf, fpt, dbt or cdx, or "search" for the paragraph search file kept beside a table) and
// renamed over it. Only names of that form are looked at, and of
// those only files that no program is writing: unlocked by their writer and unchanged for ten
// minutes. Returns how many were removed.
std::size_t remove_stale_temporaries(const std::filesystem::path& folder);

}  // namespace tessarine::xbase
