// The two encyclical routines: their cuts, the update of the skeleton by number, and the
// pages or libraries that do not fit.
#include "import/encyclicals.h"

#include <gtest/gtest.h>

#include "documents_fixture.h"
#include "xbase/text.h"

namespace tessarine::import {
namespace {

namespace fs = std::filesystem;
using testing::DocumentLibrary;
using testing::labels;

// The writing's skeleton: paragraphs 1 to 129 in its first section, 130 in a later one.
void skeleton(DocumentLibrary& lib) {
  // Replaces the tables that the DocumentLibrary constructor wrote, so the other writing's row has
  // to be listed again. With that row as record 1, paragraph p of the first section is table
  // record p + 1: paragraph 2 is record 3, with linkparid 1002 and the only refind mark.
  lib.f.sections({{501, 7, "Test Document"}, {502, 7, "Later"}});
  support::Rows rows{{90000, 400, 6, 60, "another writing's", 1, ""}};
  for (int p = 1; p <= 129; ++p) rows.push_back({1000 + p, 501, 7, 70, "", p, p == 2 ? "R" : ""});
  rows.push_back({1130, 502, 7, 70, "old", 130, ""});
  lib.f.linkpar(rows);
}

// Of the 200 page records the first 3 go, 4 to 132 become paragraphs 1 to 129, 133 is dropped, 134
// and 135 become 130 and 131, and the rest is cut. A paragraph's text reaches the library through
// the row of this writing that has its number, in whichever section that row is.
TEST(Encyclicals, SpeSalviUpdatesTheSkeletonByNumberAndAppendsNothing) {
  DocumentLibrary lib("tcspe_salvi");
  skeleton(lib);
  lib.page("tcspe_salvi", labels(200));
  ASSERT_TRUE(tcspe_salvi(lib.f.env));
  bool loading = false;
  for (const auto& t : lib.f.ui.transients()) loading |= t == "Loading Calverin 16 On Christian Hope";
  EXPECT_TRUE(loading);

  xbase::Table& lp = lib.f.session.use("linkpar").table();
  // One row of the other writing plus 129 and 1 of the skeleton: paragraph 131 has no row and must
  // not add one.
  ASSERT_EQ(lp.record_count(), 131u);
  EXPECT_EQ(xbase::trim(lp.get(2, "partext").text()), "R0004 alpha");
  EXPECT_EQ(xbase::trim(lp.get(130, "partext").text()), "R0132 alpha");
  EXPECT_EQ(xbase::trim(lp.get(131, "partext").text()), "R0134 alpha");  // found in the later section
  EXPECT_EQ(lp.get(3, "refind").text(), "R");
  EXPECT_EQ(lp.get(3, "linkparid").integer(), 1002);
  EXPECT_EQ(xbase::trim(lp.get(3, "book").text()), "");  // only the text is written
  EXPECT_EQ(lib.web(), " ");

  // The saved copy holds all 131; the one the library lacks only there.
  auto saved = xbase::Table::open(lib.f.lib.folder() / "download" / "tcspe_salvi" / "ff.dbf", xbase::OpenMode::ReadOnly);
  ASSERT_EQ(saved->record_count(), 131u);
  // A paragraph that matches a row takes over its section, linkparid and refind. One that matches
  // none, like 131, has linkparid 0 and the writing's first section.
  EXPECT_EQ(saved->get(130, "sectionid").integer(), 502);
  EXPECT_EQ(saved->get(130, "linkparid").integer(), 1130);
  EXPECT_EQ(xbase::trim(saved->get(131, "partext").text()), "R0135 alpha");
  EXPECT_EQ(saved->get(131, "linkparid").integer(), 0);
  EXPECT_EQ(saved->get(131, "sectionid").integer(), 501);
  EXPECT_EQ(saved->get(2, "refind").text(), "R");
}

TEST(Encyclicals, DeusCaritasCutsAtThePublishersFooter) {
  // Set in each test that needs it, so that neither depends on the other having run first.
  encyclical_settings().contact_email = "webmaster@publisher.test";
  DocumentLibrary lib("tcDeus_Caritas");
  skeleton(lib);
  auto paragraphs = labels(160);
  // Index 149 is record 150. The text after the address shows that the footer is found by how a
  // paragraph begins, not by its whole text.
  paragraphs[149] = "webmaster@publisher.test&nbsp;&nbsp;Footer";
  lib.page("tcDeus_Caritas", paragraphs);
  ASSERT_TRUE(tcdeus_caritas(lib.f.env));
  EXPECT_TRUE(fs::exists(lib.f.lib.folder() / "download" / "tcDeus_Caritas" / "ff.dbf"));
  auto saved = xbase::Table::open(lib.f.lib.folder() / "download" / "tcDeus_Caritas" / "ff.dbf", xbase::OpenMode::ReadOnly);
  // 146 + 2 = 148: the footer record itself and everything from record 153 on are gone.
  ASSERT_EQ(saved->record_count(), 148u);  // records 4 to 149, then the two after the footer
  EXPECT_EQ(xbase::trim(saved->get(146, "partext").text()), "R0149 alpha");
  EXPECT_EQ(xbase::trim(saved->get(148, "partext").text()), "R0152 alpha");
  EXPECT_EQ(lib.web(), " ");
}

TEST(Encyclicals, PagesAndLibrariesThatDoNotFitChangeNothing) {
  encyclical_settings().contact_email = "webmaster@publisher.test";
  struct Case {
    const char* routine;
    bool (*run)(common::Env&);
    int records;
    bool with_skeleton;
    std::string message;
  };
  // Each case stops at a different check: a page long enough but without the footer, a page one
  // record too short, and a library whose linkpar holds only the other writing's row.
  const Case cases[] = {
      {"tcDeus_Caritas", tcdeus_caritas, 160, true,
       "Test Document: the downloaded page has no paragraph beginning with webmaster@publisher.test; nothing was "
       "imported"},
      {"tcspe_salvi", tcspe_salvi, 135, true,
       "Test Document: the downloaded page has 135 paragraphs, fewer than its import expects (136); nothing was "
       "imported"},
      {"tcspe_salvi", tcspe_salvi, 200, false, ""},  // message checked by its beginning below
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    DocumentLibrary lib(c.routine);
    if (c.with_skeleton) skeleton(lib);
    lib.page(c.routine, labels(c.records));
    EXPECT_FALSE(c.run(lib.f.env));
    auto m = lib.f.ui.messages();
    ASSERT_EQ(m.size(), 1u);
    if (c.message.empty())
      EXPECT_TRUE(m[0].starts_with("Test Document: no paragraph of the library matched")) << m[0];
    else
      EXPECT_EQ(m[0], c.message);
    // A successful import blanks web, so the Y shows that the run stopped before that step.
    EXPECT_EQ(lib.web(), "Y");
  }
}

TEST(Encyclicals, NoWritingStillShowsTheLoadingMessage) {
  DocumentLibrary lib("tsv_other");
  EXPECT_FALSE(tcdeus_caritas(lib.f.env));
  EXPECT_EQ(lib.f.ui.messages(), std::vector<std::string>{"tcDeus_Caritas not found"});
  // The loading text is still the last transient, so no download was announced after it.
  EXPECT_EQ(lib.f.ui.transients().back(), "Loading Calverin 16 On Christian Love");
  EXPECT_TRUE(RoutineRegistry::global().has("TCDEUS_CARITAS"));
}

}  // namespace
}  // namespace tessarine::import
