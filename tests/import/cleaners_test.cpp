// The converters and tag cleaners on texts written here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "import/converters.h"
#include "import/tag_cleaners.h"
#include "xbase/text.h"
#include "support/fixture.h"
#include "support/scripted_ui.h"

namespace tessarine::import {
namespace {

// Repeats s n times, and gives an empty string for n of 0 or less; used to go past the cap of 100
// replacements.
std::string times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Texts are in Windows-1252, so \x93 and \x94 are the curly quotes and \x97 the long dash. what is
// printed when a case fails.
struct Case {
  const char* what;
  std::string in;
  std::string out;
};

// In the shared cap, 5 section signs and 95 apostrophes make 100, so the 96th apostrophe and the
// entities after it stay as written. In the blanks case the two leading blanks go but the tab
// comes out as a blank, so the trim runs before the tabs are replaced.
TEST(Notag, ReplacesCleansAndStrips) {
  const Case cases[] = {
      {"tabs are capped at 100", "x" + times("\t", 150) + "y", "x" + times(" ", 100) + times("\t", 50) + "y"},
      {"the group's cap is shared", times("&SECT;", 5) + times("&#146;", 96) + " &amp; z &#8212;",
       times("Sect. ", 5) + times("'", 95) + "&#146; &amp; z &#8212;"},
      {"a '>' before the first '<' stops the strip", "a > b <i>c</i>", "a > b <i>c</i>"},
      {"superscripts become tildes", "x<SUP>12</SUP> y", "x~12~ y"},
      {"no tags", "plain text", "plain text"},
      {"curly quotes and dashes", "\x93Hi\x94 \x97 x", "'Hi' - x"},
      {"entities in any case", "&MdAsh;&laquo;x&RAQUO; &#8658;&quot;q&QUOT;", "-'x' Ref. 'q'"},
      {"blanks and breaks", "a&nbsp;&NBSP;b<br>c<BR>d", "a  b c d"},
      {"tags go", "<b>bold</b> text<p class=x>more", "bold textmore"},
      {"only blanks are trimmed", "  \tx  ", " x"},
      // The ampersand entity stands for one character; the text after it stays.
      {"ampersand keeps the next letter", "AT&amp;T and &amp; more &amp;&amp;", "AT&T and & more &&"},
  };
  for (const auto& c : cases) EXPECT_EQ(notag(c.in), c.out) << c.what;
}

TEST(Notag, VariantsRemoveFootnotesAndQuoteDifferently) {
  // A footnote takes one neighbouring blank with it, so "word <SUP>12</SUP> next" does not end up
  // with two. Without a closing tag nothing is cut, and the plain tag strip leaves the 1 in the
  // text.
  const Case ccc[] = {
      {"footnote between blanks leaves one blank", "word <SUP>12</SUP> next", "word next"},
      {"footnote glued to a word", "word<SUP>3</SUP>, next", "word, next"},
      {"unclosed superscript is left to the strip", "a <SUP>1 b", "a 1 b"},
      {"quotes", "&quot;x&quot; &laquo;y&raquo; &#147;", "\"x\" &laquo;y&raquo; &#147;"},
  };
  for (const auto& c : ccc) EXPECT_EQ(cccnotag(c.in), c.out) << c.what;

  // The text starts at the first verse number in bold italics, which drops "menu", and stops at
  // "FOOTNOTES"; the runs of blanks between become single ones.
  std::string page =
      "<html>menu <B><I>1</I></B>&nbsp;In the  beginning<SUP>a</SUP> God.  <B><I>2</I></B>&nbsp;And   so. "
      "FOOTNOTES a. a note";
  EXPECT_EQ(nobibletag(page), "1 In the beginning God. 2 And so.");
  // A page without the marks is cleaned whole rather than cut to nothing.
  EXPECT_EQ(nobibletag("<p>plain  text</p>"), "plain text");
}

TEST(CappedReplace, FindsMatchesMadeByAReplacementAndSharesItsCount) {
  std::string t = "&amp;amp; &amp;";
  int count = 0;
  // The first replacement turns "&amp;amp;" into "&amp;", which is found again at the same place,
  // so two entities in the text take three replacements.
  capped_replace(t, "&amp;", "&", false, count, 100);
  EXPECT_EQ(t, "& &");
  EXPECT_EQ(count, 3);
  t = "aaaa";
  // The count is still 3, so under a cap of 5 two letters are replaced and the other two stay.
  capped_replace(t, "a", "b", false, count, 5);
  EXPECT_EQ(t, "bbaa");
  std::string tags = "<a><b>text";
  // The second argument limits the number of tags, so the strip stops after <a>.
  tag_strip(tags, 1);
  EXPECT_EQ(tags, "<b>text");
}

TEST(Converters, BreakTheListedTagsOnly) {
  // The tags are matched as exact spellings: <BR> and <br /> are listed, while <Br> and a <p> with
  // attributes are not and stay.
  const Case conv[] = {
      {"paragraph on a line of its own", "<p>Text</p>", "\r\nText\r\n"},
      {"both cases listed", "a<BR>b<br />c</TD>d</SPAN>", "a\r\nb\r\nc\r\nd\r\n"},
      {"mixed case and attributes stay", "a<Br>b<p class=x>c", "a<Br>b<p class=x>c"},
  };
  for (const auto& c : conv) EXPECT_EQ(htmlconv_text(c.in), c.out) << c.what;
  EXPECT_EQ(htmlconvc_text("x<B><I>1</I></B> a"), "x\r\n1</I></B> a");
  EXPECT_EQ(htmlbib2_text("a</SPAN><p />b"), "a</SPAN>\r\nb");
  // Here <br> gives two line ends, and <p /> is not among this converter's tags.
  EXPECT_EQ(htmlconv2_text("a<br>b<p />c"), "a\r\n\r\nb<p />c");

  // In the second case the first "/a>" stands before both openings, so neither can be paired and
  // each is turned into "<X" with its content kept. In the third, "<abbr" begins with "<a", and
  // the cut runs to the "/a>" after b.
  const Case conv3[] = {
      {"anchors and lists go with their content", "x<a href=1>Index</a>y<ul><li>n</li></ul>z<p>", "xyz\r\n"},
      {"a closing before the first opening keeps every anchor", "end/a> <a href=2>A</a> <A>B</A>",
       "end/a> <X href=2>A</a> <X>B</A>"},
      {"a tag beginning with a is taken for an anchor", "<abbr>x</abbr> b</a>c", "c"},
  };
  for (const auto& c : conv3) EXPECT_EQ(htmlconv3_text(c.in), c.out) << c.what;
}

// The removal as the converter states it, one search from the start per block: slow, and the
// measure of the one-pass removal on texts where cuts make new openings and closings.
void remove_blocks_stepwise(std::string& text, std::string_view open, std::string_view close) {
  // Ends because each pass either shortens the text or spoils one opening by writing X over its
  // letter.
  for (;;) {
    std::size_t i = xbase::ifind(text, open);
    if (i == std::string::npos) return;
    // Searched from the start and not from the opening, so a closing that comes early stays the
    // first one found and keeps later openings from being paired.
    std::size_t j = xbase::ifind(text, close);
    if (j != std::string::npos && j > i)
      text.erase(i, j + close.size() - i);
    else
      text[i + 1] = 'X';
  }
}

TEST(Converters, AnchorAndListRemovalMatchesTheStepwiseRemovalOnEveryText) {
  // In the first case, cutting "<a b/a>" from "x<<a b/a>a q/a>z" leaves "x<a q/a>z", whose new
  // anchor is cut in turn to "xz". A single pass must therefore look again at the characters
  // around each cut.
  const Case seams[] = {
      {"a cut that joins a bracket to an a opens an anchor", "x<<a b/a>a q/a>z", "xz"},
      {"a cut that joins a slash to a> closes before the next anchor", "x/<a/a>a> <a>k</a>", "x/a> <X>k</a>"},
      {"a list opened across a cut", "p<u<a/a>l>i/ul>e", "pe"},
      {"an anchor left open at the end is turned", "a</a>b<a c", "a</a>b<X c"},
  };
  for (const auto& c : seams) {
    std::string slow = c.in;
    remove_blocks_stepwise(slow, "<a", "/a>");
    // Lists come after the anchors, since cutting an anchor can join the parts of a list tag, as
    // in "<u<a/a>l>".
    remove_blocks_stepwise(slow, "<ul", "/ul>");
    EXPECT_EQ(slow, c.out) << c.what;
    EXPECT_EQ(htmlconv3_text(c.in), c.out) << c.what;
  }
  // Texts of the characters the patterns are made of, where seams arise often.
  const std::string alphabet = "<<//aAuUlL>>x ";
  // A fixed start value gives the same texts on each run, so a failing one can be found again.
  std::uint32_t seed = 12345;
  // The unsigned product wraps by design; the result is taken from bits 16 to 30, as the low bits
  // of such a generator repeat quickly.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int round = 0; round < 20000; ++round) {
    std::string in;
    // Lengths run from 0 to 39, so the empty text is covered too.
    for (std::size_t k = 0, len = next() % 40; k < len; ++k) in += alphabet[next() % alphabet.size()];
    std::string slow = in;
    remove_blocks_stepwise(slow, "<a", "/a>");
    remove_blocks_stepwise(slow, "<ul", "/ul>");
    // No break tag can be made of these characters: the conversion is the removal alone.
    ASSERT_EQ(htmlconv3_text(in), slow) << in;
  }
}

TEST(Converters, RefuseAnEmptyOrMissingPageAndLeaveAnEmptyOutput) {
  support::TempLibrary lib;
  support::ScriptedUi ui;
  auto out = lib.path("temp.tmp");
  auto one = lib.file("one.htm", "x");
  EXPECT_TRUE(htmlconv(ui, one, out));
  EXPECT_EQ(read_file(out), "x");

  // An empty file, a missing one and a folder are all refused in the same way.
  for (auto input : {lib.file("empty.htm", ""), lib.path("missing.htm"), lib.folder("adir")}) {
    // Output of an earlier conversion, which has to be emptied so that a caller who reads on does
    // not take it for this page's text.
    lib.file("temp.tmp", "old output");
    ui.clear_record();
    EXPECT_FALSE(htmlconv3(ui, input, out)) << input;
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_EQ(read_file(out), "") << input;
    EXPECT_EQ(ui.transients(), std::vector<std::string>{"This file is empty!"});
  }
}

TEST(Converters, ReadUtf8PagesAsWindows1252) {
  struct Page {
    const char* what;
    std::string in, out;
  };
  // The bytes E2 80 94 become the single byte 97. Without a declaration, lone bytes such as 93 are
  // not valid UTF-8, so that page is taken as it is. The literals are split before b because b is
  // a hex digit and would join the escape, and the last text gives its length, 6, because it holds
  // a zero byte.
  const Page pages[] = {
      {"declared UTF-8", "<meta charset=\"utf-8\">\xE2\x80\x94 \xC3\x93", "<meta charset=\"utf-8\">\x97 \xD3"},
      {"declared Windows-1252 stays", "<meta charset=windows-1252>\x93q\x94", "<meta charset=windows-1252>\x93q\x94"},
      {"undeclared UTF-8", "a \xE2\x80\x9Cq\xE2\x80\x9D", "a \x93q\x94"},
      {"undeclared Windows-1252 stays", "a \x93q\x94", "a \x93q\x94"},
      // Control bytes are no letters: "?" like the code page's holes; tab and line ends stay.
      {"control bytes of a UTF-8 page", "<meta charset=\"utf-8\">a\x01" "b\x1B\x7F\tc\r\nd\xC2\x85",
       "<meta charset=\"utf-8\">a?b??\tc\r\nd?"},
      {"control bytes of a Windows-1252 page", std::string("a\x02\x0C\x00\x81" "b", 6), "a????b"},
  };
  for (const auto& p : pages) EXPECT_EQ(page_to_cp1252(p.in), p.out) << p.what;
}

}  // namespace
}  // namespace tessarine::import
