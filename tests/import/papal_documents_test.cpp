// The papal routines: the tag strip, the rewrites of one page, the rebuild of the writing that
// carries scripture links, and the batch runner's bar.
#include "import/papal_documents.h"

#include <gtest/gtest.h>

#include "documents_fixture.h"
#include "xbase/text.h"

namespace tessarine::import {
namespace {

using testing::DocumentLibrary;
using testing::joined;
using testing::labels;

TEST(PapalDocuments, TagStripStopsWhereNoTagCanEnd) {
  const std::pair<std::string, std::string> cases[] = {
      {"a <b>word</b> b", "a word b"},
      {"if x < y then", "if x < y then"},            // a lone "<"
      {"a > b <i>c</i>", "a > b <i>c</i>"},          // the first ">" stands before the first "<"
      {"<i>x</i> and 3 < 4", "x and 3 < 4"},         // stops at the lone "<" after two tags
      {"plain", "plain"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(strip_leftover_tags(in), out) << in;
  EXPECT_EQ(strip_leftover_tags("<b>one</b>", 1), "one</b>");
}

TEST(PapalDocuments, SlavorumJoinsCutsAndStripsTagsSplitOverLines) {
  DocumentLibrary lib("tsvq3_slavorum");
  // The papal processor keeps the title as record 1, so the page's paragraphs are records 2 on.
  auto paragraphs = labels(170, 2);
  paragraphs[10 - 2] = "R0010 alpha <i\nclass=x>more";
  paragraphs[11 - 2] = "R0011 x < y";
  paragraphs[12 - 2] = "R0012 a > b <i>c</i>";
  lib.page("tsvq3_slavorum", paragraphs);
  ASSERT_TRUE(tsvq3_slavorum(lib.f.env));
  auto t = lib.section_texts(501);
  ASSERT_EQ(t.size(), 161u);  // 1-3, 4..8 joined, 9-164, 165..168 joined; 169 on cut
  EXPECT_EQ(t[0], "Test Document");
  EXPECT_EQ(t[3], joined(4, 8));
  EXPECT_EQ(t[5], "R0010 alpha more");
  EXPECT_EQ(t[6], "R0011 x < y");
  EXPECT_EQ(t[7], "R0012 a > b <i>c</i>");
  EXPECT_EQ(t[160], joined(165, 168));
  xbase::Table& lp = lib.f.session.use("linkpar").table();
  EXPECT_EQ(xbase::trim(lp.get(2, "book").text()), "POPE");
  EXPECT_EQ(lp.get(2, "bookseq").integer(), 1995);
}

TEST(PapalDocuments, GospelLifeKeepsItsEmptiedRecordsAsParagraphs) {
  DocumentLibrary lib("tsvq3_gospel_life");
  lib.page("tsvq3_gospel_life", labels(610, 2));
  ASSERT_TRUE(tsvq3_gospel_life(lib.f.env));
  auto t = lib.section_texts(501);
  ASSERT_EQ(t.size(), 595u);
  // Record r after the first join is paragraph r - 8.
  for (std::size_t rec : {2, 50, 139, 245, 344, 437}) EXPECT_EQ(t[(rec < 6 ? rec : rec - 8) - 1], "") << rec;
  EXPECT_EQ(t[5], joined(6, 14));
  EXPECT_EQ(t[15 - 9], "INDEX");
  EXPECT_EQ(t[16 - 9], "INTRODUCTION");
  EXPECT_TRUE(t[17 - 9].starts_with("CHAPTER I - "));
  EXPECT_EQ(t[54 - 9], "R0054 alpha as the Church has always taught");
  EXPECT_EQ(t[459 - 9], "ENDNOTES");
  EXPECT_EQ(t[594], joined(603, 607));
}

TEST(PapalDocuments, BatchRunsAllFourteenAndStepsTheBar) {
  DocumentLibrary lib("tsv_other");
  testing::RecordingProgress bar;
  lib.f.env.progress_view = &bar;
  EXPECT_FALSE(tsvq3_all(lib.f.env));
  auto m = lib.f.ui.messages();
  ASSERT_EQ(m.size(), 14u);
  EXPECT_EQ(m[0], "tsvq3_gospel_life not found");
  EXPECT_EQ(m[6], "tsvq3_mary not found");
  EXPECT_EQ(m[13], "tsvq3_ecclesia not found");
  EXPECT_EQ(bar.values, (std::vector<int>{7, 14, 21, 28, 35, 42, 50, 57, 64, 71, 78, 85, 92, 100}));
  for (const char* n : {"TSVQ3_SPLENDOR", "tsvq3_human_work", "tsvq3_all"}) EXPECT_TRUE(RoutineRegistry::global().has(n));
}

// Writing 1070 as the library delivers it: paragraph 410552 (marked "R", linked both ways) and
// paragraph 410553 (unmarked, linked), another writing's verse 500000 holding the largest id.
class PapalSplendor : public ::testing::Test {
 protected:
  PapalSplendor() : lib("tsvq3_splendor", kSplendorWriting) {
    lib.f.sections({{900, kSplendorWriting, "Splendour"}});
    lib.f.linkpar({{410552, 900, kSplendorWriting, 70, "old one", 1, "R"},
                   {410553, 900, kSplendorWriting, 70, "old two", 2, ""},
                   {500000, 729, 729, 1, "a verse", 16, ""}});
    lib.f.lib.table("partopar", {{"linkparid", 'N', 10}, {"childid", 'N', 10}},
                    {{410552, 500000}, {500000, 410552}, {410553, 500000}});
    splendor_linker = [this](common::Env& env, long long writingid) {
      linked.push_back(writingid);
      // Stands in for the linker: paragraph 5 cites a verse.
      xbase::Table& lp = env.session.use("linkpar").table();
      for (std::size_t r = 1; r <= lp.record_count(); ++r)
        if (lp.get(r, "writingid").integer() == writingid && lp.get(r, "par").integer() == 5) lp.put(r, "refind", "R");
    };
  }
  ~PapalSplendor() override { splendor_linker = nullptr; }
  xbase::Table& linkpar() { return lib.f.session.use("linkpar").table(); }
  long long cell(const char* table, std::size_t r, const char* field) {
    return lib.f.session.use(table).table().get(r, field).integer();
  }

  DocumentLibrary lib;
  std::vector<long long> linked;
};

TEST_F(PapalSplendor, FirstRunRebuildsAndLinksLaterRunsUpdateByNumber) {
  lib.page("tsvq3_splendor", labels(552, 2));  // cut from 552: records 1 to 551
  ASSERT_TRUE(tsvq3_splendor(lib.f.env));
  xbase::Table& lp = linkpar();
  ASSERT_EQ(lp.record_count(), 3u + 551u);
  // The old paragraphs stay detached with their ids; their own links lose the marked one.
  EXPECT_EQ(lp.get(1, "linkparid").integer(), 410552);
  EXPECT_EQ(lp.get(1, "writingid").integer(), 0);
  EXPECT_EQ(lp.get(1, "sectionid").integer(), 0);
  EXPECT_EQ(lp.get(1, "partext").text(), "");
  EXPECT_EQ(lp.get(1, "refind").text(), " ");
  EXPECT_EQ(lp.get(2, "writingid").integer(), 0);
  EXPECT_EQ(cell("partopar", 1, "linkparid"), 0);
  EXPECT_EQ(cell("partopar", 2, "childid"), 0);
  EXPECT_EQ(cell("partopar", 3, "linkparid"), 410553);  // not marked "R": left as it was
  EXPECT_EQ(lib.f.session.use("tmplinkpar").table().record_count(), 1u);
  // The new ones: id base + number, in the writing's section.
  EXPECT_EQ(lp.get(4, "linkparid").integer(), 500001);
  EXPECT_EQ(lp.get(4, "writingid").integer(), kSplendorWriting);
  EXPECT_EQ(lp.get(4, "sectionid").integer(), 900);
  EXPECT_EQ(xbase::trim(lp.get(7, "partext").text()), "INDEX INTRODUCTION");
  EXPECT_EQ(lp.get(554, "linkparid").integer(), 500551);
  EXPECT_EQ(linked, std::vector<long long>{kSplendorWriting});
  EXPECT_EQ(lp.get(8, "refind").text(), "R");
  EXPECT_EQ(lib.web(), " ");

  // Second run: paragraph 410552 is detached, so the appended paragraphs take the new texts.
  auto changed = labels(552, 2);
  changed[5 - 2] = "R0005 changed";
  lib.page("tsvq3_splendor", changed);
  ASSERT_TRUE(tsvq3_splendor(lib.f.env));
  ASSERT_EQ(lp.record_count(), 554u);
  EXPECT_EQ(xbase::trim(lp.get(8, "partext").text()), "R0005 changed");
  EXPECT_EQ(lp.get(8, "linkparid").integer(), 500005);
  EXPECT_EQ(lp.get(8, "refind").text(), "R");
  EXPECT_EQ(linked.size(), 1u);
}

}  // namespace
}  // namespace tessarine::import
