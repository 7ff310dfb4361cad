// The links of the program's scheme: parsing, the kinds table, cancelling, and the web-address box.
#include <gtest/gtest.h>

#include "reader/link_dispatch.h"
#include "reader_fixture.h"

namespace tessarine::reader::testing {
namespace {

TEST(LinkParsing, KindsValuesAndNumbers) {
  struct Case {
    const char* address;
    bool ours;
    const char* key;  // nullptr: no kind matches
    const char* value;
    long long number;
  } cases[] = {
      {"lnkx://SectionID/12", true, "SECTIONID", "12", 12},
      {"LNKX://SECTIONID/12", true, "SECTIONID", "12", 12},
      {"lnkx://sectionid/12", true, "SECTIONID", "12", 12},  // the web engine lower-cases the kind
      {"lnkx://SectionIDX/12", true, "SECTIONID", "12", 12}, // a longer kind counts as its key
      {"lnkx://LinkParID/a/7", true, "LINKPARID", "7", 7},   // the value follows the last "/"
      {"lnkx://StrongUseID/3", true, "STRONGUSEID", "3", 3},
      {"lnkx://StrongIDs/3", true, "STRONGID", "3", 3},
      {"lnkx://ShowChapterList/%31%32", true, "SHOWCHAPTERLIST", "%31%32", 12},
      {"lnkx://ReferenceID/", true, "REFERENCEID", "", 0},
      {"lnkx://ImageID/x9", true, "IMAGEID", "x9", 0},
      // Beyond what a number holds: an id that no row has.
      {"lnkx://SectionID/99999999999999999999", true, "SECTIONID", "99999999999999999999", xbase::kNoNumber},
      {"lnkx://SectionID/-1e400", true, "SECTIONID", "-1e400", -1},
      {"lnkx://Nothing/5", true, nullptr, "5", 5},
      {"lnkx://SectionID", true, nullptr, "SectionID", 0},   // no "/" after the kind
      {"https://example.org/x", false, nullptr, "", 0},
  };
  for (const Case& c : cases) {
    ParsedLink l = parse_link(c.address);
    EXPECT_EQ(l.ours, c.ours) << c.address;
    if (!c.ours) continue;
    EXPECT_EQ(l.value, c.value) << c.address;
    EXPECT_EQ(link_number(l.value), c.number) << c.address;
    if (c.key) {
      ASSERT_NE(l.row, nullptr) << c.address;
      EXPECT_STREQ(l.row->key, c.key) << c.address;
    } else {
      EXPECT_EQ(l.row, nullptr) << c.address;
    }
  }
}

TEST(LinkDispatch, EveryLinkOfTheSchemeIsCancelledAndEmptiesTheAddressBox) {
  ReaderLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  for (const char* address : {"lnkx://Unknown/5", "lnkx://SectionID", "lnkx://SectionID/100"}) {
    w.txtThisURL.text = "http://old";
    w.txtThisURL.visible = true;
    std::size_t rows = run.history_urls().size();
    EXPECT_FALSE(run.browser.follow(address)) << address;
    EXPECT_EQ(w.txtThisURL.text, "") << address;
    if (std::string(address) == "lnkx://SectionID/100") continue;
    // Nothing ran: the box keeps its place and no page was visited.
    EXPECT_TRUE(w.txtThisURL.visible) << address;
    EXPECT_EQ(run.history_urls().size(), rows) << address;
  }
  EXPECT_EQ(w.currentsectionid, 100);
}

// A page may hold any link: a number beyond what a number holds finds nothing, as an id that no
// row has finds nothing, for every kind.
TEST(LinkDispatch, NumbersBeyondRangeMatchNothing) {
  ReaderLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  run.browser.follow("lnkx://SectionID/987654");
  const long long no_writing = w.currentwritingid;
  run.browser.follow("lnkx://SectionID/101");
  ASSERT_NE(w.currentwritingid, no_writing);
  run.browser.follow("lnkx://SectionID/99999999999999999999");
  EXPECT_EQ(w.currentsectionid, xbase::kNoNumber);
  EXPECT_EQ(w.currentwritingid, no_writing);
  for (const LinkKind& k : kLinkKinds)
    for (const char* number : {"99999999999999999999", "-99999999999999999999", "%39999999999999999999999"}) {
      std::string address = std::string("lnkx://") + k.key + "/" + number;
      EXPECT_FALSE(run.browser.follow(address)) << address;
    }
}

TEST(LinkDispatch, WebAddressesShowInTheBoxOnlyForPlainHttp) {
  ReaderLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  EXPECT_TRUE(run.browser.follow("http://example.org/a"));
  EXPECT_TRUE(w.txtThisURL.visible);
  EXPECT_EQ(w.txtThisURL.text, "http://example.org/a");
  EXPECT_TRUE(run.browser.follow("https://example.org/b"));
  EXPECT_FALSE(w.txtThisURL.visible);
  EXPECT_EQ(run.history_urls().back(), "https://example.org/b");
}

TEST(LinkDispatch, SectionLinkInSearchAllModeLaysOutBrowsingButKeepsTheMode) {
  ReaderLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  w.currentmode = "S";
  w.writings.Command4.caption = "Cancel";
  w.writings.lblTitle.caption = "untouched";
  run.browser.follow("lnkx://SectionID/101");
  EXPECT_EQ(w.currentmode, "S");
  EXPECT_EQ(w.writings.Command4.caption, "Search All");
  EXPECT_EQ(w.writings.lblTitle.caption, "untouched");  // no browse-mode rebuild
  EXPECT_EQ(w.currentsectionid, 101);
}

TEST(LinkDispatch, ChapterListShowsTheLinkedWritingAndParagraphOfAnOnlineWritingOpensItsAddress) {
  ReaderLibrary lib;
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  run.browser.follow("lnkx://ShowChapterList/11");
  EXPECT_NE(run.read(run.last_navigation()).find("lnkx://SectionID/112"), std::string::npos);
  run.browser.follow("lnkx://LinkparID/1110");
  EXPECT_EQ(run.last_navigation(), "http://example.org/city/2");
  EXPECT_TRUE(w.txtThisURL.visible);
  EXPECT_EQ(w.txtThisURL.text, "http://example.org/city/2");
}

}  // namespace
}  // namespace tessarine::reader::testing
