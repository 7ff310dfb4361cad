/*
 * Turns the raw bytes of table records into typed values and back, following a layout that is
 * either read from a file's header by parse or built from field definitions by from_fields. Both
 * fill the same three lists: every field with its place in the record, the fields callers may see,
 * and the map from the second to the first. Reading and writing then go by a field's offset, width
 * and flags, with memo text passing through the caller's MemoStore. header_bytes writes the layout
 * back in the form parse reads. parse appends to the lists, so it expects a codec whose lists are
 * still empty.
 */
#include "xbase/record_codec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "xbase/byte_order.h"
#include "xbase/error.h"
#include "xbase/text.h"

namespace tessarine::xbase::detail {

namespace {

// parse refuses a file whose first byte is not listed here, before it reads any length from the
// header.
bool known_version(unsigned char v) {
  switch (v) {
    case 0x02: case 0x03: case 0x04: case 0x05: case 0x30: case 0x31: case 0x32:
    case 0x43: case 0x63: case 0x83: case 0x8B: case 0x8E: case 0xCB: case 0xF5: case 0xFB:
      return true;
    default:
      return false;
  }
}

// The width matters for one type: a Blob eight bytes wide holds a double, while at another width
// is_memo_type claims it, so a field is never both numeric and a memo.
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
  // The caller has skipped the leading blanks. "-7" gives -7; "12.5" stops at the point and is
  // refused; "12  " is taken because a blank ends the number, as it does for strtod.
  bool negative = false;
  if (s < end && *s == '-') {
    negative = true;
    ++s;
  }
  const char* digits = s;
  // The length test below throws a wrapped value away, since more than 15 digits are refused
  // whatever they added up to.
  std::uint64_t v = 0;  // unsigned: a run of digits too long to be taken here may wrap it
  while (s < end && *s >= '0' && *s <= '9') v = v * 10 + static_cast<unsigned>(*s++ - '0');
  const std::ptrdiff_t n = s - digits;
  if (n == 0 || n > 15 || (s < end && *s != ' ')) return std::nullopt;
  // An integer cannot carry the sign of "-0", so the text goes to strtod, which gives a negative
  // zero.
  if (negative && v == 0) return std::nullopt;
  return negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
}
std::optional<double> plain_whole_number(const char* s, const char* end) {
  if (auto v = plain_whole_int(s, end)) return static_cast<double>(*v);
  return std::nullopt;
}

// Type P is compared by its letter. Callers pass the width as finally settled, because for a Blob
// it decides between a memo pointer and a double.
bool is_memo_type(FieldType t, int width) {
  return t == FieldType::Memo || t == FieldType::General || (t == FieldType::Blob && width != 8) ||
         static_cast<char>(t) == 'P';
}

}  // namespace

// Uses the local date. tm_year counts from 1900 and is kept to one byte, so 2024 is stored as 124;
// tm_mon counts from 0, hence the added 1.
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

namespace {

// Julian day number of a calendar date (the form date-time fields store).
std::int32_t julian_of(const Date& d) {
  // An empty date is stored as day 0.
  if (d.empty()) return 0;
  // The year is taken to begin in March, so that a leap day comes last and month lengths follow
  // one formula. For 1 January 2000, a is 1, y is 6799 and m is 10, and the sum below gives
  // 2451545.
  const int a = (14 - d.month) / 12, y = d.year + 4800 - a, m = d.month + 12 * a - 3;
  return d.day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// Checks and settles the definitions in place, so the caller's list comes back with upper-case
// names and the widths really used. Offsets are running sums of the widths in the order given;
// memos tells whether some field needs a memo store.
std::vector<FieldInfo> layout(std::vector<FieldDef>& fields, bool memory, const std::string& where,
                              bool& memos) {
  if (fields.empty()) throw XbaseError(where + ": a table needs at least one field");
  std::vector<FieldInfo> all;
  // Byte 0 of a record is the deleted flag, so the first field starts at 1.
  std::size_t offset = 1;
  memos = false;
  for (auto& d : fields) {
    d.name = upper(trim(d.name));
    // Table files hold ten characters of a name; cursors may carry longer ones.
    const std::size_t longest = memory ? 128 : 10;
    if (d.name.empty() || d.name.size() > longest)
      throw XbaseError(where + ": field name \"" + d.name + "\" must have 1 to " + std::to_string(longest) +
                       " characters");
    // Names are already upper-cased here, so "Id" and "ID" count as the same field.
    for (const auto& f : all)
      if (f.def.name == d.name) throw XbaseError(where + ": field " + d.name + " is named twice");
    switch (d.type) {
      case FieldType::Character:
        if (d.width < 1 || d.width > 254) throw XbaseError(where + ": field " + d.name + " must be 1 to 254 wide");
        d.decimals = 0;
        break;
      case FieldType::Numeric:
      case FieldType::Float:
        // Decimals need room for the point and at least one digit before it: width 5 allows 3
        // decimals ("9.999") but not 4.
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
        // The caller's width is replaced, so a Blob in a new table is a memo even when it was
        // asked for with width 8.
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
    // These flags depend on the width, so they are set after the switch has fixed it.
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

void RecordCodec::fail(const std::string& what) const { throw XbaseError(where + ": " + what); }

// The number returned counts visible fields only, as info expects, and is not a position in `all`.
// The alias is dropped without being checked, and names compare without regard to case.
int RecordCodec::index_of(std::string_view field) const {
  // "alias.field" is accepted as the field.
  if (auto dot = field.rfind('.'); dot != std::string_view::npos) field = field.substr(dot + 1);
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (iequal(fields[i].name, field)) return static_cast<int>(i);
  return -1;
}
int RecordCodec::must_index(std::string_view field) const {
  int i = index_of(field);
  if (i < 0) fail("no field named " + std::string(field));
  return i;
}
// Leads from a visible field number to its full description, stepping over hidden fields, which
// have no number of their own.
const FieldInfo& RecordCodec::info(int field) const {
  if (field < 0 || field >= static_cast<int>(fields.size())) fail("field number out of range");
  return all[visible_to_all[field]];
}

// A text pointer is read digit by digit and other characters are skipped, so "       123" gives
// 123 and an all-blank pointer gives 0.
std::uint64_t RecordCodec::memo_pointer(const FieldInfo& f, const char* rec) const {
  const char* p = rec + f.offset;
  if (f.binary_pointer) return le32(p);
  std::uint64_t v = 0;
  for (int i = 0; i < f.def.width; ++i) {
    if (p[i] >= '0' && p[i] <= '9') v = v * 10 + static_cast<unsigned>(p[i] - '0');
  }
  return v;
}

// Types with their own empty value are named; the rest go by their flags: zero for numbers, empty
// text for memos, and blanks to the full width for anything else.
Value RecordCodec::blank(const FieldInfo& f) const {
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

Value RecordCodec::decode(const FieldInfo& f, const char* rec, const MemoStore& memos) const {
  const char* p = rec + f.offset;
  const int w = f.def.width;
  // Memos are handled before the switch because a Blob may be either kind; the Blob case below
  // then sees nothing but doubles.
  if (f.memo) return Value(memos.read_memo(memo_pointer(f, rec)));
  switch (f.def.type) {
    // The padding blanks stay in the value, which is always as long as the field.
    case FieldType::Character: return Value(std::string(p, w));
    case FieldType::Numeric:
    case FieldType::Float: {
      // At most 63 bytes are looked at, so that the text and its closing zero fit buf.
      int n = std::min(w, 63);
      const char* first = p;
      while (first < p + n && *first == ' ') ++first;
      if (first == p + n) return Value(0.0);
      if (auto whole = plain_whole_number(first, p + n)) return Value(*whole);
      // strtod needs a zero-terminated string, and in the record the next field's bytes follow at
      // once.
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
      // The cast to 32 bits with a sign comes first, so four 0xFF bytes read as -1 and not as
      // 4294967295.
      return Value(static_cast<std::int64_t>(static_cast<std::int32_t>(le32(p))), true);
    case FieldType::Currency:
      // Currency is a whole count of ten-thousandths: a stored 15000 reads as 1.5.
      return Value(static_cast<double>(static_cast<std::int64_t>(le64(p))) / 10000.0);
    case FieldType::Blob: {  // the double of the tables that use B for numbers
      double d;
      std::uint64_t bits = le64(p);
      std::memcpy(&d, &bits, 8);
      return Value(d);
    }
    case FieldType::Logical: {
      const char c = p[0];
      // Any other character, a blank included, reads as false, so a stored null comes back as
      // false.
      return Value(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    case FieldType::Date: return Value(Date::from_dbf(std::string_view(p, 8)));
    case FieldType::DateTime: {
      DateTime dt;
      // The day number fills the first four bytes and the milliseconds the next four; encode
      // writes them in the same order.
      dt.julian_day = static_cast<std::int32_t>(le32(p));
      dt.millis = static_cast<std::int32_t>(le32(p + 4));
      return Value(dt);
    }
    default: return Value(std::string(p, w));
  }
}

// round_to_int64(decode(f, rec).number()), or kNoNumber: a plain whole number (the most
// common by far) and a binary integer straight from the bytes, anything else through decode.
long long RecordCodec::whole_number(const FieldInfo& f, const char* rec, const MemoStore& memos) const {
  if (!f.memo) {
    const char* p = rec + f.offset;
    if (f.def.type == FieldType::Numeric || f.def.type == FieldType::Float) {
      // The same limit of 63 bytes as in decode, so that both give the same answer for a field.
      const char* end = p + std::min(f.def.width, 63);
      while (p < end && *p == ' ') ++p;
      // A blank field counts as zero here too, not as kNoNumber.
      if (p == end) return 0;
      if (auto whole = plain_whole_int(p, end)) return *whole;
    } else if (f.def.type == FieldType::Integer) {
      return static_cast<std::int32_t>(le32(p));
    }
  }
  return round_to_int64(decode(f, rec, memos).number()).value_or(kNoNumber);
}

// The text returned is exactly as long as the field is wide, which encode relies on when it copies
// that many bytes.
std::string RecordCodec::format_number(const FieldInfo& f, double d) const {
  if (!std::isfinite(d)) fail("field " + f.def.name + " cannot hold a value that is not a number");
  const int w = f.def.width;
  // Whole numbers in fields without decimals, the most written by far, without printf: the
  // same digits, right-aligned (a negative zero is left to printf, which keeps its sign).
  if (f.def.decimals == 0 && std::fabs(d) < 1e15 && d == std::trunc(d) && !(d == 0 && std::signbit(d))) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(d));
    const int n = static_cast<int>(res.ptr - buf);
    // A number too wide for the field falls through to the loop, which cannot fit it either, and
    // so ends in the overflow error.
    if (n <= w) {
      std::string out(static_cast<std::size_t>(w - n), ' ');
      out.append(buf, static_cast<std::size_t>(n));
      return out;
    }
  }
  // Decimals are given up one at a time until the number fits. In a field of width 6 with 2
  // decimals, 12345.67 is tried as "12345.67" and "12345.7" and is stored as " 12346". Only a
  // whole part that is too wide is an error.
  for (int dec = f.def.decimals; dec >= 0; --dec) {
    // snprintf returns the full length even when it has to cut the text, so a number too long for
    // buf also fails the test against the width.
    char buf[400];
    int n = std::snprintf(buf, sizeof buf, "%*.*f", w, dec, d);
    if (n > 0 && n <= w) return std::string(buf, n);
  }
  fail("numeric overflow: " + Value(d).text() + " does not fit field " + f.def.name + " (width " +
       std::to_string(w) + ")");
}

// Writes the stored form of `v` into `out` (the field's bytes of a record buffer).
// A memo's pointer is filled in when the batch is written (memo.write).
void RecordCodec::encode(const FieldInfo& f, const Value& v, char* out, MemoFile::Batch& memos, MemoStore& store) const {
  const int w = f.def.width;
  if (f.memo) {
    // A null is stored as empty text. The field's bytes are the store's to fill, so `out` must
    // stay valid until the batch is written.
    store.add_memo(memos, v.is_null() ? std::string() : v.text(), f.def.type == FieldType::Memo, out, w, f.binary_pointer);
    return;
  }
  switch (f.def.type) {
    case FieldType::Character: {
      // The text straight from the value, cut or padded with blanks to the width.
      const std::string* held = std::get_if<std::string>(&v.storage());
      // Declared outside the test below because `held` may point to it until the bytes are copied.
      std::string converted;
      if (held == nullptr && !v.is_null()) held = &(converted = v.text());
      const std::size_t n = held ? std::min(held->size(), static_cast<std::size_t>(w)) : 0;
      if (n > 0) std::memcpy(out, held->data(), n);
      std::memset(out + n, ' ', static_cast<std::size_t>(w) - n);
      return;
    }
    case FieldType::Numeric:
    case FieldType::Float: {
      // Null is stored as blanks, which decode reads as zero, so the difference between null and
      // zero is lost on reading.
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
      // Written as a negated range so that a value that is not a number, for which both
      // comparisons are false, is refused as well. The check must come before the rounding and the
      // narrowing cast.
      if (!(d >= -2147483648.0 && d <= 2147483647.0))
        fail("numeric overflow: " + v.text() + " does not fit integer field " + f.def.name);
      put_le32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::llround(d))));
      return;
    }
    case FieldType::Currency: {
      // Rounding and not cutting matters, because a product such as 1.1 times 10000 need not come
      // out whole in a double.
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
      // A date-time is stored as it is and a plain date gives its day number alone; a value of
      // another type leaves the default date-time.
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

// Byte 0 stays blank, which marks the record as not deleted. Binary fields are zeroed because four
// blanks would read as the integer 538976288; text fields and text memo pointers stay blank.
std::string RecordCodec::blank_record() const {
  std::string r(record_len, ' ');
  for (const auto& f : all) {
    const bool binary = f.binary_pointer || f.def.type == FieldType::Integer ||
                        f.def.type == FieldType::Currency || f.def.type == FieldType::DateTime ||
                        (f.def.type == FieldType::Blob && !f.memo) || f.hidden;
    if (binary) std::memset(r.data() + f.offset, 0, f.def.width);
  }
  return r;
}

// `date` must be exactly three bytes, as today_header_bytes gives, or the bytes after it would
// shift. The lengths are stored in 16 bits and the record count in 32.
std::string RecordCodec::header_bytes(std::size_t records, const std::string& date) const {
  std::string h(32, '\0');
  h[0] = static_cast<char>(version);
  h.replace(1, 3, date);
  put_le32(h.data() + 4, static_cast<std::uint32_t>(records));
  put_le16(h.data() + 8, static_cast<std::uint16_t>(header_len));
  put_le16(h.data() + 10, static_cast<std::uint16_t>(record_len));
  h[28] = static_cast<char>(flags);
  h[29] = static_cast<char>(codepage);
  for (const auto& f : all) {
    std::string d(32, '\0');
    // Longer names, which tables in memory may have, are cut to ten characters, leaving a zero
    // byte after the name.
    std::string n = f.def.name.substr(0, 10);
    std::memcpy(d.data(), n.data(), n.size());
    d[11] = f.raw_type;
    put_le32(d.data() + 12, static_cast<std::uint32_t>(f.offset));
    int width = f.def.width, decimals = f.def.decimals;
    // A width above 255 does not fit its byte, so the decimals byte carries the high part: 300 is
    // stored as 44 and 1, and parse adds 44 and 256 again.
    if (f.def.type == FieldType::Character && width > 255) {
      decimals = width / 256;
      width %= 256;
    }
    d[16] = static_cast<char>(width);
    d[17] = static_cast<char>(decimals);
    // The tail must be 14 bytes long to keep the descriptor at 32.
    d.replace(18, 14, f.tail);
    h += d;
  }
  h += '\r';
  h += trailer;
  // The header is filled up with zeros to header_len, since the records start there.
  if (h.size() < header_len) h.resize(header_len, '\0');
  return h;
}

// Reads the fixed 32 bytes, then one descriptor of 32 bytes per field up to the terminator, and
// keeps the rest as the trailer. The count returned is the header's own claim and is not compared
// with the size of the data.
std::size_t RecordCodec::parse(const char* d, std::size_t size, const std::string& name) {
  where = name;
  if (size < 32) fail("not a table file (too short)");
  version = static_cast<unsigned char>(d[0]);
  if (!known_version(version)) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", version);
    fail(std::string("not a table file (unknown version byte ") + buf + ")");
  }
  const std::size_t count = le32(d + 4);
  header_len = le16(d + 8);
  record_len = le16(d + 10);
  flags = static_cast<unsigned char>(d[28]);
  codepage = static_cast<unsigned char>(d[29]);
  // 33 is the fixed part plus one byte. Holding header_len within size also keeps the reads below
  // inside the data.
  if (header_len < 33 || header_len > size) fail("the header length does not fit the file");
  if (record_len < 1) fail("the record length is zero");
  // Offsets are summed from the widths, and the ones stored in the descriptors are not used.
  std::size_t pos = 32, offset = 1;
  bool terminated = false;
  while (pos < header_len) {
    if (d[pos] == '\r') {
      terminated = true;
      break;
    }
    // Checked before the descriptor is touched, as its last byte could lie past the header.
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
    // Settled before the memo and numeric flags, which a hidden field must not get.
    f.hidden = f.raw_type == '0' || ((fflags & 0x01) && (version == 0x30 || version == 0x31 || version == 0x32));
    if (f.def.width <= 0) fail("field " + f.def.name + " has no width");
    f.offset = offset;
    f.memo = !f.hidden && is_memo_type(f.def.type, f.def.width);
    f.binary_pointer = f.memo && f.def.width == 4;
    f.numeric = !f.hidden && is_numeric_type(f.def.type, f.def.width);
    // Four bytes mean a binary pointer and ten a text one; memo_pointer knows no other form.
    if (f.memo && f.def.width != 4 && f.def.width != 10) fail("memo field " + f.def.name + " has a bad width");
    // This and the next check guard decode, which reads a fixed number of bytes for these types
    // whatever the width says.
    if (f.def.type == FieldType::Date && f.def.width < 8) fail("date field " + f.def.name + " is too narrow");
    if ((f.def.type == FieldType::Integer && f.def.width < 4) ||
        ((f.def.type == FieldType::DateTime || f.def.type == FieldType::Currency) && f.def.width < 8))
      fail("field " + f.def.name + " is too narrow for its type");
    offset += f.def.width;
    all.push_back(f);
    pos += 32;
  }
  // A list without a terminator is accepted when its last descriptor ends exactly at header_len.
  if (!terminated && pos != header_len) fail("the field list is not terminated");
  if (all.empty()) fail("the table has no fields");
  // The offset already counts the deleted flag. A record longer than its fields is accepted, and
  // its spare bytes belong to no field.
  if (offset > record_len) fail("the fields do not fit the record length");
  if (terminated) trailer.assign(d + pos + 1, header_len - pos - 1);
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Hidden fields keep their place in `all`, so that header_bytes writes them back and
    // blank_record clears them.
    if (all[i].hidden) continue;
    visible_to_all.push_back(static_cast<int>(i));
    fields.push_back(all[i].def);
  }
  return count;
}

// Compares what decides where a value lies and how it is read. Version, flags, code page, trailer
// and descriptor tails may differ. The sizes are compared first, so the loop never reads past the
// other list.
bool RecordCodec::same_layout(const RecordCodec& o) const {
  bool same = o.header_len == header_len && o.record_len == record_len && o.all.size() == all.size();
  for (std::size_t i = 0; same && i < all.size(); ++i) {
    const FieldInfo &a = all[i], &b = o.all[i];
    same = a.def.name == b.def.name && a.raw_type == b.raw_type && a.def.width == b.def.width &&
           a.def.decimals == b.def.decimals && a.offset == b.offset;
  }
  return same;
}

// `fields` is changed in place by layout, and the codec keeps its own copy of the settled
// definitions.
RecordCodec RecordCodec::from_fields(std::vector<FieldDef>& fields, bool memory, const std::string& where, bool& memos) {
  RecordCodec c;
  c.where = where;
  c.all = layout(fields, memory, where, memos);
  c.record_len = 1;
  for (const auto& f : c.all) c.record_len += f.def.width;
  for (std::size_t i = 0; i < c.all.size(); ++i) {
    c.visible_to_all.push_back(static_cast<int>(i));
    c.fields.push_back(c.all[i].def);
  }
  // A table in memory has no header, so header_len stays 0 and the size limits below do not apply
  // to it.
  if (memory) return c;
  c.version = memos ? 0x30 : 0x03;
  c.flags = memos ? 0x02 : 0x00;
  if (c.version == 0x30) c.trailer.assign(263, '\0');
  // Fixed part, descriptors, terminator and trailer: two fields take 32 + 64 + 1 = 97 bytes, or
  // 360 with the trailer a table with memos gets.
  c.header_len = 32 + 32 * c.all.size() + 1 + c.trailer.size();
  // header_bytes stores both lengths in 16 bits, and a larger one would be cut there without
  // notice.
  if (c.header_len > 65535 || c.record_len > 65535) throw XbaseError(where + ": too many or too wide fields");
  return c;
}

}  // namespace tessarine::xbase::detail
