#include <gtest/gtest.h>

#include "xbase/text.h"

using namespace tessarine::xbase;

TEST(TextRules, ComparisonRules) {
  struct Case {
    const char* left;
    const char* right;
    bool search;  // as far as the right-hand text reaches
    bool query;   // as far as the shorter text reaches
  };
  const Case cases[] = {
      {"CCC2", "CCC", true, true},
      {"CCC", "CCC2", false, true},
      {"AB", "ABC", false, true},
      {"", "anything", false, true},
      {"anything", "", true, true},
      {"Genesis   ", "Genesis", true, true},
      {"Genesis", "Genesis   ", false, true},
      {"ABC", "ABD", false, false},
      {"abc", "ABC", false, false},  // case matters in both
      {"Exodus    ", "Exodus    ", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(search_equal(c.left, c.right), c.search) << c.left << " / " << c.right;
    EXPECT_EQ(query_equal(c.left, c.right), c.query) << c.left << " / " << c.right;
  }
}

TEST(TextRules, UpperKeepsLengthAndUsesWindows1252) {
  // é è ß ÿ š œ ž ÷ and the ligature-free German sharp s (0xDF stays: it has no capital here).
  const std::string in = "abz\xE9\xE8\xDF\xFF\x9A\x9C\x9E\xF7 1";
  const std::string up = upper(in);
  EXPECT_EQ(up.size(), in.size());
  EXPECT_EQ(up, "ABZ\xC9\xC8\xDF\x9F\x8A\x8C\x8E\xF7 1");
  EXPECT_EQ(lower(up), "abz\xE9\xE8\xDF\xFF\x9A\x9C\x9E\xF7 1");
  EXPECT_TRUE(iequal("Prefs.DBF", "prefs.dbf"));
  EXPECT_FALSE(iequal("prefs", "prefs.dbf"));
  EXPECT_TRUE(icontains("In the beginning GOD", "god"));
  EXPECT_TRUE(icontains("x", ""));
  EXPECT_EQ(ifind("aXbxc", "X", 2), 3u);
}

TEST(TextRules, TrimRemovesOnlyBlanks) {
  EXPECT_EQ(trim("  a b \t\n  "), "a b \t\n");
  EXPECT_EQ(rtrim("  a  "), "  a");
  EXPECT_EQ(ltrim("  a  "), "a  ");
  EXPECT_EQ(trim("    "), "");
  EXPECT_EQ(pad("abc", 5), "abc  ");
  EXPECT_EQ(pad("abcdef", 3), "abc");
}

TEST(TextRules, Windows1252AndUtf8RoundTrip) {
  const std::string cp = "caf\xE9 \x93quoted\x94 \x80 \xFF";
  const std::string utf = cp1252_to_utf8(cp);
  EXPECT_EQ(utf, "caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC \xC3\xBF");
  EXPECT_EQ(utf8_to_cp1252(utf), cp);
  EXPECT_EQ(utf8_to_cp1252("\xE4\xB8\xAD x"), "? x");  // not in the code page
  EXPECT_EQ(utf8_to_cp1252("\xC3"), "?");             // cut short
}
