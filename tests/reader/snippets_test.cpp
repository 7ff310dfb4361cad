// The result snippets: which part of a paragraph is shown, what is marked, and the link.
#include <gtest/gtest.h>

#include <string>

#include "reader/snippets.h"

namespace tessarine::reader {
namespace {

const std::string kOpen = "<font color=\"#FF0000\" >";
const std::string kClose = "</font>";
std::string red(const std::string& s) { return kOpen + s + kClose; }
std::string link(long long id) { return "<a href=\"lnkx://LinkparID/" + std::to_string(id) + "\">Read More</a>"; }

// Words of filler without full stops or question marks: "lorem ipsum ..." cut to n characters.
std::string filler(std::size_t n) {
  std::string out;
  while (out.size() < n) out += "lorem ipsum dolor ";
  out.resize(n);
  return out;
}

struct Case {
  const char* name;
  std::string text, w1, w2;
  std::string expected;
};

TEST(SearchSnippets, SearchcCases) {
  // A sentence of exactly 80 characters holding "grace", then 300 characters without a stop.
  const std::string s80 = "Grace " + filler(73) + ".";
  const std::string long_tail = " " + filler(300);
  std::string window = (s80 + long_tail).substr(0, 250);
  std::string cut_at_blank = window.substr(0, window.rfind(' '));
  while (!cut_at_blank.empty() && cut_at_blank.back() == ' ') cut_at_blank.pop_back();

  // A 60-character sentence, then one ending at character 141, then 200 characters without a stop.
  const std::string s60 = "Grace " + filler(53) + ".";
  const std::string s81 = " " + filler(79) + ".";
  const std::string tail200 = " " + filler(200);

  // A sentence of 260 characters.
  const std::string s260 = "Grace " + filler(253) + ".";

  const std::string opening = filler(50) + ". " + filler(300);

  const Case cases[] = {
      {"short verse", "God is love.", "love", " ", "God is " + red("love") + "..." + link(7)},
      {"straight apostrophe typed, curly one in the text", "The earth is the LORD\x92s.", "lord's", " ",
       "The earth is the " + red("LORD\x92s") + "..." + link(7)},
      {"80-character sentence, long tail without stops", s80 + long_tail, "grace", " ",
       red("Grace") + cut_at_blank.substr(5) + "..." + link(7)},
      {"short sentence lengthened to the last stop beyond 100", s60 + s81 + tail200, "grace", " ",
       red("Grace") + (s60 + s81).substr(5) + ".." + link(7)},
      {"sentence of 250 or more stays alone", s260 + " Next one.", "grace", " ",
       red("Grace") + s260.substr(5) + ".." + link(7)},
      {"question mark ends no sentence while a stop follows", "Is grace free? It is given. Later the gift comes.",
       "grace", "gift",
       "Is " + red("grace") + " free? It is given.... Later the " + red("gift") + " comes..." + link(7)},
      {"two words in one sentence", "First one. Grace and peace to you. Last one.", "peace", "grace",
       red("Grace") + " and " + red("peace") + " to you..." + link(7)},
      {"second word earlier in the text", "Peace be with you. Then grace came.", "grace", "peace",
       red("Peace") + " be with you.... Then " + red("grace") + " came..." + link(7)},
      {"no first word: opening of at least 200 characters, four stops", opening, " ", " ",
       opening.substr(0, 200) + "...." + link(7)},
      {"other letter case is marked with its own letters", "The LORD is my shepherd.", "lord", " ",
       "The " + red("LORD") + " is my shepherd..." + link(7)},
      {"a second word whose letters are in the tag", "Grace on grace or law.", "grace", "or",
       red("Grace") + " on grace " + red("or") + " law..." + link(7)},
      {"a second word found in the text, not in the tag", "Grace upon grace; on and on.", "grace", "on",
       red("Grace") + " up" + red("on") + " grace; on and on..." + link(7)},
      {"link carries the id as plain digits", "God is love.", "love", " ",
       "God is " + red("love") + "..." + "<a href=\"lnkx://LinkparID/743480\">Read More</a>"},
  };
  for (const Case& c : cases) {
    long long id = std::string(c.name).starts_with("link carries") ? 743480 : 7;
    EXPECT_EQ(searchc(c.text, c.w1, c.w2, id), c.expected) << c.name;
  }
}

TEST(SearchSnippets, SearchcUnusualShapes) {
  const Case cases[] = {
      // Only a question mark: it ends the sentence; the second word lies outside the snippet.
      {"question mark only, two words", "Is grace free? Ask the Lord", "grace", "lord",
       "Is " + red("grace") + " free?.." + link(1)},
      {"no stop at all: the rest of the text", "grace without any end", "grace", " ",
       red("grace") + " without any end.." + link(1)},
      {"first word missing from the text: the opening sentence", "Alpha beta. Gamma.", "zeta", "beta",
       "Alpha " + red("beta") + "..." + link(1)},
      {"word not found: sentence from the start, lengthened", "Alpha beta. Gamma.", "zeta", " ",
       "Alpha beta. Gamma..." + link(1)},
      // A window without any blank is kept whole before the added stop.
      {"window without a blank", std::string("grace.") + std::string(300, 'x'), "grace", " ",
       red("grace") + "." + std::string(244, 'x') + "..." + link(1)},
      // "grace" and "race": one marked stretch, well-formed markup.
      {"overlapping words", "Amazing grace.", "grace", "race", "Amazing " + red("grace") + "..." + link(1)},
  };
  for (const Case& c : cases) EXPECT_EQ(searchc(c.text, c.w1, c.w2, 1), c.expected) << c.name;
}

TEST(SearchSnippets, LibraryTextIsEscapedAfterPositionsAreFound) {
  // The "<" and "&" must not become markup, and escaping must not shift the marks or the cut.
  EXPECT_EQ(searchc("If a < b & grace abounds.", "grace", " ", 3),
            "If a &lt; b &amp; " + red("grace") + " abounds..." + link(3));
  EXPECT_EQ(searchr("<b>\"Grace\"</b>", "grace", " ", 3),
            "&lt;b&gt;&quot;" + red("Grace") + "&quot;&lt;/b&gt;.." + link(3));
  // The opening keeps 200 raw characters even when many of them are escaped.
  const std::string text = std::string(199, '&') + "xy and more";
  EXPECT_EQ(searchc(text, " ", " ", 3), [&] {
    std::string s;
    for (int i = 0; i < 199; ++i) s += "&amp;";
    return s + "x...." + link(3);
  }());
}

TEST(SearchSnippets, PaddedWordsAreTrimmed) {
  const std::string text = "In the beginning. Grace came later. The end.";
  EXPECT_EQ(searchc(text, "grace          ", "end     ", 9), searchc(text, "grace", "end", 9));
  EXPECT_EQ(searchc(text, "grace          ", "          ", 9), searchc(text, "grace", " ", 9));
  EXPECT_NE(searchc(text, "grace          ", " ", 9).find(red("Grace")), std::string::npos);
}

TEST(SearchSnippets, SearchrShowsTheWholeParagraph) {
  EXPECT_EQ(searchr("  Grace and peace. And more peace.  ", "peace", "grace", 12),
            red("Grace") + " and " + red("peace") + ". And more peace..." + link(12));
  EXPECT_EQ(searchr("Nothing marked here.", " ", " ", 12), "Nothing marked here..." + link(12));
}

}  // namespace
}  // namespace tessarine::reader
