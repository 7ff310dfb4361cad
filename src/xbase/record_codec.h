// A table's record layout and the codec of its records: the header's field list, read from a
// table file or made from field definitions, and a record's bytes to values and back. It knows
// nothing of files beyond the header's bytes; a memo field's text is read and written through
// the MemoStore its caller gives (the memo file, or the memos of a table held in memory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/memo_file.h"
#include "xbase/value.h"

namespace tessarine::xbase::detail {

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

// Where a record's memos are kept.
class MemoStore {
 public:
  virtual ~MemoStore() = default;
  virtual std::string read_memo(std::uint64_t block) const = 0;
  // Puts `data` where a batch will write it, its pointer into `out` (see MemoFile::add).
  virtual void add_memo(MemoFile::Batch& batch, std::string data, bool text, char* out, int width, bool binary) = 0;
};

// The header flag that says the table has its compound index file.
constexpr unsigned char kStructuralIndex = 0x01;

class RecordCodec {
 public:
  // The layout of a table file's header (`d`, `size` bytes of it); `where` names the file in errors.
  // Returns the record count the header holds.
  std::size_t parse(const char* d, std::size_t size, const std::string& where);
  // The layout of a new table from its fields (names upper-cased, widths fixed by type).
  // `memory`: a table held in memory, whose names may be longer. Tells whether a field needs a memo file.
  static RecordCodec from_fields(std::vector<FieldDef>& fields, bool memory, const std::string& where, bool& memos);

  // The same fields at the same places (another file of the table means what this one meant).
  bool same_layout(const RecordCodec& other) const;

  unsigned char version = 0x30, codepage = 0x03, flags = 0;
  std::string trailer;  // bytes between the field terminator and the first record
  std::size_t header_len = 0, record_len = 1;
  std::vector<FieldInfo> all;
  std::vector<FieldDef> fields;
  std::vector<int> visible_to_all;
  std::string where;  // the table's name in errors

  [[noreturn]] void fail(const std::string& what) const;

  int index_of(std::string_view field) const;  // "alias.field" is taken as the field; -1: none
  int must_index(std::string_view field) const;
  const FieldInfo& info(int field) const;

  Value blank(const FieldInfo& f) const;
  std::string blank_record() const;
  Value decode(const FieldInfo& f, const char* rec, const MemoStore& memos) const;
  // round_to_int64(decode(f, rec).number()), or kNoNumber, mostly straight from the bytes.
  long long whole_number(const FieldInfo& f, const char* rec, const MemoStore& memos) const;
  std::uint64_t memo_pointer(const FieldInfo& f, const char* rec) const;
  // Writes the stored form of `v` into `out` (the field's bytes of a record buffer); a memo's
  // pointer is filled in when the batch is written.
  void encode(const FieldInfo& f, const Value& v, char* out, MemoFile::Batch& memos, MemoStore& store) const;
  // The table file's header (field list and trailer included) for `records` rows, stamped `date`.
  std::string header_bytes(std::size_t records, const std::string& date) const;

 private:
  std::string format_number(const FieldInfo& f, double d) const;
};

// The three date bytes of a header written today.
std::string today_header_bytes();

// One record as the codec reads it: what key expressions and FOR conditions are evaluated over.
struct Record {
  const RecordCodec* codec = nullptr;
  const char* bytes = nullptr;
  const MemoStore* memos = nullptr;
  Value get(int field) const { return codec->decode(codec->info(field), bytes, *memos); }
  bool deleted() const { return bytes[0] == '*'; }
};

}  // namespace tessarine::xbase::detail
