/*
 * Converts field values between their stored types and text, numbers, logicals and dates, and
 * guards the step from double to integer. Value's accessors look at which type the variant holds;
 * texts are parsed by leading_number and Date::from_dbf. Content that does not convert yields 0,
 * false or an empty date rather than an error, while the integer helpers return nothing when the
 * number does not fit.
 */
#include "xbase/value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tessarine::xbase {

// The test is written as a negated range because NaN fails both comparisons and is thereby refused
// too.
std::optional<std::int64_t> to_int64(double d) {
  // -2^63 and 2^63 are exact doubles; every double in [-2^63, 2^63) truncates into range.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
  return static_cast<std::int64_t>(d);
}

// A sign is not a digit here, so "-5" gives 0, while "  12abc" gives 12.
std::optional<std::int64_t> leading_digits(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  std::int64_t n = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    const int digit = s[i] - '0';
    // Tests before multiplying, since signed overflow is undefined. With n at 922337203685477580 a
    // next digit of 7 still fits and 8 is refused.
    if (n > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

// Rounds first, so that the range test sees the very value that is cast: 41.9999 gives 42.
std::optional<std::int64_t> round_to_int64(double d) {
  if (!std::isfinite(d)) return std::nullopt;
  return to_int64(std::round(d));
}

std::string Date::to_dbf() const {
  if (empty()) return std::string(8, ' ');
  char buf[16];
  // The remainders hold the parts to four, two and two digits, which keeps the text at eight
  // characters.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", year % 10000, month % 100, day % 100);
  return std::string(buf, 8);
}

Date Date::from_dbf(std::string_view s) {
  if (s.size() < 8) return {};
  int v[8];
  for (int i = 0; i < 8; ++i) {
    if (s[i] < '0' || s[i] > '9') return {};
    v[i] = s[i] - '0';
  }
  Date d;
  d.year = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
  d.month = v[4] * 10 + v[5];
  d.day = v[6] * 10 + v[7];
  // Year 0 is refused because it marks the empty date. The day is held to 31 whatever the month.
  if (d.year == 0 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) return {};
  return d;
}

namespace {
std::string number_text(double d) {
  // Whole numbers skip %.10g, which would turn 12345678901 into 1.23456789e+10. The finite test
  // and the limit also keep the cast within range.
  if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(d));
    return buf;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", d);
  return buf;
}

// The leading numeric value of a text, as the runtime's VAL reads it ("12abc" is 12).
double leading_number(const std::string& s) {
  const char* p = s.c_str();
  while (*p == ' ') ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  bool digits = false;
  while (*p >= '0' && *p <= '9') ++p, digits = true;
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') ++p, digits = true;
  }
  if (!digits) return 0;
  // Only the scanned part reaches strtod, which by itself would also take exponents and
  // hexadecimal: "1e5" is 1 here.
  return std::strtod(std::string(start, p).c_str(), nullptr);
}
}  // namespace

std::string Value::text() const {
  struct V {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(double d) const { return number_text(d); }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(bool b) const { return b ? "T" : "F"; }
    std::string operator()(const Date& d) const { return d.empty() ? std::string() : d.to_dbf(); }
    std::string operator()(const DateTime& d) const {
      // The part after the point counts milliseconds and is not a fraction: 5 ms ends in ".5", 500
      // ms in ".500".
      return std::to_string(d.julian_day) + "." + std::to_string(d.millis);
    }
  };
  return std::visit(V{}, v_);
}

std::string Value::take_text() {
  if (auto p = std::get_if<std::string>(&v_)) return std::move(*p);
  return text();
}

// Null, dates and date-times give 0, which the caller cannot tell from a stored 0 without asking
// is_number().
double Value::number() const {
  if (auto p = std::get_if<double>(&v_)) return *p;
  if (auto p = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*p);
  if (auto p = std::get_if<std::string>(&v_)) return leading_number(*p);
  if (auto p = std::get_if<bool>(&v_)) return *p ? 1 : 0;
  return 0;
}

bool Value::logical() const {
  if (auto p = std::get_if<bool>(&v_)) return *p;
  if (auto p = std::get_if<std::string>(&v_)) {
    std::size_t i = 0;
    while (i < p->size() && (*p)[i] == ' ') ++i;
    if (i < p->size() && (*p)[i] == '.') ++i;  // ".T."
    if (i >= p->size()) return false;
    const char c = (*p)[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't';
  }
  if (is_number()) return number() != 0;
  return false;
}

Date Value::date() const {
  if (auto p = std::get_if<Date>(&v_)) return *p;
  if (auto p = std::get_if<std::string>(&v_)) return Date::from_dbf(*p);
  return {};
}

}  // namespace tessarine::xbase
