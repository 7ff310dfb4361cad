/*
 * Checks the helpers behind the report pages: captions looked up by key, excerpts, Greek
 * lettering, escaping, address roots, page files and the paragraph cut out of a web page. Many
 * tests loop over a table of inputs and expected texts with EXPECT_EQ, so a failing row does not
 * hide the ones after it. Tests that need tables build their own library and may overwrite its
 * tables. The two tests that set web_tools() point it at a downloader on their own stack, so they
 * reset it before they end.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "navigator/report_expressions.h"
#include "navigator/report_headings.h"
#include "navigator_fixture.h"
#include "support/page_text.h"
#include "xbase/query.h"

namespace tessarine::navigator {
namespace {

using testing::NavigatorLibrary;

// gethead2 goes from a paragraph to its section's heading, gethead3 takes the section itself,
// getpage a writer. A key that is unknown or not a number gives the default, while section 120
// exists with an empty heading and gives the empty text, not "Text".
TEST(ReportHeadings, CaptionsFromTheKeyWithTheirDefaults) {
  NavigatorLibrary n;
  xbase::Session& s = *n.session;
  s.use("tutor");
  const std::pair<std::string, std::string> cases[] = {
      {gethead2(s, "1015"), "Book Two"}, {gethead2(s, "77"), "Text"},   {gethead2(s, "x"), "Text"},
      {gethead3(s, "103"), "Book Four"}, {gethead3(s, "120"), ""},      {gethead3(s, "5"), "Text"},
      {getpage(s, "2"), "Clement of Rome"}, {getpage(s, "404"), "List"}};
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
  // Each leaves the selection where it was.
  EXPECT_EQ(s.selected(), "tutor");
}

TEST(ReportHeadings, AParagraphThatIsMissingNamesNoSectionEvenWhenOneHasIdZero) {
  NavigatorLibrary n;
  // A lookup that let the missing paragraph's section number fall to 0 would land on this row and
  // return its heading.
  n.lib.table("sections", {{"sectionid", 'N', 10}, {"subtitle1", 'C', 100}}, {{0, "Nobody's section"}});
  // A session opened after the table was written reads the new rows.
  xbase::Session s(n.lib.folder());
  EXPECT_EQ(gethead2(s, "999999"), "Text");
}

// The sentences holding a word come in the order of the text, whichever word was given first, and
// a sentence holding both comes once. A word that is not found is ignored; if none is found, the
// first sentence stands in. Without any stop the text is cut: the 48 characters kept and the two
// leading blanks make 50.
TEST(Subc, ExcerptsAroundTheSearchWords) {
  const std::string t = "Faith is a gift. Hope endures.";
  const struct {
    std::string text, w1, w2, want;
  } cases[] = {
      {t, "hope", "", "Hope endures..."},
      {t, "gift", "hope", "Faith is a gift.... Hope endures..."},
      {t, "hope", "gift", "Faith is a gift.... Hope endures..."},
      {t, "faith", "gift", "Faith is a gift..."},
      {t, "hope", "charity", "Hope endures..."},
      {t, "charity", "", "Faith is a gift..."},
      {t, "", "", "Faith is a gift....."},
      {"  no stops at all in this text which runs on and on past fifty characters", "", "",
       "no stops at all in this text which runs on and o...."},
      {"Is it true? Yes it is. Really", "true", "", "Is it true? Yes it is..."},
      // Without a "." a "?" ends the sentence, and never begins one.
      {"Who? Where", "where", "", "Who?.."},
  };
  for (const auto& c : cases) EXPECT_EQ(subc(c.text, c.w1, c.w2), c.want) << c.text << " / " << c.w1 << " / " << c.w2;
}

// The dictionary's Beta code in Greek letters, as character references a Windows-1252 page can
// carry: the marks after their letter, a capital's marks after the star, the final sigma.
TEST(BetaToGreek, LettersMarksCapitalsAndFinalSigma) {
  // Writes each code point as a decimal reference, so 0x3B8 becomes number 952.
  auto refs = [](std::initializer_list<unsigned> codes) {
    std::string out;
    for (unsigned c : codes) out += "&#" + std::to_string(c) + ";";
    return out;
  };
  // A digit after S picks the form of the sigma whatever its place: in "S1S2S3" the second is the
  // final form although another letter follows. Small letters read like capitals, a blank passes
  // through, and characters that HTML reserves are escaped.
  const struct {
    const char* beta;
    std::string want;
  } cases[] = {
      {"QEO/S", refs({0x3B8, 0x3B5, 0x3BF, 0x301, 0x3C2})},
      {"A)GAPA/W", refs({0x3B1, 0x313, 0x3B3, 0x3B1, 0x3C0, 0x3B1, 0x301, 0x3C9})},
      {"*)ABRAA/M", refs({0x391, 0x313, 0x3B2, 0x3C1, 0x3B1, 0x3B1, 0x301, 0x3BC})},
      {"*(IEROSO/LUMA", refs({0x399, 0x314, 0x3B5, 0x3C1, 0x3BF, 0x3C3, 0x3BF, 0x301, 0x3BB, 0x3C5, 0x3BC, 0x3B1})},
      {"SWTHRI/A", refs({0x3C3, 0x3C9, 0x3C4, 0x3B7, 0x3C1, 0x3B9, 0x301, 0x3B1})},
      {"LO/GOS", refs({0x3BB, 0x3BF, 0x301, 0x3B3, 0x3BF, 0x3C2})},
      {"PNEU=MA", refs({0x3C0, 0x3BD, 0x3B5, 0x3C5, 0x342, 0x3BC, 0x3B1})},
      {"W)|=", refs({0x3C9, 0x313, 0x345, 0x342})},
      {"E)LAI+/", refs({0x3B5, 0x313, 0x3BB, 0x3B1, 0x3B9, 0x308, 0x301})},
      {"A)/N DE/", refs({0x3B1, 0x313, 0x301, 0x3BD}) + " " + refs({0x3B4, 0x3B5, 0x301})},
      {"MWU+SH=S", refs({0x3BC, 0x3C9, 0x3C5, 0x308, 0x3C3, 0x3B7, 0x342, 0x3C2})},
      {"S1S2S3", refs({0x3C3, 0x3C2, 0x3F2})},
      {"xri/stos", refs({0x3C7, 0x3C1, 0x3B9, 0x301, 0x3C3, 0x3C4, 0x3BF, 0x3C2})},
      {"A<B>&\"", refs({0x3B1}) + "&lt;" + refs({0x3B2}) + "&gt;&amp;&quot;"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(beta_to_greek(c.beta), c.want) << c.beta;
}

// Just a complete decimal reference is kept. Named, hexadecimal and unterminated ones have their
// ampersand escaped, so they show on the page as typed. Bytes above 0x7F pass unchanged.
TEST(HtmlKeepingRefs, NumericReferencesStayAndTheRestIsEscaped) {
  EXPECT_EQ(html_keeping_refs("r\xE2&#8219;\xE2h"), "r\xE2&#8219;\xE2h");
  EXPECT_EQ(html_keeping_refs("&#1497;&#1492;"), "&#1497;&#1492;");
  EXPECT_EQ(html_keeping_refs("<b>&amp; &# &#x41; &#12"), "&lt;b&gt;&amp;amp; &amp;# &amp;#x41; &amp;#12");
}

TEST(Norets, EmptyLinesGo) {
  // Four line ends in a row shrink to one; the single one before "c" stays.
  EXPECT_EQ(norets("a\r\n\r\n\r\n\r\nb\r\nc"), "a\r\nb\r\nc");
  EXPECT_EQ(norets("plain"), "plain");
}

TEST(Webroot, TheFirstMarkerInItsOrderEndsTheRoot) {
  NavigatorLibrary n;
  const std::string named = "https://publisher.example", by_number = "http://127.0.0.1";
  const struct {
    std::string publisher;
    const char *url, *want;
  } cases[] = {
      {named, "http://www.a.org/path/x.com/page", "\r\n[http://www.a.org/path/x.com]"},
      {named, "https://Site.NET/a", "\r\n[https://Site.NET]"},
      {named, "https://nowhere.example.de/a", "\r\n[https://nowhere.exa]"},
      {named, "ftp://host/abc/defghijk", "\r\n[ftp://host/abc/defgh]"},
      {named, "https://publisher.example/archive/x.htm", "\r\n[https://publisher.example]"},
      {named, "http://10.0.0.1/x.com/page", "\r\n[http://10.0.0.1]"},
      // A publisher by number has no domain label: its last part (".1") marks no other address.
      {by_number, "http://127.0.0.1/archive/x.htm", "\r\n[http://127.0.0.1]"},
      {by_number, "http://192.168.0.1/abc/def", "\r\n[http://192.168.0.1]"},
      {by_number, "https://mirror.example/a.1/b", "\r\n[https://mirror.examp]"},
  };
  for (const auto& c : cases) {
    // The callback holds a reference to this row of the table, which outlives the loop; the next
    // turn replaces it before webroot asks again.
    n.env->site_prefix = [&c](std::string_view) { return c.publisher; };
    EXPECT_EQ(webroot(*n.env, c.url), c.want) << c.publisher << " " << c.url;
  }
}

using support::slurp;

TEST(Precurs, EveryParagraphOnOneLineAndTheLastOneKept) {
  support::TempLibrary lib;
  lib.file("temp.txt", "<p>First half\n   and the rest</p>\n<p>Last one</p>\n");
  precurs(lib.path("temp.txt"), lib.path("temp.htm"));
  // The line break and the three blanks of indent become one blank, and the last paragraph comes
  // out although none follows it.
  EXPECT_EQ(slurp(lib.path("temp.htm")), "\r\n<p>First half and the rest</p>\r\n\r\n<p>Last one</p>\r\n");
  // A line longer than 254 characters arrives in pieces, each taken as a line.
  lib.file("temp.txt", std::string(254, 'x') + "<p>tail</p>\n");
  precurs(lib.path("temp.txt"), lib.path("temp.htm"));
  EXPECT_EQ(slurp(lib.path("temp.htm")), std::string(254, 'x') + "\r\n<p>tail</p>\r\n");
  // No input: an empty page.
  precurs(lib.path("missing.txt"), lib.path("temp.htm"));
  // The page still held the former result, so the empty text shows that nothing old is left
  // behind.
  EXPECT_EQ(slurp(lib.path("temp.htm")), "");
}

// Stands in for the network: it ignores the address, writes the set page to the target and counts
// the calls.
class PageDownloader : public platform::Downloader {
 public:
  std::string page;
  int fetches = 0;
  platform::DownloadResult download(const std::string&, const std::filesystem::path& target) override {
    ++fetches;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // caller reads it. Binary mode keeps the line ends as set.
    std::ofstream(target, std::ios::binary) << page;
    return {};
  }
};

TEST(Webc, OfflineUnlessDownloadIsOnAndTheRowHasAnAddress) {
  NavigatorLibrary n;
  PageDownloader d;
  // Shares no word with the row's text, so a result taken from the page would show at once.
  d.page = "<html><p>Other</p></html>";
  web_tools() = WebTools{};
  web_tools().downloader = &d;
  const std::string text = "Faith is a gift. Hope endures.";
  EXPECT_EQ(webc(*n.env, false, "https://other.example/p", text, "hope", ""), "WEB: Hope endures...");
  EXPECT_EQ(webc(*n.env, true, "", text, "hope", ""), "WEB: Hope endures...");
  EXPECT_EQ(webc(*n.env, true, "javascript:x", text, "hope", ""), "WEB: Hope endures...");
  // Counted before the next call, so it covers the three offline cases alone: download off, no
  // address, and an address that is not a web one.
  EXPECT_EQ(d.fetches, 0);
  EXPECT_EQ(webc(*n.env, true, "https://broadcaster.example/a", text, "", ""), text);
  web_tools() = WebTools{};
}

TEST(Webc, CutsTheParagraphOutOfItsPageByTheSitesRule) {
  NavigatorLibrary n;
  PageDownloader d;
  web_tools() = WebTools{};
  web_tools().downloader = &d;
  const std::string para = "Blessed are the meek, for they shall inherit the earth.";
  // Without its tags the page runs on with no break, so the one character beyond the verse is the
  // "A" of "After."
  d.page = "<p>Before.</p><p>" + para + "</p><p>After.</p>";
  // Any other site: from the start key to the end key and one character beyond.
  EXPECT_EQ(webc(*n.env, true, "https://other.example/a", para, "", ""), para + "A");
  // Rows of one page reuse its fetch.
  EXPECT_EQ(webc(*n.env, true, "https://other.example/a", para, "", ""), para + "A");
  EXPECT_EQ(d.fetches, 1);
  // Not found on another site: the whole cleaned page.
  EXPECT_EQ(webc(*n.env, true, "https://other.example/b", "Nothing like it at all here", "", ""),
            "Before." + para + "After.");
  // The catechism site: not found gives the offline result; a numbered paragraph runs to the next number.
  EXPECT_EQ(webc(*n.env, true, "https://catechism.example/c", "Nothing like it at all here", "", ""),
            "WEB: Nothing like it at all here....");
  // A changed page needs a new address below, because one already fetched is used again.
  d.page = "12 The first text of twelve. 13 The next one.";
  EXPECT_EQ(webc(*n.env, true, "https://catechism.example/d", "12 The first text of twelve.", "", ""),
            "12 The first text of twelve. ");
  web_tools() = WebTools{};
}

TEST(Webc, APlaceholderRowWithoutPreferenceFieldsReadsOffline) {
  NavigatorLibrary n;
  register_report_functions(n.engine, *n.env);
  n.engine.set_session(n.session.get());
  // The row has its text and nothing else, neither a preference nor an address, so the expression
  // has to settle for the offline excerpt.
  n.session->create_cursor("tt", {{"partext", xbase::FieldType::Character, 40, 0}});
  n.session->select("tt");
  platform::PageResult r = n.engine.evaluate("webc('No Results', '', '')");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.html, "WEB: No Results....");
}

TEST(Getref2, NamesCrossReferencesOfTheVerse) {
  NavigatorLibrary n;
  // Matthew 1:2 refers only to a verse that neither translation holds: nothing to show.
  n.lib.table("crossref",
              {{"book", 'C', 20}, {"chapter", 'N', 5}, {"verse", 'N', 5}, {"linkparid2", 'N', 10}, {"book2", 'C', 20},
               {"chapter2", 'N', 5}, {"verse2", 'N', 5}},
              {{"Matthew", 1, 1, 0, "Matthew", 1, 2}, {"Matthew", 1, 1, 0, "Matthew", 9, 9}, {"Matthew", 1, 2, 0, "Matthew", 9, 9}});
  n.session->use("tutor");
  // Paragraph 1600 is Matthew 1:1. One target that exists, 1:2, is enough, though 9:9 is missing.
  // With nothing to show the result is a single blank, not an empty text.
  EXPECT_EQ(getref2(*n.session, 1600), "Bible References");
  EXPECT_EQ(getref2(*n.session, 1601), " ");
  EXPECT_EQ(getref2(*n.session, 424242), " ");
  EXPECT_EQ(n.session->selected(), "tutor");
}

}  // namespace
}  // namespace tessarine::navigator
