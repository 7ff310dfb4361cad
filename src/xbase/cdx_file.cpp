#include "xbase/cdx_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <bit>
#include <cstring>

#include "xbase/table.h"
#include "xbase/text.h"

namespace tessarine::xbase::cdx {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kPage = 512;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::size_t kLeafRoom = kPage - 24;
constexpr std::size_t kInteriorRoom = kPage - 12;
constexpr int kNameLength = 10;

std::uint32_t le32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 | std::uint32_t(u[3]) << 24;
}
std::uint16_t le16(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint16_t>(u[0] | u[1] << 8);
}
std::uint32_t be32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return std::uint32_t(u[0]) << 24 | std::uint32_t(u[1]) << 16 | std::uint32_t(u[2]) << 8 | std::uint32_t(u[3]);
}
void put_le32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put_le16(char* p, std::uint16_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
}
void put_be32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * (3 - i))) & 0xFF);
}

int bits_for(std::uint64_t v) { return std::max(1, static_cast<int>(std::bit_width(v))); }

// ----- writing -----

struct Level {
  std::vector<Entry> last;            // the last key of each page on the level
  std::vector<std::uint32_t> offset;  // and the page's offset
};

// Appends the leaf pages of one tree to `out`; returns the last entry and offset of each.
Level write_leaves(std::string& out, const std::vector<Entry>& entries, int key_length, char pad) {
  std::uint32_t top = 1;
  for (const auto& e : entries) top = std::max(top, e.recno);
  const int count_bits = bits_for(static_cast<std::uint64_t>(key_length));
  int holding = 3;
  while (holding * 8 - 2 * count_bits < bits_for(top)) ++holding;
  const int rec_bits = holding * 8 - 2 * count_bits;
  const std::uint64_t rec_mask = rec_bits >= 32 ? 0xFFFFFFFFull : (1ull << rec_bits) - 1;
  const std::uint32_t count_mask = (1u << count_bits) - 1;

  Level level;
  std::size_t i = 0;
  const std::size_t klen = static_cast<std::size_t>(key_length);
  do {
    const std::size_t at = out.size();
    out.resize(at + kPage, '\0');
    char* page = out.data() + at;
    std::size_t used = 0, n = 0;
    std::size_t tail = kPage;  // key bytes grow down from the end of the page
    std::string_view prev;
    while (i < entries.size()) {
      const std::string& key = entries[i].key;
      std::size_t trail = 0;
      while (trail < klen && key[klen - 1 - trail] == pad) ++trail;
      std::size_t dup = 0;
      const std::size_t dup_limit = klen - trail;
      while (dup < dup_limit && dup < prev.size() && key[dup] == prev[dup]) ++dup;
      const std::size_t stored = klen - dup - trail;
      if (used + holding + stored > kLeafRoom) break;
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
    level.last.push_back(n ? entries[i - 1] : Entry{std::string(klen, pad), 0});
  } while (i < entries.size());
  return level;
}

// Links the pages of a level to their brothers.
void link(std::string& out, const Level& level) {
  for (std::size_t p = 0; p < level.offset.size(); ++p) {
    char* page = out.data() + level.offset[p];
    put_le32(page + 4, p ? level.offset[p - 1] : kNone);
    put_le32(page + 8, p + 1 < level.offset.size() ? level.offset[p + 1] : kNone);
  }
}

Level write_interior(std::string& out, const Level& below, int key_length) {
  const std::size_t klen = static_cast<std::size_t>(key_length);
  const std::size_t per_page = kInteriorRoom / (klen + 8);
  Level level;
  for (std::size_t from = 0; from < below.offset.size(); from += per_page) {
    const std::size_t n = std::min(per_page, below.offset.size() - from);
    const std::size_t at = out.size();
    out.resize(at + kPage, '\0');
    char* page = out.data() + at;
    put_le16(page, 0);
    put_le16(page + 2, static_cast<std::uint16_t>(n));
    for (std::size_t k = 0; k < n; ++k) {
      char* e = page + 12 + k * (klen + 8);
      std::memcpy(e, below.last[from + k].key.data(), klen);
      put_be32(e + klen, below.last[from + k].recno);
      put_be32(e + klen + 4, below.offset[from + k]);
    }
    level.offset.push_back(static_cast<std::uint32_t>(at));
    level.last.push_back(below.last[from + n - 1]);
  }
  return level;
}

// Writes a whole tree; returns its root's offset.
std::uint32_t write_tree(std::string& out, const std::vector<Entry>& entries, int key_length, char pad) {
  Level level = write_leaves(out, entries, key_length, pad);
  link(out, level);
  while (level.offset.size() > 1) {
    level = write_interior(out, level, key_length);
    link(out, level);
  }
  char* root = out.data() + level.offset[0];
  put_le16(root, static_cast<std::uint16_t>(le16(root) | 1));
  return level.offset[0];
}

void write_header(std::string& out, std::size_t at, std::uint32_t root, std::uint32_t version, int key_length,
                  unsigned char options, bool descending, const std::string& expression,
                  const std::string& condition) {
  char* h = out.data() + at;
  put_le32(h, root);
  put_le32(h + 4, kNone);  // no free pages: the file is written whole
  put_le32(h + 8, version);
  put_le16(h + 12, static_cast<std::uint16_t>(key_length));
  h[14] = static_cast<char>(options);
  h[15] = 1;  // signature
  put_le16(h + 502, descending ? 1 : 0);
  const std::size_t key_len = expression.size() + 1, for_len = condition.size() + 1;
  put_le16(h + 504, static_cast<std::uint16_t>(key_len + for_len));
  put_le16(h + 506, static_cast<std::uint16_t>(for_len));
  put_le16(h + 510, static_cast<std::uint16_t>(key_len));
  std::memcpy(h + 512, expression.data(), expression.size());
  std::memcpy(h + 512 + key_len, condition.data(), condition.size());
}

}  // namespace

std::string number_key(double d) {
  std::uint64_t bits;
  if (d == 0) d = 0;  // -0 and 0 are one key
  std::memcpy(&bits, &d, 8);
  bits = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
  std::string k(8, '\0');
  for (int i = 0; i < 8; ++i) k[i] = static_cast<char>((bits >> (8 * (7 - i))) & 0xFF);
  return k;
}

std::string build(const std::vector<TagData>& tags, std::uint32_t version) {
  std::string out(1024, '\0');  // the directory's header; its tree goes last
  std::vector<Entry> directory;
  for (const auto& t : tags) {
    if (t.key_length < 1 || t.key_length > 240)
      throw XbaseError("index tag " + t.name + ": the key length must be 1 to 240");
    if (t.expression.size() + t.condition.size() + 2 > 512)
      throw XbaseError("index tag " + t.name + ": the expressions are too long");
    const std::size_t header = out.size();
    out.resize(header + 1024, '\0');
    const std::uint32_t root = write_tree(out, t.entries, t.key_length, t.character ? ' ' : '\0');
    unsigned char options = 0x60;
    if (!t.condition.empty()) options |= 0x08;
    write_header(out, header, root, version, t.key_length, options, t.descending, t.expression, t.condition);
    std::string name = upper(t.name).substr(0, kNameLength);
    name.resize(kNameLength, ' ');
    directory.push_back({name, static_cast<std::uint32_t>(header)});
  }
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

const char* IndexFile::page(std::uint32_t offset) const {
  if (offset % kPage != 0 || offset < 1024 || std::size_t(offset) + kPage > file_.size())
    fail("a page pointer is out of range");
  return file_.data() + offset;
}

template <class Sink>
void IndexFile::walk(const TagHeader& tag, bool character, Sink&& sink) const {
  const std::size_t klen = static_cast<std::size_t>(tag.key_length);
  const std::size_t limit = file_.size() / kPage;  // no walk visits more pages than the file has
  std::size_t visited = 0;
  std::uint32_t at = tag.root;
  const char* p = page(at);
  // Down the first child of each interior page to the first leaf.
  while (!(le16(p) & 2)) {
    if (++visited > limit) fail("the tree of tag " + tag.name + " loops");
    const std::uint16_t n = le16(p + 2);
    if (n == 0 || n > kInteriorRoom / (klen + 8)) fail("an interior page of tag " + tag.name + " has a bad key count");
    at = be32(p + 12 + klen + 4);
    p = page(at);
  }
  std::string key(klen, '\0');
  const char pad = character ? ' ' : '\0';
  visited = 0;
  for (;;) {
    if (++visited > limit) fail("the leaves of tag " + tag.name + " loop");
    if (!(le16(p) & 2)) fail("a leaf of tag " + tag.name + " links to an interior page");
    const std::size_t n = le16(p + 2);
    const std::uint32_t rec_mask = le32(p + 14);
    const int rec_bits = static_cast<unsigned char>(p[20]);
    const int dup_bits = static_cast<unsigned char>(p[21]);
    const int trail_bits = static_cast<unsigned char>(p[22]);
    const int holding = static_cast<unsigned char>(p[23]);
    if (holding < 1 || holding > 8 || rec_bits + dup_bits + trail_bits > holding * 8 || rec_bits > 32 ||
        dup_bits > 16 || trail_bits > 16 || n * holding > kLeafRoom)
      fail("a leaf of tag " + tag.name + " has a bad layout");
    const std::uint64_t dup_mask = (1ull << dup_bits) - 1, trail_mask = (1ull << trail_bits) - 1;
    std::size_t tail = kPage;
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
      if constexpr (std::decay_t<Sink>::keys) {
        std::memcpy(key.data() + dup, p + tail, stored);
        std::memset(key.data() + dup + stored, pad, trail);
        sink(key, recno);
      } else {
        sink(recno);
      }
    }
    const std::uint32_t right = le32(p + 8);
    if (right == kNone || right == 0) break;
    p = page(right);
  }
}

namespace {
struct RecordSink {
  static constexpr bool keys = false;
  std::vector<std::uint32_t>* out;
  void operator()(std::uint32_t r) const { out->push_back(r); }
};
struct EntrySink {
  static constexpr bool keys = true;
  std::vector<Entry>* out;
  void operator()(const std::string& k, std::uint32_t r) const { out->push_back({k, r}); }
};
}  // namespace

std::vector<std::uint32_t> IndexFile::records(const TagHeader& tag) const {
  std::vector<std::uint32_t> out;
  walk(tag, true, RecordSink{&out});
  return out;
}

std::vector<Entry> IndexFile::entries(const TagHeader& tag, bool character) const {
  std::vector<Entry> out;
  walk(tag, character, EntrySink{&out});
  return out;
}

void IndexFile::open(const fs::path& path) {
  tags_.clear();
  file_.open(path, false);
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
  walk(directory, true, EntrySink{&names});
  for (const auto& e : names) {
    TagHeader t;
    t.name = upper(rtrim(std::string_view(e.key).substr(0, e.key.find('\0'))));
    t.offset = e.recno;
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
    if (key_end == 512) fail("the key expression of tag " + t.name + " is not terminated");
    t.expression = trim(std::string_view(pool, key_end));
    if (options & 0x08) {
      const char* cond = pool + key_end + 1;
      const std::size_t room = 512 - key_end - 1;
      const std::size_t cond_end = std::find(cond, cond + room, '\0') - cond;
      t.condition = trim(std::string_view(cond, cond_end));
    }
    if (t.expression.empty()) fail("tag " + t.name + " has no key expression");
    page(t.root);
    tags_.push_back(std::move(t));
  }
}

void replace_file(const fs::path& path, const std::string& bytes) {
  detail::ReplacementFile file(path, bytes, false);
  file.commit();
}

std::uint32_t version_on_disk(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char b[12];
  const bool ok = ::pread(fd, b, sizeof b, 0) == static_cast<ssize_t>(sizeof b);
  ::close(fd);
  return ok ? le32(b + 8) : 0;
}

}  // namespace tessarine::xbase::cdx
