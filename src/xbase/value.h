// Field values exactly as the tables store them.
#pragma once

#include <cstdint>
#include <string>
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
  std::int64_t integer() const { return static_cast<std::int64_t>(number()); }
  bool logical() const;
  Date date() const;

  const Storage& storage() const { return v_; }
  bool operator==(const Value&) const = default;

 private:
  Storage v_;
};

}  // namespace tessarine::xbase
