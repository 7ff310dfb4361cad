// Field values exactly as the tables store them.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessarine::xbase {

enum class FieldType : char {
  Character = 'C',
  Numeric = 'N',
  Float = 'F',
  Logical = 'L',
  Date = 'D',
  Memo = 'M',
  Integer = 'I',
  Blob = 'B',     // binary memo
  General = 'G',  // picture memo
  DateTime = 'T',
  Currency = 'Y',
};

// Numbers from outside (a link, a page being imported, a table made elsewhere) can be anything,
// and turning a double beyond the 64-bit range into an integer is undefined behaviour. These are
// the one way from a double to a whole number: truncated toward zero as a cast would, or nothing
// when there is none (not a number, infinite, or out of range).
std::optional<std::int64_t> to_int64(double d);
// The same, rounded to the nearest whole number (halves away from zero).
std::optional<std::int64_t> round_to_int64(double d);
// Where a whole number must come out: an out-of-range number becomes kNoNumber, an id that no
// row holds, so that looking it up finds nothing.
inline constexpr std::int64_t kNoNumber = std::numeric_limits<std::int64_t>::min();
inline std::int64_t int64_or_none(double d) { return to_int64(d).value_or(kNoNumber); }
// The whole number a text begins with, after blanks: its leading digits, 0 when it begins
// otherwise, and nothing when the digits are more than a 64-bit number holds.
std::optional<std::int64_t> leading_digits(std::string_view s);

struct FieldDef {
  std::string name;  // stored upper case in the file; looked up without regard to case
  FieldType type = FieldType::Character;
  int width = 10;
  int decimals = 0;
};

struct Date {
  int year = 0, month = 0, day = 0;  // all 0: the empty date
  bool empty() const { return year == 0; }
  std::string to_dbf() const;  // "YYYYMMDD" or eight blanks
  static Date from_dbf(std::string_view s);
  auto operator<=>(const Date&) const = default;
};

struct DateTime {
  std::int32_t julian_day = 0;  // 0: empty
  std::int32_t millis = 0;
  auto operator<=>(const DateTime&) const = default;
};

// One value. Character, memo, blob and picture fields hold bytes (Windows-1252 for text);
// a character field's text is padded with blanks to its width, exactly as stored.
class Value {
 public:
  using Storage = std::variant<std::monostate, std::string, double, std::int64_t, bool, Date, DateTime>;

  Value() = default;
  Value(std::string s) : v_(std::move(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(double d) : v_(d) {}
  Value(int i) : v_(static_cast<double>(i)) {}
  Value(long i) : v_(static_cast<double>(i)) {}
  Value(long long i) : v_(static_cast<double>(i)) {}
  Value(std::int64_t i, bool /*integer*/) : v_(i) {}
  Value(bool b) : v_(b) {}
  Value(Date d) : v_(d) {}
  Value(DateTime d) : v_(d) {}

  bool is_null() const { return std::holds_alternative<std::monostate>(v_); }
  bool is_text() const { return std::holds_alternative<std::string>(v_); }
  bool is_number() const {
    return std::holds_alternative<double>(v_) || std::holds_alternative<std::int64_t>(v_);
  }
  bool is_logical() const { return std::holds_alternative<bool>(v_); }
  bool is_date() const { return std::holds_alternative<Date>(v_); }

  // Accessors convert leniently: text() of a number is its digits, number() of a text its
  // leading numeric value (as the runtime's VAL), logical() of a text is "Y"/"T" at its start.
  std::string text() const;
  // The text, moved out when the value holds one (the value is left empty); text() otherwise.
  std::string take_text();
  double number() const;
  // number() as a whole number, truncated; kNoNumber when it is out of range.
  std::int64_t integer() const { return int64_or_none(number()); }
  bool logical() const;
  Date date() const;

  const Storage& storage() const { return v_; }
  bool operator==(const Value&) const = default;

 private:
  Storage v_;
};

}  // namespace tessarine::xbase
