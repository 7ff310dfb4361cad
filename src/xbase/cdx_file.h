// The compound index file that travels with a table (same name, ".cdx"): one B-tree per tag
// and a directory of the tags, itself a B-tree keyed by tag name, in 512-byte pages.
//
// Leaf pages hold compressed keys: each entry packs the record number, the count of leading
// bytes shared with the previous key and the count of trailing pad bytes dropped (blanks for
// character keys, zero bytes otherwise) into a few bytes; the rest of the key is stored from
// the end of the page backwards. Interior pages hold whole keys with the record number and
// the child page's offset, both high byte first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/mapped_file.h"

namespace tessarine::xbase::cdx {

struct TagHeader {
  std::string name;        // upper case as the directory holds it
  std::string expression;  // key expression
  std::string condition;   // FOR condition, empty for every row
  int key_length = 0;
  bool descending = false;
  bool unique = false;
  std::uint32_t offset = 0;  // of the tag's header in the file
  std::uint32_t root = 0;
};

// One key as the file stores it (key_length bytes) and its record.
struct Entry {
  std::string key;
  std::uint32_t recno = 0;
};

// A tag to be written: its keys in the tag's order (descending tags descending).
struct TagData {
  std::string name, expression, condition;
  int key_length = 0;
  bool descending = false;
  bool character = true;  // pad byte: blank for character keys, zero otherwise
  std::vector<Entry> entries;
};

struct Layout;

// Reads an index file. Every fault of the file throws XbaseError naming it.
class IndexFile {
 public:
  void open(const std::filesystem::path& path);
  const std::filesystem::path& path() const { return file_.path(); }
  const std::vector<TagHeader>& tags() const { return tags_; }
  std::uint32_t version() const { return version_; }
  // Record numbers of a tag in its order, appended to `out` (a table reads them straight into
  // its order); keys too when asked (a character key's dropped trailing bytes come back as
  // blanks, any other key's as zero bytes).
  void records(const TagHeader& tag, std::vector<std::size_t>& out) const;
  std::vector<Entry> entries(const TagHeader& tag, bool character) const;
  // The entries from the first whose key is not below `key` on, in the tag's order, each handed
  // to `sink` until it answers false; only the leaves walked are read. False (and nothing
  // handed) for a descending tag.
  bool entries_from(const TagHeader& tag, bool character, const std::string& key,
                    const std::function<bool(const std::string&, std::uint32_t)>& sink) const;
  // Where the tag's pages lie, read down its tree, so that a writer changes them in place; false
  // when the tree is not one that can be changed so (levels of unequal depth, leaves whose
  // chain is not the tree's order).
  bool layout(const TagHeader& tag, bool character, Layout& out) const;
  // The entries of the tag, counted from its leaves without reading their keys.
  std::size_t entry_count(const TagHeader& tag) const;
  // True while a write of ours that changes the file in place has marked it (see
  // mark_unfinished): read under the table's header lock, a writer that died left it so.
  bool unfinished() const;
  // False when the file no longer has its name (another program wrote the file whole and
  // renamed it over this one); takes in what another program appended to it.
  bool still_current();

 private:
  template <class Sink>
  void walk(const TagHeader& tag, bool character, Sink&& sink) const;
  template <class Sink>
  void leaves(const TagHeader& tag, bool character, const char* first, Sink&& sink) const;
  const char* leaf_for(const TagHeader& tag, const std::string* key) const;
  std::uint32_t root_of(const TagHeader& tag) const;
  [[noreturn]] void fail(const std::string& what) const;
  const char* page(std::uint32_t offset) const;
  detail::MappedFile file_;
  std::vector<TagHeader> tags_;
  std::uint32_t version_ = 0;
};

// Where a tag's pages lie in a file that we wrote, so that a few changed keys rewrite only the
// leaves that hold them and the pages above those, up to the root.
struct Layout {
  std::uint32_t header = 0;              // the tag's header; 0: not known
  std::vector<std::uint32_t> leaf;       // the leaves in order
  std::vector<std::uint32_t> count;      // their key counts
  std::vector<Entry> last;               // their last entries
  // The levels above the leaves, lowest first; the last holds the root alone. The children of a
  // level's page p are the pages of the level below from first[p] to first[p + 1].
  struct Upper {
    std::vector<std::uint32_t> page;
    std::vector<std::uint32_t> first;  // one more than `page`: the last is the pages below
  };
  std::vector<Upper> upper;
  std::vector<std::uint64_t> run;  // the keys of each run of kRun leaves, to find a place quickly
  static constexpr std::size_t kRun = 64;
};

// The bytes of a whole index file holding `tags` (in any order; the directory sorts by name),
// and where each tag's pages lie (in the order of `tags`).
std::string build(const std::vector<TagData>& tags, std::uint32_t version, std::vector<Layout>* layouts = nullptr);

// A change to one tag: the places (in its order before) of the entries taken out, and the
// entries put in with their places in its order after, ascending.
struct Change {
  std::vector<std::size_t> removed;
  std::vector<std::pair<std::size_t, Entry>> added;
};

// Applies a change to a tag of the index file open as `fd`, in place: the leaves that change
// are written again (splitting into new pages at the end of the file when they overflow), then
// the levels above and the tag's root. The caller holds the table's header lock, which readers
// of ours take too, and writes the file's version last. False, with nothing written, when the
// change empties every leaf (the caller writes the file whole instead).
bool update_tag(int fd, const std::filesystem::path& path, Layout& layout, int key_length, bool character,
                const Change& change);
// A change to one tag for a writer that does not hold the tag's order: the entries taken out
// (as the file holds them) and put in, each found down the tree by its key and record.
struct KeyedChange {
  std::vector<Entry> removed, added;
};

// Applies it in place to the tag whose header is at `header`, in the file open as `fd`: only the
// pages on the way from the root to each entry are read, and the leaves that change and the pages
// above them written again (new pages at the end of the file when a page overflows, a new root
// when the root does). Under the same protocol as update_tag. False, with nothing written, when
// an entry to take out is not where its key says, the tree is not one this writer can follow, or
// the tag would be left empty: the caller writes the file whole.
bool update_tag_by_key(int fd, const std::filesystem::path& path, std::uint32_t header, int key_length,
                       bool character, bool descending, const KeyedChange& change);
void write_version(int fd, const std::filesystem::path& path, std::uint32_t version);

// Marks the file as being brought in step with its table (or clears the mark), in bytes of its
// header that the format leaves reserved, so other programs read the file as before. A writer
// sets it, under the table's header lock, before the rows change and clears it once every tag
// is in step; a file written whole never has it.
void mark_unfinished(int fd, const std::filesystem::path& path, bool unfinished);
// Whether the file open as `fd` has the mark.
bool marked_unfinished(int fd);

// Writes a whole file under a name of its own and renames it over `path`, so that a reader
// sees the old file or the new one, never a part. Throws XbaseError.
// Without `flush`, as a scratch table's file: see ReplacementFile.
void replace_file(const std::filesystem::path& path, const std::string& bytes, bool flush = true);

// The version count of the index file on disk (0 when it cannot be read).
std::uint32_t version_on_disk(const std::filesystem::path& path);

// The key bytes of a number as the file sorts numbers (a date is its day number).
std::string number_key(double d);

}  // namespace tessarine::xbase::cdx
