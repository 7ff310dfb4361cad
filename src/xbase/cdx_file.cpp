/*
 * Builds, reads and changes index files made of 512-byte pages, where each tag is a B-tree of
 * fixed-length keys with record numbers and the tags' names form one more tree whose header starts
 * the file. build() lays out a whole file in memory; IndexFile::open() reads the directory and the
 * tag headers, and its other methods go down from a tag's root to a leaf and then along the
 * right-hand links. update_tag() changes a tree in place by entry position, using a Layout filled
 * by build() or IndexFile::layout(), while update_tag_by_key() needs no Layout and finds its pages
 * by key. Both answer false when the change does not suit them, with nothing written. The
 * unfinished mark and the version number are header fields, written by functions of their own and
 * not by the two updates.
 */
#include "xbase/cdx_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <cerrno>
#include <bit>
#include <cstring>
#include <optional>

#include "xbase/byte_order.h"
#include "xbase/error.h"
#include "xbase/text.h"

namespace tessarine::xbase::cdx {

namespace fs = std::filesystem;

namespace {

using detail::be32;
using detail::le16;
using detail::le32;
using detail::put_be32;
using detail::put_le16;
using detail::put_le32;

constexpr std::uint32_t kPage = 512;
// Stands for "no page" in the links between brothers. Readers here take a 0 link the same way,
// since offset 0 is the directory's header and no tree page.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
// A leaf keeps 24 bytes for its header and an interior page 12, which leaves 488 and 500 bytes for
// entries.
constexpr std::size_t kLeafRoom = kPage - 24;
constexpr std::size_t kInteriorRoom = kPage - 12;
constexpr int kNameLength = 10;
// The mark of a file in the middle of a write: bytes 16-19 of the file's header, which the
// format reserves (writers leave them zero).
constexpr std::size_t kUnfinishedAt = 16;
constexpr std::uint32_t kUnfinished = 0x57524954;  // "TIRW"


// Bits needed to hold `v`, at least one even for 0: a key length of 10 gives 4, one of 240 gives
// 8.
int bits_for(std::uint64_t v) { return std::max(1, static_cast<int>(std::bit_width(v))); }

// ----- writing -----

struct Level {
  // The four vectors run in step, one element for each page. `offset` and `at` are kept apart
  // because a page's place in the file need not be its place in the buffer.
  std::vector<Entry> last;            // the last key of each page on the level
  std::vector<std::uint32_t> offset;  // and the page's offset in the file
  std::vector<std::size_t> at;        // where its bytes are in the buffer being written
  std::vector<std::uint32_t> count;   // its key count
};

// Appends the leaf pages of one tree to `out`; returns the last entry and offset of each.
Level write_leaves(std::string& out, const std::vector<Entry>& entries, int key_length, char pad) {
  // The entries are expected in index order with keys of exactly key_length bytes; nothing here
  // sorts, pads or checks them. The widest record number sets the entry size for all the pages of
  // this call, so pages written by different calls may differ in layout, which is why readers take
  // the widths from each page.
  std::uint32_t top = 1;
  for (const auto& e : entries) top = std::max(top, e.recno);
  const int count_bits = bits_for(static_cast<std::uint64_t>(key_length));
  // An entry holds a record number and two counts (repeated leading bytes, trailing padding) in
  // whole bytes. With key length 10 each count takes 4 bits, so 3 bytes leave 16 bits for the
  // record number; once a record number reaches 65536, which needs 17, entries grow to 4 bytes.
  int holding = 3;
  while (holding * 8 - 2 * count_bits < bits_for(top)) ++holding;
  const int rec_bits = holding * 8 - 2 * count_bits;
  const std::uint64_t rec_mask = rec_bits >= 32 ? 0xFFFFFFFFull : (1ull << rec_bits) - 1;
  const std::uint32_t count_mask = (1u << count_bits) - 1;

  Level level;
  std::size_t i = 0;
  const std::size_t klen = static_cast<std::size_t>(key_length);
  // The body runs once even without entries: an empty tag still needs one leaf for its header to
  // point to.
  do {
    const std::size_t at = out.size();
    out.resize(at + kPage, '\0');
    char* page = out.data() + at;
    std::size_t used = 0, n = 0;
    std::size_t tail = kPage;  // key bytes grow down from the end of the page
    // Starts empty on each page, so the first key there repeats nothing. That lets a reader enter
    // the chain at any leaf without having seen the one before.
    std::string_view prev;
    while (i < entries.size()) {
      const std::string& key = entries[i].key;
      std::size_t trail = 0;
      while (trail < klen && key[klen - 1 - trail] == pad) ++trail;
      std::size_t dup = 0;
      // Padding is counted first and the repeated bytes may not reach into it, so the two counts
      // together stay within the key length. For "AB" padded to 10 after an equal key, trail is 8,
      // dup stops at 2 and no key bytes are stored.
      const std::size_t dup_limit = klen - trail;
      while (dup < dup_limit && dup < prev.size() && key[dup] == prev[dup]) ++dup;
      const std::size_t stored = klen - dup - trail;
      // The entry that does not fit is left for the next page, since `i` has not moved. A page
      // takes at least one: the longest key build() allows, 240 bytes, and its few packed bytes
      // are well below the 488 available.
      if (used + holding + stored > kLeafRoom) break;
      // From the low bits up: record number, repeated count, padding count. With 16 and 4 bits,
      // record 5 with 2 repeated and 3 padding bytes packs to 0x320005, stored low byte first as
      // 05 00 32.
      std::uint64_t packed = entries[i].recno | static_cast<std::uint64_t>(dup) << rec_bits |
                             static_cast<std::uint64_t>(trail) << (rec_bits + count_bits);
      for (int b = 0; b < holding; ++b) page[24 + n * holding + b] = static_cast<char>((packed >> (8 * b)) & 0xFF);
      tail -= stored;
      std::memcpy(page + tail, key.data() + dup, stored);
      used += holding + stored;
      prev = key;
      ++n;
      ++i;
    }
    // Bit 2 marks a leaf; bit 1, for a root, is added by the callers, which know whether this page
    // is one. The links start as kNone because the brothers are not known yet.
    put_le16(page, 2);
    put_le16(page + 2, static_cast<std::uint16_t>(n));
    put_le32(page + 4, kNone);
    put_le32(page + 8, kNone);
    put_le16(page + 12, static_cast<std::uint16_t>(kLeafRoom - used));
    put_le32(page + 14, static_cast<std::uint32_t>(rec_mask));
    page[18] = static_cast<char>(count_mask);
    page[19] = static_cast<char>(count_mask);
    page[20] = static_cast<char>(rec_bits);
    page[21] = static_cast<char>(count_bits);
    page[22] = static_cast<char>(count_bits);
    page[23] = static_cast<char>(holding);
    level.offset.push_back(static_cast<std::uint32_t>(at));
    level.at.push_back(at);
    level.count.push_back(static_cast<std::uint32_t>(n));
    // An empty page has no last key, so it gets one of padding with record 0, the same that
    // IndexFile::layout() makes for an empty leaf.
    level.last.push_back(n ? entries[i - 1] : Entry{std::string(klen, pad), 0});
  } while (i < entries.size());
  return level;
}

// Links the pages of a level to their brothers.
void link(std::string& out, const Level& level) {
  // Written once the level is complete, because a page's right brother has no offset before then.
  // Pages are reached through `at`, while the links hold `offset`.
  for (std::size_t p = 0; p < level.offset.size(); ++p) {
    char* page = out.data() + level.at[p];
    put_le32(page + 4, p ? level.offset[p - 1] : kNone);
    put_le32(page + 8, p + 1 < level.offset.size() ? level.offset[p + 1] : kNone);
  }
}

// Entry `c` of an interior page: the last entry below child page `child`, and the child.
void put_interior_entry(char* page, std::size_t c, std::size_t klen, const Entry& last, std::uint32_t child) {
  // An entry takes klen + 8 bytes: the whole key, then the record number and the child's offset.
  // Both numbers are big-endian here, unlike the packed entries of a leaf and the page headers.
  char* e = page + 12 + c * (klen + 8);
  std::memcpy(e, last.key.data(), klen);
  put_be32(e + klen, last.recno);
  put_be32(e + klen + 4, child);
}
void get_interior_entry(const char* page, std::size_t c, std::size_t klen, Entry& last, std::uint32_t& child) {
  const char* e = page + 12 + c * (klen + 8);
  last = {std::string(e, klen), be32(e + klen)};
  child = be32(e + klen + 4);
}

// The pages of the level above `below`; `place` gives each new page its offset in the file.
template <class Place>
Level write_interior(std::string& out, const Level& below, int key_length, Place&& place) {
  const std::size_t klen = static_cast<std::size_t>(key_length);
  // A key of 10 bytes gives 500 / 18 = 27 children to a page, one of 240 bytes still gives 2. Two
  // or more are needed: with a single child a level would be as long as the one below and
  // write_tree() would not end.
  const std::size_t per_page = kInteriorRoom / (klen + 8);
  Level level;
  for (std::size_t from = 0; from < below.offset.size(); from += per_page) {
    const std::size_t n = std::min(per_page, below.offset.size() - from);
    const std::size_t at = out.size();
    out.resize(at + kPage, '\0');
    char* page = out.data() + at;
    put_le16(page, 0);
    put_le16(page + 2, static_cast<std::uint16_t>(n));
    for (std::size_t k = 0; k < n; ++k) put_interior_entry(page, k, klen, below.last[from + k], below.offset[from + k]);
    level.offset.push_back(place(at));
    level.at.push_back(at);
    level.count.push_back(static_cast<std::uint32_t>(n));
    // The last entry of the last child is also the last entry below this page, so the next level
    // up can be made from this one without going back to the leaves.
    level.last.push_back(below.last[from + n - 1]);
  }
  return level;
}

// Sums the key counts of kRun leaves at a time, with a shorter run at the end when the leaves do
// not divide evenly. update_tag() uses the sums to pass over whole runs when it looks for a
// position, so they have to be made anew whenever leaves are put in or taken out.
void count_runs(Layout& layout) {
  layout.run.assign((layout.count.size() + Layout::kRun - 1) / Layout::kRun, 0);
  for (std::size_t i = 0; i < layout.count.size(); ++i) layout.run[i / Layout::kRun] += layout.count[i];
}

// Writes a whole tree; returns its root's offset.
std::uint32_t write_tree(std::string& out, const std::vector<Entry>& entries, int key_length, char pad,
                         Layout* layout = nullptr) {
  // Leaves are written first and the root last, because an interior page needs the offsets and
  // last keys of its children. In this buffer the position is also the file offset, so `out` has
  // to be the file from its first byte.
  Level level = write_leaves(out, entries, key_length, pad);
  link(out, level);
  if (layout) {
    layout->leaf = level.offset;
    layout->count = level.count;
    layout->last = level.last;
    layout->upper.clear();
    count_runs(*layout);
  }
  while (level.offset.size() > 1) {
    const std::size_t below = level.offset.size();
    level = write_interior(out, level, key_length, [](std::size_t at) { return static_cast<std::uint32_t>(at); });
    link(out, level);
    if (layout) {
      Layout::Upper u;
      u.page = level.offset;
      // `first` gives the number of each page's first child in the level below, with the child
      // total as one more element, so that first[i + 1] - first[i] is a page's child count even
      // for the last. 30 leaves under pages of 27 give 0, 27, 30.
      std::uint32_t first = 0;
      for (std::uint32_t n : level.count) {
        u.first.push_back(first);
        first += n;
      }
      u.first.push_back(static_cast<std::uint32_t>(below));
      layout->upper.push_back(std::move(u));
    }
  }
  char* root = out.data() + level.at[0];
  // The root bit is added to what is there: a leaf that is also the root becomes 3, an interior
  // root becomes 1.
  put_le16(root, static_cast<std::uint16_t>(le16(root) | 1));
  return level.offset[0];
}

void write_header(std::string& out, std::size_t at, std::uint32_t root, std::uint32_t version, int key_length,
                  unsigned char options, bool descending, const std::string& expression,
                  const std::string& condition) {
  // A header is 1024 bytes, 512 of fields and 512 for the two expressions. The caller passes it
  // zeroed, which supplies the zero byte after each expression.
  char* h = out.data() + at;
  put_le32(h, root);
  put_le32(h + 4, kNone);  // no free pages: the file is written whole
  put_le32(h + 8, version);
  put_le16(h + 12, static_cast<std::uint16_t>(key_length));
  h[14] = static_cast<char>(options);
  h[15] = 1;  // signature
  put_le16(h + 502, descending ? 1 : 0);
  // Both lengths count the closing zero, so NAME without a condition gives 5 and 1, and 6 for the
  // total. The condition begins right behind the zero of the key expression, where open() looks
  // for it.
  const std::size_t key_len = expression.size() + 1, for_len = condition.size() + 1;
  put_le16(h + 504, static_cast<std::uint16_t>(key_len + for_len));
  put_le16(h + 506, static_cast<std::uint16_t>(for_len));
  put_le16(h + 510, static_cast<std::uint16_t>(key_len));
  std::memcpy(h + 512, expression.data(), expression.size());
  std::memcpy(h + 512 + key_len, condition.data(), condition.size());
}

}  // namespace

// Turns a double into 8 bytes whose plain byte order is the order of the numbers. A positive
// number gets its sign bit set and a negative one has all its bits turned over, so that larger
// negative amounts come first; the high byte is then stored first. 1.0 (3FF0...) becomes BFF0...,
// -1.0 (BFF0...) becomes 400FFF..., and 0 lies between them as 8000....
std::string number_key(double d) {
  std::uint64_t bits;
  if (d == 0) d = 0;  // -0 and 0 are one key
  std::memcpy(&bits, &d, 8);
  bits = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
  std::string k(8, '\0');
  for (int i = 0; i < 8; ++i) k[i] = static_cast<char>((bits >> (8 * (7 - i))) & 0xFF);
  return k;
}

// Makes the whole file in memory: the directory's header, then for each tag its header and its
// tree, and at the end the directory's tree. The entries of a tag have to come in index order,
// since they are written as given. Throws XbaseError for a key length or expressions the format
// cannot hold and for two tags of one name.
std::string build(const std::vector<TagData>& tags, std::uint32_t version, std::vector<Layout>* layouts) {
  if (layouts) layouts->assign(tags.size(), Layout{});
  std::string out(1024, '\0');  // the directory's header; its tree goes last
  std::vector<Entry> directory;
  for (const auto& t : tags) {
    if (t.key_length < 1 || t.key_length > 240)
      throw XbaseError("index tag " + t.name + ": the key length must be 1 to 240");
    // The 2 is for the zero bytes that close the two expressions in their 512-byte pool.
    if (t.expression.size() + t.condition.size() + 2 > 512)
      throw XbaseError("index tag " + t.name + ": the expressions are too long");
    // The header's room is taken before the tree is written, but it is filled afterwards, when the
    // root's offset is known. It is passed on as a position because `out` may move as it grows.
    const std::size_t header = out.size();
    out.resize(header + 1024, '\0');
    Layout* layout = layouts ? &(*layouts)[&t - tags.data()] : nullptr;
    if (layout) layout->header = static_cast<std::uint32_t>(header);
    const std::uint32_t root = write_tree(out, t.entries, t.key_length, t.character ? ' ' : '\0', layout);
    unsigned char options = 0x60;
    // This bit tells open() that a condition follows the key expression; without it the pool is
    // not read any further.
    if (!t.condition.empty()) options |= 0x08;
    write_header(out, header, root, version, t.key_length, options, t.descending, t.expression, t.condition);
    // Names are cut to ten characters and padded to that length, so two tags that agree in their
    // first ten letters, whatever the case, collide and are refused below.
    std::string name = upper(t.name).substr(0, kNameLength);
    name.resize(kNameLength, ' ');
    // In the directory's tree the record number of an entry is the file offset of the tag's
    // header.
    directory.push_back({name, static_cast<std::uint32_t>(header)});
  }
  // write_tree() needs its entries in order, and sorting also brings equal names together for the
  // check that follows.
  std::sort(directory.begin(), directory.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  for (std::size_t i = 1; i < directory.size(); ++i)
    if (directory[i].key == directory[i - 1].key)
      throw XbaseError("index tag " + rtrim(directory[i].key) + " is named twice");
  const std::uint32_t root = write_tree(out, directory, kNameLength, ' ');
  write_header(out, 0, root, version, kNameLength, 0xE0, false, {}, {});
  return out;
}

// ----- reading -----

void IndexFile::fail(const std::string& what) const {
  throw XbaseError(file_.path().string() + ": damaged index file (" + what + ")");
}

// Read from the header each time: a writer that splits the root in place writes its new one there.
std::uint32_t IndexFile::root_of(const TagHeader& tag) const {
  if (std::size_t(tag.offset) + kPage > file_.size()) fail("the header of tag " + tag.name + " is out of range");
  return le32(file_.data() + tag.offset);
}

const char* IndexFile::page(std::uint32_t offset) const {
  // Guards each pointer taken from the file before it is followed: it has to fall on a page, past
  // the directory's 1024-byte header and wholly inside the file.
  if (offset % kPage != 0 || offset < 1024 || std::size_t(offset) + kPage > file_.size())
    fail("a page pointer is out of range");
  file_.note_read(offset, kPage);
  return file_.data() + offset;
}

template <class Sink>
void IndexFile::walk(const TagHeader& tag, bool character, Sink&& sink) const {
  // Without a key leaf_for() cannot answer null: it takes the first child, and an interior page
  // without any has already failed.
  leaves(tag, character, leaf_for(tag, nullptr), std::forward<Sink>(sink));
}

// The leaves from `p` on, each entry handed to `sink`; a sink that answers false stops the walk.
// `p` is the tag's first leaf or one found down the tree (a leaf's first key is stored whole).
template <class Sink>
void IndexFile::leaves(const TagHeader& tag, bool character, const char* p, Sink&& sink) const {
  const std::size_t klen = static_cast<std::size_t>(tag.key_length);
  // A chain of distinct pages cannot be longer than the file has pages, so one more visit means
  // that the links run in a circle.
  const std::size_t limit = file_.size() / kPage;
  std::string key(klen, '\0');
  const char pad = character ? ' ' : '\0';
  std::size_t visited = 0;
  for (;;) {
    if (++visited > limit) fail("the leaves of tag " + tag.name + " loop");
    if (!(le16(p) & 2)) fail("a leaf of tag " + tag.name + " links to an interior page");
    const std::size_t n = le16(p + 2);
    const std::uint32_t rec_mask = le32(p + 14);
    const int rec_bits = static_cast<unsigned char>(p[20]);
    const int dup_bits = static_cast<unsigned char>(p[21]);
    const int trail_bits = static_cast<unsigned char>(p[22]);
    const int holding = static_cast<unsigned char>(p[23]);
    // Keeps the arithmetic below in bounds: an entry fits into 64 bits, the shifts stay at 48 or
    // less, and the array of entries ends inside the page.
    if (holding < 1 || holding > 8 || rec_bits + dup_bits + trail_bits > holding * 8 || rec_bits > 32 ||
        dup_bits > 16 || trail_bits > 16 || n * holding > kLeafRoom)
      fail("a leaf of tag " + tag.name + " has a bad layout");
    const std::uint64_t dup_mask = (1ull << dup_bits) - 1, trail_mask = (1ull << trail_bits) - 1;
    std::size_t tail = kPage;
    // Entries grow up from byte 24 and key bytes grow down from 512; they may meet but not cross.
    // Three entries of 3 bytes put the floor at 33.
    const std::size_t floor = 24 + n * holding;
    for (std::size_t i = 0; i < n; ++i) {
      std::uint64_t packed = 0;
      const auto* e = reinterpret_cast<const unsigned char*>(p + 24 + i * holding);
      for (int b = holding - 1; b >= 0; --b) packed = packed << 8 | e[b];
      const std::uint32_t recno = static_cast<std::uint32_t>(packed) & rec_mask;
      const std::size_t dup = (packed >> rec_bits) & dup_mask;
      const std::size_t trail = (packed >> (rec_bits + dup_bits)) & trail_mask;
      if (dup + trail > klen) fail("a key of tag " + tag.name + " is longer than the key length");
      const std::size_t stored = klen - dup - trail;
      if (tail < floor + stored) fail("the keys of a leaf of tag " + tag.name + " overlap");
      tail -= stored;
      // A sink that wants only record numbers is spared the rebuilding of keys, while the range
      // checks above still run for it.
      if constexpr (std::decay_t<Sink>::keys) {
        // `key` still holds the key before, so the repeated leading bytes are already in place.
        // After "ABCD", an entry with 2 repeated and 1 padding byte copies its one stored byte to
        // the third place and pads the fourth, which gives "ABX ". Keys must therefore be rebuilt
        // in order from the start of a leaf.
        std::memcpy(key.data() + dup, p + tail, stored);
        std::memset(key.data() + dup + stored, pad, trail);
        // A sink that returns a bool can end the walk early; one that returns nothing sees the
        // chain to its end.
        if constexpr (std::is_same_v<decltype(sink(key, recno)), bool>) {
          if (!sink(key, recno)) return;
        } else {
          sink(key, recno);
        }
      } else {
        sink(recno);
      }
    }
    // Other pages of the chain are found through their links alone; the level above is not
    // consulted.
    const std::uint32_t right = le32(p + 8);
    if (right == kNone || right == 0) break;
    p = page(right);
  }
}

namespace {
struct RecordSink {
  static constexpr bool keys = false;
  std::vector<std::size_t>* out;
  void operator()(std::uint32_t r) const { out->push_back(r); }
};
struct EntrySink {
  static constexpr bool keys = true;
  std::vector<Entry>* out;
  void operator()(const std::string& k, std::uint32_t r) const { out->push_back({k, r}); }
};
}  // namespace

void IndexFile::records(const TagHeader& tag, std::vector<std::size_t>& out) const {
  // The padding passed here does not matter, as RecordSink has no keys rebuilt.
  walk(tag, true, RecordSink{&out});
}

// Each interior entry holds the last key below it: down the first child whose last key is not
// below `key`, where the first entry of that key (or of the next one above it) lies; without a
// key, down the first child of each page to the tag's first leaf. Null when `key` is above every
// key of the tag. No descent visits more pages than the file has.
const char* IndexFile::leaf_for(const TagHeader& tag, const std::string* key) const {
  const std::size_t klen = static_cast<std::size_t>(tag.key_length);
  const std::size_t limit = file_.size() / kPage;
  std::size_t visited = 0;
  const char* p = page(root_of(tag));
  while (!(le16(p) & 2)) {
    if (++visited > limit) fail("the tree of tag " + tag.name + " loops");
    const std::uint16_t n = le16(p + 2);
    // The limit on the count also keeps the comparisons and the child pointer below inside the
    // page.
    if (n == 0 || n > kInteriorRoom / (klen + 8)) fail("an interior page of tag " + tag.name + " has a bad key count");
    std::size_t i = 0;
    // The comparison is strict, so a child whose last key equals `key` is taken rather than passed
    // over: with last keys B, D, D and key D the second child is chosen, because the first D may
    // lie there. An entry's record number plays no part.
    if (key)
      while (i < n && std::memcmp(p + 12 + i * (klen + 8), key->data(), klen) < 0) ++i;
    if (i == n) return nullptr;
    p = page(be32(p + 12 + i * (klen + 8) + klen + 4));
  }
  return p;
}

namespace {
struct FromSink {
  static constexpr bool keys = true;
  const std::string* key;
  const std::function<bool(const std::string&, std::uint32_t)>* sink;
  bool operator()(const std::string& k, std::uint32_t r) const {
    if (std::memcmp(k.data(), key->data(), key->size()) < 0) return true;  // before the key, in its leaf
    return (*sink)(k, r);
  }
};
}  // namespace

bool IndexFile::entries_from(const TagHeader& tag, bool character, const std::string& key,
                             const std::function<bool(const std::string&, std::uint32_t)>& sink) const {
  // A false answer means the search could not be made (a key of the wrong length, or a descending
  // tag, whose order this descent does not follow) and the sink was not called. True is also the
  // answer when no entry lies at or above the key.
  if (key.size() != static_cast<std::size_t>(tag.key_length) || tag.descending) return false;
  if (const char* p = leaf_for(tag, &key)) leaves(tag, character, p, FromSink{&key, &sink});
  return true;
}

std::size_t IndexFile::entry_count(const TagHeader& tag) const {
  const std::size_t limit = file_.size() / kPage;
  // Adds up the counts in the leaf headers without decoding an entry, so a damaged entry is not
  // noticed here.
  const char* p = leaf_for(tag, nullptr);
  std::size_t count = 0;
  std::size_t visited = 0;
  for (;;) {
    if (++visited > limit) fail("the leaves of tag " + tag.name + " loop");
    if (!(le16(p) & 2)) fail("a leaf of tag " + tag.name + " links to an interior page");
    count += le16(p + 2);
    const std::uint32_t right = le32(p + 8);
    if (right == kNone || right == 0) break;
    p = page(right);
  }
  return count;
}

bool IndexFile::layout(const TagHeader& tag, bool character, Layout& out) const {
  // Reads the tree level by level from the root and records the pages, child ranges, counts and
  // last keys that update_tag() works from. False means that the tree is sound enough to read but
  // not regular enough to change in place; `out` may then be partly filled and is of no use. A
  // pointer outside the file throws instead, through page().
  out = {};
  const std::size_t klen = static_cast<std::size_t>(tag.key_length);
  const std::size_t per_page = kInteriorRoom / (klen + 8);
  const std::size_t limit = file_.size() / kPage;
  std::vector<std::uint32_t> level{root_of(tag)};
  std::vector<Entry> lasts;  // of the level's pages, as the entries above them hold them
  std::vector<Layout::Upper> upper;  // root first
  std::size_t visited = 0;
  // The first page decides whether the level consists of leaves. The loop below then answers false
  // if another page of an interior level is a leaf, so mixed depths do not get through.
  while (!(le16(page(level[0])) & 2)) {
    Layout::Upper u;
    std::vector<std::uint32_t> below;
    std::vector<Entry> below_last;
    for (std::uint32_t offset : level) {
      if (++visited > limit) return false;
      const char* p = page(offset);
      const std::size_t n = le16(p + 2);
      if ((le16(p) & 2) || n == 0 || n > per_page) return false;
      u.first.push_back(static_cast<std::uint32_t>(below.size()));
      for (std::size_t i = 0; i < n; ++i) get_interior_entry(p, i, klen, below_last.emplace_back(), below.emplace_back());
    }
    u.first.push_back(static_cast<std::uint32_t>(below.size()));
    u.page = std::move(level);
    upper.push_back(std::move(u));
    level = std::move(below);
    lasts = std::move(below_last);
  }
  for (std::size_t i = 0; i < level.size(); ++i) {
    if (++visited > limit) return false;
    const char* p = page(level[i]);
    const std::uint32_t right = le32(p + 8);
    // The chain of leaves has to run in the order in which the tree lists them, and end with the
    // last one. update_tag() derives a leaf's brothers from its place in the level, so a different
    // chain would be broken by its writes.
    const bool chained = i + 1 < level.size() ? right == level[i + 1] : right == kNone || right == 0;
    if (!(le16(p) & 2) || !chained) return false;
    out.count.push_back(le16(p + 2));
  }
  // When the root is itself a leaf there is no page above it to give its last key, so the entries
  // are read for it.
  if (upper.empty()) {
    std::vector<Entry> e;
    leaves(tag, character, page(level[0]), EntrySink{&e});
    lasts = {e.empty() ? Entry{std::string(klen, character ? ' ' : '\0'), 0} : e.back()};
  }
  out.header = tag.offset;
  out.leaf = std::move(level);
  out.last = std::move(lasts);
  // The levels were gathered from the root down; Layout keeps them from the leaves up, so that
  // upper[0] lies directly above the leaves.
  out.upper.assign(std::make_move_iterator(upper.rbegin()), std::make_move_iterator(upper.rend()));
  count_runs(out);
  return true;
}

bool IndexFile::unfinished() const {
  return file_.size() >= kUnfinishedAt + 4 && le32(file_.data() + kUnfinishedAt) == kUnfinished;
}

bool IndexFile::still_current() { return !file_.removed(); }

std::vector<Entry> IndexFile::entries(const TagHeader& tag, bool character) const {
  std::vector<Entry> out;
  walk(tag, character, EntrySink{&out});
  return out;
}

void IndexFile::open(const fs::path& path) {
  tags_.clear();
  file_.open(path, false);
  // The directory's header and at least one page of its tree have to be there.
  if (file_.size() < 1024 + kPage) fail("too short");
  const char* h = file_.data();
  const int dir_length = le16(h + 12);
  if (dir_length < 1 || dir_length > 240) fail("the tag directory has a bad key length");
  version_ = le32(h + 8);
  TagHeader directory;
  directory.name = "(directory)";
  directory.key_length = dir_length;
  directory.root = le32(h);
  std::vector<Entry> names;
  // The directory is read like any tag, its keys being names and its record numbers the offsets of
  // tag headers.
  walk(directory, true, EntrySink{&names});
  for (const auto& e : names) {
    TagHeader t;
    // A name ends at the first zero byte or before its trailing spaces, so directories padded
    // either way give the same name.
    t.name = upper(rtrim(std::string_view(e.key).substr(0, e.key.find('\0'))));
    t.offset = e.recno;
    // The whole 1024 bytes are checked here because the expression pool is read up to its last
    // byte further down.
    if (t.offset % kPage != 0 || t.offset < 1024 || std::size_t(t.offset) + 1024 > file_.size())
      fail("the header of tag " + t.name + " is out of range");
    const char* th = file_.data() + t.offset;
    t.root = le32(th);
    t.key_length = le16(th + 12);
    if (t.key_length < 1 || t.key_length > 240) fail("tag " + t.name + " has a bad key length");
    const unsigned char options = static_cast<unsigned char>(th[14]);
    t.unique = options & 0x01;
    t.descending = le16(th + 502) != 0;
    const char* pool = th + 512;
    const std::size_t key_end = std::find(pool, pool + 512, '\0') - pool;
    // Without a closing zero inside the pool, the place where the condition starts would lie
    // beyond it.
    if (key_end == 512) fail("the key expression of tag " + t.name + " is not terminated");
    t.expression = trim(std::string_view(pool, key_end));
    if (options & 0x08) {
      // The condition starts after the zero of the key expression and ends at its own zero or at
      // the end of the pool.
      const char* cond = pool + key_end + 1;
      const std::size_t room = 512 - key_end - 1;
      const std::size_t cond_end = std::find(cond, cond + room, '\0') - cond;
      t.condition = trim(std::string_view(cond, cond_end));
    }
    if (t.expression.empty()) fail("tag " + t.name + " has no key expression");
    // Called only for its range check: a bad root pointer fails when the file is opened rather
    // than at the first lookup.
    page(t.root);
    tags_.push_back(std::move(t));
  }
}

namespace {

// Writes all `n` bytes at `offset`, going on after a short write and trying again after a signal.
// A write of no bytes counts as a failure, as the loop could otherwise run for ever. Bytes already
// written stay when it throws.
void pwrite_all(int fd, const fs::path& path, const void* bytes, std::size_t n, std::uint64_t offset) {
  const char* p = static_cast<const char*>(bytes);
  while (n > 0) {
    const ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(offset));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) throw XbaseError(path.string() + ": cannot write the index file (" + std::strerror(errno) + ")");
    p += w, n -= static_cast<std::size_t>(w), offset += static_cast<std::uint64_t>(w);
  }
}

// Where a change puts its new pages: one after another past the end of the file open as `fd`.
class PageEnd {
 public:
  PageEnd(int fd, const fs::path& path) : path_(path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw XbaseError(path.string() + ": cannot read the index file");
    // Rounded up to a whole page, since page pointers have to be multiples of 512: a file of 1300
    // bytes gets its next page at 1536.
    end_ = (static_cast<std::uint64_t>(st.st_size) + kPage - 1) / kPage * kPage;
  }
  std::uint64_t end() const { return end_; }
  // Hands out an offset only. The file grows when the page is written, so pages allocated for a
  // change that is given up cost nothing.
  std::uint32_t allocate() {
    // Offsets are kept in four bytes throughout the format, so a page that would end beyond that
    // range is refused.
    if (end_ + kPage > 0xFFFFFFFFull) throw XbaseError(path_.string() + ": the index file is full");
    const auto at = static_cast<std::uint32_t>(end_);
    end_ += kPage;
    return at;
  }

 private:
  const fs::path& path_;
  std::uint64_t end_;
};

// The pages of one level that a change writes again, by place in the level: whole, or only
// their links to their brothers. They are few beside the level, so they are kept apart from it
// and their places moved as pages go in or out before them.
class Marks {
 public:
  static constexpr char kWhole = 1, kLinks = 2;
  explicit Marks(std::size_t size) : size_(size) {}
  void whole(std::size_t i) { marks_[i] = kWhole; }
  void relink(std::size_t i) {
    // An existing mark is kept, so a page to be written whole is not reduced to its links. A place
    // past the end is ignored, which lets callers name the page after a change without asking
    // whether there is one.
    if (i < size_) marks_.emplace(i, kLinks);
  }
  // Marks behind `i` move up by `n`: with pages 3 and 7 marked, two pages put in after 3 turn the
  // 7 into 9. The new pages get no mark here; the caller sets them.
  void insert_after(std::size_t i, std::size_t n) {
    shift(i + 1, static_cast<long>(n));
    size_ += n;
  }
  // Later marks move down by one, so afterwards `i` names the page that followed the one taken
  // out.
  void erase(std::size_t i) {
    marks_.erase(i);
    shift(i + 1, -1);
    --size_;
  }
  auto begin() const { return marks_.begin(); }
  auto end() const { return marks_.end(); }

 private:
  void shift(std::size_t from, long by) {
    if (by == 0) return;
    std::map<std::size_t, char> moved;
    for (const auto& [i, how] : marks_) moved.emplace(i >= from ? static_cast<std::size_t>(static_cast<long>(i) + by) : i, how);
    marks_.swap(moved);
  }
  std::size_t size_;
  std::map<std::size_t, char> marks_;
};

// The entries of a leaf page; false when the page is not a leaf or its entries run out of it.
bool decode_leaf(const char* p, std::size_t klen, char pad, std::vector<Entry>& out) {
  // Makes the same checks as IndexFile::leaves(), but on a page in a plain buffer and with false
  // as the answer instead of an exception, so each caller can choose how to fail. `out` may be
  // partly filled when the answer is false.
  const std::size_t n = le16(p + 2);
  const std::uint32_t rec_mask = le32(p + 14);
  const int rec_bits = static_cast<unsigned char>(p[20]), dup_bits = static_cast<unsigned char>(p[21]);
  const int trail_bits = static_cast<unsigned char>(p[22]), holding = static_cast<unsigned char>(p[23]);
  if (!(le16(p) & 2) || holding < 1 || holding > 8 || rec_bits + dup_bits + trail_bits > holding * 8 || rec_bits > 32 ||
      dup_bits > 16 || trail_bits > 16 || n * holding > kLeafRoom)
    return false;
  out.clear();
  std::string key(klen, pad);
  std::size_t tail = kPage;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t packed = 0;
    const auto* e = reinterpret_cast<const unsigned char*>(p + 24 + i * holding);
    for (int b = holding - 1; b >= 0; --b) packed = packed << 8 | e[b];
    const std::size_t dup = (packed >> rec_bits) & ((1ull << dup_bits) - 1);
    const std::size_t trail = (packed >> (rec_bits + dup_bits)) & ((1ull << trail_bits) - 1);
    // The first test has to stand before the second: the subtraction there would wrap round if the
    // two counts exceeded the key length.
    if (dup + trail > klen || tail < 24 + n * holding + (klen - dup - trail)) return false;
    const std::size_t stored = klen - dup - trail;
    tail -= stored;
    std::memcpy(key.data() + dup, p + tail, stored);
    std::memset(key.data() + dup + stored, pad, trail);
    out.push_back({key, static_cast<std::uint32_t>(packed) & rec_mask});
  }
  return true;
}

// Reads through the descriptor at an offset remembered in a Layout. A page there that is not a
// leaf means that the Layout no longer describes the file, which is thrown as damage rather than
// written over.
std::vector<Entry> read_leaf(int fd, const fs::path& path, std::uint32_t offset, std::size_t klen, char pad) {
  char p[kPage];
  if (::pread(fd, p, kPage, offset) != static_cast<ssize_t>(kPage))
    throw XbaseError(path.string() + ": cannot read the index file");
  std::vector<Entry> out;
  if (!decode_leaf(p, klen, pad, out)) throw XbaseError(path.string() + ": damaged index file (a leaf changed under us)");
  return out;
}

}  // namespace

// Takes out and puts in entries by position and keeps `layout` in step with the file. The changed
// leaves are decoded and edited in memory, then written from the bottom level up, and the tag's
// root pointer comes last. False means that nothing was written and the tree should be built
// whole. An exception can leave both the layout and the file partly changed, so the layout must
// not be used after one.
bool update_tag(int fd, const fs::path& path, Layout& layout, int key_length, bool character, const Change& change) {
  const std::size_t klen = static_cast<std::size_t>(key_length);
  const char pad = character ? ' ' : '\0';
  constexpr std::size_t kRun = Layout::kRun;
  if (layout.leaf.empty() || layout.run.size() != (layout.leaf.size() + kRun - 1) / kRun) return false;
  PageEnd end(fd, path);

  // The leaves that change, decoded, with their key counts before; counts follow every step.
  struct Dirty {
    // Kept so that the counts can be put back if the change is given up before anything is
    // written.
    std::uint32_t count_before;
    std::vector<Entry> entries;
  };
  std::map<std::size_t, Dirty> dirty;
  auto entries = [&](std::size_t li) -> std::vector<Entry>& {
    auto it = dirty.find(li);
    if (it == dirty.end()) {
      std::vector<Entry> e = read_leaf(fd, path, layout.leaf[li], klen, pad);
      // The count on disk is compared with the remembered one before this change alters it, so
      // entries(li) has to be called ahead of recount(li).
      if (e.size() != layout.count[li]) throw XbaseError(path.string() + ": damaged index file (a leaf changed under us)");
      it = dirty.emplace(li, Dirty{layout.count[li], std::move(e)}).first;
    }
    return it->second.entries;
  };
  auto recount = [&](std::size_t li, bool more) {
    if (more) {
      ++layout.count[li];
      ++layout.run[li / kRun];
    } else {
      --layout.count[li];
      --layout.run[li / kRun];
    }
  };
  // The leaf that holds `place` (adding: or where it goes, at the end of the leaf before).
  auto locate = [&](std::size_t place, bool adding) {
    // Passes over whole runs first, then over single leaves. With leaves of 3 and 4 keys, position
    // 3 is the first entry of the second leaf when removing, but the end of the first leaf when
    // adding; the looser comparison for adding also keeps such a position from slipping into the
    // next run.
    std::size_t acc = 0, r = 0;
    while (r < layout.run.size() && (adding ? place > acc + layout.run[r] : place >= acc + layout.run[r]))
      acc += layout.run[r++];
    for (std::size_t li = r * kRun; li < layout.count.size(); ++li) {
      if (place < acc + layout.count[li] || (adding && place == acc + layout.count[li])) return std::pair{li, place - acc};
      acc += layout.count[li];
    }
    throw XbaseError(path.string() + ": the index file does not hold the tag's place " + std::to_string(place));
  };
  std::vector<std::size_t> removed = change.removed;
  // Highest position first, so that those still to come keep their meaning: taking out 2 before 5
  // would make 5 name the entry that stood at 6.
  std::sort(removed.rbegin(), removed.rend());
  for (std::size_t place : removed) {
    auto [li, local] = locate(place, false);
    auto& e = entries(li);
    e.erase(e.begin() + static_cast<std::ptrdiff_t>(local));
    recount(li, false);
  }
  // Added entries go in one by one in the order given, so each position counts the entries as they
  // stand after the removals and the additions before it.
  for (const auto& [place, entry] : change.added) {
    auto [li, local] = locate(place, true);
    auto& e = entries(li);
    e.insert(e.begin() + static_cast<std::ptrdiff_t>(local), entry);
    recount(li, true);
  }
  // A tree that shrinks to one leaf or none is better written whole.
  std::size_t emptied = 0;
  for (const auto& [li, d] : dirty) emptied += d.entries.empty() ? 1 : 0;
  const std::size_t left = layout.leaf.size() - emptied;
  if (left == 0 || (layout.leaf.size() > 1 && left == 1)) {
    // Up to here only the key counts and their runs have changed; the other parts of the layout
    // are untouched, so restoring these two brings it back to what the file holds.
    for (const auto& [li, d] : dirty) layout.count[li] = d.count_before;
    count_runs(layout);
    return false;
  }

  // Each level is changed from its last changed page to its first, so that pages put in or
  // taken out move only pages done already.
  auto parent_of = [&](std::size_t u, std::size_t child) {
    const auto& f = layout.upper[u].first;
    // The last page whose first child is not after `child`. The closing total is left out of the
    // search: with 0, 27, 30 child 27 belongs to page 1.
    return static_cast<std::size_t>(std::upper_bound(f.begin(), f.end() - 1, child) - f.begin()) - 1;
  };
  auto shift_parents = [&](std::size_t u, std::size_t q, long by) {
    auto& f = layout.upper[u].first;
    // Moves the child ranges of the pages after `q`, the closing total included; the range of `q`
    // itself grows or shrinks by this alone.
    for (std::size_t i = q + 1; i < f.size(); ++i) f[i] = static_cast<std::uint32_t>(static_cast<long>(f[i]) + by);
  };
  std::set<std::size_t> parents;  // the changed pages of the level above
  {
    Marks mark(layout.leaf.size());
    std::map<std::uint32_t, std::string> fresh;  // the leaves written whole, by offset
    bool moved = false;
    for (auto it = dirty.rbegin(); it != dirty.rend(); ++it) {
      const std::size_t li = it->first;
      const std::vector<Entry>& e = it->second.entries;
      const bool above = !layout.upper.empty();
      // Looked up before this leaf changes the level. Earlier rounds handled only leaves further
      // on, so the ranges up to this one still hold.
      const std::size_t q = above ? parent_of(0, li) : 0;
      if (above) parents.insert(q);
      const auto at = static_cast<std::ptrdiff_t>(li);
      if (e.empty()) {  // the leaf leaves the chain (another one stays)
        layout.leaf.erase(layout.leaf.begin() + at);
        layout.count.erase(layout.count.begin() + at);
        layout.last.erase(layout.last.begin() + at);
        // After the erase, `li` names the former right brother; it and the leaf before now have to
        // point to each other. The page taken out is not written again and simply has no pointer
        // left to it.
        mark.erase(li);
        if (li > 0) mark.relink(li - 1);
        mark.relink(li);
        if (above) shift_parents(0, q, -1);
        moved = true;
        continue;
      }
      std::string pages;
      // Writes into a buffer of its own to find out how many pages the entries now need; the
      // offsets it returns are not places in the file.
      Level part = write_leaves(pages, e, key_length, pad);
      if (part.offset.size() > 1) {
        // Overflowed: split into pages of about equal counts rather than full ones and a
        // remainder, so that the next key put in at the same place does not split it again.
        const std::size_t parts = part.offset.size();
        std::string even;
        Level split;
        for (std::size_t p = 0; p < parts; ++p) {
          // 7 entries for 2 pages are cut into 3 and 4. Should a slice still need more than one
          // page, all its pages are kept and the count below rises accordingly.
          const std::vector<Entry> slice(e.begin() + static_cast<std::ptrdiff_t>(e.size() * p / parts),
                                         e.begin() + static_cast<std::ptrdiff_t>(e.size() * (p + 1) / parts));
          const Level one = write_leaves(even, slice, key_length, pad);
          split.count.insert(split.count.end(), one.count.begin(), one.count.end());
          split.last.insert(split.last.end(), one.last.begin(), one.last.end());
          split.offset.insert(split.offset.end(), one.offset.begin(), one.offset.end());
        }
        pages.swap(even);
        part = std::move(split);
      }
      const std::size_t k = part.offset.size();
      // The first part stays at the leaf's old offset, so the link from the left brother and the
      // pointer from the page above remain right.
      layout.count[li] = part.count[0];
      layout.last[li] = part.last[0];
      mark.whole(li);
      fresh[layout.leaf[li]] = pages.substr(0, kPage);
      if (k == 1) continue;
      // Overflowed: the rest go into new pages after it.
      for (std::size_t n = 1; n < k; ++n) {
        const std::uint32_t page = end.allocate();
        const auto to = at + static_cast<std::ptrdiff_t>(n);
        layout.leaf.insert(layout.leaf.begin() + to, page);
        layout.count.insert(layout.count.begin() + to, part.count[n]);
        layout.last.insert(layout.last.begin() + to, part.last[n]);
        fresh[page] = pages.substr(n * kPage, kPage);
      }
      mark.insert_after(li, k - 1);
      for (std::size_t n = 1; n < k; ++n) mark.whole(li + n);
      // The leaf behind the new pages keeps its entries, but its left link has to name the last
      // new page.
      mark.relink(li + k);
      if (above) shift_parents(0, q, static_cast<long>(k - 1));
      moved = true;
    }
    // Leaves have changed places, and with them the runs they fall in. If none moved, recount()
    // has already kept the sums right.
    if (moved) count_runs(layout);
    const std::size_t n = layout.leaf.size();
    if (layout.upper.empty() && n > 1) {
      // The only leaf has split, so a page is needed above it. It gets its place here and its
      // contents in the loop over the upper levels, which is why it is entered in `parents`.
      layout.upper.push_back({{end.allocate()}, {0, static_cast<std::uint32_t>(n)}});
      parents = {0};
    }
    const std::uint16_t attr = layout.upper.empty() ? 3 : 2;
    // Written only now, when all the places in the level are final, since the links are taken from
    // the neighbours' places.
    for (const auto& [i, how] : mark) {
      const std::uint32_t left = i ? layout.leaf[i - 1] : kNone, right = i + 1 < n ? layout.leaf[i + 1] : kNone;
      if (how == Marks::kWhole) {
        std::string& page = fresh[layout.leaf[i]];
        // write_leaves() left a plain leaf without brothers; the root bit and the links are filled
        // in here.
        put_le16(page.data(), attr);
        put_le32(page.data() + 4, left);
        put_le32(page.data() + 8, right);
        pwrite_all(fd, path, page.data(), kPage, layout.leaf[i]);
      } else {
        // Rewrites just the first 12 bytes: attribute, count and the two links. The count is the
        // one already there, and the packed entries behind it are not touched.
        char links[12];
        put_le16(links, attr);
        put_le16(links + 2, static_cast<std::uint16_t>(layout.count[i]));
        put_le32(links + 4, left);
        put_le32(links + 8, right);
        pwrite_all(fd, path, links, sizeof links, layout.leaf[i]);
      }
    }
  }

  // The levels above: each changed page is written again with its children's last keys; one
  // with too many children splits, one with none leaves its level, and a root that split gets
  // a level above it.
  const std::size_t per_page = kInteriorRoom / (klen + 8);
  auto last_of = [&](std::size_t u, std::size_t child) -> const Entry& {
    // The last entry below page `child` of the level under upper[u].
    for (std::size_t l = u; l-- > 0;) child = layout.upper[l].first[child + 1] - 1;
    return layout.last[child];
  };
  // The size is asked again on each round because a root that splits adds a level, which then has
  // to be written too.
  for (std::size_t u = 0; u < layout.upper.size(); ++u) {
    Layout::Upper& level = layout.upper[u];
    Marks mark(level.page.size());
    std::set<std::size_t> next;
    for (auto it = parents.rbegin(); it != parents.rend(); ++it) {
      const std::size_t q = *it;
      const bool above = u + 1 < layout.upper.size();
      const std::size_t pq = above ? parent_of(u + 1, q) : 0;
      if (above) next.insert(pq);
      const auto at = static_cast<std::ptrdiff_t>(q);
      // The level below has already adjusted these ranges, so the difference is the new number of
      // children.
      const std::size_t from = level.first[q], children = level.first[q + 1] - from;
      if (children == 0) {
        level.page.erase(level.page.begin() + at);
        level.first.erase(level.first.begin() + at);
        mark.erase(q);
        if (q > 0) mark.relink(q - 1);
        mark.relink(q);
        if (above) shift_parents(u + 1, pq, -1);
        continue;
      }
      mark.whole(q);
      // 28 children where 27 fit make two pages of 14 each, not one of 27 and one of 1.
      const std::size_t k = (children + per_page - 1) / per_page;
      if (k == 1) continue;
      for (std::size_t n = 1; n < k; ++n) {
        const auto to = at + static_cast<std::ptrdiff_t>(n);
        level.page.insert(level.page.begin() + to, end.allocate());
        level.first.insert(level.first.begin() + to, static_cast<std::uint32_t>(from + children * n / k));
      }
      mark.insert_after(q, k - 1);
      for (std::size_t n = 1; n < k; ++n) mark.whole(q + n);
      mark.relink(q + k);
      if (above) shift_parents(u + 1, pq, static_cast<long>(k - 1));
    }
    const std::size_t n = level.page.size();
    if (u + 1 == layout.upper.size() && n > 1) {
      // Adding to `upper` can move its elements, so the reference `level` is not used after this.
      layout.upper.push_back({{end.allocate()}, {0, static_cast<std::uint32_t>(n)}});
      next = {0};
    }
    Layout::Upper& done = layout.upper[u];  // the push may have moved it
    // Only the page of the topmost level carries the root bit. A former root that split is marked
    // whole and so loses it here.
    const std::uint16_t attr = u + 1 == layout.upper.size() ? 1 : 0;
    for (const auto& [i, how] : mark) {
      char page[kPage] = {};
      const std::size_t children = done.first[i + 1] - done.first[i];
      put_le16(page, attr);
      put_le16(page + 2, static_cast<std::uint16_t>(children));
      put_le32(page + 4, i ? done.page[i - 1] : kNone);
      put_le32(page + 8, i + 1 < n ? done.page[i + 1] : kNone);
      if (how == Marks::kLinks) {
        pwrite_all(fd, path, page, 12, done.page[i]);
        continue;
      }
      for (std::size_t c = 0; c < children; ++c) {
        const std::size_t child = done.first[i] + c;
        put_interior_entry(page, c, klen, last_of(u, child), u == 0 ? layout.leaf[child] : layout.upper[u - 1].page[child]);
      }
      pwrite_all(fd, path, page, kPage, done.page[i]);
    }
    parents = std::move(next);
  }
  char root[4];
  // The root is the only leaf or the one page of the top level. It is written after the pages it
  // leads to, so a new root is in the file before the header names it.
  put_le32(root, layout.upper.empty() ? layout.leaf[0] : layout.upper.back().page[0]);
  pwrite_all(fd, path, root, 4, layout.header);
  return true;
}

namespace {

// One tag's tree as a writer finds it down from its root, for changes found by key: the pages
// read on the way are changed in memory, and written only once every change has found its place.
class KeyedTree {
 public:
  struct Unfit {};  // the tree is not as this writer can follow: nothing is written
  // The order of entries in the tree: by key, turned round for a descending tag, then by record
  // number, which ascends in both cases. With equal keys the record number makes each entry's
  // place unique, so remove() can find exactly the one meant.
  struct Before {
    bool descending;
    bool operator()(const Entry& a, const Entry& b) const {
      if (a.key != b.key) return descending ? a.key > b.key : a.key < b.key;
      return a.recno < b.recno;
    }
  };
  Before before() const { return {descending_}; }

  KeyedTree(int fd, const fs::path& path, std::uint32_t header, int key_length, bool character, bool descending)
      : fd_(fd), path_(path), header_(header), key_length_(key_length), klen_(static_cast<std::size_t>(key_length)),
        pad_(character ? ' ' : '\0'), descending_(descending), per_page_(kInteriorRoom / (klen_ + 8)), end_(fd, path) {
    // The root is taken from the file as it stands now, not from an earlier reading, since a split
    // may have moved it.
    char r[4];
    if (::pread(fd, r, 4, header) != 4) throw XbaseError(path.string() + ": cannot read the index file");
    root_ = le32(r);
  }

  void remove(const Entry& e) {
    std::uint32_t leaf = 0;
    std::vector<Step> path = descend(e, false, leaf);
    Node& n = node(leaf);
    auto it = std::lower_bound(n.entries.begin(), n.entries.end(), e, before());
    // Key and record number must both match. An entry that is missing means the tree is not in the
    // expected order or does not match the change, so the attempt is given up.
    if (it == n.entries.end() || it->key != e.key || it->recno != e.recno) throw Unfit{};
    // Asked before the erase, which makes the iterator invalid.
    const bool last = it + 1 == n.entries.end();
    n.entries.erase(it);
    n.dirty = true;
    if (n.entries.empty()) {
      take_out(path, leaf);
      return;
    }
    // Has to come before settle(): a split shifts the children in the pages above, and the places
    // noted in `path` would no longer be right.
    if (last) fix_last(path, n.entries.back());
    settle(path, leaf);  // the key after the one taken out may need more bytes
  }

  void add(const Entry& e) {
    std::uint32_t leaf = 0;
    std::vector<Step> path = descend(e, true, leaf);
    Node& n = node(leaf);
    auto it = std::lower_bound(n.entries.begin(), n.entries.end(), e, before());
    // The same key for the same record is refused, so an entry cannot be put in twice.
    if (it != n.entries.end() && it->key == e.key && it->recno == e.recno) throw Unfit{};
    const bool last = it == n.entries.end();
    n.entries.insert(it, e);
    n.dirty = true;
    if (last) fix_last(path, e);
    settle(path, leaf);
  }

  void write() {
    std::vector<std::pair<std::uint32_t, std::string>> pending;  // all made before any is written
    for (auto& [offset, n] : nodes_) {
      if (!n.dirty) continue;
      // Decided at this point because the root may have moved while changes were made. A former
      // root that split is dirty, so it is written again without the root bit.
      const std::uint16_t root = offset == root_ ? 1 : 0;
      std::string page;
      if (n.leaf) {
        write_leaves(page, n.entries, key_length_, pad_);
        if (page.size() != kPage) throw Unfit{};  // settled: cannot happen
        put_le16(page.data(), static_cast<std::uint16_t>(2 | root));
      } else {
        page.assign(kPage, '\0');
        put_le16(page.data(), root);
        put_le16(page.data() + 2, static_cast<std::uint16_t>(n.entries.size()));
        for (std::size_t c = 0; c < n.entries.size(); ++c) put_interior_entry(page.data(), c, klen_, n.entries[c], n.child[c]);
      }
      put_le32(page.data() + 4, n.left);
      put_le32(page.data() + 8, n.right);
      pending.emplace_back(offset, std::move(page));
    }
    for (const auto& [offset, page] : pending) pwrite_all(fd_, path_, page.data(), kPage, offset);
    // The header changes only when there is a new root, and after that root's page has been
    // written.
    if (root_moved_) {
      char r[4];
      put_le32(r, root_);
      pwrite_all(fd_, path_, r, 4, header_);
    }
  }

 private:
  struct Node {
    bool leaf = false;
    std::uint32_t left = kNone, right = kNone;
    std::vector<Entry> entries;         // a leaf's entries; an interior page's last entry below each child
    std::vector<std::uint32_t> child;   // an interior page's children
    bool dirty = false;
  };
  struct Step {
    std::uint32_t page;  // an interior page on the way down
    std::size_t at;      // and the child taken there
  };


  Node& node(std::uint32_t offset) {
    auto it = nodes_.find(offset);
    // A page already read is returned with its changes so far, so several changes to one page add
    // up and are written once.
    if (it != nodes_.end()) return it->second;
    // Pages this change allocated are not on disk yet, but settle() puts them into nodes_ before
    // asking for them, so they are found above and do not come this far.
    if (offset % kPage != 0 || offset < 1024 || offset + std::uint64_t{kPage} > end_.end()) throw Unfit{};
    char p[kPage];
    const ssize_t got = ::pread(fd_, p, kPage, offset);
    if (got < 0) throw XbaseError(path_.string() + ": cannot read the index file (" + std::strerror(errno) + ")");
    if (got != static_cast<ssize_t>(kPage)) throw Unfit{};
    Node n;
    n.leaf = le16(p) & 2;
    // Both ways of writing "no brother" become kNone, so the code that relinks pages has one value
    // to test.
    auto link = [](std::uint32_t v) { return v == 0 ? kNone : v; };
    n.left = link(le32(p + 4));
    n.right = link(le32(p + 8));
    if (n.leaf) {
      if (!decode_leaf(p, klen_, pad_, n.entries)) throw Unfit{};
    } else {
      const std::size_t count = le16(p + 2);
      if (count == 0 || count > per_page_) throw Unfit{};
      n.entries.resize(count);
      n.child.resize(count);
      for (std::size_t c = 0; c < count; ++c) get_interior_entry(p, c, klen_, n.entries[c], n.child[c]);
    }
    return nodes_.emplace(offset, std::move(n)).first->second;
  }

  // The interior pages from the root to the leaf where `e` is or goes: down the first child whose
  // last entry is not before it (adding one past every entry: down the last).
  std::vector<Step> descend(const Entry& e, bool adding, std::uint32_t& leaf) {
    std::vector<Step> path;
    std::uint32_t p = root_;
    for (;;) {
      // Child pointers that lead in a circle would otherwise keep the descent going for ever.
      if (path.size() > 32) throw Unfit{};
      const Node& n = node(p);
      if (n.leaf) break;
      std::size_t at = static_cast<std::size_t>(
          std::lower_bound(n.entries.begin(), n.entries.end(), e, before()) - n.entries.begin());
      if (at == n.entries.size()) {
        if (!adding) throw Unfit{};
        // An entry beyond all others goes to the end of the last child; add() then raises the last
        // entries on the way up through fix_last().
        at = n.entries.size() - 1;
      }
      path.push_back({p, at});
      p = n.child[at];
    }
    leaf = p;
    return path;
  }

  // The page below `path` has a new last entry: so do the pages above it whose last child it is.
  void fix_last(const std::vector<Step>& path, const Entry& last) {
    for (std::size_t l = path.size(); l-- > 0;) {
      Node& parent = node(path[l].page);
      parent.entries[path[l].at] = last;
      parent.dirty = true;
      // Further up, the last entry comes from a later child, so it has not changed.
      if (path[l].at + 1 != parent.entries.size()) break;
    }
  }

  bool fits(const Node& n, std::size_t from, std::size_t to) const {
    if (!n.leaf) return to - from <= per_page_;
    // The size of a leaf depends on shared bytes, padding and the widest record number, so it is
    // found by writing the entries to a scratch buffer. More than one page means they do not fit.
    std::string bytes;
    const std::vector<Entry> part(n.entries.begin() + static_cast<std::ptrdiff_t>(from),
                                  n.entries.begin() + static_cast<std::ptrdiff_t>(to));
    write_leaves(bytes, part, key_length_, pad_);
    return bytes.size() == kPage;
  }

  void set_left(std::uint32_t page, std::uint32_t to) {
    // A brother may belong to another page above and so not have been read yet; node() fetches it,
    // and its new link is written with the rest.
    if (page == kNone) return;
    Node& n = node(page);
    n.left = to;
    n.dirty = true;
  }
  void set_right(std::uint32_t page, std::uint32_t to) {
    if (page == kNone) return;
    Node& n = node(page);
    n.right = to;
    n.dirty = true;
  }

  // A page that overflowed is split into pages of about equal counts (so that the next key put
  // in at the same place does not split it again), the new ones after it; the page above takes
  // them in and may split in turn, and a root that split gets a new root above it.
  void settle(std::vector<Step> path, std::uint32_t offset) {
    for (;;) {
      Node& n = node(offset);
      const std::size_t size = n.entries.size();
      std::size_t parts = 1;
      // Refers to `parts` itself, so the cuts follow as the loop raises it. 7 entries in 2 parts
      // are cut at 0, 3 and 7.
      auto cut = [&](std::size_t p) { return size * p / parts; };
      // Tries one page, then two, and so on until all parts fit, so each node that results can be
      // written as exactly one page, as write() requires.
      for (;; ++parts) {
        if (parts > size) throw Unfit{};
        bool all = true;
        for (std::size_t p = 0; all && p < parts; ++p) all = fits(n, cut(p), cut(p + 1));
        if (all) break;
      }
      if (parts == 1) return;
      std::vector<std::uint32_t> pages{offset};
      for (std::size_t p = 1; p < parts; ++p) pages.push_back(end_.allocate());
      // Copied now because `n` is overwritten below and its right link then names the first new
      // page.
      const std::uint32_t right = n.right;
      std::vector<Node> made(parts);
      for (std::size_t p = 0; p < parts; ++p) {
        Node& m = made[p];
        m.leaf = n.leaf;
        m.dirty = true;
        m.left = p ? pages[p - 1] : n.left;
        m.right = p + 1 < parts ? pages[p + 1] : right;
        m.entries.assign(n.entries.begin() + static_cast<std::ptrdiff_t>(cut(p)),
                         n.entries.begin() + static_cast<std::ptrdiff_t>(cut(p + 1)));
        if (!n.leaf)
          m.child.assign(n.child.begin() + static_cast<std::ptrdiff_t>(cut(p)),
                         n.child.begin() + static_cast<std::ptrdiff_t>(cut(p + 1)));
      }
      for (std::size_t p = 0; p < parts; ++p) nodes_[pages[p]] = std::move(made[p]);  // `n` is now the first part
      set_left(right, pages.back());
      // The root itself split. It stays at its offset as the first child, and a new page above
      // takes over as root; write() stores its offset in the tag's header.
      if (path.empty()) {
        Node top;
        top.dirty = true;
        for (std::size_t p = 0; p < parts; ++p) {
          top.entries.push_back(nodes_[pages[p]].entries.back());
          top.child.push_back(pages[p]);
        }
        root_ = end_.allocate();
        root_moved_ = true;
        nodes_[root_] = std::move(top);
        return;
      }
      const Step up = path.back();
      path.pop_back();
      Node& parent = node(up.page);
      parent.dirty = true;
      // The pointer to the first part is still right, but its last entry now ends earlier.
      parent.entries[up.at] = nodes_[pages[0]].entries.back();
      // Put in from the last part to the first at the same place, which leaves them in order after
      // the first part.
      for (std::size_t p = parts; p-- > 1;) {
        parent.entries.insert(parent.entries.begin() + static_cast<std::ptrdiff_t>(up.at + 1), nodes_[pages[p]].entries.back());
        parent.child.insert(parent.child.begin() + static_cast<std::ptrdiff_t>(up.at + 1), pages[p]);
      }
      // The page above may now hold too many children, so the same steps are applied to it.
      offset = up.page;
    }
  }

  // A page left empty leaves its level (its brothers linked past it) and the page above it; one
  // above left empty leaves in turn. The tag's last page cannot leave: the file is written whole.
  void take_out(std::vector<Step> path, std::uint32_t offset) {
    for (;;) {
      if (path.empty()) throw Unfit{};
      Node& n = node(offset);
      n.dirty = false;  // no longer in the tree; left as it was
      // Both links are copied before the brothers are changed, so that each can be pointed past
      // this page.
      const std::uint32_t left = n.left, right = n.right;
      set_right(left, right);
      set_left(right, left);
      const Step up = path.back();
      path.pop_back();
      Node& parent = node(up.page);
      // If the last child goes, the one before it supplies the last entry of this page, and the
      // pages above have to be told.
      const bool last = up.at + 1 == parent.entries.size();
      parent.entries.erase(parent.entries.begin() + static_cast<std::ptrdiff_t>(up.at));
      parent.child.erase(parent.child.begin() + static_cast<std::ptrdiff_t>(up.at));
      parent.dirty = true;
      if (!parent.entries.empty()) {
        // `path` has already lost the step for `parent`, so this starts with the page above it.
        if (last) fix_last(path, parent.entries.back());
        return;
      }
      offset = up.page;
    }
  }

  int fd_;
  const fs::path& path_;
  std::uint32_t header_;
  int key_length_;
  std::size_t klen_;
  char pad_;
  bool descending_;
  std::size_t per_page_;
  PageEnd end_;
  std::uint32_t root_ = 0;
  bool root_moved_ = false;
  // References to nodes are held while other pages are read or added, as in settle() and
  // take_out(). A std::map keeps them valid when it grows; a container that moves its elements
  // would not.
  std::map<std::uint32_t, Node> nodes_;  // the pages read, by offset
};

}  // namespace

bool update_tag_by_key(int fd, const fs::path& path, std::uint32_t header, int key_length, bool character,
                       bool descending, const KeyedChange& change) {
  try {
    KeyedTree tree(fd, path, header, key_length, character, descending);
    // Removals go first, so an entry taken out and added again within one change is not refused as
    // a duplicate.
    for (const Entry& e : change.removed) tree.remove(e);
    for (const Entry& e : change.added) tree.add(e);
    // The first write of the change. Anything Unfit before this point leaves the file as it was,
    // so false lets the caller build it whole instead; an XbaseError is passed on and, from here,
    // may come after some pages were written.
    tree.write();
    return true;
  } catch (const KeyedTree::Unfit&) {
    return false;
  }
}

// Stores the version in the directory's header at byte 8, where open() and version_on_disk() read
// it. The headers of the tags keep the version they were built with.
void write_version(int fd, const fs::path& path, std::uint32_t version) {
  char v[4];
  put_le32(v, version);
  pwrite_all(fd, path, v, 4, 8);
}

void mark_unfinished(int fd, const fs::path& path, bool unfinished) {
  char v[4];
  // Zero takes the mark away, leaving the reserved bytes as they are in a file that was built
  // whole.
  put_le32(v, unfinished ? kUnfinished : 0);
  pwrite_all(fd, path, v, 4, kUnfinishedAt);
}

bool marked_unfinished(int fd) {
  char v[4];
  // Reads through the descriptor, without an open IndexFile. A file too short to hold the mark
  // counts as not marked.
  return ::pread(fd, v, 4, kUnfinishedAt) == 4 && le32(v) == kUnfinished;
}

void replace_file(const fs::path& path, const std::string& bytes, bool flush) {
  detail::ReplacementFile file(path, bytes, false, flush);
  file.commit();
}

std::uint32_t version_on_disk(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened or is shorter than 12 bytes gives 0, which cannot be told from a
  // stored version of 0.
  if (fd < 0) return 0;
  char b[12];
  const bool ok = ::pread(fd, b, sizeof b, 0) == static_cast<ssize_t>(sizeof b);
  ::close(fd);
  return ok ? le32(b + 8) : 0;
}

}  // namespace tessarine::xbase::cdx
