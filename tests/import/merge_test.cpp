// The fix-up primitives and the paragraph merge road on a small library.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "import/fetchers.h"
#include "import/page_lists.h"
#include "import/page_processors.h"
#include "import/paragraph_merge.h"
#include "import_fixture.h"
#include "platform/sites.h"
#include "support/loopback_server.h"
#include "xbase/text.h"

namespace tessarine::import {
namespace {

namespace fs = std::filesystem;
using testing::document_page;
using testing::ImportLibrary;
using testing::labels;
using testing::texts;

// ff holding the given paragraph texts, one per row, as a page processor leaves it.
xbase::Table& staged(ImportLibrary& f, const std::vector<std::string>& paragraphs) {
  // Rows are appended to an empty ff, so paragraph n becomes record n, which is the numbering the
  // fix-ups take. The table returned belongs to the session inside f and must not be used after f
  // is gone.
  f.createff();
  xbase::Table& ff = open_ff_exclusive(f.env).table();
  for (const auto& p : paragraphs) {
    std::size_t r = ff.append_blank();
    ff.put(r, "partext", xbase::Value(p));
    ff.put(r, "f1", xbase::Value(p.substr(0, 250)));
  }
  return ff;
}

std::vector<std::size_t> deleted_rows(const xbase::Table& t) {
  std::vector<std::size_t> out;
  // Records marked deleted still count in record_count and keep their numbers until a pack, so
  // walking up to it finds them all.
  for (std::size_t r = 1; r <= t.record_count(); ++r)
    if (t.deleted(r)) out.push_back(r);
  return out;
}

TEST(FixUps, JoinAndDropByTheProcessorsRecordNumbers) {
  ImportLibrary f;
  xbase::Table& ff = staged(f, {"r1", "r2", "r3", "r4", "one", "", "two", "  r8  "});
  // A range whose end lies before its start is empty: nothing is joined and no record is marked.
  comb_lines(ff, 5, 4);
  EXPECT_TRUE(deleted_rows(ff).empty());
  // A range of one record joins nothing but still trims the text, so "  r8  " becomes "r8" and the
  // record stays live.
  comb_lines(ff, 8, 8);
  EXPECT_EQ(xbase::trim(ff.get(8, "partext").text()), "r8");
  EXPECT_EQ(ff.get(8, "partext").text(), "r8");
  EXPECT_EQ(xbase::trim(ff.get(8, "f1").text()), "r8");
  // The joined text lands in the last record of the range and the earlier ones are marked deleted.
  // The empty record 6 adds no second space, so "one", "" and "two" give "one two".
  comb_lines(ff, 5, 7);
  EXPECT_EQ(ff.get(7, "partext").text(), "one two");
  EXPECT_EQ(deleted_rows(ff), (std::vector<std::size_t>{5, 6}));
  // A later join still reaches a record marked deleted by its number, and a drop does too.
  comb_lines(ff, 6, 7);
  EXPECT_EQ(ff.get(7, "partext").text(), "one two");
  // Emptying a text is not a drop: record 2 stays unmarked and is missing from the list of deleted
  // rows below.
  rewrite(ff, 2, "");
  cut_from(ff, 8);
  EXPECT_EQ(deleted_rows(ff), (std::vector<std::size_t>{5, 6, 8}));
  // The table has 8 records, so 9 is past the end. Both a drop and a join must throw there instead
  // of ignoring the number.
  EXPECT_THROW(drop(ff, 9), std::out_of_range);
  EXPECT_THROW(comb_lines(ff, 7, 9), std::out_of_range);
}

// Join 4-8 removes four records, join 21-22 one and the drop two (23 and 24), so 300 rows leave
// 293.
TEST(FixUps, ThreeHundredRowsGiveTwoHundredNinetyThree) {
  ImportLibrary f;
  std::vector<std::string> rows;
  for (int i = 1; i <= 300; ++i) rows.push_back("p" + std::to_string(i));
  xbase::Table& ff = staged(f, rows);
  std::vector<FixUp> list = {FixUp::join(4, 8), FixUp::join(21, 22), FixUp::drop_two_after(22)};
  // The highest record the list touches is 22 + 2 = 24, reached by the drop and not by a join.
  EXPECT_EQ(last_record_named(list), 24u);
  // Fix-ups only mark records, so every number in the list refers to the page as it was staged.
  // Packing between two of them would shift the later ones.
  apply_fixups(ff, list);
  pack_and_number(f.env);
  xbase::Table& packed = f.session.area("ff").table();
  ASSERT_EQ(packed.record_count(), 293u);
  auto t = texts(packed);
  EXPECT_EQ(t[3], "p4 p5 p6 p7 p8");
  // The joined text sits in record 22. Four records before it went with the first join and record
  // 21 with the second, so it comes 17th, at index 16.
  EXPECT_EQ(t[16], "p21 p22");  // the second join acted on records 21 and 22 as they were
  EXPECT_EQ(t[17], "p25");
  for (std::size_t r = 1; r <= packed.record_count(); ++r)
    EXPECT_EQ(packed.get(r, "par").integer(), static_cast<long long>(r));
}

// A writing read online whose skeleton of 120 paragraphs lies in its first section, a second
// section with paragraph 130, another writing's paragraphs, and a publisher page on loopback.
class Road : public ::testing::Test {
 protected:
  void SetUp() override {
    // The writings keep the publisher's address, and this mapping sends their downloads to the
    // loopback server.
    platform::write_sites(f.lib.folder(), {{"publisher", server.prefix()}});
    f.writings({{7, 70, "Nostra", "Y", "tsv_nostra", "https://publisher.example/doc/nostra.htm"},
                {8, 80, "Loose", "Y", "tsv_loose", "https://publisher.example/doc/loose.htm"}});
    f.sections({{500, 6, "Other"}, {501, 7, "Nostra"}, {502, 7, "Nostra part two"}});
    support::Rows rows;
    // This row comes first, so paragraph p of the skeleton is linkpar record p + 1, and paragraph
    // 130 of the second section is record 122. The tests below rely on these numbers.
    rows.push_back({90000, 500, 6, 60, "not ours", 1, ""});
    for (int p = 1; p <= 120; ++p) rows.push_back({1000 + p, 501, 7, 70, "", p, p == 3 ? "R" : ""});
    rows.push_back({2130, 502, 7, 70, "later section", 130, ""});
    f.linkpar(rows);
    f.createff();
  }
  DocumentImport nostra(std::vector<FixUp> fixups = {}) {
    return {"tsv_nostra", tshtmlproc, std::move(fixups), nullptr, "CN", 1965, {}};
  }
  xbase::Table& linkpar() { return f.session.use("linkpar").table(); }
  // The text is compared untrimmed: "Y" before an import, a single blank after it.
  std::string web(std::size_t recno) { return f.session.use("writings").table().get(recno, "web").text(); }

  support::LoopbackServer server;
  ImportLibrary f;
};

TEST_F(Road, FirstImportFillsTheSkeletonAndAppendsTheRest) {
  // 126 records, the first two joined: 125 paragraphs.
  auto paragraphs = labels(126);
  server.page("/doc/nostra.htm", document_page("Nostra", paragraphs));
  const long long base = 90000;  // the largest id, deleted rows counting
  ASSERT_TRUE(import_document(f.env, nostra({FixUp::join(1, 2)})));

  xbase::Table& lp = linkpar();
  // The 125 paragraphs fill the 120 skeleton rows, and the remaining five are appended behind the
  // 122 rows already there.
  ASSERT_EQ(lp.record_count(), 122u + 5u);
  EXPECT_EQ(xbase::trim(lp.get(2, "partext").text()), "R0001 alpha R0002 alpha");
  EXPECT_EQ(lp.get(2, "linkparid").integer(), 1001);
  // Joining records 1 and 2 moves every later label up by one, so paragraph 120, in record 121,
  // holds R0121.
  EXPECT_EQ(xbase::trim(lp.get(121, "partext").text()), "R0121 alpha");
  EXPECT_EQ(lp.get(121, "linkparid").integer(), 1120);
  EXPECT_EQ(lp.get(4, "refind").text(), "R");  // paragraph 3 keeps its mark and id
  EXPECT_EQ(lp.get(4, "linkparid").integer(), 1003);
  EXPECT_EQ(xbase::trim(lp.get(2, "book").text()), "CN");
  EXPECT_EQ(lp.get(2, "bookseq").integer(), 1965);
  // The stored link is the address from the writing, not the loopback one the page was really
  // fetched from.
  EXPECT_EQ(xbase::trim(lp.get(2, "link1").text()), "https://publisher.example/doc/nostra.htm");
  for (int p = 121; p <= 125; ++p) {
    std::size_t r = 122 + static_cast<std::size_t>(p - 120);
    // A new id is the largest existing id plus the paragraph number, not the next free one:
    // paragraph 121 gets 90121, not 90001.
    EXPECT_EQ(lp.get(r, "linkparid").integer(), base + p);
    EXPECT_EQ(lp.get(r, "sectionid").integer(), 501);
    EXPECT_EQ(lp.get(r, "par").integer(), p);
    EXPECT_EQ(xbase::trim(lp.get(r, "partext").text()), labels(1, p + 1)[0]);
  }
  EXPECT_EQ(xbase::trim(lp.get(1, "partext").text()), "not ours");
  EXPECT_EQ(xbase::trim(lp.get(122, "partext").text()), "later section");
  EXPECT_EQ(web(1), " ");
  EXPECT_FALSE(f.session.is_open("ff"));

  // The saved copy: the paragraphs in order with their ids, in the routine's folder.
  auto saved = xbase::Table::open(f.lib.folder() / "download" / "tsv_nostra" / "ff.dbf", xbase::OpenMode::ReadOnly);
  ASSERT_EQ(saved->record_count(), 125u);
  EXPECT_EQ(xbase::trim(saved->get(3, "partext").text()), "R0004 alpha");
  EXPECT_EQ(saved->get(3, "linkparid").integer(), 1003);
  EXPECT_EQ(saved->get(3, "refind").text(), "R");
  EXPECT_EQ(saved->get(125, "linkparid").integer(), base + 125);
  EXPECT_EQ(saved->get(125, "sectionid").integer(), 501);
  EXPECT_TRUE(saved->has_tag("par"));
  // The processors' working fields stay behind.
  EXPECT_FALSE(saved->has_field("newtext"));
}

// The saved copy is written beside the old one and takes its place whole: a write that fails
// leaves the old copy as it was and nothing of the new one.
TEST(SavedCopy, AWriteThatFailsLeavesTheOldCopyAndNoOtherFile) {
  ImportLibrary f;
  const fs::path folder = f.lib.folder() / "download" / "doc";
  fs::create_directories(folder);
  auto write_copy = [&](const std::string& text) {
    // The text is captured by copy because the returned function runs after write_copy's parameter
    // is gone.
    return [&, text](const fs::path& file) {
      auto t = xbase::Table::create(file, {{"partext", xbase::FieldType::Memo, 10, 0}, {"par", xbase::FieldType::Numeric, 10, 0}});
      t->append_rows({{xbase::Value(text), xbase::Value(1LL)}});
      t->add_tag("par", "par");
    };
  };
  auto listing = [&] {
    std::vector<std::string> files;
    // Lowering the names makes two files that differ only in case show up as a repeated name, so
    // the three-name lists below also prove that the old FF.CDX was replaced.
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(xbase::lower(e.path().filename().string()));
    std::sort(files.begin(), files.end());
    return files;
  };
  auto saved_text = [&] {
    auto t = xbase::Table::open(folder / "ff.dbf", xbase::OpenMode::ReadOnly);
    return xbase::trim(t->get(1, "partext").text());
  };
  f.lib.file("download/doc/FF.CDX", "an index of an older copy, in another case");
  replace_saved_copy(folder, write_copy("old"));
  EXPECT_EQ(listing(), (std::vector<std::string>{"ff.cdx", "ff.dbf", "ff.fpt"}));
  EXPECT_EQ(saved_text(), "old");

  EXPECT_THROW(replace_saved_copy(folder,
                                  [&](const fs::path& file) {
                                    // The new copy is written in full before the throw, so the
                                    // test covers the cleanup of finished files as well.
                                    write_copy("cut short")(file);
                                    throw std::runtime_error("disk full");
                                  }),
               std::runtime_error);
  EXPECT_EQ(listing(), (std::vector<std::string>{"ff.cdx", "ff.dbf", "ff.fpt"}));
  EXPECT_EQ(saved_text(), "old");

  replace_saved_copy(folder, write_copy("new"));
  EXPECT_EQ(listing(), (std::vector<std::string>{"ff.cdx", "ff.dbf", "ff.fpt"}));
  EXPECT_EQ(saved_text(), "new");
}

TEST_F(Road, ALaterShorterImportLeavesTheSurplusAlone) {
  server.page("/doc/nostra.htm", document_page("Nostra", labels(125)));
  ASSERT_TRUE(import_document(f.env, nostra()));
  f.lib.file("download/tsv_nostra/FF.DBF", "an old copy in another case");
  // Paragraphs 111 to 125 now have no counterpart on the page. Their rows must keep the text and
  // ids of the first import.
  std::vector<std::string> shorter = labels(110);
  shorter[0] = "R0001 changed";
  server.page("/doc/nostra.htm", document_page("Nostra", shorter));
  ASSERT_TRUE(import_document(f.env, nostra()));
  xbase::Table& lp = linkpar();
  EXPECT_EQ(lp.record_count(), 127u);  // nothing appended twice
  EXPECT_EQ(xbase::trim(lp.get(2, "partext").text()), "R0001 changed");
  EXPECT_EQ(lp.get(2, "linkparid").integer(), 1001);
  // Record 112 is paragraph 111, the first one beyond the shorter page.
  EXPECT_EQ(xbase::trim(lp.get(112, "partext").text()), "R0111 alpha");
  EXPECT_EQ(lp.get(127, "linkparid").integer(), 90125);
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(f.lib.folder() / "download" / "tsv_nostra"))
    files.push_back(xbase::lower(e.path().filename().string()));
  EXPECT_EQ(std::count(files.begin(), files.end(), "ff.dbf"), 1);
}

TEST_F(Road, StopsBeforeChangingAnythingWhenThePageOrTheWritingDoesNotFit) {
  server.page("/doc/nostra.htm", document_page("Nostra", labels(10)));
  server.page("/doc/loose.htm", document_page("Loose", labels(3)));
  struct Case {
    DocumentImport doc;
    std::string message;
  };
  // The control case must stay last: it really imports, which clears the web mark and fills rows
  // that the checks for the refused cases expect untouched.
  const Case cases[] = {
      {nostra({FixUp::join(4, 8), FixUp::drop_two_after(9)}),
       "Nostra: the downloaded page has 10 paragraphs, fewer than its import expects (11); nothing was imported"},
      {{"tsv_loose", tshtmlproc, {}, nullptr, "CN", 1965, {}},
       "Loose: this writing has no section to hold its paragraphs; nothing was imported"},
      {{"tsv_missing", tshtmlproc, {}, nullptr, "CN", 1965, {}}, "tsv_missing not found"},
      {{"tsv_nostra", tshtmlproc, {}, nullptr, "CN", 1965, {}}, ""},  // fits: the control case
  };
  // The first case needs 11 records because the drop after 9 reaches 10 and 11, while the join
  // needs only 8. The page has 10.
  for (const auto& c : cases) {
    f.ui.clear_record();
    bool ok = import_document(f.env, c.doc);
    if (c.message.empty()) {
      EXPECT_TRUE(ok);
      continue;
    }
    EXPECT_FALSE(ok) << c.message;
    EXPECT_EQ(f.ui.messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(web(1), "Y");
    EXPECT_EQ(web(2), "Y");
    EXPECT_EQ(linkpar().record_count(), 122u);
    // Index 1 is record 2, the first skeleton paragraph, which a partly run import would have
    // filled.
    EXPECT_TRUE(texts(linkpar())[1].empty());
  }
}

}  // namespace
}  // namespace tessarine::import
