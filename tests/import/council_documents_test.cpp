// The council routines on generated pages: their joins, drops and cut, the batch runner's bar.
#include "import/council_documents.h"

#include <gtest/gtest.h>

#include "documents_fixture.h"
#include "support/scripted_progress.h"
#include "xbase/text.h"

namespace tessarine::import {
namespace {

using testing::DocumentLibrary;
using testing::joined;
using testing::labels;

struct CouncilCase {
  const char* routine;
  bool (*run)(common::Env&);
  int records;
  std::size_t paragraphs;
  // (paragraph number, expected text)
  std::vector<std::pair<std::size_t, std::string>> expect;
};

TEST(CouncilDocuments, JoinsDropsAndCutsFitEachPage) {
  const CouncilCase cases[] = {
      {"tslumen_gen", tslumen_gen, 732, 721,
       {{3, "R0003 alpha"}, {4, joined(4, 8)}, {5, "R0009 alpha"}, {718, joined(722, 727)}, {719, "R0730 alpha"}}},
      // Only records 4 and 5 make the first paragraph of the decree on unity.
      {"tsunit_red", tsunit_red, 149, 141, {{4, joined(4, 5)}, {5, "R0006 alpha"}, {138, joined(139, 144)}}},
      // Record 4 stands alone between the two joins.
      {"tsnostra_aet", tsnostra_aet, 56, 43,
       {{1, "R0001 alpha"}, {2, joined(2, 3)}, {3, "R0004 alpha"}, {4, joined(5, 10)}, {40, joined(46, 51)},
        {41, "R0054 alpha"}}},
      // Cut from record 322 instead of a drop: records 1-3, 8, 10 and 11-321.
      {"tssacro_conc", tssacro_conc, 400, 316,
       {{4, joined(4, 8)}, {5, joined(9, 10)}, {6, "R0011 alpha"}, {316, "R0321 alpha"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.routine);
    DocumentLibrary lib(c.routine);
    lib.page(c.routine, labels(c.records));
    ASSERT_TRUE(c.run(lib.f.env));
    auto texts = lib.section_texts(501);
    ASSERT_EQ(texts.size(), c.paragraphs);
    for (const auto& [par, text] : c.expect) EXPECT_EQ(texts[par - 1], text) << "paragraph " << par;
    xbase::Table& lp = lib.f.session.use("linkpar").table();
    EXPECT_EQ(xbase::trim(lp.get(2, "book").text()), "CN");
    EXPECT_EQ(lp.get(2, "bookseq").integer(), 1962);
    EXPECT_EQ(lp.get(2, "linkparid").integer(), 90001);
    EXPECT_EQ(lib.web(), " ");
  }
}

TEST(CouncilDocuments, AShortPageChangesNothing) {
  DocumentLibrary lib("tsdei_verbum");
  lib.page("tsdei_verbum", labels(139));  // the drops need 140
  EXPECT_FALSE(tsdei_verbum(lib.f.env));
  EXPECT_EQ(lib.web(), "Y");
  EXPECT_TRUE(lib.section_texts(501).empty());
}

TEST(CouncilDocuments, BatchRunsAllSixteenInOrderAndStepsTheBar) {
  // No writing carries a council routine: each one ends after its message and the batch goes on.
  DocumentLibrary lib("tsv_other");
  testing::RecordingProgress bar;
  lib.f.env.progress_view = &bar;
  EXPECT_FALSE(tsv2all(lib.f.env));
  std::vector<std::string> expected;
  for (const char* n : {"tschristus_dom", "tslumen_gen", "tsinter_mirif", "tsorient_eccle", "tsunit_red", "tsgrav_ed",
                        "tsapost_act", "tssacro_conc", "tspresb_ord", "tsad_gentes", "tsgaud_et_spes", "tsnostra_aet",
                        "tsopt_tot", "tsdig_humana", "tsperf_car", "tsdei_verbum"})
    expected.push_back(std::string(n) + " not found");
  EXPECT_EQ(lib.f.ui.messages(), expected);
  EXPECT_EQ(bar.values, (std::vector<int>{6, 12, 18, 25, 31, 37, 43, 50, 56, 62, 68, 75, 81, 87, 93, 100}));
  EXPECT_TRUE(bar.shown_);
  EXPECT_TRUE(bar.released_);
}

// Cancel pressed while the second document's server says nothing: the batch stops there, the
// first document stays imported, the second and the rest are untouched and never asked for.
TEST(CouncilDocuments, ACancelInTheMiddleOfTheBatchStopsItThere) {
  DocumentLibrary lib("tschristus_dom");
  lib.f.writings({{7, 70, "First", "Y", "tschristus_dom", "https://publisher.example/doc/tschristus_dom.htm"},
                  {8, 70, "Second", "Y", "tslumen_gen", "https://publisher.example/doc/tslumen_gen.htm"}});
  lib.f.sections({{501, 7, "First"}, {502, 8, "Second"}});
  lib.page("tschristus_dom", labels(220));
  lib.server.stall("/doc/tslumen_gen.htm");
  support::ScriptedProgress bar;
  bar.press_cancel_when([&] { return lib.server.requests().size() >= 2; });
  lib.f.env.progress_view = &bar;
  EXPECT_FALSE(tsv2all(lib.f.env));
  EXPECT_EQ(lib.server.requests(), (std::vector<std::string>{"/doc/tschristus_dom.htm", "/doc/tslumen_gen.htm"}));
  EXPECT_EQ(lib.f.ui.messages(),
            std::vector<std::string>{"The batch was cancelled at document 2 of 16. The documents before it were "
                                     "imported as they ran; it and the ones after it were not changed."});
  EXPECT_FALSE(lib.section_texts(501).empty());
  EXPECT_TRUE(lib.section_texts(502).empty());
  xbase::Table& writings = lib.f.session.use("writings").table();
  EXPECT_EQ(writings.get(1, "web").text(), " ");
  EXPECT_EQ(writings.get(2, "web").text(), "Y");
  EXPECT_EQ(bar.values, std::vector<int>{6});
  EXPECT_TRUE(bar.released_);
}

// A single document routine fetches under the progress window too: Cancel pressed while its
// server says nothing stops the transfer, says so, and leaves the library as it was.
TEST(CouncilDocuments, ASingleRoutineCancelledWhileItsServerIsSilentChangesNothing) {
  for (const char* routine : {"tslumen_gen", "tsvq3_slavorum", "tcspe_salvi"}) {
    SCOPED_TRACE(routine);
    DocumentLibrary lib(routine);
    lib.server.stall(std::string("/doc/") + routine + ".htm");
    support::ScriptedProgress bar;
    bar.press_cancel_when([&] { return !lib.server.requests().empty(); });
    lib.f.env.progress_view = &bar;
    EXPECT_FALSE((*RoutineRegistry::global().find(routine))(lib.f.env));
    EXPECT_EQ(lib.server.requests().size(), 1u);
    EXPECT_EQ(lib.f.ui.messages(),
              std::vector<std::string>{"The import of Test Document was cancelled. Nothing was imported."});
    EXPECT_TRUE(bar.shown_);
    EXPECT_EQ(bar.offers, std::vector<bool>{true});  // offered for the fetch, gone with the window
    EXPECT_TRUE(bar.released_);
    EXPECT_EQ(lib.web(), "Y");
    EXPECT_TRUE(lib.section_texts(501).empty());
    EXPECT_EQ(lib.f.session.use("linkpar").table().record_count(), 1u);
  }
}

TEST(CouncilDocuments, RegisteredByTheNamesTheLibraryHolds) {
  const auto& registry = RoutineRegistry::global();
  for (const char* n : {"TSLUMEN_GEN", "tsdei_verbum", "tsv2all", "TSGaud_Et_Spes"}) EXPECT_TRUE(registry.has(n)) << n;
}

}  // namespace
}  // namespace tessarine::import
