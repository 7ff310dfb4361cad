/*
 * Matches, trims, pads and converts library text one byte at a time. Case rules live in one set of
 * 256-entry tables, built on first use and read-only afterwards; upper, lower, whole-text equality
 * and both substring searches are look-ups in them, and the two searches share one routine that
 * differs only in the table it is handed. The UTF-8 conversions stand apart and share a table for
 * the bytes 0x80-0x9F, read forwards when encoding and searched backwards when decoding.
 */
#include "xbase/text.h"

#include <array>
#include <cstdint>

namespace tessarine::xbase {

bool search_equal(std::string_view left, std::string_view right) {
  // Without this, compare would clip the left text and the order of the arguments would be less
  // plain: a longer right text can never be a prefix.
  if (right.size() > left.size()) return false;
  return left.compare(0, right.size(), right) == 0;
}

bool query_equal(std::string_view a, std::string_view b) {
  // "AB" against "ABC" gives n = 2 and a match, whichever side is shorter; an empty text gives n =
  // 0 and matches anything.
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  return a.compare(0, n, b.substr(0, n)) == 0;
}

namespace {

struct CaseTables {
  std::array<unsigned char, 256> up{}, down{}, fold{};
  CaseTables() {
    // Every byte starts as its own capital and small letter, so digits, punctuation and unassigned
    // bytes pass through unchanged.
    for (int i = 0; i < 256; ++i) up[i] = down[i] = static_cast<unsigned char>(i);
    for (int c = 'a'; c <= 'z'; ++c) {
      up[c] = static_cast<unsigned char>(c - 32);
      down[c - 32] = static_cast<unsigned char>(c);
    }
    // Stops before 0xFF: 32 less is 0xDF, the sharp s, not its capital, so that letter is paired
    // by hand below.
    for (int c = 0xE0; c <= 0xFE; ++c) {
      if (c == 0xF7) continue;  // the division sign has no capital
      up[c] = static_cast<unsigned char>(c - 32);
      down[c - 32] = static_cast<unsigned char>(c);
    }
    // š œ ž ÿ and their capitals Š Œ Ž Ÿ sit apart in Windows-1252.
    const std::pair<int, int> pairs[] = {{0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F}};
    for (auto [lo, hi] : pairs) {
      up[lo] = static_cast<unsigned char>(hi);
      down[hi] = static_cast<unsigned char>(lo);
    }
    // Copied only once the capitals are complete; the quotation marks changed next affect
    // searches, not upper() or iequal().
    fold = up;
    // The curly apostrophes and quotation marks of the texts as the straight ones typed.
    fold[0x91] = fold[0x92] = '\'';
    fold[0x93] = fold[0x94] = '"';
  }
};

const CaseTables& tables() {
  static const CaseTables t;
  return t;
}

}  // namespace

// The cast to unsigned char matters wherever char is signed: 0xE9 would otherwise be a negative
// index.
char upper_char(char c) { return static_cast<char>(tables().up[static_cast<unsigned char>(c)]); }
char lower_char(char c) { return static_cast<char>(tables().down[static_cast<unsigned char>(c)]); }

std::string upper(std::string_view s) {
  std::string r(s);
  upper_in_place(r);
  return r;
}

void upper_in_place(std::string& s) {
  const auto& t = tables().up;
  for (auto& c : s) c = static_cast<char>(t[static_cast<unsigned char>(c)]);
}

std::string lower(std::string_view s) {
  std::string r(s);
  const auto& t = tables().down;
  for (auto& c : r) c = static_cast<char>(t[static_cast<unsigned char>(c)]);
  return r;
}

// The view points into the caller's bytes, so it must not outlive them; trim, rtrim and ltrim
// return copies instead.
std::string_view rtrim_view(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

std::string_view ltrim_view(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

std::string_view trim_view(std::string_view s) { return ltrim_view(rtrim_view(s)); }
std::string trim(std::string_view s) { return std::string(trim_view(s)); }
std::string rtrim(std::string_view s) { return std::string(rtrim_view(s)); }
std::string ltrim(std::string_view s) { return std::string(ltrim_view(s)); }

bool iequal(std::string_view a, std::string_view b) {
  // Padding counts here: "CCC " and "CCC" differ, so trim a stored field before comparing it.
  if (a.size() != b.size()) return false;
  const auto& t = tables().up;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (t[static_cast<unsigned char>(a[i])] != t[static_cast<unsigned char>(b[i])]) return false;
  return true;
}

namespace {

// Maps both sides through the table while comparing, so neither text is copied and the result is a
// position in the original haystack.
std::size_t find_with(const std::array<unsigned char, 256>& t, std::string_view haystack, std::string_view needle,
                      std::size_t from) {
  // Must come before needle[0] is read. A start equal to the haystack's size still counts as
  // found.
  if (needle.empty()) return from <= haystack.size() ? from : std::string_view::npos;
  // Keeps the unsigned subtraction below from wrapping round.
  if (needle.size() > haystack.size()) return std::string_view::npos;
  const unsigned char first = t[static_cast<unsigned char>(needle[0])];
  // The last start that leaves room for the needle: 5 bytes and a needle of 2 give 3, so i + j
  // stays within 4. A larger from skips the loop and yields npos.
  const std::size_t last = haystack.size() - needle.size();
  for (std::size_t i = from; i <= last; ++i) {
    if (t[static_cast<unsigned char>(haystack[i])] != first) continue;
    std::size_t j = 1;
    while (j < needle.size() &&
           t[static_cast<unsigned char>(haystack[i + j])] == t[static_cast<unsigned char>(needle[j])])
      ++j;
    if (j == needle.size()) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::size_t ifind(std::string_view haystack, std::string_view needle, std::size_t from) {
  return find_with(tables().up, haystack, needle, from);
}

bool icontains(std::string_view haystack, std::string_view needle) {
  return ifind(haystack, needle) != std::string_view::npos;
}

char fold_char(char c) { return static_cast<char>(tables().fold[static_cast<unsigned char>(c)]); }

std::string fold(std::string_view s) {
  std::string r(s);
  const auto& t = tables().fold;
  for (auto& c : r) c = static_cast<char>(t[static_cast<unsigned char>(c)]);
  return r;
}

std::size_t fold_find(std::string_view haystack, std::string_view needle, std::size_t from) {
  return find_with(tables().fold, haystack, needle, from);
}

bool fold_contains(std::string_view haystack, std::string_view needle) {
  return fold_find(haystack, needle) != std::string_view::npos;
}

std::string pad(std::string_view s, std::size_t width) {
  // substr cuts a long text and takes a short one whole; resize then adds the blanks, so "AB" at
  // width 4 becomes "AB" and two blanks.
  std::string r(s.substr(0, width));
  r.resize(width, ' ');
  return r;
}

namespace {
// Code points of 0x80-0x9F in Windows-1252; 0 marks the five unassigned bytes.
constexpr std::uint16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Three bytes are the most needed, since callers pass only byte values and 16-bit table entries.
// 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
void put_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
}  // namespace

std::string cp1252_to_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0xA0) {
      // Unassigned bytes pass through as the C1 control of the same number.
      put_utf8(out, kHigh[c - 0x80] ? kHigh[c - 0x80] : c);
    } else {
      // From 0xA0 up, the byte and its code point are the same number.
      put_utf8(out, c);
    }
  }
  return out;
}

std::string utf8_to_cp1252(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp = 0;
    std::size_t len = 0;
    if (c < 0x80) {
      cp = c, len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F, len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F, len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07, len = 4;
    } else {
      out += '?';
      ++i;
      continue;
    }
    // A sequence cut off by the end of the text becomes a single '?', and nothing after its lead
    // byte is examined.
    if (i + len > s.size()) {
      out += '?';
      break;
    }
    bool ok = true;
    for (std::size_t k = 1; k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC.
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out += '?';
      // Only the lead byte is skipped, so the byte that broke the sequence is read afresh: C3 41
      // gives "?A".
      ++i;
      continue;
    }
    i += len;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    char mapped = '?';
    // The index in the table is the byte's distance from 0x80: 0x2019 is found at 18 and becomes
    // 0x92.
    for (int k = 0; k < 32; ++k)
      if (kHigh[k] == cp && cp != 0) mapped = static_cast<char>(0x80 + k);
    out += mapped;
  }
  return out;
}

}  // namespace tessarine::xbase
