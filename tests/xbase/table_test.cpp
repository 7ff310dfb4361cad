/*
 * Checks Table against real files: the tests build small tables in a TempLibrary, work on them
 * through Table handles, and compare what comes back through get, tag orders or the raw bytes.
 * Many tests drop the handle and open the path again, so that a value is proved to be in the file
 * and not just in the handle's state. Others change the bytes with slurp and spit before opening,
 * to stand for files written elsewhere or damaged. The memory tests lower the resident bound and
 * then measure mapped pages through /proc/self/smaps, which ties them to Linux. Handles have to be
 * closed before an exclusive open of the same path, which is why there are inner scopes and reset
 * calls.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <span>

#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/page_text.h"
#include "xbase/mapped_file.h"
#include "xbase/table.h"
#include "xbase/table_walks.h"
#include "xbase/text.h"

using namespace tessarine;
using namespace tessarine::xbase;
namespace fs = std::filesystem;

namespace {
using support::slurp;
using support::spit;
// Rows given for these fields are matched by position, so a field added or moved here needs the
// same change in the row of the test that uses the list. The numbers are width and decimals.
const std::vector<support::Field> kAllTypes = {
    {"name", 'C', 12},   {"amount", 'N', 8, 2}, {"ratio", 'F', 10, 3}, {"ok", 'L'},
    {"born", 'D'},       {"text", 'M'},         {"count", 'I'},        {"pic", 'G'},
    {"stamp", 'T'},      {"price", 'Y'},        {"bin", 'B'}};
// Kilobytes of a file's mapping resident in this process, from /proc/self/smaps.
std::size_t resident_kb(const fs::path& file) {
  std::ifstream in("/proc/self/smaps");
  // The kernel lists mappings under their resolved path, so a path through a symbolic link would
  // match nothing and read as 0 kB. The file must exist, or canonical throws.
  const std::string name = fs::canonical(file).string();
  std::string line;
  bool ours = false;
  std::size_t kb = 0;
  while (std::getline(in, line)) {
    // A mapping's heading line ends with its path, and its own figures follow on later lines. The
    // leading space in the match keeps out a longer path that merely ends in the same text.
    if (line.size() > name.size() && line.ends_with(" " + name)) ours = true;
    else if (ours && line.starts_with("Rss:")) {
      // From "Rss:    1024 kB" the cut leaves "    1024 kB", and stoul skips the blanks and stops
      // at the unit, giving 1024. Clearing the flag afterwards keeps the next mapping's figure out
      // unless its heading matches too; several mappings of one file are added together.
      kb += std::stoul(line.substr(4));
      ours = false;
    }
  }
  return kb;
}

// Sets the resident bound of mappings for one test.
struct ResidentBound {
  // The old bound is taken in the initializer, before the body sets the new one. The destructor
  // puts it back even when an ASSERT leaves the test early, so later tests don't inherit the small
  // bound.
  explicit ResidentBound(std::size_t bytes) : before(detail::resident_bound()) { detail::set_resident_bound(bytes); }
  ~ResidentBound() { detail::set_resident_bound(before); }
  std::size_t before;
};
}  // namespace

TEST(Table, EveryFieldTypeReadsBackAsStored) {
  support::TempLibrary lib;
  DateTime stamp{2451545, 3600000};
  // The length is given because the bytes hold a NUL: built from the bare literal, the string
  // would end after 4 bytes instead of 7.
  const std::string picture("\x89PNG\0\x01\x02", 7);
  auto path = lib.table("all", kAllTypes,
                        {{"Genesis", 12.5, 0.125, true, Date{2024, 2, 29}, "In the beginning\r\nGod", 42,
                          picture, stamp, 19.99, std::string("\0\1\2", 3)},
                         {}});
  auto t = Table::open(path);
  ASSERT_EQ(t->record_count(), 2u);
  EXPECT_EQ(t->version(), 0x30);
  EXPECT_EQ(t->get(1, "NAME").text(), "Genesis     ");  // padded as stored
  EXPECT_DOUBLE_EQ(t->get(1, "amount").number(), 12.5);
  EXPECT_DOUBLE_EQ(t->get(1, "ratio").number(), 0.125);
  EXPECT_TRUE(t->get(1, "ok").logical());
  EXPECT_EQ(t->get(1, "born").date(), (Date{2024, 2, 29}));
  EXPECT_EQ(t->get(1, "text").text(), "In the beginning\r\nGod");
  EXPECT_EQ(t->get(1, "count").integer(), 42);
  EXPECT_EQ(t->get(1, "pic").text(), picture);
  EXPECT_EQ(t->get(1, "stamp"), Value(stamp));
  EXPECT_DOUBLE_EQ(t->get(1, "price").number(), 19.99);
  EXPECT_EQ(t->get(1, "bin").text(), std::string("\0\1\2", 3));
  // A blank row reads as blanks of each type.
  EXPECT_EQ(t->get(2, "name").text(), std::string(12, ' '));
  EXPECT_EQ(t->get(2, "amount").number(), 0);
  EXPECT_FALSE(t->get(2, "ok").logical());
  EXPECT_TRUE(t->get(2, "born").date().empty());
  EXPECT_EQ(t->get(2, "text").text(), "");
  EXPECT_EQ(t->get(2, "count").integer(), 0);
  EXPECT_THROW(t->get(1, "nosuch"), XbaseError);
  // Record numbers run from 1 to record_count(), so with two records 3 is the first number out of
  // range.
  EXPECT_THROW(t->get(3, "name"), XbaseError);
}

TEST(Table, CreatesVersionByMemoNeedAndKeepsHeaderBytes) {
  support::TempLibrary lib;
  auto plain = Table::open(lib.table("plain", {{"a", 'C', 5}}, {{"x"}}));
  EXPECT_EQ(plain->version(), 0x03);
  EXPECT_FALSE(fs::exists(lib.path("plain.fpt")));
  auto memo = Table::open(lib.table("memo", {{"a", 'M'}}, {{"x"}}));
  EXPECT_EQ(memo->version(), 0x30);
  EXPECT_EQ(memo->code_page(), 0x03);
  EXPECT_TRUE(fs::exists(lib.path("memo.fpt")));
  // The shared handle has to go first, since an exclusive open is refused while another handle has
  // the table.
  memo.reset();
  // The backlink area after the field list survives a pack.
  auto bytes = slurp(lib.path("memo.dbf"));
  // 32 bytes of header, 32 for the single field and 1 for the mark that ends the list put the area
  // at offset 65; the changed byte is the sixth in it, at offset 70.
  bytes[32 + 32 + 1 + 5] = 'Z';
  spit(lib.path("memo.dbf"), bytes);
  auto t = Table::open(lib.path("memo.dbf"), OpenMode::Exclusive);
  t->pack();
  t.reset();
  EXPECT_EQ(slurp(lib.path("memo.dbf"))[32 + 32 + 1 + 5], 'Z');
}

TEST(Table, NamesAreFoundWithoutRegardToCase) {
  support::TempLibrary lib;
  lib.table("Prefs", {{"prefkey", 'N', 1}, {"note", 'M'}}, {{1, "hello"}});
  // The two files end up with stems in different case, PREFS and prefs, so the memo file can't be
  // found by just swapping the extension of the table's real name.
  fs::rename(lib.path("Prefs.dbf"), lib.path("PREFS.DBF"));
  fs::rename(lib.path("Prefs.fpt"), lib.path("prefs.FPT"));
  EXPECT_EQ(find_file(lib.folder(), "prefs.dbf"), lib.path("PREFS.DBF"));
  auto t = Table::open(lib.path("prefs"));
  // The name follows the file found on disk, not the spelling that was asked for.
  EXPECT_EQ(t->name(), "PREFS");
  EXPECT_EQ(t->get(1, "note").text(), "hello");
  EXPECT_THROW(Table::open(lib.path("nothere")), XbaseError);
}

TEST(Table, ChangedMemoIsWrittenAnewAndOldRowsStayReadable) {
  support::TempLibrary lib;
  auto t = Table::open(lib.table("m", {{"id", 'N', 5}, {"text", 'M'}}, {{1, "first text"}, {2, "second"}}));
  const auto before = fs::file_size(lib.path("m.fpt"));
  t->put(1, "text", "a longer replacement text");
  // Growth shows that the replacement went to new space in the memo file, and the row now points
  // there.
  EXPECT_GT(fs::file_size(lib.path("m.fpt")), before);
  EXPECT_EQ(t->get(1, "text").text(), "a longer replacement text");
  EXPECT_EQ(t->get(2, "text").text(), "second");
  t->put(2, "text", "");
  EXPECT_EQ(t->get(2, "text").text(), "");
  // A value that does not fit is refused and the row keeps its old value.
  EXPECT_THROW(t->put(1, "id", 123456), XbaseError);
  EXPECT_EQ(t->get(1, "id").number(), 1);
  // The batch is refused as a whole: the first row would fit, yet the count stays at 2 because the
  // second needs seven places in a field of five.
  EXPECT_THROW(t->append_rows({{3, "fits"}, {1234567, "does not"}}), XbaseError);
  EXPECT_EQ(t->record_count(), 2u);
  t.reset();
  auto again = Table::open(lib.path("m.dbf"));
  EXPECT_EQ(again->get(1, "text").text(), "a longer replacement text");
  EXPECT_EQ(again->record_count(), 2u);
}

TEST(Table, NumbersLoseDecimalsBeforeTheyOverflow) {
  support::TempLibrary lib;
  auto t = Table::open(lib.table("n", {{"v", 'N', 5, 2}}, {{0}}));
  // With both decimals this would be "123.46", six characters for a width of 5, so one decimal is
  // given up and "123.5" is stored. The next value, "-1.25", fills the five places exactly and
  // keeps both.
  t->put(1, "v", 123.456);
  EXPECT_DOUBLE_EQ(t->get(1, "v").number(), 123.5);
  t->put(1, "v", -1.25);
  EXPECT_DOUBLE_EQ(t->get(1, "v").number(), -1.25);
}

// Numeric fields as other programs leave them: the plain whole numbers are read on a quick road
// of their own, and every other text must still read as the C library reads it.
TEST(Table, NumericTextReadsAsTheCLibraryReadsIt) {
  // Each text is exactly 17 bytes, the width of the field, so that it can be laid over a stored
  // value without moving anything. Reading stops at the first character that can't belong to the
  // number, hence 12 for "12 34" and 0 for the stars. The seventeen nines have no exact double and
  // round to 1e17.
  const std::vector<std::pair<std::string, double>> cases = {
      {"               42", 42},
      {"-7               ", -7},
      {"             -0  ", -0.0},
      {" 1234567890123456", 1234567890123456.0},
      {"99999999999999999", 1e17},
      {"            12.50", 12.5},
      {"              1e3", 1000},
      {"            12 34", 12},
      {"               +5", 5},
      {"0x1A             ", 26},
      {"            *****", 0},
      {"                 ", 0},
      {std::string("   12\0\0\0\0\0\0\0\0\0\0\0\0", 17), 12},
      {std::string(17, '\0'), 0},
  };
  support::TempLibrary lib;
  // The zeros only make room: one record per case, each overwritten in the raw bytes below, since
  // put would format the number itself.
  auto path = lib.table("n", {{"v", 'N', 17}}, support::Rows(cases.size(), {Value(0)}));
  auto bytes = slurp(path);
  // The header length is stored low byte first in bytes 8 and 9. Without the casts a byte of 0x80
  // or more could be taken as negative and spoil the sum.
  const std::size_t header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
  const std::size_t record = 1 + 17;
  // The 1 steps over the deleted flag that starts every record.
  for (std::size_t i = 0; i < cases.size(); ++i) bytes.replace(header + i * record + 1, 17, cases[i].first);
  spit(path, bytes);
  auto t = Table::open(path);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const double got = t->get(i + 1, "v").number();
    EXPECT_EQ(got, cases[i].second) << "'" << cases[i].first << "'";
    // -0.0 compares equal to 0.0, so the check above can't tell whether the minus of "-0" was
    // kept.
    EXPECT_EQ(std::signbit(got), std::signbit(cases[i].second)) << "'" << cases[i].first << "'";
  }
}

// The bytes a number is stored as, in a field without decimals and in one with them.
TEST(Table, NumbersAreStoredRightAlignedAsPrintedWithTheirDecimals) {
  support::TempLibrary lib;
  auto path = lib.table("n", {{"v", 'N', 5}, {"d", 'N', 6, 1}, {"c", 'C', 3}}, {{0, 0, ""}});
  auto t = Table::open(path);
  // The only record's field, counted back from the end mark: v, d and c take 5, 6 and 3 bytes.
  auto stored = [&](std::size_t from_end, std::size_t width) {
    // The file is read again on every call while t is still open, so a put has to be visible in
    // the file by the time it returns.
    const std::string bytes = slurp(path);
    return bytes.substr(bytes.size() - 1 - from_end, width);
  };
  // A null text means that put must refuse the value for that field.
  struct Case {
    double value;
    const char* as_v;  // 'N', 5
    const char* as_d;  // 'N', 6, 1
  };
  // Halves go to the even digit, as printf does it: 2.5 is stored as 2 and -2.5 as -2 where there
  // are no decimals. In d, 99999 would need seven places as "99999.0", so it loses its decimal,
  // and 123456 just fits the six; in v that last value has one digit too many.
  const Case cases[] = {{0, "    0", "   0.0"},   {7, "    7", "   7.0"},       {-12, "  -12", " -12.0"},
                        {99999, "99999", " 99999"},{-0.0, "   -0", "  -0.0"},    {2.5, "    2", "   2.5"},
                        {-2.5, "   -2", "  -2.5"}, {1234.56, " 1235", "1234.6"}, {123456, nullptr, "123456"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    if (c.as_v) {
      t->put(1, "v", Value(c.value));
      EXPECT_EQ(stored(14, 5), c.as_v);
    } else {
      EXPECT_THROW(t->put(1, "v", Value(c.value)), XbaseError);
    }
    if (c.as_d) {
      t->put(1, "d", Value(c.value));
      EXPECT_EQ(stored(9, 6), c.as_d);
    } else {
      EXPECT_THROW(t->put(1, "d", Value(c.value)), XbaseError);
    }
  }
  // Text is cut or padded to its width, whatever kind of value carries it.
  for (const auto& [value, text] : std::vector<std::pair<Value, std::string>>{
           {Value("abcdef"), "abc"}, {Value("a"), "a  "}, {Value(), "   "}, {Value(42.0), "42 "}}) {
    t->put(1, "c", value);
    EXPECT_EQ(stored(3, 3), text);
  }
}
TEST(Table, DeletedFlagsPackAndZap) {
  support::TempLibrary lib;
  // The last argument lists the record numbers to flag as deleted.
  auto path = lib.table("t", {{"id", 'N', 5}, {"text", 'M'}}, {{1, "a"}, {2, "b"}, {3, "c"}}, {2});
  {
    auto shared = Table::open(path);
    EXPECT_TRUE(shared->deleted(2));
    EXPECT_FALSE(shared->deleted(1));
    EXPECT_EQ(shared->record_count(), 3u);  // counted until packed
    EXPECT_THROW(shared->pack(), XbaseError);
    EXPECT_THROW(shared->zap(), XbaseError);
  }
  auto t = Table::open(path, OpenMode::Exclusive);
  t->add_tag("id", "id");
  // A deleted row keeps its place in the tag until the table is packed, so the order still has
  // three entries.
  ASSERT_EQ(t->tag_order("id").size(), 3u);
  t->pack();
  ASSERT_EQ(t->record_count(), 2u);
  // Packing renumbers: the old record 3 closes the gap as record 2 and brings its memo along. The
  // tag is expected to give the new numbers, 1 and 2, not the old 1 and 3.
  EXPECT_EQ(t->get(2, "id").number(), 3);
  EXPECT_EQ(t->get(2, "text").text(), "c");
  EXPECT_EQ(t->tag_order("id"), (std::vector<std::size_t>{1, 2}));
  t->zap();
  EXPECT_EQ(t->record_count(), 0u);
  EXPECT_TRUE(t->tag_order("id").empty());
  // Writing a row and a memo after the zap shows that the emptied files still take new data.
  t->append_blank();
  t->put(1, "text", "after zap");
  t.reset();
  auto again = Table::open(path);
  EXPECT_EQ(again->record_count(), 1u);
  EXPECT_EQ(again->get(1, "text").text(), "after zap");
}

// A walk over a table larger than the bound lets go of the pages it passed, and reads, tags and
// writes stay right across every drop.
TEST(Table, WalksKeepMappedPagesBoundedAndReadRightAcrossDrops) {
  ResidentBound bound(std::size_t(1) << 20);
  support::TempLibrary lib;
  auto path = lib.table("big", {{"id", 'N', 8}, {"name", 'C', 200}, {"text", 'M'}});
  auto t = Table::open(path, OpenMode::Exclusive);
  constexpr long kRows = 40000;  // some 8 MB of rows and 2.5 MB of memos
  std::vector<std::vector<Value>> rows;
  for (long i = 1; i <= kRows; ++i) {
    // Descending ids, so that the tag's order walks the file backwards.
    rows.push_back({Value(static_cast<long long>(kRows + 1 - i)), Value("row " + std::to_string(i)),
                    Value("memo of row " + std::to_string(i))});
    // 40000 rows make nine batches of 4096 and a last one of 3136; the second condition is what
    // sends that last, partial batch.
    if (rows.size() == 4096 || i == kRows) {
      t->append_rows(rows);
      rows.clear();
    }
  }
  auto check_all = [&] {
    for (long i = 1; i <= kRows; i += 1) {
      const auto r = static_cast<std::size_t>(i);
      ASSERT_EQ(t->get(r, "id").number(), static_cast<double>(kRows + 1 - i)) << i;
      ASSERT_EQ(trim(t->get(r, "name").text()), "row " + std::to_string(i)) << i;
      ASSERT_EQ(t->get(r, "text").text(), "memo of row " + std::to_string(i)) << i;
    }
  };
  check_all();
  // The limit is twice the bound of 1 MiB, which leaves slack for pages read since the last drop,
  // yet stays far below the 8 MB of rows.
  EXPECT_LE(resident_kb(path), 2048u);
  EXPECT_LE(resident_kb(lib.path("big.fpt")), 2048u);
  // A column read in runs of rows is held to the bound as reading row by row is.
  const auto& ids = id_column(t, "id");
  ASSERT_EQ(ids.size(), static_cast<std::size_t>(kRows));
  EXPECT_EQ(ids.front(), kRows);
  EXPECT_LE(resident_kb(path), 2048u);
  t->add_tag("id", "id");
  const auto& order = t->tag_order("id");
  ASSERT_EQ(order.size(), static_cast<std::size_t>(kRows));
  // Ids fall as record numbers rise, so the smallest id is in the last record and the order starts
  // there.
  EXPECT_EQ(order.front(), static_cast<std::size_t>(kRows));
  EXPECT_EQ(order.back(), 1u);
  // Rows written after their pages were let go of read back as written, before and after another drop.
  for (std::size_t r : {std::size_t(1), std::size_t(kRows / 2), std::size_t(kRows)}) t->put(r, "name", Value("new"));
  for (std::size_t r : {std::size_t(1), std::size_t(kRows / 2), std::size_t(kRows)}) EXPECT_EQ(trim(t->get(r, "name").text()), "new");
  // The old names are put back because check_all expects every row as first written.
  for (std::size_t r : {std::size_t(1), std::size_t(kRows / 2), std::size_t(kRows)}) t->put(r, "name", Value("row " + std::to_string(r)));
  check_all();
  EXPECT_LE(resident_kb(path), 2048u);

  // resident_kb adds up the mappings of a path, so the table's handle is closed before the same
  // file is mapped alone and measured.
  t.reset();

  // Pages are let go of whole, and a pointer taken before reads the same bytes after.
  detail::MappedFile file;
  file.open(path, false);
  unsigned sum = 0;
  // One byte from each 4096 is enough to bring the whole file into memory. The sum is checked
  // afterwards, so the reads can't be optimized away.
  for (std::size_t at = 0; at < file.size(); at += 4096) sum += static_cast<unsigned char>(file.data()[at]);
  EXPECT_GT(sum, 0u);
  EXPECT_GE(resident_kb(path), 4096u);  // read without telling: all of it stays
  const char* row = file.data() + file.size() / 2;
  const std::string before(row, 64);
  // Reporting the whole file as read takes the count past the bound, and its pages are dropped.
  // The mapping itself stays, so row remains a valid address and the next access fetches the bytes
  // from the file again.
  file.note_read(0, file.size());
  EXPECT_EQ(resident_kb(path), 0u);
  EXPECT_EQ(std::string(row, 64), before);
}

// A thread counts each file it reads in a place of its own, chosen by the file's open; two files
// read in turn whose opens are eight apart share one, and both are still held to the bound.
TEST(Table, TwoFilesReadInTurnAreEachHeldToTheBound) {
  ResidentBound bound(std::size_t(1) << 20);
  support::TempLibrary lib;
  const fs::path a = lib.path("a.bin"), b = lib.path("b.bin"), small = lib.path("small.bin");
  support::spit(a, std::string(std::size_t(6) << 20, 'a'));
  support::spit(b, std::string(std::size_t(6) << 20, 'b'));
  support::spit(small, "x");
  // With 0 files between, the two opens are neighbours and get separate places; with 7 between,
  // the second open is the eighth after the first and lands in the same place.
  for (int between : {0, 7}) {
    SCOPED_TRACE(between);
    detail::MappedFile first, second;
    first.open(a, false);
    std::vector<detail::MappedFile> others(between);
    for (auto& o : others) o.open(small, false);  // each open takes the next place
    second.open(b, false);
    unsigned sum = 0;
    // Both files are 6 MiB, so one offset serves for both. Switching files at every page makes
    // them alternate as often as possible, the hardest case when they share a place.
    for (std::size_t at = 0; at < first.size(); at += 4096) {
      for (const detail::MappedFile* f : {&first, &second}) {
        sum += static_cast<unsigned char>(f->data()[at]);
        f->note_read(at, 1);
      }
    }
    // 1536 pages from each file at 97 + 98 give 299520; a page read wrongly after a drop would
    // change the sum.
    EXPECT_EQ(sum, (first.size() / 4096) * ('a' + 'b'));
    EXPECT_LE(resident_kb(a), 2048u);
    EXPECT_LE(resident_kb(b), 2048u);
  }
}

TEST(Table, WritesRefusedWhenReadOnlyOrExclusiveElsewhere) {
  support::TempLibrary lib;
  auto path = lib.table("t", {{"id", 'N', 5}}, {{1}});
  {
    auto ro = Table::open(path, OpenMode::ReadOnly);
    EXPECT_THROW(ro->put(1, "id", 2), XbaseError);
    EXPECT_THROW(ro->append_blank(), XbaseError);
  }
  {
    auto ex = Table::open(path, OpenMode::Exclusive);
    EXPECT_THROW(Table::open(path, OpenMode::Exclusive), XbaseError);
    // An exclusive handle doesn't stop others from opening the table to read, but it does stop
    // their writes, and also the creation of a new table over the path.
    auto other = Table::open(path);  // reading goes on
    EXPECT_EQ(other->get(1, "id").number(), 1);
    EXPECT_THROW(other->put(1, "id", 2), XbaseError);
    EXPECT_THROW(Table::create(path, {{"x", FieldType::Character, 3, 0}}), XbaseError);
  }
  {
    auto shared = Table::open(path);
    EXPECT_THROW(Table::open(path, OpenMode::Exclusive), XbaseError);
  }
  auto t = Table::open(path);
  // The old value shows that the refused writes, and the refused create, left the file untouched.
  EXPECT_EQ(t->get(1, "id").number(), 1);
}

TEST(Table, TagsFollowEveryWrite) {
  support::TempLibrary lib;
  auto t = Table::open(lib.table("t", {{"id", 'N', 5}, {"book", 'C', 6}},
                                 {{3, "GEN"}, {1, "EXO"}, {2, "GEN"}, {1, "LEV"}}));
  t->add_tag("id", "id");
  t->add_tag("book", "book");
  TagDef upper_book;
  upper_book.name = "bookid";
  // The book text comes padded to its six places, so the number part starts at the same position
  // in every key. Within GEN, id 2 (record 3) therefore sorts before id 3 (record 1).
  upper_book.key = [](const Table& tb, std::size_t r) {
    return tb.get(r, "book").text() + key_of_number(tb.get(r, "id").number());
  };
  t->add_tag(upper_book);
  // Equal keys keep record order.
  EXPECT_EQ(t->tag_order("id"), (std::vector<std::size_t>{2, 4, 3, 1}));
  EXPECT_EQ(t->tag_order("book"), (std::vector<std::size_t>{2, 1, 3, 4}));
  EXPECT_EQ(t->tag_order("bookid"), (std::vector<std::size_t>{2, 3, 1, 4}));
  t->put(1, "id", 0);
  // Record 1 goes from last to first when its id changes from 3 to 0; the two ids of 1 stay in
  // record order behind it.
  EXPECT_EQ(t->tag_order("id"), (std::vector<std::size_t>{1, 2, 4, 3}));
  const auto r = t->append_blank();
  t->put(r, "id", 2);
  t->put(r, "book", "AAA");
  // The new record 5 has the same id as record 3 and so comes after it.
  EXPECT_EQ(t->tag_order("id"), (std::vector<std::size_t>{1, 2, 4, 3, 5}));
  EXPECT_EQ(t->tag_order("book"), (std::vector<std::size_t>{5, 2, 1, 3, 4}));
  // In the order {5, 2, 1, 3, 4} record 3 stands at index 3, counted from zero.
  EXPECT_EQ(t->tag_position("book", 3), 3u);
  EXPECT_TRUE(t->tag_numeric("id"));
  EXPECT_FALSE(t->tag_numeric("book"));
}

TEST(Table, CopyWithTagsAndAppendByName) {
  support::TempLibrary lib;
  auto src = Table::open(lib.table("src", {{"id", 'N', 5}, {"text", 'M'}, {"only", 'C', 3}},
                                   {{2, "two", "x"}, {1, "one", "y"}, {3, "three", "z"}}, {3}));
  src->add_tag("id", "id");
  auto copy = src->copy_to(lib.path("copy.dbf"));
  // A copy takes deleted rows along with their flag and brings the tags, unlike append_from below,
  // which skips such rows.
  EXPECT_EQ(copy->record_count(), 3u);
  EXPECT_TRUE(copy->deleted(3));
  EXPECT_TRUE(copy->has_tag("ID"));
  EXPECT_EQ(copy->tag_order("id"), (std::vector<std::size_t>{2, 1, 3}));
  EXPECT_EQ(copy->get(2, "text").text(), "one");

  // The fields stand in another order and only partly overlap: text and id are matched by name,
  // "only" has no place to go, and "mine" is left blank in the appended rows.
  auto dst = Table::open(lib.table("dst", {{"text", 'M'}, {"id", 'N', 5}, {"mine", 'C', 4}}, {{"kept", 9, "me"}}));
  EXPECT_EQ(dst->append_from(*src), 2u);  // the deleted row is left out
  ASSERT_EQ(dst->record_count(), 3u);
  EXPECT_EQ(dst->get(2, "id").number(), 2);
  EXPECT_EQ(dst->get(3, "text").text(), "one");
  EXPECT_EQ(dst->get(3, "mine").text(), "    ");
  EXPECT_EQ(dst->get(1, "text").text(), "kept");
}

// Copied rows read back as the source's rows, whether the copy is a file (read again from disk)
// or a cursor; fields the source lacks, or holds in another size, take the given values.
TEST(Table, AppendCopiesKeepsTheSourceRowsAndFillsTheRest) {
  support::TempLibrary lib;
  const std::vector<support::Field> src_fields = {{"id", 'N', 10}, {"amount", 'N', 8, 2}, {"name", 'C', 12},
                                                  {"text", 'M'},   {"born", 'D'},         {"ok", 'L'},
                                                  {"count", 'I'}};
  auto src = Table::open(lib.table("src", src_fields,
                                   {{1, 12.5, "Genesis", "In the beginning\r\nGod", Date{2024, 2, 29}, true, 42},
                                    {2, -0.25, "Exodus", "", Date{}, false, -7},
                                    {3, 99999.99, "Leviticus", std::string(3000, 'x'), Date{1999, 12, 31}, true, 0}},
                                   {2}));
  std::vector<FieldDef> fields = {{"word", FieldType::Character, 5, 0}, {"note", FieldType::Memo, 10, 0}};
  for (const FieldDef& f : src->fields()) fields.push_back(f);
  fields.push_back({"NAME2", FieldType::Character, 4, 0});
  // Index 4 counts word, note, id and amount before it. The source's name is 12 wide, so the
  // change to 6 makes the sizes differ.
  fields[4].width = 6;  // "name" in another size: not copied
  // The picks are out of order, name record 3 twice and include the deleted record 2, so rows have
  // to follow the list and not the source.
  const std::vector<std::size_t> picks = {3, 1, 2, 3};
  // Values go by position in the new table. Those for id and amount stay empty because the source
  // supplies them, "short" goes to the resized name, and NAME2, past the end of the list, reads as
  // blanks.
  const std::vector<Value> values = {Value("grace"), Value("a note"), Value(), Value(), Value("short")};

  for (bool memory : {false, true}) {
    std::shared_ptr<Table> out = memory ? Table::create_memory("cur", fields) : Table::create(lib.path("out.dbf"), fields);
    out->add_tag("id", "id");
    // Two calls, for records 3 and 1 and then 2 and 3, make the second one add behind existing
    // rows, with the tag already in place.
    out->append_copies(*src, std::span(picks).first(2), values);
    out->append_copies(*src, std::span(picks).subspan(2), values);
    if (!memory) out = Table::open(lib.path("out.dbf"));
    ASSERT_EQ(out->record_count(), picks.size()) << memory;
    for (std::size_t r = 1; r <= picks.size(); ++r) {
      EXPECT_FALSE(out->deleted(r)) << r;  // a deleted source row comes in as a row like the others
      EXPECT_EQ(out->get(r, "word").text(), "grace");
      EXPECT_EQ(out->get(r, "note").text(), "a note");
      EXPECT_EQ(out->get(r, "name").text(), "short ");
      EXPECT_EQ(out->get(r, "name2").text(), "    ");
      for (const char* f : {"id", "amount", "text", "born", "ok", "count"})
        EXPECT_EQ(out->get(r, f), src->get(picks[r - 1], f)) << f << " of row " << r << (memory ? " (cursor)" : "");
    }
    // The rows hold ids 3, 1, 2, 3, so the order is 2, 3 and then the equal pair 1 and 4. In the
    // file case the tag was added through the earlier handle, and the reopened one still has to
    // answer for it.
    EXPECT_EQ(out->tag_order("id"), (std::vector<std::size_t>{2, 3, 1, 4}));
  }
}

// A long list is appended in several slices; every row keeps its own memo.
TEST(Table, AppendCopiesOfAListLongerThanOneSlice) {
  support::TempLibrary lib;
  // The two wide text fields bring a record to 523 bytes, so 20000 of them come to about 10 MB.
  const std::vector<support::Field> wide = {{"id", 'N', 10}, {"text", 'M'}, {"a", 'C', 254}, {"b", 'C', 254}};
  support::Rows rows;
  for (int i = 1; i <= 20000; ++i) rows.push_back({i, "memo " + std::to_string(i), std::to_string(i), ""});
  auto src = Table::open(lib.table("src", wide, rows));
  std::vector<std::size_t> picks;
  // The unsigned counter reaches 0 after the last pick and ends the loop there, before it could
  // wrap. In reverse order, a memo tied to the wrong row number would show up at once.
  for (std::size_t r = 20000; r >= 1; r -= 1) picks.push_back(r);  // last first
  auto out = Table::create(lib.path("out.dbf"), src->fields());
  out->append_copies(*src, picks);
  out = Table::open(lib.path("out.dbf"));
  ASSERT_EQ(out->record_count(), picks.size());
  for (std::size_t r = 1; r <= picks.size(); ++r) {
    const std::string n = std::to_string(picks[r - 1]);
    ASSERT_EQ(out->get(r, "text").text(), "memo " + n) << r;
    ASSERT_EQ(out->get(r, "id").integer(), static_cast<long long>(picks[r - 1])) << r;
  }
}

TEST(Table, MemoryTableBehavesLikeAFile) {
  auto t = Table::create_memory("cur", {{"name", FieldType::Character, 5, 0}, {"text", FieldType::Memo, 4, 0}});
  t->append_rows({{"b", "memo b"}, {"a", "memo a"}});
  t->add_tag("name", "name");
  EXPECT_TRUE(t->in_memory());
  EXPECT_EQ(t->get(1, "text").text(), "memo b");
  EXPECT_EQ(t->tag_order("name"), (std::vector<std::size_t>{2, 1}));
  t->set_deleted(1, true);
  // The table was not opened as exclusive, yet pack is allowed here, as it is not for a shared
  // file.
  t->pack();
  EXPECT_EQ(t->record_count(), 1u);
  EXPECT_EQ(t->get(1, "text").text(), "memo a");
}

// Damaged and foreign files: a clear error naming the file, never a crash or an over-read.
TEST(Table, MalformedFilesAreRefusedByName) {
  support::TempLibrary lib;
  lib.table("good", {{"id", 'N', 5}, {"text", 'M'}}, {{1, "abc"}, {2, "defg"}});
  const std::string good = slurp(lib.path("good.dbf"));
  const std::string memo = slurp(lib.path("good.fpt"));
  // The header is 32 bytes, two fields of 32, the end mark and 263 more, 360 in all; a record is
  // the deleted flag, 5 for id and a 4-byte memo pointer. Cases that cut or patch a record count
  // from these, so they change with the field list.
  const std::size_t header = 32 + 64 + 1 + 263, reclen = 1 + 5 + 4;
  struct Case {
    const char* what;
    std::function<void(std::string& dbf, std::string& fpt)> damage;
    // False marks damage that open can't notice and that must surface when the memo is read.
    bool fails_on_open;
  };
  // The patches aim at the counts in the header: 0xFF and 0x7F at bytes 4 and 5 claim 32767
  // records where there are 2, and a record length of 3 at byte 10 is too short for fields that
  // need 10. The last two cases raise a high byte of the memo pointer and the top byte of the
  // memo's length.
  const Case cases[] = {
      {"empty file", [](std::string& d, std::string&) { d.clear(); }, true},
      {"truncated header", [](std::string& d, std::string&) { d.resize(20); }, true},
      {"foreign file", [](std::string& d, std::string&) { d.assign(std::string(64, '<')); }, true},
      {"record count larger than the file",
       [](std::string& d, std::string&) { d[4] = static_cast<char>(0xFF); d[5] = 0x7F; }, true},
      {"truncated records", [&](std::string& d, std::string&) { d.resize(header + reclen + 3); }, true},
      {"header length past the end",
       [](std::string& d, std::string&) { d[8] = static_cast<char>(0xFF); d[9] = static_cast<char>(0xFF); }, true},
      {"header length too small", [](std::string& d, std::string&) { d[8] = 10; d[9] = 0; }, true},
      {"fields wider than the record", [](std::string& d, std::string&) { d[10] = 3; d[11] = 0; }, true},
      {"memo file missing", [](std::string&, std::string& m) { m = "\x01"; }, true},
      {"memo pointer past the end",
       [&](std::string& d, std::string&) { d[header + 1 + 5 + 2] = 0x7F; }, false},
      {"memo length past the end",
       [&](std::string&, std::string& m) { m[512 + 4] = 0x7F; }, false},
  };
  for (const auto& c : cases) {
    std::string d = good, m = memo;
    c.damage(d, m);
    spit(lib.path("bad.dbf"), d);
    // The single byte is a marker set by the "memo file missing" case. The file is removed then,
    // because an earlier case has left a bad.fpt behind.
    if (m == "\x01")
      fs::remove(lib.path("bad.fpt"));
    else
      spit(lib.path("bad.fpt"), m);
    try {
      auto t = Table::open(lib.path("bad.dbf"));
      ASSERT_FALSE(c.fails_on_open) << c.what;
      t->get(1, "text");
      // Reached only if both open and get went through without an exception.
      ADD_FAILURE() << c.what << ": no error";
    } catch (const XbaseError& e) {
      // Searching for "bad." accepts an error that names either the table or its memo file.
      EXPECT_NE(std::string(e.what()).find("bad."), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST(Table, ReaderNeedsNoEndMarkOrMemoFlag) {
  support::TempLibrary lib;
  lib.table("t", {{"id", 'N', 5}, {"text", 'M'}}, {{1, "abc"}});
  std::string d = slurp(lib.path("t.dbf"));
  // Checked first, because on a file without the mark pop_back would take a byte of the record
  // instead.
  ASSERT_EQ(d.back(), '\x1A');
  d.pop_back();
  d[28] = 0;  // no memo flag
  spit(lib.path("t.dbf"), d);
  auto t = Table::open(lib.path("t.dbf"));
  EXPECT_EQ(t->get(1, "text").text(), "abc");
  // Appending has to place the new record directly after the last one although no end mark shows
  // where that is; the reopened table proves it did.
  t->append_rows({{2, "def"}});
  t.reset();
  auto again = Table::open(lib.path("t.dbf"));
  EXPECT_EQ(again->record_count(), 2u);
  EXPECT_EQ(again->get(2, "text").text(), "def");
}

TEST(Table, MemosReadInPlaceAreTheBytesGetGivesAndOutliveTheHandle) {
  support::TempLibrary lib;
  // The third memo has a NUL inside and a byte above 0x7F, so a read that stops at NUL or converts
  // text would not match.
  auto t = Table::open(lib.table("m", {{"id", 'N', 5}, {"text", 'M'}, {"name", 'C', 8}},
                                 {{1, "first text", "a"}, {2, "", "b"}, {3, std::string("nul\0and \xE9", 9), "c"}}));
  t->put(1, "text", "rewritten, so it now lies after the others");
  const int text = t->field_index("text");
  auto file = t->memo_file();
  ASSERT_TRUE(file);
  std::vector<std::pair<Table::MemoSpan, std::string>> spans;
  for (std::size_t r = 1; r <= 3; ++r) {
    const auto span = t->memo_span(r, text);
    ASSERT_TRUE(span) << r;
    spans.push_back({*span, t->get(r, text).text()});
    EXPECT_EQ(file->bytes().substr(span->offset, span->length), spans.back().second) << r;
  }
  // An empty memo still has a span, of length 0. No span at all means that the value can't be read
  // in place, as with the field that is not a memo below.
  EXPECT_EQ(spans[1].first.length, 0u);
  EXPECT_FALSE(t->memo_span(1, t->field_index("name")));  // not a memo field

  // The mapping is of the open file: the handle closed and another file renamed over the name
  // leave its bytes as they were.
  t.reset();
  // Renaming a second file over the name gives the name a new file and leaves the mapped one
  // alone; writing into m.fpt directly could change the bytes under the mapping.
  spit(lib.path("other.fpt"), std::string(4096, 'x'));
  fs::rename(lib.path("other.fpt"), lib.path("m.fpt"));
  for (const auto& [span, bytes] : spans) EXPECT_EQ(file->bytes().substr(span.offset, span.length), bytes);

  // Memos kept in memory are not read in place.
  auto memory = Table::create_memory("c", {{"text", FieldType::Memo, 10, 0}});
  memory->append_rows({{Value("in memory")}});
  EXPECT_FALSE(memory->memo_span(1, 0));
  EXPECT_FALSE(memory->memo_file());
}
