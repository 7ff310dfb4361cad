// Every council and papal document's fix-up table on a page of numbered records: the paragraphs
// the saved copy holds are those the table gives, worked out here on a plain list of records.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "documents_fixture.h"
#include "import/routines.h"
#include "xbase/text.h"

namespace tessarine::import {
namespace {

using testing::DocumentLibrary;
using testing::labels;

// Record numbers count from 1 on the page as downloaded and do not shift when earlier records are
// joined or dropped. A row needs either a cut or at least one join, because without a cut the drop
// is placed after the last join.
struct DocumentTable {
  const char* routine;
  const char* book;
  long long year;
  std::vector<std::pair<std::size_t, std::size_t>> joins;  // in order, records first to last
  std::size_t cut_from = 0;                                // 0: the two records after the last join go
  // Applied after the joins, replacing the record's whole text. An empty text leaves an empty
  // paragraph in place; it does not remove the record.
  std::vector<std::pair<std::size_t, std::string>> rewrites = {};
  // Added to the end of a record before the joins, so a joined record would carry its tail along.
  std::vector<std::pair<std::size_t, std::string>> lengthened = {};
};

constexpr const char* kChapterOne = "CHAPTER I - ON THE DIGNITY OF EVERY HUMAN LIFE";
constexpr const char* kPartOne = "The Voice Of A Brother's Blood Cries";

const std::vector<DocumentTable>& tables() {
  static const std::vector<DocumentTable> t = {
      {"tslumen_gen", "CN", 1962, {{4, 8}, {722, 727}}},
      {"tschristus_dom", "CN", 1962, {{4, 10}, {203, 208}}},
      {"tsinter_mirif", "CN", 1962, {{4, 8}, {56, 61}}},
      {"tsorient_eccle", "CN", 1962, {{4, 9}, {95, 100}}},
      {"tsunit_red", "CN", 1962, {{4, 5}, {139, 144}}},
      {"tsgrav_ed", "CN", 1962, {{4, 8}, {93, 98}}},
      {"tsapost_act", "CN", 1962, {{4, 8}, {206, 211}}},
      {"tssacro_conc", "CN", 1962, {{4, 8}, {9, 10}}, 322},
      {"tspresb_ord", "CN", 1962, {{4, 8}, {21, 22}, {38, 39}, {53, 54}, {62, 63}, {75, 76}, {89, 90}, {271, 276}}},
      {"tsad_gentes", "CN", 1962, {{4, 7}, {178, 183}}},
      {"tsgaud_et_spes", "CN", 1962,
       {{4, 10}, {151, 152}, {219, 220}, {230, 231}, {247, 248}, {269, 270}, {278, 279}, {332, 333}, {352, 353}, {570, 575}}},
      {"tsnostra_aet", "CN", 1962, {{2, 3}, {5, 10}, {46, 51}}},
      {"tsopt_tot", "CN", 1962, {{4, 8}, {72, 77}}},
      {"tsdig_humana", "CN", 1962, {{4, 10}, {96, 101}}},
      {"tsperf_car", "CN", 1962, {{4, 9}, {81, 86}}},
      {"tsdei_verbum", "CN", 1962, {{4, 10}, {133, 138}}},
      {"tsvq3_100anniv", "POPE", 1991, {}, 326},
      {"tsvq3_20anniv", "POPE", 1987, {}, 353},
      {"tsvq3_be_one", "POPE", 1995, {{24, 25}, {106, 107}, {212, 213}}, 449},
      {"tsvq3_ecclesia", "POPE", 1995, {{260, 262}, {263, 264}}, 265},
      {"tsvq3_faith_reason", "POPE", 1995,
       {{4, 9}, {10, 12}, {13, 16}, {17, 19}, {20, 22}, {23, 25}, {45, 46}, {87, 88}, {178, 179}, {218, 219}, {267, 268},
        {415, 419}},
       420},
      {"tsvq3_gospel_life", "POPE", 1995, {{6, 14}, {603, 607}}, 608,
       {{2, ""}, {15, "INDEX"}, {16, "INTRODUCTION"}, {17, kChapterOne}, {27, kPartOne}, {50, ""}, {139, ""}, {245, ""},
        {344, ""}, {437, ""}, {459, "ENDNOTES"}},
       {{54, " as the Church has always taught"}}},
      {"tsvq3_human_work", "POPE", 1981, {}, 265},
      {"tsvq3_lord_giver", "POPE", 1986, {{4, 9}}, 509},
      {"tsvq3_mary", "POPE", 1987, {{144, 145}}, 323},
      {"tsvq3_mercy", "POPE", 1980, {}, 333},
      {"tsvq3_missionary", "POPE", 1990, {}, 475},
      {"tsvq3_redemption", "POPE", 1995, {{2, 3}, {5, 6}}, 330},
      {"tsvq3_slavorum", "POPE", 1995, {{4, 8}, {165, 168}}, 169},
      {"tsvq3_splendor", "POPE", 1993, {}, 552, {{4, "INDEX INTRODUCTION"}}},
  };
  return t;
}

// The paragraphs the table makes of records 1 to n.
std::vector<std::string> expected(const DocumentTable& d, std::size_t n, bool title_is_record_one) {
  // One slot more than there are records, so that the index is the record number; slot 0 stays
  // empty. An empty slot is a removed record, while an empty string is a paragraph without text.
  std::vector<std::optional<std::string>> rec(n + 1);
  std::vector<std::string> l = labels(static_cast<int>(n));
  for (std::size_t r = 1; r <= n; ++r) rec[r] = l[r - 1];
  if (title_is_record_one) rec[1] = "Test Document";
  for (const auto& [r, tail] : d.lengthened) *rec[r] += tail;
  // The joined text goes into the last record's slot and the earlier ones are emptied. For {4, 5},
  // slot 5 holds "R0004 alpha R0005 alpha" and slot 4 is gone.
  for (auto [first, last] : d.joins) {
    std::string text;
    for (std::size_t r = first; r <= last; ++r) {
      text += (text.empty() ? "" : " ") + *rec[r];
      if (r < last) rec[r].reset();
    }
    rec[last] = text;
  }
  for (const auto& [r, text] : d.rewrites) rec[r] = text;
  // A cut removes everything from its record to the end. Otherwise just two records go: with a
  // last join of {139, 144}, records 145 and 146, while 147 and later stay.
  if (d.cut_from)
    for (std::size_t r = d.cut_from; r <= n; ++r) rec[r].reset();
  else
    for (std::size_t r = d.joins.back().second + 1; r <= d.joins.back().second + 2; ++r) rec[r].reset();
  std::vector<std::string> out;
  for (std::size_t r = 1; r <= n; ++r)
    if (rec[r]) out.push_back(*rec[r]);
  return out;
}

// Runs each routine on a page just longer than its table needs and compares the saved copy with
// the list from expected. For tsunit_red, n is 149; the joins take away 1 and 5 records and the
// drop 2, which leaves 141 paragraphs.
TEST(FixUpTables, EveryDocumentMakesTheParagraphsOfItsTable) {
  // 16 council and 14 papal documents. The count catches a row lost from the table, which the loop
  // below would pass over in silence.
  ASSERT_EQ(tables().size(), 30u);
  for (const DocumentTable& d : tables()) {
    SCOPED_TRACE(d.routine);
    bool papal = std::string(d.book) == "POPE";
    // The first record of the cut, or the second of the two dropped ones. After a drop the three
    // extra records must survive; after a cut they must go as well.
    std::size_t last = d.cut_from ? d.cut_from : d.joins.back().second + 2;
    std::size_t n = last + 3;  // a few records beyond what the table names
    bool splendor = std::string(d.routine) == "tsvq3_splendor";
    // This routine runs under writing id 1070, the others under 7; the section row follows the id
    // it is given.
    DocumentLibrary lib(d.routine, splendor ? 1070 : 7);
    // The writing whose paragraphs carry scripture links keeps its links table beside them.
    if (splendor) lib.f.lib.table("partopar", {{"linkparid", 'N', 10}, {"childid", 'N', 10}});
    // The papal processor keeps the title as record 1: the page's paragraphs are records 2 on.
    lib.page(d.routine, papal ? labels(static_cast<int>(n - 1), 2) : labels(static_cast<int>(n)));
    // Looked up by name as the program would, and checked before it is dereferenced. The result of
    // the run is not used; a failure shows in the messages or the saved copy.
    const Routine* run = RoutineRegistry::global().find(d.routine);
    ASSERT_NE(run, nullptr);
    (*run)(lib.f.env);
    // The streamed part is evaluated only when the check fails, so front is not called on an empty
    // list.
    EXPECT_TRUE(lib.f.ui.messages().empty()) << lib.f.ui.messages().front();

    // The session's tables are closed before the saved copy is opened on its own from disk.
    lib.f.session.close_all();
    auto saved = xbase::Table::open(xbase::find_file(lib.f.lib.folder() / "download" / d.routine, "ff.dbf"));
    std::vector<std::string> want = expected(d, n, papal);
    // Has to stop the test on a difference, because the loop below reads the record numbered
    // want.size().
    ASSERT_EQ(testing::texts(*saved), want);
    // The first and last rows stand for the rest. par is the new running number, not the page's
    // record number: in tsunit_red record 149 ends as par 141.
    for (std::size_t r : {std::size_t{1}, want.size()}) {
      EXPECT_EQ(saved->get(r, "par").integer(), static_cast<long long>(r));
      EXPECT_EQ(xbase::trim(saved->get(r, "book").text()), d.book);
      EXPECT_EQ(saved->get(r, "bookseq").integer(), d.year);
    }
  }
}

}  // namespace
}  // namespace tessarine::import
