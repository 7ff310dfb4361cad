#include "xbase/table.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <iostream>
#include <mutex>
#include <optional>
#include <system_error>

#include "xbase/byte_order.h"
#include "xbase/cdx_file.h"
#include "xbase/header_lock.h"
#include "xbase/index_expr.h"
#include "xbase/mapped_file.h"
#include "xbase/memo_file.h"
#include "xbase/slices.h"
#include "xbase/text.h"

namespace tessarine::xbase {

namespace fs = std::filesystem;
using detail::HeaderLock;
using detail::MappedFile;
using detail::MemoFile;

namespace {

using detail::le16;
using detail::le32;
using detail::put_le16;
using detail::put_le32;

void put_le64(char* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint64_t le64(const char* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(p[i]);
  return v;
}

bool known_version(unsigned char v) {
  switch (v) {
    case 0x02: case 0x03: case 0x04: case 0x05: case 0x30: case 0x31: case 0x32:
    case 0x43: case 0x63: case 0x83: case 0x8B: case 0x8E: case 0xCB: case 0xF5: case 0xFB:
      return true;
    default:
      return false;
  }
}

bool is_numeric_type(FieldType t, int width) {
  switch (t) {
    case FieldType::Numeric: case FieldType::Float: case FieldType::Integer: case FieldType::Currency:
      return true;
    case FieldType::Blob:
      return width == 8;  // a double in tables of that family
    default:
      return false;
  }
}

// A numeric field's text when it is a plain whole number ("  1234", "-7"), read without
// strtod: ids fill most numeric fields, and the start and the tags read millions of them. The
// value is the one strtod gives (whole numbers of up to 15 digits are exact in a double);
// anything else (a point, an exponent, a sign of zero, another character) is left to strtod.
std::optional<std::int64_t> plain_whole_int(const char* s, const char* end) {
  bool negative = false;
  if (s < end && *s == '-') {
    negative = true;
    ++s;
  }
  const char* digits = s;
  std::uint64_t v = 0;  // unsigned: a run of digits too long to be taken here may wrap it
  while (s < end && *s >= '0' && *s <= '9') v = v * 10 + static_cast<unsigned>(*s++ - '0');
  const std::ptrdiff_t n = s - digits;
  if (n == 0 || n > 15 || (s < end && *s != ' ')) return std::nullopt;
  if (negative && v == 0) return std::nullopt;
  return negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
}
std::optional<double> plain_whole_number(const char* s, const char* end) {
  if (auto v = plain_whole_int(s, end)) return static_cast<double>(*v);
  return std::nullopt;
}

bool is_memo_type(FieldType t, int width) {
  return t == FieldType::Memo || t == FieldType::General || (t == FieldType::Blob && width != 8) ||
         static_cast<char>(t) == 'P';
}

std::string today_header_bytes() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::string s(3, '\0');
  s[0] = static_cast<char>(tm.tm_year % 256);
  s[1] = static_cast<char>(tm.tm_mon + 1);
  s[2] = static_cast<char>(tm.tm_mday);
  return s;
}

// Julian day number of a calendar date (the form date-time fields store).
std::int32_t julian_of(const Date& d) {
  if (d.empty()) return 0;
  const int a = (14 - d.month) / 12, y = d.year + 4800 - a, m = d.month + 12 * a - 3;
  return d.day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

struct FieldInfo {
  FieldDef def;
  char raw_type = 'C';
  std::size_t offset = 0;  // from the start of the record (the deleted flag is byte 0)
  bool hidden = false;     // system fields (the null flags) are kept but not shown
  bool memo = false;
  bool binary_pointer = false;  // 4-byte memo pointer; otherwise 10 ASCII digits
  bool numeric = false;
  std::string tail = std::string(14, '\0');  // descriptor bytes 18-31 (flags, auto-increment), kept as read
};

std::atomic<std::uint64_t> g_built_in_memory{0};

std::mutex g_reporter_mutex;
void report_to_stderr(const std::string& m) { std::cerr << m << '\n'; }
std::function<void(const std::string&)>& reporter() {
  static std::function<void(const std::string&)> r = report_to_stderr;
  return r;
}
void report(const std::string& message) {
  std::lock_guard lock(g_reporter_mutex);
  if (reporter()) reporter()(message);
}

constexpr unsigned char kStructuralIndex = 0x01;  // header flag: the table has its .cdx

// A tag's (key, record) pairs in its order. No two pairs are equal (records differ), so slices
// sorted at once and then merged give the order one sort gives.
template <class K>
void sort_entries(std::vector<std::pair<K, std::uint32_t>>& e, bool descending) {
  using Entry = std::pair<K, std::uint32_t>;
  auto sort = [&](auto before) {
    const std::size_t n = e.size();
    const std::size_t parts = detail::slice_count(n);
    detail::in_slices(n, [&](std::size_t begin, std::size_t end) {
      std::sort(e.begin() + static_cast<std::ptrdiff_t>(begin), e.begin() + static_cast<std::ptrdiff_t>(end), before);
    });
    auto at = [&](std::size_t p) { return e.begin() + static_cast<std::ptrdiff_t>(n * std::min(p, parts) / parts); };
    for (std::size_t width = 1; width < parts; width *= 2)
      for (std::size_t p = 0; p + width < parts; p += 2 * width) std::inplace_merge(at(p), at(p + width), at(p + 2 * width), before);
  };
  if (!descending)
    sort(std::less<Entry>());
  else
    sort([](const Entry& a, const Entry& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); });
}

}  // namespace

void set_index_reporter(std::function<void(const std::string&)> r) {
  std::lock_guard lock(g_reporter_mutex);
  reporter() = r ? std::move(r) : report_to_stderr;
}

struct Table::Impl {
  fs::path path;
  std::string name;
  OpenMode mode = OpenMode::Shared;
  bool memory = false;
  unsigned char version = 0x30, codepage = 0x03, flags = 0;
  std::string header_date = today_header_bytes();
  std::string trailer;  // bytes between the field terminator and the first record
  std::size_t header_len = 0, record_len = 1, count = 0;
  std::vector<FieldInfo> all;
  std::vector<FieldDef> fields;
  std::vector<int> visible_to_all;
  MappedFile dbf;
  MemoFile memo;
  bool locked = false;  // holds its flock (shared or exclusive)
  bool date_written = false;
  bool flush = true;  // new files are flushed before their rename (see Durability)
  // Memory tables.
  std::vector<char> mem;
  std::vector<std::string> mem_memos;

  struct Tag {
    TagDef def;
    int field = -1;  // index into `fields`
    bool numeric = false;
    KeyType type = KeyType::Character;
    int length = 0;                                            // key bytes in the index file
    std::function<bool(const Table&, std::size_t)> condition;  // rows in the tag; empty: all
    bool in_file = false;   // kept in the index file (the tag has an expression)
    mutable int file_tag = -1;  // its tag in `cdx`, while its order is still to be read from there
    // The record count for which the file's entries were found as many as the rows.
    mutable std::size_t file_count = std::numeric_limits<std::size_t>::max();
    mutable cdx::Layout layout;  // where its pages lie in the index file we last wrote
    KeyFunction compiled;        // an expression tag's keys (def.key stays the caller's own)
    mutable bool built = false;
    mutable std::vector<std::size_t> order;
    mutable std::vector<std::uint32_t> pos;  // by record number
    mutable std::vector<std::size_t> pending;
    mutable std::vector<char> pending_flag;
  };
  std::vector<Tag> tags;

  // The structural index file: tags read from it, and rewritten whole after each write.
  fs::path cdx_path;         // empty: the table keeps no index file
  bool cdx_damaged = false;  // reported; the tags live in memory and the file is left alone
  cdx::IndexFile cdx;        // the file as read, while some tag's order is still to be read
  std::uint32_t cdx_version = 0;
  // The next write of the index writes it whole: a tag was added or dropped, or the orders
  // were built again (pack, zap, a file that did not fit), so places before mean nothing.
  mutable bool cdx_whole = false;

  std::string where() const { return memory ? "cursor " + name : path.string(); }
  [[noreturn]] void fail(const std::string& what) const { throw XbaseError(where() + ": " + what); }

  const char* record(std::size_t recno) const {
    if (recno < 1 || recno > count)
      fail("record " + std::to_string(recno) + " is out of range (" + std::to_string(count) + " records)");
    if (memory) return mem.data() + (recno - 1) * record_len;
    // Never past what is mapped, so that a file closed after a failed write reads as an error.
    if (header_len + recno * record_len > dbf.size())
      fail("record " + std::to_string(recno) + " lies past the end of the file as mapped");
    const std::size_t at = header_len + (recno - 1) * record_len;
    dbf.note_read(at, record_len);
    return dbf.data() + at;
  }

  int index_of(std::string_view field) const {
    // "alias.field" is accepted as the field.
    if (auto dot = field.rfind('.'); dot != std::string_view::npos) field = field.substr(dot + 1);
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (iequal(fields[i].name, field)) return static_cast<int>(i);
    return -1;
  }
  int must_index(std::string_view field) const {
    int i = index_of(field);
    if (i < 0) fail("no field named " + std::string(field));
    return i;
  }
  const FieldInfo& info(int field) const {
    if (field < 0 || field >= static_cast<int>(fields.size())) fail("field number out of range");
    return all[visible_to_all[field]];
  }

  // ----- memo file -----
  std::string read_memo(std::uint64_t block) const {
    if (block == 0) return {};
    if (memory) {
      if (block > mem_memos.size()) fail("memo pointer past the end");
      return mem_memos[block - 1];
    }
    return memo.read(block);
  }

  std::uint64_t memo_pointer(const FieldInfo& f, const char* rec) const {
    const char* p = rec + f.offset;
    if (f.binary_pointer) return le32(p);
    std::uint64_t v = 0;
    for (int i = 0; i < f.def.width; ++i) {
      if (p[i] >= '0' && p[i] <= '9') v = v * 10 + static_cast<unsigned>(p[i] - '0');
    }
    return v;
  }

  // ----- values -----
  Value blank(const FieldInfo& f) const {
    switch (f.def.type) {
      case FieldType::Character: return Value(std::string(f.def.width, ' '));
      case FieldType::Integer: return Value(std::int64_t(0), true);
      case FieldType::Logical: return Value(false);
      case FieldType::Date: return Value(Date{});
      case FieldType::DateTime: return Value(DateTime{});
      default:
        if (f.numeric) return Value(0.0);
        if (f.memo) return Value(std::string());
        return Value(std::string(f.def.width, ' '));
    }
  }

  Value decode(const FieldInfo& f, const char* rec) const {
    const char* p = rec + f.offset;
    const int w = f.def.width;
    if (f.memo) return Value(read_memo(memo_pointer(f, rec)));
    switch (f.def.type) {
      case FieldType::Character: return Value(std::string(p, w));
      case FieldType::Numeric:
      case FieldType::Float: {
        int n = std::min(w, 63);
        const char* first = p;
        while (first < p + n && *first == ' ') ++first;
        if (first == p + n) return Value(0.0);
        if (auto whole = plain_whole_number(first, p + n)) return Value(*whole);
        char buf[64];
        std::memcpy(buf, p, n);
        buf[n] = 0;
        char* s = buf;
        while (*s == ' ') ++s;
        if (!*s) return Value(0.0);
        char* end = nullptr;
        double d = std::strtod(s, &end);
        if (end == s) return Value(0.0);  // "*****" overflow marks read as zero
        return Value(d);
      }
      case FieldType::Integer:
        return Value(static_cast<std::int64_t>(static_cast<std::int32_t>(le32(p))), true);
      case FieldType::Currency:
        return Value(static_cast<double>(static_cast<std::int64_t>(le64(p))) / 10000.0);
      case FieldType::Blob: {  // the double of the tables that use B for numbers
        double d;
        std::uint64_t bits = le64(p);
        std::memcpy(&d, &bits, 8);
        return Value(d);
      }
      case FieldType::Logical: {
        const char c = p[0];
        return Value(c == 'T' || c == 't' || c == 'Y' || c == 'y');
      }
      case FieldType::Date: return Value(Date::from_dbf(std::string_view(p, 8)));
      case FieldType::DateTime: {
        DateTime dt;
        dt.julian_day = static_cast<std::int32_t>(le32(p));
        dt.millis = static_cast<std::int32_t>(le32(p + 4));
        return Value(dt);
      }
      default: return Value(std::string(p, w));
    }
  }

  // round_to_int64(decode(f, rec).number()), or kNoNumber: a plain whole number (the most
  // common by far) and a binary integer straight from the bytes, anything else through decode.
  long long whole_number(const FieldInfo& f, const char* rec) const {
    if (!f.memo) {
      const char* p = rec + f.offset;
      if (f.def.type == FieldType::Numeric || f.def.type == FieldType::Float) {
        const char* end = p + std::min(f.def.width, 63);
        while (p < end && *p == ' ') ++p;
        if (p == end) return 0;
        if (auto whole = plain_whole_int(p, end)) return *whole;
      } else if (f.def.type == FieldType::Integer) {
        return static_cast<std::int32_t>(le32(p));
      }
    }
    return round_to_int64(decode(f, rec).number()).value_or(kNoNumber);
  }

  std::string format_number(const FieldInfo& f, double d) const {
    if (!std::isfinite(d)) fail("field " + f.def.name + " cannot hold a value that is not a number");
    const int w = f.def.width;
    // Whole numbers in fields without decimals, the most written by far, without printf: the
    // same digits, right-aligned (a negative zero is left to printf, which keeps its sign).
    if (f.def.decimals == 0 && std::fabs(d) < 1e15 && d == std::trunc(d) && !(d == 0 && std::signbit(d))) {
      char buf[24];
      const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(d));
      const int n = static_cast<int>(res.ptr - buf);
      if (n <= w) {
        std::string out(static_cast<std::size_t>(w - n), ' ');
        out.append(buf, static_cast<std::size_t>(n));
        return out;
      }
    }
    for (int dec = f.def.decimals; dec >= 0; --dec) {
      char buf[400];
      int n = std::snprintf(buf, sizeof buf, "%*.*f", w, dec, d);
      if (n > 0 && n <= w) return std::string(buf, n);
    }
    fail("numeric overflow: " + Value(d).text() + " does not fit field " + f.def.name + " (width " +
         std::to_string(w) + ")");
  }

  // Writes the stored form of `v` into `out` (the field's bytes of a record buffer).
  // A memo's pointer is filled in when the batch is written (memo.write).
  void encode(const FieldInfo& f, const Value& v, char* out, MemoFile::Batch& memos) {
    const int w = f.def.width;
    if (f.memo) {
      std::string data = v.is_null() ? std::string() : v.text();
      if (memory) {
        std::uint64_t block = 0;
        if (!data.empty()) {
          mem_memos.push_back(std::move(data));
          block = mem_memos.size();
        }
        detail::put_memo_pointer(out, w, f.binary_pointer, block);
      } else {
        memo.add(memos, data, f.def.type == FieldType::Memo, out, w, f.binary_pointer);
      }
      return;
    }
    switch (f.def.type) {
      case FieldType::Character: {
        // The text straight from the value, cut or padded with blanks to the width.
        const std::string* held = std::get_if<std::string>(&v.storage());
        std::string converted;
        if (held == nullptr && !v.is_null()) held = &(converted = v.text());
        const std::size_t n = held ? std::min(held->size(), static_cast<std::size_t>(w)) : 0;
        if (n > 0) std::memcpy(out, held->data(), n);
        std::memset(out + n, ' ', static_cast<std::size_t>(w) - n);
        return;
      }
      case FieldType::Numeric:
      case FieldType::Float: {
        if (v.is_null()) {
          std::memset(out, ' ', w);
          return;
        }
        std::string s = format_number(f, v.number());
        std::memcpy(out, s.data(), w);
        return;
      }
      case FieldType::Integer: {
        const double d = v.number();
        if (!(d >= -2147483648.0 && d <= 2147483647.0))
          fail("numeric overflow: " + v.text() + " does not fit integer field " + f.def.name);
        put_le32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::llround(d))));
        return;
      }
      case FieldType::Currency: {
        const std::optional<std::int64_t> units = round_to_int64(v.number() * 10000.0);
        if (!units) fail("numeric overflow: " + v.text() + " does not fit currency field " + f.def.name);
        put_le64(out, static_cast<std::uint64_t>(*units));
        return;
      }
      case FieldType::Blob: {
        double d = v.number();
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        put_le64(out, bits);
        return;
      }
      case FieldType::Logical:
        out[0] = v.is_null() ? ' ' : (v.logical() ? 'T' : 'F');
        return;
      case FieldType::Date: {
        std::string s = v.date().to_dbf();
        std::memcpy(out, s.data(), 8);
        return;
      }
      case FieldType::DateTime: {
        DateTime dt;
        if (auto p = std::get_if<DateTime>(&v.storage()))
          dt = *p;
        else if (v.is_date())
          dt.julian_day = julian_of(v.date());
        put_le32(out, static_cast<std::uint32_t>(dt.julian_day));
        put_le32(out + 4, static_cast<std::uint32_t>(dt.millis));
        return;
      }
      default: {
        std::string padded = pad(v.text(), w);
        std::memcpy(out, padded.data(), w);
        return;
      }
    }
  }

  std::string blank_record() const {
    std::string r(record_len, ' ');
    for (const auto& f : all) {
      const bool binary = f.binary_pointer || f.def.type == FieldType::Integer ||
                          f.def.type == FieldType::Currency || f.def.type == FieldType::DateTime ||
                          (f.def.type == FieldType::Blob && !f.memo) || f.hidden;
      if (binary) std::memset(r.data() + f.offset, 0, f.def.width);
    }
    return r;
  }

  // ----- writing -----
  // Open shared, others may write too: appends and memo blocks are made under the header locks.
  bool shared() const { return !memory && mode == OpenMode::Shared; }

  // Before every write. Pack, zap and create write a new file and rename it over the old one,
  // and each holds the table exclusively (flock) while it does, so a handle that has held its
  // shared flock since it opened cannot have been replaced. One opened while another program
  // held the table exclusively may have been: that is looked at once, when it first gets its
  // flock, so that nothing is written into a file that no longer has a name. An append then
  // goes to the new file (opened in place of the old one when its fields are the same); a
  // change of a row is refused, since the record numbers the caller holds belong to the old file.
  void check_writable(bool appending) {
    if (memory) return;
    if (mode == OpenMode::ReadOnly) fail("the table is open read-only");
    if (!dbf.writable()) fail("the file may not be written (read-only file)");
    if (!locked) {
      if (::flock(dbf.fd(), LOCK_SH | LOCK_NB) != 0) fail("the table is open exclusively elsewhere");
      if (dbf.removed()) {
        ::flock(dbf.fd(), LOCK_UN);  // and asked again at the next write
        replaced(appending);
      } else {
        locked = true;
        // The same table beside a new memo file (opened between the two renames of a create).
        if (memo.is_open() && memo.replaced()) open_memo();
      }
    }
  }
  void write_record_bytes(std::size_t recno, std::size_t offset, const char* bytes, std::size_t n) {
    if (memory) {
      std::memcpy(mem.data() + (recno - 1) * record_len + offset, bytes, n);
      return;
    }
    dbf.write(header_len + (recno - 1) * record_len + offset, bytes, n);
    touch_date();
  }
  void touch_date() {
    if (memory || date_written) return;
    header_date = today_header_bytes();
    dbf.write(1, header_date.data(), 3);
    date_written = true;
  }
  void write_count() {
    if (memory) return;
    char b[4];
    put_le32(b, static_cast<std::uint32_t>(count));
    dbf.write(4, b, 4);
  }

  std::size_t rows_in_file() const {
    return dbf.size() > header_len ? (dbf.size() - header_len) / record_len : 0;
  }
  // The record count as the file's header has it now (another program may have appended),
  // taking in the rows it counts; never more than the whole rows the file holds, so that a
  // writer's last row that is not yet (or never was) complete is not read.
  std::size_t rows_on_disk() {
    const std::size_t n = le32(dbf.data() + 4);
    if (n > rows_in_file()) dbf.refresh();
    return std::min(n, rows_in_file());
  }
  // Takes a new count, keeping the tags in step: rows another program appended are new to them.
  void take_count(std::size_t n) {
    const std::size_t before = count;
    count = n;
    if (n < before)
      mark_all_tags_stale();
    else
      for (std::size_t r = before + 1; r <= n; ++r) note_change(r, -1);
  }
  bool refresh() {
    if (memory || mode == OpenMode::Exclusive) return false;
    const std::size_t n = rows_on_disk();
    if (n == count) return false;
    take_count(n);
    return true;
  }

  // Our file has no name any more (a link count of 0): another program renamed a new one over it.
  void replaced(bool appending) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) fail("the table's file was removed by another program since it was opened");
    if (!appending)
      fail("the table was replaced by another program (packed, emptied or created again) since it was "
           "opened, so its record numbers no longer hold; open the table again to change its rows");
    reopen_replaced();
  }
  void reopen_replaced();

  std::string header_bytes(std::size_t records) const {
    std::string h(32, '\0');
    h[0] = static_cast<char>(version);
    h.replace(1, 3, header_date);
    put_le32(h.data() + 4, static_cast<std::uint32_t>(records));
    put_le16(h.data() + 8, static_cast<std::uint16_t>(header_len));
    put_le16(h.data() + 10, static_cast<std::uint16_t>(record_len));
    h[28] = static_cast<char>(flags);
    h[29] = static_cast<char>(codepage);
    for (const auto& f : all) {
      std::string d(32, '\0');
      std::string n = f.def.name.substr(0, 10);
      std::memcpy(d.data(), n.data(), n.size());
      d[11] = f.raw_type;
      put_le32(d.data() + 12, static_cast<std::uint32_t>(f.offset));
      int width = f.def.width, decimals = f.def.decimals;
      if (f.def.type == FieldType::Character && width > 255) {
        decimals = width / 256;
        width %= 256;
      }
      d[16] = static_cast<char>(width);
      d[17] = static_cast<char>(decimals);
      d.replace(18, 14, f.tail);
      h += d;
    }
    h += '\r';
    h += trailer;
    if (h.size() < header_len) h.resize(header_len, '\0');
    return h;
  }

  void mark_all_tags_stale() {
    cdx_whole = true;
    for (auto& t : tags) {
      t.built = false;
      t.file_tag = -1;
      t.pending.clear();
      t.pending_flag.clear();
    }
  }
  void note_change(std::size_t recno, int field) {
    for (auto& t : tags) {
      if (!t.built) continue;
      // A condition may read any field.
      if (t.field >= 0 && field >= 0 && t.field != field && !t.condition) continue;
      if (t.pending_flag.size() <= recno) t.pending_flag.resize(std::max(recno + 1, count + 1), 0);
      if (!t.pending_flag[recno]) {
        t.pending_flag[recno] = 1;
        t.pending.push_back(recno);
      }
    }
  }

  // ----- index tags -----
  IndexKey key(const Tag& t, std::size_t recno, const Table& self) const {
    if (t.field < 0) {
      if (t.compiled) return t.compiled(self, recno);
      return t.def.key ? t.def.key(self, recno) : IndexKey();
    }
    const FieldInfo& f = info(t.field);
    if (f.def.type == FieldType::Character) return IndexKey(record(recno) + f.offset, f.def.width);
    return key_of(decode(f, record(recno)), f.numeric ? FieldType::Numeric : f.def.type);
  }
  bool in_tag(const Tag& t, std::size_t recno, const Table& self) const {
    return !t.condition || t.condition(self, recno);
  }
  // (ka, ra) comes before (kb, rb) in the tag's order.
  static bool before(const Tag& t, const IndexKey& ka, std::size_t ra, const IndexKey& kb, std::size_t rb) {
    if (ka != kb) return t.def.descending ? ka > kb : ka < kb;
    return ra < rb;
  }

  void build(const Tag& t, const Table& self) const {
    if (t.built && t.pending.empty()) return;
    if (!t.built && t.file_tag >= 0 && load(t)) return;
    if (t.built && t.pending.size() * 8 < count + 64) {
      merge_pending(t, self);
      return;
    }
    if (count > 0) ++g_built_in_memory;
    t.order.clear();
    const bool desc = t.def.descending;
    if (t.field >= 0 && info(t.field).def.type == FieldType::Character) {
      const FieldInfo& f = info(t.field);
      std::vector<std::pair<std::string_view, std::uint32_t>> e;
      e.reserve(count);
      for (std::size_t r = 1; r <= count; ++r)
        if (in_tag(t, r, self))
          e.push_back({std::string_view(record(r) + f.offset, f.def.width), static_cast<std::uint32_t>(r)});
      sort_entries(e, desc);
      for (const auto& x : e) t.order.push_back(x.second);
    } else if (t.field >= 0 && info(t.field).numeric) {
      const FieldInfo& f = info(t.field);
      std::vector<std::pair<double, std::uint32_t>> e;
      if (!t.condition) {
        e.resize(count);
        detail::in_slices(count, [&](std::size_t begin, std::size_t end) {
          for (std::size_t r = begin + 1; r <= end; ++r) e[r - 1] = {decode(f, record(r)).number(), static_cast<std::uint32_t>(r)};
        });
      } else {
        e.reserve(count);
        for (std::size_t r = 1; r <= count; ++r)
          if (in_tag(t, r, self)) e.push_back({decode(f, record(r)).number(), static_cast<std::uint32_t>(r)});
      }
      sort_entries(e, desc);
      for (const auto& x : e) t.order.push_back(x.second);
    } else {
      std::vector<std::pair<IndexKey, std::uint32_t>> e;
      e.reserve(count);
      for (std::size_t r = 1; r <= count; ++r)
        if (in_tag(t, r, self)) e.push_back({key(t, r, self), static_cast<std::uint32_t>(r)});
      sort_entries(e, desc);
      for (const auto& x : e) t.order.push_back(x.second);
    }
    finish(t, 0);
  }

  // Reads a tag's order from the index file. A file that does not fit the table (a record
  // number past the end, a row twice, rows missing) is told and the tag is built instead.
  bool load(const Tag& t) const {
    const int which = t.file_tag;
    t.file_tag = -1;
    // Read straight into the order, and checked through the places by record number that the
    // order needs anyway: a large tag is read with no copy of itself on the way.
    std::vector<std::size_t> order;
    order.reserve(count);
    try {
      // A writer of ours changes pages in place under the table's header lock.
      HeaderLock lock(dbf, HeaderLock::Kind::Shared, shared());
      cdx.records(cdx.tags().at(static_cast<std::size_t>(which)), order);
    } catch (const XbaseError& e) {
      report(std::string(e.what()) + "; tag " + t.def.name + " is built in memory");
      cdx_whole = true;
      return false;
    }
    constexpr std::uint32_t kNowhere = std::numeric_limits<std::uint32_t>::max();
    bool fits = t.condition || order.size() == count;
    if (fits) t.pos.assign(count + 1, kNowhere);
    for (std::size_t i = 0; fits && i < order.size(); ++i) {
      const std::size_t r = order[i];
      if (r < 1 || r > count || t.pos[r] != kNowhere) fits = false;
      else t.pos[r] = static_cast<std::uint32_t>(i);
    }
    if (!fits) {
      t.pos.clear();
      report(cdx_path.string() + ": index tag " + t.def.name + " does not fit the table; it is built in memory");
      cdx_whole = true;
      return false;
    }
    t.order.swap(order);
    finish(t, t.order.size());  // every place is set already
    return true;
  }

  // The records of one key as the index file has them, without reading the tag's order; nothing
  // when the tag is read already or the file cannot answer (the order is read then, and a file
  // that does not fit is told there). The file is taken only when its entries are as many as the
  // table's rows (checked once for each count) and each record found holds the key.
  bool answers_in_file(const Tag& t) const {
    return !t.built && t.file_tag >= 0 && !t.condition && !t.def.descending && t.type != KeyType::Date;
  }
  // Called under the header lock.
  bool file_fits_count(const Tag& t, const cdx::TagHeader& h) const {
    if (t.file_count != count) {
      if (cdx.entry_count(h) != count) return false;
      t.file_count = count;
    }
    return true;
  }
  std::optional<std::vector<std::size_t>> records_in_file(const Tag& t, const IndexKey& k, const Table& self) const {
    if (!answers_in_file(t)) return std::nullopt;
    std::vector<std::uint32_t> found;
    try {
      HeaderLock lock(dbf, HeaderLock::Kind::Shared, shared());
      const cdx::TagHeader& h = cdx.tags().at(static_cast<std::size_t>(t.file_tag));
      if (!file_fits_count(t, h)) return std::nullopt;
      auto in_file = cdx.records_of_key(h, t.type == KeyType::Character, k);
      if (!in_file) return std::nullopt;
      found = std::move(*in_file);
    } catch (const XbaseError&) {
      return std::nullopt;
    }
    std::vector<std::size_t> out;
    out.reserve(found.size());
    for (std::uint32_t r : found) {
      if (r < 1 || r > count || key(t, r, self) != k) return std::nullopt;
      out.push_back(r);
    }
    return out;
  }

  // The row after `recno` in the tag's order that `accept` takes, as the index file has the
  // order (0: none), taken as records_in_file takes its rows; nothing when the file cannot
  // answer or does not hold the row where its key is.
  std::optional<std::size_t> next_in_file(const Tag& t, std::size_t recno,
                                          const std::function<bool(std::size_t)>& accept, const Table& self) const {
    if (!answers_in_file(t) || recno < 1 || recno > count) return std::nullopt;
    IndexKey from = key(t, recno, self);
    std::size_t after = recno;  // the walk goes on after this entry of key `from`
    constexpr std::size_t kBatch = 64;
    for (;;) {
      std::vector<std::size_t> batch;
      bool fits = true, passed = false, more = false;
      try {
        HeaderLock lock(dbf, HeaderLock::Kind::Shared, shared());
        const cdx::TagHeader& h = cdx.tags().at(static_cast<std::size_t>(t.file_tag));
        if (!file_fits_count(t, h)) return std::nullopt;
        const bool character = t.type == KeyType::Character;
        const bool walked = cdx.entries_from(h, character, from, [&](const std::string& k, std::uint32_t r) {
          if (!passed) {
            if (k != from || r > after) return fits = false;
            passed = r == after;
            return true;
          }
          if (r < 1 || r > count || key(t, r, self) != k) return fits = false;
          batch.push_back(r);
          if (batch.size() < kBatch) return true;
          from = k;
          after = r;
          more = true;
          return false;
        });
        if (!walked) return std::nullopt;
      } catch (const XbaseError&) {
        return std::nullopt;
      }
      if (!fits || !passed) return std::nullopt;
      // Out of the lock: a filter may read other tables.
      for (std::size_t r : batch)
        if (accept(r)) return r;
      if (!more) return 0;
    }
  }

  void finish(const Tag& t, std::size_t from) const {
    t.pos.resize(count + 1);
    if (from == 0) std::fill(t.pos.begin(), t.pos.end(), std::numeric_limits<std::uint32_t>::max());
    for (std::size_t i = from; i < t.order.size(); ++i) t.pos[t.order[i]] = static_cast<std::uint32_t>(i);
    t.pending.clear();
    t.pending_flag.assign(count + 1, 0);
    t.built = true;
  }

  // Takes the changed records out and puts them back at their new places; cheaper than a full
  // sort when a few rows changed since the tag was last used.
  void merge_pending(const Tag& t, const Table& self) const {
    std::vector<std::size_t> kept;
    kept.reserve(count);
    for (std::size_t r : t.order)
      if (r <= count && !(r < t.pending_flag.size() && t.pending_flag[r])) kept.push_back(r);
    std::vector<std::pair<IndexKey, std::size_t>> fresh;
    for (std::size_t r : t.pending)
      if (r >= 1 && r <= count && in_tag(t, r, self)) fresh.push_back({key(t, r, self), r});
    std::sort(fresh.begin(), fresh.end(),
              [&](const auto& a, const auto& b) { return before(t, a.first, a.second, b.first, b.second); });
    std::vector<std::size_t> merged;
    merged.reserve(kept.size() + fresh.size());
    std::size_t i = 0;
    for (const auto& [k, r] : fresh) {
      // First kept entry that sorts after (k, r).
      std::size_t lo = i, hi = kept.size();
      while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (before(t, key(t, kept[mid], self), kept[mid], k, r))
          lo = mid + 1;
        else
          hi = mid;
      }
      merged.insert(merged.end(), kept.begin() + i, kept.begin() + lo);
      merged.push_back(r);
      i = lo;
    }
    merged.insert(merged.end(), kept.begin() + i, kept.end());
    t.order.swap(merged);
    finish(t, 0);
  }

  // ----- the index file -----
  void open_index(const Table& self);
  bool index_writable() const {
    return !memory && !cdx_damaged && mode != OpenMode::ReadOnly && dbf.writable();
  }
  // Before a write: every tag of the file is read, so that the write's changes are noted (the
  // changes noted already are left for write_index, which writes them where they belong).
  void ready_index(const Table& self) const {
    if (cdx_path.empty()) return;
    for (const auto& t : tags)
      if (t.in_file && !t.built) build(t, self);
  }
  // Rewrites the index file from the tags, under the table's header lock (`lock_held`: the
  // caller holds it), after taking in rows another program appended.
  void write_index(const Table& self, bool lock_held = false);
  bool write_index_changes(const Table& self);
  void start_index(const Table& self);

  const Tag& tag(std::string_view name) const {
    for (const auto& t : tags)
      if (iequal(t.def.name, name)) return t;
    fail("no index tag named " + std::string(name));
  }

  // ----- opening -----
  void parse_header();
  void open_memo();
};

void Table::Impl::parse_header() {
  const std::size_t size = dbf.size();
  const char* d = dbf.data();
  if (size < 32) fail("not a table file (too short)");
  version = static_cast<unsigned char>(d[0]);
  if (!known_version(version)) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", version);
    fail(std::string("not a table file (unknown version byte ") + buf + ")");
  }
  header_date.assign(d + 1, 3);
  count = le32(d + 4);
  header_len = le16(d + 8);
  record_len = le16(d + 10);
  flags = static_cast<unsigned char>(d[28]);
  codepage = static_cast<unsigned char>(d[29]);
  if (header_len < 33 || header_len > size) fail("the header length does not fit the file");
  if (record_len < 1) fail("the record length is zero");
  std::size_t pos = 32, offset = 1;
  bool terminated = false;
  while (pos < header_len) {
    if (d[pos] == '\r') {
      terminated = true;
      break;
    }
    if (pos + 32 > header_len) fail("the field list runs past the header");
    FieldInfo f;
    std::size_t nlen = 0;
    while (nlen < 11 && d[pos + nlen] != '\0') ++nlen;
    f.def.name = upper(trim(std::string_view(d + pos, nlen)));
    f.raw_type = static_cast<char>(upper_char(d[pos + 11]));
    f.def.type = static_cast<FieldType>(f.raw_type);
    f.def.width = static_cast<unsigned char>(d[pos + 16]);
    f.def.decimals = static_cast<unsigned char>(d[pos + 17]);
    if (f.def.type == FieldType::Character && f.def.decimals > 0 && version != 0x30 && version != 0x31 &&
        version != 0x32 && version != 0xF5) {
      f.def.width += f.def.decimals * 256;  // long character fields of the dBASE family
      f.def.decimals = 0;
    }
    const unsigned char fflags = static_cast<unsigned char>(d[pos + 18]);
    f.tail.assign(d + pos + 18, 14);
    f.hidden = f.raw_type == '0' || ((fflags & 0x01) && (version == 0x30 || version == 0x31 || version == 0x32));
    if (f.def.width <= 0) fail("field " + f.def.name + " has no width");
    f.offset = offset;
    f.memo = !f.hidden && is_memo_type(f.def.type, f.def.width);
    f.binary_pointer = f.memo && f.def.width == 4;
    f.numeric = !f.hidden && is_numeric_type(f.def.type, f.def.width);
    if (f.memo && f.def.width != 4 && f.def.width != 10) fail("memo field " + f.def.name + " has a bad width");
    if (f.def.type == FieldType::Date && f.def.width < 8) fail("date field " + f.def.name + " is too narrow");
    if ((f.def.type == FieldType::Integer && f.def.width < 4) ||
        ((f.def.type == FieldType::DateTime || f.def.type == FieldType::Currency) && f.def.width < 8))
      fail("field " + f.def.name + " is too narrow for its type");
    offset += f.def.width;
    all.push_back(f);
    pos += 32;
  }
  if (!terminated && pos != header_len) fail("the field list is not terminated");
  if (all.empty()) fail("the table has no fields");
  if (offset > record_len) fail("the fields do not fit the record length");
  if (terminated) trailer.assign(d + pos + 1, header_len - pos - 1);
  if (count > rows_in_file()) {
    // Perhaps another program is appending: it writes its rows before the count, but the
    // file's size was taken before the count was read. Once no writer holds the header the
    // two agree, or the file is truncated.
    HeaderLock wait(dbf, HeaderLock::Kind::Shared);
    dbf.refresh();
    count = le32(dbf.data() + 4);
    if (count > rows_in_file())
      fail("the record count (" + std::to_string(count) + ") is larger than the file holds (" +
           std::to_string(rows_in_file()) + ")");
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].hidden) continue;
    visible_to_all.push_back(static_cast<int>(i));
    fields.push_back(all[i].def);
  }
}

void Table::Impl::open_memo() {
  bool needs = false;
  for (const auto& f : all) needs = needs || f.memo;
  if (!needs) return;
  memo.open(path, version, mode != OpenMode::ReadOnly, where());
  memo.set_shared(mode != OpenMode::Exclusive);
}

// The same fields at the same places: rows appended to the new file mean what the caller meant.
void Table::Impl::reopen_replaced() {
  Impl fresh;
  fresh.path = path;
  fresh.name = name;
  fresh.mode = mode;
  fresh.dbf.open(path, true);
  if (!fresh.dbf.writable()) fail("the table was replaced by another program with a file that may not be written");
  if (::flock(fresh.dbf.fd(), LOCK_SH | LOCK_NB) != 0)
    fail("the table was replaced by another program, which holds it exclusively");
  fresh.locked = true;
  fresh.parse_header();
  bool same = fresh.header_len == header_len && fresh.record_len == record_len && fresh.all.size() == all.size();
  for (std::size_t i = 0; same && i < all.size(); ++i) {
    const FieldInfo &a = all[i], &b = fresh.all[i];
    same = a.def.name == b.def.name && a.raw_type == b.raw_type && a.def.width == b.def.width &&
           a.def.decimals == b.def.decimals && a.offset == b.offset;
  }
  if (!same)
    fail("the table was replaced by another program with other fields since it was opened; open the table again");
  fresh.open_memo();
  dbf.swap(fresh.dbf);
  memo.swap(fresh.memo);
  version = fresh.version;
  codepage = fresh.codepage;
  flags = fresh.flags;
  trailer = fresh.trailer;
  header_date = fresh.header_date;
  date_written = false;
  locked = true;
  count = fresh.count;
  mark_all_tags_stale();
}  // `fresh` closes the old file

void Table::Impl::open_index(const Table& self) {
  if (!(flags & kStructuralIndex)) return;
  const fs::path p = find_file(path.parent_path(), path.stem().string() + ".cdx");
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) {
    report(where() + ": the header marks an index file, but " + p.filename().string() +
           " is missing; the tags are built in memory");
    return;
  }
  cdx_path = p;
  try {
    HeaderLock lock(dbf, HeaderLock::Kind::Shared, shared());
    cdx.open(p);
  } catch (const XbaseError& e) {
    cdx_damaged = true;
    report(std::string(e.what()) + "; the tags are built in memory");
    return;
  }
  cdx_version = cdx.version();
  const auto& headers = cdx.tags();
  for (std::size_t i = 0; i < headers.size(); ++i) {
    const cdx::TagHeader& h = headers[i];
    Tag t;
    try {
      KeyExpression k = compile_key(self, h.expression);
      if (k.length != h.key_length) throw XbaseError("its keys are " + std::to_string(k.length) + " bytes, the file's " + std::to_string(h.key_length));
      if (!h.condition.empty()) t.condition = compile_condition(self, h.condition);
      t.type = k.type;
      t.length = k.length;
      t.numeric = k.type == KeyType::Numeric;
      t.field = k.field;
      if (k.field < 0)
        t.compiled = [eval = k.eval, type = k.type, length = k.length](const Table& tb, std::size_t r) {
          return memory_key(eval(tb, r), type, length);
        };
    } catch (const XbaseError& e) {
      report(p.string() + ": index tag " + h.name + ": " + e.what() +
             "; it is built in memory when it is used and left out when the file is written again");
      continue;
    }
    t.def.name = h.name;
    t.def.field = t.field >= 0 ? fields[t.field].name : std::string();
    t.def.numeric = t.numeric;
    t.def.expression = h.expression;
    t.def.condition = h.condition;
    t.def.descending = h.descending;
    t.in_file = true;
    t.file_tag = static_cast<int>(i);
    tags.push_back(std::move(t));
  }
}

void Table::Impl::write_index(const Table& self, bool lock_held) {
  if (cdx_path.empty() || !index_writable()) return;
  if (!lock_held) ready_index(self);  // reads of the file take the lock, so they come first
  std::optional<HeaderLock> lock;
  if (!lock_held && shared()) {
    lock.emplace(dbf, HeaderLock::Kind::Exclusive);
    const std::size_t n = rows_on_disk();
    if (n != count) take_count(n);
  }
  // Another program rewrote the index since we read or wrote it: our orders rest on what we
  // saw then, so they are built again from the rows as they are now.
  std::error_code ec;
  bool whole = cdx_whole || !fs::exists(cdx_path, ec);
  if (!whole && cdx::version_on_disk(cdx_path) != cdx_version) {
    for (auto& t : tags) t.file_tag = -1;
    mark_all_tags_stale();
    whole = true;
  }
  if (!whole && write_index_changes(self)) return;
  std::vector<cdx::TagData> data;
  for (const auto& t : tags) {
    if (!t.in_file) continue;
    build(t, self);
    cdx::TagData d;
    d.name = t.def.name;
    d.expression = t.def.expression;
    d.condition = t.def.condition;
    d.key_length = t.length;
    d.descending = t.def.descending;
    d.character = t.type == KeyType::Character;
    d.entries.resize(t.order.size());
    auto keys = [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        const std::size_t r = t.order[i];
        std::string k = file_key(key(t, r, self), t.type);
        k.resize(static_cast<std::size_t>(t.length), d.character ? ' ' : '\0');
        d.entries[i] = {std::move(k), static_cast<std::uint32_t>(r)};
      }
    };
    // A field's keys are read straight from the rows, so slices of them are read at once; an
    // expression is the program's own code and is left on this thread.
    if (t.field >= 0)
      detail::in_slices(t.order.size(), keys);
    else
      keys(0, t.order.size());
    data.push_back(std::move(d));
  }
  const std::uint32_t version = cdx_version + 1;
  std::vector<cdx::Layout> layouts;
  cdx::replace_file(cdx_path, cdx::build(data, version, &layouts), flush);
  std::size_t i = 0;
  for (const auto& t : tags)
    if (t.in_file) t.layout = std::move(layouts[i++]);
  cdx_version = version;
  cdx_whole = false;
  if (!(flags & kStructuralIndex)) {
    flags |= kStructuralIndex;
    const char f = static_cast<char>(flags);
    dbf.write(28, &f, 1);
  }
}

// The few keys a write changed go into the pages that hold them, in place. False when the
// file is better written whole (a tag not laid out by us, many changes).
bool Table::Impl::write_index_changes(const Table& self) {
  struct Plan {
    const Tag* tag;
    std::vector<std::size_t> removed, rows;
  };
  std::vector<Plan> plans;
  for (const auto& t : tags) {
    if (!t.in_file) continue;
    if (t.layout.header == 0 || !t.built || t.pending.size() * 8 >= count + 64) return false;
    if (t.pending.empty()) continue;
    Plan p{&t, {}, t.pending};
    for (std::size_t r : t.pending)
      if (r < t.pos.size() && t.pos[r] != std::numeric_limits<std::uint32_t>::max()) p.removed.push_back(t.pos[r]);
    plans.push_back(std::move(p));
  }
  const int fd = ::open(cdx_path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  for (auto& p : plans) {
    const Tag& t = *p.tag;
    build(t, self);
    cdx::Change change;
    change.removed = std::move(p.removed);
    for (std::size_t r : p.rows) {
      if (r > count || r >= t.pos.size() || t.pos[r] == std::numeric_limits<std::uint32_t>::max()) continue;
      std::string k = file_key(key(t, r, self), t.type);
      k.resize(static_cast<std::size_t>(t.length), t.type == KeyType::Character ? ' ' : '\0');
      change.added.push_back({t.pos[r], {std::move(k), static_cast<std::uint32_t>(r)}});
    }
    std::sort(change.added.begin(), change.added.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    if (!cdx::update_tag(fd, cdx_path, t.layout, t.length, t.type == KeyType::Character, change)) {
      t.layout = {};
      return false;
    }
  }
  cdx::write_version(fd, cdx_path, cdx_version + 1);
  ++cdx_version;
  return true;
}

void Table::Impl::start_index(const Table& self) {
  if (cdx_path.empty()) cdx_path = find_file(path.parent_path(), path.stem().string() + ".cdx");
  write_index(self);
}

Table::Table(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Table::~Table() = default;

std::shared_ptr<Table> Table::open(const fs::path& file, OpenMode mode) {
  fs::path p = file;
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) {
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    const std::string fname = p.filename().string();
    p = find_file(folder, fname);
    if (!fs::is_regular_file(p, ec) && !p.has_extension()) p = find_file(folder, fname + ".dbf");
    if (!fs::is_regular_file(p, ec)) throw XbaseError(file.string() + ": the table does not exist");
  }
  auto impl = std::make_unique<Impl>();
  impl->path = p;
  impl->name = p.stem().string();
  impl->mode = mode;
  impl->dbf.open(p, mode != OpenMode::ReadOnly);
  if (mode == OpenMode::Exclusive) {
    if (!impl->dbf.writable()) impl->fail("the file may not be written, so it cannot be opened exclusively");
    if (::flock(impl->dbf.fd(), LOCK_EX | LOCK_NB) != 0) impl->fail("the table is in use and cannot be opened exclusively");
    impl->locked = true;
  } else {
    // A shared holder keeps exclusive openers out; when someone holds it exclusively, reading
    // goes on but writing is refused.
    impl->locked = ::flock(impl->dbf.fd(), LOCK_SH | LOCK_NB) == 0;
  }
  impl->parse_header();
  impl->open_memo();
  auto table = std::shared_ptr<Table>(new Table(std::move(impl)));
  table->impl_->open_index(*table);
  return table;
}

namespace {

std::vector<FieldInfo> layout(std::vector<FieldDef>& fields, bool memory, const std::string& where,
                              bool& memos) {
  if (fields.empty()) throw XbaseError(where + ": a table needs at least one field");
  std::vector<FieldInfo> all;
  std::size_t offset = 1;
  memos = false;
  for (auto& d : fields) {
    d.name = upper(trim(d.name));
    // Table files hold ten characters of a name; cursors may carry longer ones.
    const std::size_t longest = memory ? 128 : 10;
    if (d.name.empty() || d.name.size() > longest)
      throw XbaseError(where + ": field name \"" + d.name + "\" must have 1 to " + std::to_string(longest) +
                       " characters");
    for (const auto& f : all)
      if (f.def.name == d.name) throw XbaseError(where + ": field " + d.name + " is named twice");
    switch (d.type) {
      case FieldType::Character:
        if (d.width < 1 || d.width > 254) throw XbaseError(where + ": field " + d.name + " must be 1 to 254 wide");
        d.decimals = 0;
        break;
      case FieldType::Numeric:
      case FieldType::Float:
        if (d.width < 1 || d.width > 20 || d.decimals < 0 || (d.decimals > 0 && d.decimals >= d.width - 1))
          throw XbaseError(where + ": field " + d.name + " has a bad width or decimals");
        break;
      case FieldType::Logical: d.width = 1, d.decimals = 0; break;
      case FieldType::Date: d.width = 8, d.decimals = 0; break;
      case FieldType::Integer: d.width = 4, d.decimals = 0; break;
      case FieldType::DateTime: d.width = 8, d.decimals = 0; break;
      case FieldType::Currency: d.width = 8, d.decimals = 4; break;
      case FieldType::Memo:
      case FieldType::Blob:
      case FieldType::General:
        d.width = 4, d.decimals = 0;
        memos = true;
        break;
      default:
        throw XbaseError(where + ": field " + d.name + " has an unknown type");
    }
    FieldInfo f;
    f.def = d;
    f.raw_type = static_cast<char>(d.type);
    f.offset = offset;
    f.memo = is_memo_type(d.type, d.width);
    f.binary_pointer = f.memo;
    f.numeric = is_numeric_type(d.type, d.width);
    // Picture and binary memos are marked binary, so that readers do not translate their bytes.
    if (d.type == FieldType::General || d.type == FieldType::Blob) f.tail[0] = 0x04;
    offset += d.width;
    all.push_back(f);
  }
  return all;
}

}  // namespace

std::shared_ptr<Table> Table::create(const fs::path& file, std::vector<FieldDef> fields, Durability durability) {
  const bool flush = durability == Durability::Flushed;
  fs::path p = file;
  if (!p.has_extension()) p += ".dbf";
  const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
  p = find_file(folder, p.filename().string());
  bool memos = false;
  auto all = layout(fields, false, p.string(), memos);
  // The old file stays open and flocked until the new one has its name, so that no program
  // starts writing it in between; one that opened it meanwhile finds it replaced at its next
  // write.
  std::error_code ec;
  MappedFile old;
  if (fs::exists(p, ec)) {
    try {
      old.open(p, false);
    } catch (const XbaseError&) {
    }
    if (old.is_open()) {
      if (::flock(old.fd(), LOCK_EX | LOCK_NB) != 0)
        throw XbaseError(p.string() + ": the table is in use and cannot be overwritten");
    }
  }
  Impl t;
  t.path = p;
  t.version = memos ? 0x30 : 0x03;
  t.flags = memos ? 0x02 : 0x00;
  t.all = all;
  std::size_t record_len = 1;
  for (const auto& f : all) record_len += f.def.width;
  t.record_len = record_len;
  if (t.version == 0x30) t.trailer.assign(263, '\0');
  t.header_len = 32 + 32 * all.size() + 1 + t.trailer.size();
  if (t.header_len > 65535 || record_len > 65535) throw XbaseError(p.string() + ": too many or too wide fields");
  std::string bytes = t.header_bytes(0);
  bytes += '\x1A';
  // Both files are written beside the old ones and on disk before either is renamed. The table
  // goes first: a new table has no rows, so it points at nothing in whichever memo file lies
  // beside it, and a stop between the two renames leaves a whole table. (The memo file first
  // would leave the old rows pointing into an empty memo file.)
  // The new table is held exclusively until its memo file is in place too.
  {
    detail::ReplacementFile table(p, bytes, true, flush);
    std::optional<detail::ReplacementFile> memo;
    if (memos) memo.emplace(find_file(folder, p.stem().string() + ".fpt"), MemoFile::empty_fpt(64), false, flush);
    table.commit();
    if (memo) memo->commit();
    // An index file left by an earlier table of this name belongs to that table.
    const fs::path old_index = find_file(folder, p.stem().string() + ".cdx");
    if (fs::exists(old_index, ec)) fs::remove(old_index, ec);
    if (flush) detail::sync_folder(folder);
  }
  old.close();
  auto made = open(p, OpenMode::Shared);
  made->set_durability(durability);
  return made;
}

std::shared_ptr<Table> Table::create_memory(std::string name, std::vector<FieldDef> fields) {
  bool memos = false;
  auto impl = std::make_unique<Impl>();
  impl->all = layout(fields, true, "cursor " + name, memos);
  impl->name = std::move(name);
  impl->memory = true;
  impl->version = 0x30;
  impl->record_len = 1;
  for (const auto& f : impl->all) impl->record_len += f.def.width;
  for (std::size_t i = 0; i < impl->all.size(); ++i) {
    impl->visible_to_all.push_back(static_cast<int>(i));
    impl->fields.push_back(impl->all[i].def);
  }
  return std::shared_ptr<Table>(new Table(std::move(impl)));
}

void Table::set_durability(Durability durability) { impl_->flush = durability == Durability::Flushed; }
const fs::path& Table::path() const { return impl_->path; }
const std::string& Table::name() const { return impl_->name; }
OpenMode Table::mode() const { return impl_->mode; }
bool Table::in_memory() const { return impl_->memory; }
const std::vector<FieldDef>& Table::fields() const { return impl_->fields; }
int Table::field_index(std::string_view name) const { return impl_->index_of(name); }
const FieldDef& Table::field(int index) const { return impl_->info(index).def; }
std::size_t Table::record_count() const { return impl_->count; }
bool Table::refresh() {
  if (!impl_->refresh()) return false;
  touch();
  return true;
}
unsigned char Table::version() const { return impl_->version; }
unsigned char Table::code_page() const { return impl_->codepage; }

bool Table::deleted(std::size_t recno) const { return impl_->record(recno)[0] == '*'; }

Value Table::get(std::size_t recno, int field) const {
  const char* rec = impl_->record(recno);
  return impl_->decode(impl_->info(field), rec);
}

void Table::read_whole_numbers(std::span<const int> fields, std::size_t begin, std::size_t end,
                               std::span<long long* const> out) const {
  const Impl& t = *impl_;
  if (out.size() != fields.size()) t.fail("a column for every field is needed");
  if (begin >= end) return;
  std::vector<const FieldInfo*> info;
  for (int f : fields) info.push_back(&t.info(f));
  // The checks get() makes, once: the first row it would refuse is refused.
  if (end > t.count) t.record(t.count + 1);
  if (!t.memory && end > t.rows_in_file()) t.record(t.rows_in_file() + 1);
  const char* base = t.memory ? t.mem.data() : t.dbf.data() + t.header_len;
  const std::size_t len = t.record_len;
  // Told to the mapping a run of rows at a time, not row by row: its count of pages read, and
  // with it the letting go of them past the bound, stays what reading row by row gives.
  const std::size_t run = std::max<std::size_t>(1, (std::size_t(256) << 10) / len);
  constexpr std::size_t kAhead = 16;
  for (std::size_t from = begin; from < end; from += run) {
    const std::size_t to = std::min(end, from + run);
    if (!t.memory) t.dbf.note_read(t.header_len + from * len, (to - from) * len);
    for (std::size_t r = from; r < to; ++r) {
      const char* rec = base + r * len;
      // The parse branches on every byte, so the processor cannot look ahead to the next rows
      // by itself: their bytes are asked for early, and rows wait on memory together.
      if (r + kAhead < to)
        for (const FieldInfo* f : info) __builtin_prefetch(rec + kAhead * len + f->offset);
      for (std::size_t i = 0; i < info.size(); ++i) out[i][r - begin] = t.whole_number(*info[i], rec);
    }
  }
}

bool Table::FileState::same_as(const FileState& o) const {
  return device == o.device && inode == o.inode && size == o.size && modified_ns == o.modified_ns &&
         changed_ns == o.changed_ns && records == o.records && writes == o.writes && writes_then == o.writes_then;
}

std::optional<Table::FileState> Table::file_state() const {
  const Impl& t = *impl_;
  if (t.memory || !t.dbf.is_open()) return std::nullopt;
  struct stat st {};
  if (::fstat(t.dbf.fd(), &st) != 0) return std::nullopt;
  auto ns = [](const timespec& ts) { return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec; };
  FileState s;
  s.device = static_cast<std::uint64_t>(st.st_dev);
  s.inode = static_cast<std::uint64_t>(st.st_ino);
  s.size = static_cast<std::uint64_t>(st.st_size);
  s.modified_ns = ns(st.st_mtim);
  s.changed_ns = ns(st.st_ctim);
  s.records = t.count;
  s.writes = t.dbf.write_count();
  s.writes_then = s.writes ? s.writes->load(std::memory_order_acquire) : 0;
  // File times are stamped from a clock that moves a tick (a few ms) at a time, or in whole (on
  // some file systems, two) seconds where they carry no nanoseconds: only a change further back
  // than that is sure to differ from the time of any write after it.
  const bool whole_seconds = st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
  const std::int64_t margin = whole_seconds ? std::int64_t(3000000000) : std::int64_t(100000000);
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  s.settled = std::max(s.modified_ns, s.changed_ns) + margin < ns(now);
  return s;
}

std::optional<Table::MemoSpan> Table::memo_span(std::size_t recno, int field) const {
  const Impl& t = *impl_;
  const char* rec = t.record(recno);
  const FieldInfo& f = t.info(field);
  if (!f.memo || t.memory) return std::nullopt;
  const std::uint64_t block = t.memo_pointer(f, rec);
  auto at = t.memo.locate(block);
  if (!at) return std::nullopt;
  return MemoSpan{at->first, at->second};
}

FileBytes::FileBytes() : file_(std::make_unique<detail::MappedFile>()) {}
FileBytes::~FileBytes() = default;
std::string_view FileBytes::bytes() const { return {file_->data(), file_->size()}; }

std::shared_ptr<const FileBytes> Table::memo_file() const {
  const Impl& t = *impl_;
  if (t.memory || !t.memo.is_open()) return nullptr;
  // The same open file, not the same name: a file renamed over it since is not the one the
  // spans were read from.
  const int fd = ::fcntl(t.memo.fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) t.fail("cannot open the memo file again (" + std::string(std::strerror(errno)) + ")");
  std::shared_ptr<FileBytes> out(new FileBytes());
  out->file_->adopt(fd, t.memo.path(), false);
  return out;
}

Value Table::get(std::size_t recno, std::string_view field) const {
  return get(recno, impl_->must_index(field));
}

Value Table::blank_value(int field) const { return impl_->blank(impl_->info(field)); }

void Table::put(std::size_t recno, int field, const Value& v) {
  Impl& t = *impl_;
  t.check_writable(false);
  t.record(recno);  // range check
  const FieldInfo& f = t.info(field);
  std::string bytes(f.def.width, ' ');
  MemoFile::Batch batch;
  t.encode(f, v, bytes.data(), batch);
  t.ready_index(*this);
  t.memo.write(batch);  // the memo lands before the record points at it
  t.write_record_bytes(recno, f.offset, bytes.data(), bytes.size());
  t.note_change(recno, field);
  bool keyed = false;
  for (const auto& tag : t.tags) keyed = keyed || (tag.in_file && (tag.field < 0 || tag.field == field || tag.condition));
  if (keyed) t.write_index(*this);
  touch();
}

void Table::put(std::size_t recno, std::string_view field, const Value& v) {
  put(recno, impl_->must_index(field), v);
}

namespace {
void append_encoded(Table& self, Table::Impl& t, std::string& records, std::size_t rows, MemoFile::Batch& batch);
void copy_records(Table::Impl& t, const Table::Impl& src, const std::vector<int>& same, const std::string& pattern,
                  const std::vector<Value>& values, std::span<const std::size_t> slice, std::string& records,
                  MemoFile::Batch& batch);
}

// Rows are encoded before the lock is taken; under it the count is read again from the file,
// the memos get their blocks, the rows go after the last row on disk and the count is written
// last: until then a reader (here or in another program) sees the old rows only, and a writer
// killed half-way leaves no row that is counted.
void Table::append_rows(const std::vector<std::vector<Value>>& rows) {
  Impl& t = *impl_;
  t.check_writable(true);
  if (rows.empty()) return;
  const std::string blank = t.blank_record();
  std::string records;
  records.reserve(rows.size() * t.record_len + 1);  // memo pointers are filled in place later
  MemoFile::Batch batch;
  for (const auto& row : rows) {
    records += blank;
    char* rec = records.data() + records.size() - t.record_len;
    for (std::size_t i = 0; i < row.size() && i < t.fields.size(); ++i) {
      const FieldInfo& f = t.info(static_cast<int>(i));
      if (f.def.type == FieldType::Character && row[i].is_null()) continue;  // blank already
      t.encode(f, row[i], rec + f.offset, batch);
    }
  }
  append_encoded(*this, t, records, rows.size(), batch);
}

void Table::append_copies(const Table& from, std::span<const std::size_t> recnos, const std::vector<Value>& values) {
  Impl& t = *impl_;
  const Impl& src = *from.impl_;
  t.check_writable(true);
  if (recnos.empty()) return;
  // Each field of this table: the field of `from` whose stored form it shares, or -1.
  std::vector<int> same(t.fields.size(), -1);
  for (std::size_t i = 0; i < t.fields.size(); ++i) {
    const int j = src.index_of(t.fields[i].name);
    if (j < 0) continue;
    const FieldInfo &f = t.info(static_cast<int>(i)), &g = src.info(j);
    const bool same_form = f.def.type == g.def.type && f.def.width == g.def.width &&
                           f.def.decimals == g.def.decimals && f.memo == g.memo &&
                           f.binary_pointer == g.binary_pointer;
    same[i] = same_form ? j : -1;
  }
  // The fields not copied hold the same bytes in every row.
  std::string pattern = t.blank_record();
  MemoFile::Batch fixed;
  for (std::size_t i = 0; i < t.fields.size(); ++i) {
    if (same[i] >= 0) continue;
    const FieldInfo& f = t.info(static_cast<int>(i));
    if (f.memo) {
      same[i] = -2;  // a memo is written for every row
      continue;
    }
    if (i < values.size()) t.encode(f, values[i], pattern.data() + f.offset, fixed);
  }
  // In slices of about 4 MB, each appended as append_rows appends, through buffers kept from
  // one slice to the next: a list of tens of thousands of rows is never held whole.
  const std::size_t per_slice = std::max<std::size_t>(1, (std::size_t{4} << 20) / t.record_len);
  std::string records;
  MemoFile::Batch batch;
  for (std::size_t first = 0; first < recnos.size(); first += per_slice) {
    const std::span<const std::size_t> slice = recnos.subspan(first, std::min(per_slice, recnos.size() - first));
    records.clear();
    records.reserve(slice.size() * t.record_len + 1);  // memo pointers are filled in place later
    copy_records(t, src, same, pattern, values, slice, records, batch);
    append_encoded(*this, t, records, slice.size(), batch);
  }
}

namespace {

// The records of `slice` copied from `src` as append_copies lays them out.
void copy_records(Table::Impl& t, const Table::Impl& src, const std::vector<int>& same, const std::string& pattern,
                  const std::vector<Value>& values, std::span<const std::size_t> slice, std::string& records,
                  MemoFile::Batch& batch) {
  for (const std::size_t r : slice) {
    const char* in = src.record(r);
    records += pattern;
    char* rec = records.data() + records.size() - t.record_len;
    for (std::size_t i = 0; i < t.fields.size(); ++i) {
      const FieldInfo& f = t.info(static_cast<int>(i));
      if (same[i] == -1) continue;
      if (same[i] == -2) {
        if (i < values.size()) t.encode(f, values[i], rec + f.offset, batch);
        continue;
      }
      const FieldInfo& g = src.info(same[i]);
      if (!f.memo)
        std::memcpy(rec + f.offset, in + g.offset, static_cast<std::size_t>(f.def.width));
      else if (t.memory)
        t.encode(f, Value(src.read_memo(src.memo_pointer(g, in))), rec + f.offset, batch);
      else
        t.memo.add(batch, src.read_memo(src.memo_pointer(g, in)), f.def.type == FieldType::Memo, rec + f.offset,
                   f.def.width, f.binary_pointer);
    }
  }
}

// Appends records already in their stored form; their memos are in `batch`, whose pointers
// point into `records`.
void append_encoded(Table& self, Table::Impl& t, std::string& records, std::size_t rows, MemoFile::Batch& batch) {
  t.ready_index(self);
  const std::size_t before = t.count;
  if (t.memory) {
    t.mem.insert(t.mem.end(), records.begin(), records.end());
    t.count += rows;
    const std::size_t after = t.count;
    t.count = before;
    t.take_count(after);
  } else {
    HeaderLock lock(t.dbf, HeaderLock::Kind::Exclusive, t.shared());
    std::size_t at = t.rows_on_disk();
    t.memo.write(batch);
    records += '\x1A';
    t.dbf.write(t.header_len + at * t.record_len, records.data(), records.size());
    t.touch_date();
    t.count = at + rows;
    t.write_count();
    const std::size_t after = t.count;
    t.count = before;
    t.take_count(after);
    t.write_index(self, true);  // under the same lock: no one sees the rows without their keys for long
  }
  self.touch();
}

}  // namespace

std::size_t Table::append_blank() {
  append_rows({std::vector<Value>{}});
  return impl_->count;
}

void Table::set_deleted(std::size_t recno, bool deleted) {
  Impl& t = *impl_;
  t.check_writable(false);
  t.record(recno);
  const char flag = deleted ? '*' : ' ';
  bool conditional = false;
  for (const auto& tag : t.tags) conditional = conditional || tag.condition;
  if (conditional) t.ready_index(*this);
  t.write_record_bytes(recno, 0, &flag, 1);
  if (conditional) {
    // A condition may ask whether the row is deleted.
    t.note_change(recno, -1);
    t.write_index(*this);
  }
  touch();
}

void Table::pack() {
  Impl& t = *impl_;
  t.check_writable(false);
  if (!t.memory && t.mode != OpenMode::Exclusive) t.fail("the table must be opened exclusively to remove rows");
  std::size_t kept = 0;
  if (t.memory) {
    std::vector<char> mem;
    for (std::size_t r = 1; r <= t.count; ++r) {
      const char* rec = t.record(r);
      if (rec[0] == '*') continue;
      mem.insert(mem.end(), rec, rec + t.record_len);
      ++kept;
    }
    t.mem.swap(mem);
    t.count = kept;
  } else {
    // The kept rows stream through a bounded buffer, read with pread rather than through the
    // mapping: a large table is never held in memory whole, and its pages are not kept mapped.
    const std::string header = t.header_bytes(0);
    detail::ReplacementFile packed(t.path, header, true, t.flush);
    constexpr std::size_t kChunkBytes = 4 << 20;
    const std::size_t per_chunk = std::max<std::size_t>(1, kChunkBytes / t.record_len);
    std::string in(per_chunk * t.record_len, '\0'), out;
    out.reserve(in.size() + 1);
    for (std::size_t first = 1; first <= t.count; first += per_chunk) {
      const std::size_t rows = std::min(per_chunk, t.count - first + 1);
      const std::size_t want = rows * t.record_len;
      std::size_t got = 0;
      while (got < want) {
        ssize_t n = ::pread(t.dbf.fd(), in.data() + got, want - got,
                            static_cast<off_t>(t.header_len + (first - 1) * t.record_len + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) t.fail("record " + std::to_string(first + got / t.record_len) + " cannot be read");
        got += static_cast<std::size_t>(n);
      }
      out.clear();
      for (std::size_t i = 0; i < rows; ++i) {
        const char* rec = in.data() + i * t.record_len;
        if (rec[0] == '*') continue;
        out.append(rec, t.record_len);
        ++kept;
      }
      packed.append(out.data(), out.size());
    }
    packed.append("\x1A", 1);
    packed.overwrite(0, t.header_bytes(kept));
    packed.commit();
    if (t.flush) detail::sync_folder(t.path.parent_path());
    t.dbf.adopt(packed.release(), t.path, true);
    t.count = kept;
  }
  t.mark_all_tags_stale();
  t.write_index(*this);
  touch();
}

void Table::zap() {
  Impl& t = *impl_;
  t.check_writable(false);
  if (!t.memory && t.mode != OpenMode::Exclusive) t.fail("the table must be opened exclusively to empty it");
  if (t.memory) {
    t.mem.clear();
    t.mem_memos.clear();
    t.count = 0;
  } else {
    // The table first: emptied, it points at no memo, so a stop between the two files leaves
    // a whole table beside its old memo file.
    std::string bytes = t.header_bytes(0) + '\x1A';
    detail::ReplacementFile emptied(t.path, bytes, true, t.flush);
    emptied.commit();
    t.dbf.adopt(emptied.release(), t.path, true);
    t.count = 0;
    if (t.memo.is_open()) t.memo.zap();
    if (t.flush) detail::sync_folder(t.path.parent_path());
  }
  t.mark_all_tags_stale();
  t.write_index(*this);
  touch();
}

// ----- tags -----

void Table::add_tag(TagDef tag) {
  std::vector<TagDef> one;
  one.push_back(std::move(tag));
  add_tags(std::move(one));
}

void Table::add_tags(std::vector<TagDef> defs) {
  Impl& t = *impl_;
  // Every tag is made ready first, so that one that cannot be made leaves the table as it was.
  std::vector<Impl::Tag> entries;
  for (TagDef& tag : defs) {
    Impl::Tag entry;
    if (!tag.field.empty()) {
      entry.field = t.must_index(tag.field);
      entry.numeric = t.info(entry.field).numeric;
      if (tag.expression.empty()) tag.expression = t.info(entry.field).def.name;
    } else if (tag.expression.empty() || tag.key) {
      if (!tag.key) t.fail("index tag " + tag.name + " has neither a field nor a key");
      entry.numeric = tag.numeric;
      tag.expression.clear();  // the program's own key: the file could not say what it is
    }
    if (!tag.expression.empty()) {
      // Throws for an expression that cannot be evaluated (a field tag's always can, but a memo
      // field's keys cannot go into the file: such a tag stays in memory).
      std::optional<KeyExpression> k;
      try {
        k = compile_key(*this, tag.expression);
      } catch (const XbaseError&) {
        if (entry.field < 0) throw;
      }
      if (k) {
        entry.type = k->type;
        entry.length = k->length;
        entry.numeric = k->type == KeyType::Numeric;
        entry.in_file = true;
        if (entry.field < 0 && k->field >= 0) entry.field = k->field;
        if (entry.field < 0)
          entry.compiled = [eval = k->eval, type = k->type, length = k->length](const Table& tb, std::size_t r) {
            return memory_key(eval(tb, r), type, length);
          };
      } else {
        tag.expression.clear();
      }
    }
    if (!tag.condition.empty()) entry.condition = compile_condition(*this, tag.condition);
    if (tag.name.empty()) tag.name = tag.field;
    tag.numeric = entry.numeric;
    entry.def = std::move(tag);
    entries.push_back(std::move(entry));
  }
  bool changed = false;
  for (Impl::Tag& entry : entries) {
    bool replaced = false, same = false;
    for (auto& existing : t.tags)
      if (iequal(existing.def.name, entry.def.name)) {
        same = existing.in_file && entry.in_file && iequal(existing.def.expression, entry.def.expression) &&
               iequal(existing.def.condition, entry.def.condition) && existing.def.descending == entry.def.descending;
        if (!same) existing = std::move(entry);
        replaced = true;
        break;
      }
    if (!replaced) t.tags.push_back(std::move(entry));
    changed = changed || !same;
  }
  if (!changed || !t.index_writable()) return;
  try {
    t.check_writable(false);
  } catch (const XbaseError&) {
    return;  // someone else holds the table: the tags stay in memory
  }
  // The file is written once for all the tags added.
  t.ready_index(*this);
  t.cdx_whole = true;
  t.start_index(*this);
}

void Table::add_tag(std::string_view name, std::string_view field) {
  TagDef d;
  d.name = std::string(name);
  d.field = std::string(field);
  add_tag(std::move(d));
}

bool Table::has_tag(std::string_view name) const {
  for (const auto& t : impl_->tags)
    if (iequal(t.def.name, name)) return true;
  return false;
}

std::vector<TagDef> Table::tags() const {
  std::vector<TagDef> r;
  for (const auto& t : impl_->tags) r.push_back(t.def);
  return r;
}

void Table::drop_tags() {
  impl_->tags.clear();
  impl_->cdx_whole = true;
  impl_->write_index(*this);
}

std::filesystem::path Table::index_path() const { return impl_->cdx_path; }

std::uint64_t Table::tags_built_in_memory() { return g_built_in_memory.load(); }

bool Table::tag_descending(std::string_view tag) const { return impl_->tag(tag).def.descending; }

const std::vector<std::size_t>& Table::tag_order(std::string_view tag) const {
  const auto& t = impl_->tag(tag);
  impl_->build(t, *this);
  return t.order;
}

IndexKey Table::tag_key(std::string_view tag, std::size_t recno) const {
  return impl_->key(impl_->tag(tag), recno, *this);
}

bool Table::tag_numeric(std::string_view tag) const { return impl_->tag(tag).numeric; }

std::vector<std::size_t> Table::tag_records_of_key(std::string_view tag, const IndexKey& key) const {
  const auto& t = impl_->tag(tag);
  if (auto in_file = impl_->records_in_file(t, key, *this)) return std::move(*in_file);
  const auto& order = tag_order(tag);
  std::vector<std::size_t> out;
  for (std::size_t i = tag_lower_bound(tag, key); i < order.size(); ++i) {
    if (impl_->key(t, order[i], *this) != key) break;
    out.push_back(order[i]);
  }
  return out;
}

std::optional<std::size_t> Table::tag_next_in_file(std::string_view tag, std::size_t recno,
                                                   const std::function<bool(std::size_t)>& accept) const {
  return impl_->next_in_file(impl_->tag(tag), recno, accept, *this);
}

std::size_t Table::tag_position(std::string_view tag, std::size_t recno) const {
  const auto& t = impl_->tag(tag);
  impl_->build(t, *this);
  if (recno < 1 || recno >= t.pos.size() || t.pos[recno] == std::numeric_limits<std::uint32_t>::max())
    return t.order.size();
  return t.pos[recno];
}

std::size_t Table::tag_lower_bound(std::string_view tag, const IndexKey& key) const {
  const auto& t = impl_->tag(tag);
  impl_->build(t, *this);
  std::size_t lo = 0, hi = t.order.size();
  // Descending: the keys above `key` that do not begin with it come first.
  auto ahead = [&](const IndexKey& k) {
    if (!t.def.descending) return k < key;
    return k > key && k.compare(0, key.size(), key) != 0;
  };
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (ahead(impl_->key(t, t.order[mid], *this)))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

IndexKey key_of_number(double d) {
  std::uint64_t bits;
  if (d == 0) d = 0;  // -0 and 0 are one key
  std::memcpy(&bits, &d, 8);
  bits = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
  IndexKey k(8, '\0');
  for (int i = 0; i < 8; ++i) k[i] = static_cast<char>((bits >> (8 * (7 - i))) & 0xFF);
  return k;
}

IndexKey key_of(const Value& v, FieldType type) {
  switch (type) {
    case FieldType::Numeric: case FieldType::Float: case FieldType::Integer: case FieldType::Currency:
      return key_of_number(v.number());
    case FieldType::Date: return v.date().to_dbf();
    case FieldType::Logical: return v.logical() ? "T" : "F";
    case FieldType::DateTime: {
      DateTime dt;
      if (auto p = std::get_if<DateTime>(&v.storage())) dt = *p;
      return key_of_number(static_cast<double>(dt.julian_day) * 86400000.0 + dt.millis);
    }
    default:
      if (v.is_number() && !v.is_text()) return key_of_number(v.number());
      return v.text();
  }
}

// ----- copying -----

std::shared_ptr<Table> Table::copy_to(const fs::path& file, bool with_tags) const {
  auto target = create(file, impl_->fields);
  const std::size_t n = record_count();
  const std::size_t nf = impl_->fields.size();
  std::vector<std::vector<Value>> rows;
  std::vector<std::size_t> deleted_rows;
  for (std::size_t r = 1; r <= n; ++r) {
    std::vector<Value> row(nf);
    for (std::size_t i = 0; i < nf; ++i) row[i] = get(r, static_cast<int>(i));
    rows.push_back(std::move(row));
    if (deleted(r)) deleted_rows.push_back(r);
    if (rows.size() == 4096 || r == n) {
      target->append_rows(rows);
      rows.clear();
    }
  }
  for (std::size_t r : deleted_rows) target->set_deleted(r, true);
  if (with_tags)
    for (const auto& t : impl_->tags) target->add_tag(t.def);
  return target;
}

std::size_t Table::append_from(const Table& other, bool skip_deleted) {
  std::vector<int> from(impl_->fields.size(), -1);
  for (std::size_t i = 0; i < impl_->fields.size(); ++i) from[i] = other.field_index(impl_->fields[i].name);
  std::vector<std::vector<Value>> rows;
  std::size_t appended = 0;
  const std::size_t n = other.record_count();
  for (std::size_t r = 1; r <= n; ++r) {
    if (!(skip_deleted && other.deleted(r))) {
      std::vector<Value> row(from.size());
      for (std::size_t i = 0; i < from.size(); ++i)
        row[i] = from[i] >= 0 ? other.get(r, from[i]) : blank_value(static_cast<int>(i));
      rows.push_back(std::move(row));
    }
    if (rows.size() == 4096 || (r == n && !rows.empty())) {
      appended += rows.size();
      append_rows(rows);
      rows.clear();
    }
  }
  return appended;
}

fs::path find_file(const fs::path& folder, std::string_view name) {
  const fs::path direct = folder / std::string(name);
  std::error_code ec;
  if (fs::exists(direct, ec)) return direct;
  // The entries' names as the folder gives them, compared in place: a name of no file (an index
  // file a new table may have left, a memo file) reads the whole folder, at every table made.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return direct;
  fs::path found = direct;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    if (iequal(entry, name)) {
      found = folder / std::string(entry);
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace tessarine::xbase
