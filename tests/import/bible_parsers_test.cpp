// The Bible chapter parsers on one small page per layout.
#include "import/bible_parsers.h"

#include <gtest/gtest.h>

#include "common/end_program.h"
#include "import_fixture.h"
#include "xbase/text.h"

namespace tessarine::import {
namespace {

using testing::ImportLibrary;

struct Verse {
  long long verse;
  std::string text;
  bool deleted = false;
  auto operator<=>(const Verse&) const = default;
};

std::vector<Verse> verses(ImportLibrary& f) {
  xbase::Table& ff = f.session.area("ff").table();
  std::vector<Verse> out;
  for (std::size_t r = 1; r <= ff.record_count(); ++r)
    out.push_back({ff.get(r, "verse").integer(), xbase::trim(ff.get(r, "partext").text()), ff.deleted(r)});
  return out;
}

std::vector<Verse> kept(ImportLibrary& f) {
  auto all = verses(f);
  std::erase_if(all, [](const Verse& v) { return v.deleted; });
  return all;
}

TEST(BibleParsers, ByCopyrightLineFromThreeAboveVerseFour) {
  ImportLibrary f;
  f.createff();
  const std::string head = "<html><body>\nNav line<br>\nCopyright test<br>\nTest Book 3<br>\n";
  struct Case {
    std::string verse_lines;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"1 In the first.\n2 Second.\n3 Third.\n4 Fourth.\n5 Fifth.\n",
       {"1 In the first.", "2 Second.", "3 Third.", "4 Fourth.", "5 Fifth."}},
      // Verses 1 to 3 unnumbered, the first one's line led by something else: "1 " and what
      // follows its first "1".
      {"A1In the first.\nSecond.\nThird.\n4 Fourth.\n",
       {"1 In the first.", "Second.", "Third.", "4 Fourth."}},
  };
  for (const auto& c : cases) {
    std::string page = f.page("g.htm", head + c.verse_lines + "\nFooter<br>\nMore footer\n");
    EXPECT_EQ(htmlbibg(f.env, page), "Test Book 3");
    std::vector<std::string> texts;
    for (const auto& v : kept(f)) texts.push_back(v.text);
    // The heading line above the verses is not a verse here: three rows above verse 4 start.
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(f.state.vars.str("mtitle"), "Test Book 3");
  }
}

TEST(BibleParsers, ByHeadingLine) {
  ImportLibrary f;
  f.createff();
  std::string page = f.page("h.htm", "<html>\nhead<br>\n<h4>Test Book 3</h4>\n1 First\n2 Second\n\nFooter\n");
  htmlbib1(f.env, page);
  auto all = verses(f);
  // Nothing is packed: the heading and what came before it, and the footer, stay marked deleted.
  ASSERT_GE(all.size(), 8u);
  EXPECT_TRUE(all[0].deleted && all[1].deleted && all[2].deleted && all[3].deleted);
  EXPECT_TRUE(all.back().deleted);
  EXPECT_EQ(kept(f), (std::vector<Verse>{{0, "1 First"}, {0, "2 Second"}}));
  // The operator sees the verses.
  ASSERT_FALSE(f.ui.shown().empty());
  EXPECT_EQ(f.ui.shown().back().kind, support::Shown::Kind::Table);
  EXPECT_EQ(f.ui.shown().back().table.rows.size(), 2u);

  htmlbibv(f.env, page);
  EXPECT_EQ(verses(f), (std::vector<Verse>{{0, "Test Book 3"}, {0, "1 First"}, {0, "2 Second"}}));
  // A heading on the page's first line goes too.
  htmlbibv(f.env, f.page("v.htm", "<h4>Test Book 3</h4>\n1 First\n\nFooter\n"));
  EXPECT_EQ(verses(f), (std::vector<Verse>{{0, "1 First"}}));
  // No heading: nothing.
  htmlbibv(f.env, f.page("n.htm", "1 First\n"));
  EXPECT_TRUE(verses(f).empty());
}

TEST(BibleParsers, ByBlockquoteKeepsNumberedLinesWithoutTheirFirstNote) {
  ImportLibrary f;
  f.createff();
  std::string page = f.page("c.htm",
                            "<html>\nIntro line\n<BLOCKQUOTE>\n"
                            "<B><I>1</I></B> In the first<SUP>F1</SUP> place<SUP>F2</SUP> end\n"
                            "A heading between verses\n"
                            "<B><I>2</I></B> Second verse\n");
  htmlbibc(f.env, page);
  EXPECT_EQ(verses(f), (std::vector<Verse>{{1, "1 In the firstplace~F2~ end"}, {2, "2 Second verse"}}));
  // A number beyond any verse (beyond what a number holds) numbers nothing: the line goes as
  // every unnumbered line does.
  htmlbibc(f.env, f.page("c2.htm",
                         "<html>\n<BLOCKQUOTE>\n<B><I>1</I></B> First\n"
                         "<B><I>99999999999999999999</I></B> Absurd\n<B><I>2</I></B> Second\n"));
  EXPECT_EQ(verses(f), (std::vector<Verse>{{1, "1 First"}, {2, "2 Second"}}));
}

TEST(BibleParsers, ByTableCellsInPairs) {
  ImportLibrary f;
  f.createff();
  std::string cells = "<table>\n<td valign=\"top\"><a name=\"v1\"></a></td>\n";
  for (int v = 1; v <= 3; ++v)
    cells += "<td valign=top>" + std::to_string(v) + "</td>\n<td valign=top>Verse " + std::to_string(v) + "</td>\n";
  EXPECT_EQ(htmlbibx(f.env, f.page("x.htm", cells + "</table>\n")), "");
  EXPECT_EQ(verses(f), (std::vector<Verse>{{1, "Verse 1"}, {2, "Verse 2"}, {3, "Verse 3"}}));
  xbase::Table& ff = f.session.area("ff").table();
  EXPECT_EQ(xbase::trim(ff.get(2, "f1").text()), "2 Verse 2");
  // An odd number of cells: the last one is dropped.
  htmlbibx(f.env, f.page("x2.htm", cells + "<td valign=top>4</td>\n"));
  EXPECT_EQ(verses(f).size(), 3u);
}

TEST(BibleParsers, AMissingPageEndsTheProgram) {
  ImportLibrary f;
  f.createff();
  std::string missing = (f.lib.folder() / "none.htm").string();
  for (auto parser : {htmlbib1, htmlbibv, htmlbibg, htmlbibc, htmlbibx}) {
    f.ui.clear_record();
    EXPECT_THROW(parser(f.env, missing), common::EndProgram);
    EXPECT_EQ(f.ui.messages(), std::vector<std::string>{missing + " not found"});
  }
}

}  // namespace
}  // namespace tessarine::import
