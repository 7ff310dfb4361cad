// The walks over a table's rows and the id column they keep: a kept column follows every write,
// an appended row and a table opened afresh, and agrees with the walks that read the rows.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/fixture.h"
#include "xbase/table.h"
#include "xbase/table_walks.h"

using namespace tessarine;
using namespace tessarine::xbase;

namespace {

std::shared_ptr<Table> paragraphs(support::TempLibrary& lib) {
  return Table::open(lib.table("linkpar", {{"linkparid", 'N', 10}, {"writingid", 'N', 10}},
                               {{1, 7}, {2, 7}, {3, 9}, {4, 7}}));
}

TEST(IdColumn, FollowsWritesAppendsAndAFreshOpen) {
  support::TempLibrary lib;
  auto t = paragraphs(lib);
  EXPECT_EQ(id_column(t, "writingid"), (IdColumn{7, 7, 9, 7}));
  EXPECT_EQ(id_column(t, "linkparid"), (IdColumn{1, 2, 3, 4}));  // kept apart by field

  t->put(2, "writingid", Value(9.0));
  EXPECT_EQ(id_column(t, "writingid"), (IdColumn{7, 9, 9, 7}));
  std::size_t r = t->append_blank();
  t->put(r, "writingid", Value(11.0));
  EXPECT_EQ(id_column(t, "writingid"), (IdColumn{7, 9, 9, 7, 11}));

  // Another table over the same file, changed after the first was read: its own values.
  t.reset();
  auto again = Table::open(lib.folder() / "linkpar.dbf");
  again->put(1, "writingid", Value(5.0));
  auto fresh = Table::open(lib.folder() / "linkpar.dbf");
  EXPECT_EQ(id_column(fresh, "writingid"), (IdColumn{5, 9, 9, 7, 11}));
}

// Columns read together in one walk are the ones read alone, stay right for a caller still
// holding one while another is read, and follow a write like any kept column.
TEST(IdColumn, ColumnsReadTogetherFollowWritesAndStayWhereTheyAre) {
  support::TempLibrary lib;
  auto t = paragraphs(lib);
  read_id_columns(t, {"linkparid", "writingid", "nosuch"});  // a field the table lacks is left out
  const auto& ids = id_column(t, "linkparid");
  EXPECT_EQ(id_column(t, "writingid"), (IdColumn{7, 7, 9, 7}));
  EXPECT_EQ(ids, (IdColumn{1, 2, 3, 4}));

  t->put(3, "linkparid", Value(30.0));
  read_id_columns(t, {"writingid", "linkparid"});
  EXPECT_EQ(ids, (IdColumn{1, 2, 30, 4}));
  EXPECT_EQ(id_column(t, "writingid"), (IdColumn{7, 7, 9, 7}));

  auto other = Table::open(lib.table("sections", {{"sectionid", 'N', 10}}, {{5}}));
  EXPECT_EQ(id_column(other, "sectionid"), (IdColumn{5}));
  EXPECT_EQ(ids, (IdColumn{1, 2, 30, 4}));
}

// A table large enough to be read in slices at once: every row lands in its own place.
TEST(IdColumn, ALargeTableReadInSlicesKeepsEveryRowInPlace) {
  support::TempLibrary lib;
  auto t = Table::create(lib.folder() / "big.dbf", support::TempLibrary::defs({{"a", 'N', 10}, {"b", 'N', 10}}));
  const std::size_t n = 100003;
  std::vector<std::vector<Value>> rows;
  for (std::size_t i = 1; i <= n; ++i) rows.push_back({Value(static_cast<double>(i)), Value(static_cast<double>(n - i))});
  t->append_rows(rows);
  read_id_columns(t, {"a", "b"});
  const auto& a = id_column(t, "a");
  const auto& b = id_column(t, "b");
  ASSERT_EQ(a.size(), n);
  ASSERT_EQ(b.size(), n);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < n; ++i)
    wrong += a[i] != static_cast<long long>(i + 1) || b[i] != static_cast<long long>(n - i - 1);
  EXPECT_EQ(wrong, 0u);
}

TEST(IdColumn, KeptWalksAgreeWithTheWalksOverTheRows) {
  support::TempLibrary lib;
  auto t = paragraphs(lib);
  for (long long id : {7LL, 9LL, 8LL}) {
    EXPECT_EQ(rows_with(t, "writingid", id), rows_with(*t, "writingid", id)) << id;
    EXPECT_EQ(first_row_with(t, "writingid", id), first_row_with(*t, "writingid", id)) << id;
  }
  EXPECT_EQ(rows_with(t, "writingid", 7), (std::vector<std::size_t>{1, 2, 4}));
  EXPECT_EQ(first_row_with(t, "writingid", 8), 0u);
  EXPECT_EQ(first_rows_by(t, "writingid"), first_rows_by(*t, "writingid"));
  EXPECT_EQ(first_rows_by(t, "writingid").at(9), 3u);
  EXPECT_EQ(first_rows_of(t, "writingid", {9, 8, 7}), (std::unordered_map<long long, std::size_t>{{9, 3}, {7, 1}}));
  EXPECT_EQ(max_id(*t, "linkparid"), 4);
}

// Through a tag on the field, the rows of an id are the ones the walk over the rows finds, with
// the values a number field may hold (halves rounded either way, a blank, a sign), rows marked
// deleted, and as the tag is read from its file or kept in step by this handle's writes.
TEST(IdColumn, TheRowsOfAnIdThroughItsTagAreTheWalksRows) {
  support::TempLibrary lib;
  const std::vector<double> values = {7, 7.5, 6.5, 8, 7.49, -7, -7.5, 0, 12, 7, 6.51, 1e15, 8.5};
  support::Rows rows;
  for (std::size_t i = 0; i < values.size(); ++i) rows.push_back({Value(static_cast<double>(i + 1)), Value(values[i])});
  rows.push_back({Value(99.0)});  // no writing id
  const auto path = lib.table("linkpar", {{"linkparid", 'N', 10}, {"writingid", 'N', 20, 2}}, rows, {4, 10});
  Table::open(path)->add_tag("writingid", "writingid");

  auto t = Table::open(path);
  ASSERT_TRUE(has_id_tag(*t, "writingid"));
  const int f = field_of(*t, "writingid");
  auto check = [&](const std::string& when) {
    for (long long id = -9; id <= 13; ++id) {
      EXPECT_EQ(rows_with(t, "writingid", id), rows_with(*t, "writingid", id)) << id << " " << when;
      EXPECT_EQ(first_row_with(t, "writingid", id), first_row_with(*t, "writingid", id)) << id << " " << when;
      std::vector<std::size_t> near;
      for (std::size_t r = 1; r <= t->record_count(); ++r)
        if (const long long v = id_at(*t, r, f); v != kNoNumber && v >= id - 1 && v <= id + 1) near.push_back(r);
      EXPECT_EQ(rows_near(t, "writingid", id), near) << id << " " << when;
    }
    const std::vector<long long> some = {7, 42, 8, 0, 7};
    std::unordered_map<long long, std::size_t> firsts;
    for (long long id : some)
      if (std::size_t r = first_row_with(*t, "writingid", id)) firsts.emplace(id, r);
    EXPECT_EQ(first_rows_of(t, "writingid", some), firsts) << when;
  };
  check("read from the file");
  EXPECT_EQ(rows_with(t, "writingid", 7), (std::vector<std::size_t>{1, 3, 5, 10, 11}));
  EXPECT_EQ(rows_with(t, "writingid", 8), (std::vector<std::size_t>{2, 4}));
  EXPECT_EQ(rows_with(t, "writingid", 0), (std::vector<std::size_t>{8, 14}));

  t->put(3, "writingid", Value(7.0));
  t->put(1, "writingid", Value(13.0));
  const std::size_t r = t->append_blank();
  t->put(r, "writingid", Value(7.2));
  t->set_deleted(5, true);
  check("after writes");
  EXPECT_EQ(rows_with(t, "writingid", 7), (std::vector<std::size_t>{3, 5, 10, 11, r}));
}

// Only a tag whose keys are the field's own numbers finds an id's rows.
TEST(IdColumn, AnIdIsFoundThroughATagOnlyWhereItsKeysAreTheNumbers) {
  struct Case {
    const char* name;
    support::Field field;
    TagDef tag;
    bool used;
  } cases[] = {
      {"a number's tag", {"writingid", 'N', 10}, {"wid", "writingid"}, true},
      {"an integer's tag", {"writingid", 'I'}, {"writingid", "writingid"}, true},
      {"a text's tag", {"writingid", 'C', 10}, {"writingid", "writingid"}, false},
      {"a descending tag", {"writingid", 'N', 10}, {"writingid", "writingid", {}, false, {}, {}, true}, false},
      {"a tag of some rows", {"writingid", 'N', 10}, {"writingid", "writingid", {}, false, {}, "WRITINGID > 2"}, false},
      {"an expression's tag", {"writingid", 'N', 10}, {"wstr", "", {}, false, "STR(WRITINGID,10)"}, false},
  };
  for (const Case& c : cases) {
    support::TempLibrary lib;
    const auto path = lib.table("linkpar", {c.field}, {{Value(3)}, {Value(1)}, {Value(3)}});
    Table::open(path)->add_tag(c.tag);
    auto t = Table::open(path);
    EXPECT_EQ(has_id_tag(*t, "writingid"), c.used) << c.name;
    EXPECT_EQ(rows_with(t, "writingid", 3), (std::vector<std::size_t>{1, 3})) << c.name;
  }
}

// A numeric field holds whatever a program wrote into it: the kept column reads every row as
// reading the row's value does.
TEST(IdColumn, ReadsEveryRowAsItsValueReads) {
  struct Case {
    const char* stored;  // the numeric field's bytes, padded with blanks
    long long id;
  };
  const std::vector<Case> cases = {
      {"", 0},
      {"                      42", 42},
      {"42", 42},
      {"-7", -7},
      {"-0", 0},
      {"12.5", 13},
      {"-12.5", -13},
      {"12.49", 12},
      {"1e3", 1000},
      {"+5", 5},
      {"*****", 0},
      {"abc", 0},
      {"12abc", 12},
      {"-", 0},
      {"7 8", 7},
      {"999999999999999", 999999999999999},
      {"1234567890123456", 1234567890123456},
      {"99999999999999999999", kNoNumber},
      {"9223372036854775807", kNoNumber},
      {"nan", kNoNumber},
      {"-inf", kNoNumber},
  };
  support::TempLibrary lib;
  support::Rows rows;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const double n = static_cast<double>(i) * 7.25 - 40;
    rows.push_back({Value(cases[i].stored), Value(n), Value(std::to_string(i * 3) + " x"), Value(n),
                    Value(i % 2 ? std::to_string(i) + " apostles" : std::string()), Value(n)});
  }
  auto path = lib.table("linkpar", {{"stored", 'C', 24}, {"dec", 'N', 10, 2}, {"name", 'C', 8}, {"whole", 'I'},
                                    {"note", 'M'}, {"cash", 'Y'}},
                        rows, {2, 5});
  {
    // Written as text, then declared numeric: the bytes stay exactly as the cases give them.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(32 + 11);
    f.put('N');
  }
  auto t = Table::open(path);
  ASSERT_EQ(t->field(0).type, FieldType::Numeric);
  read_id_columns(t, {"stored", "dec", "name", "whole", "note", "cash"});
  for (const char* field : {"stored", "dec", "name", "whole", "note", "cash"}) {
    const auto& column = id_column(t, field);
    ASSERT_EQ(column.size(), cases.size());
    for (std::size_t r = 1; r <= cases.size(); ++r)
      EXPECT_EQ(column[r - 1], id_at(*t, r, field_of(*t, field))) << field << " row " << r;
  }
  const auto& stored = id_column(t, "stored");
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(stored[i], cases[i].id) << '"' << cases[i].stored << '"';
}

// Waits until the file's last change lies far enough back for a later one to show in its times.
void wait_until_settled(const std::filesystem::path& path) {
  for (int i = 0; i < 500; ++i) {
    if (Table::open(path)->file_state()->settled) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  FAIL() << path << " never settled";
}

// Writes bytes into a file as another program would, past every handle of this one.
void write_behind_our_back(const std::filesystem::path& path, std::size_t offset, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// The start closes every table between its repairs, and a column read before may serve the
// table opened again only while the file is provably the one read: a write through any handle
// of this process, however soon after, a file put in its place and a change made by another
// program each have the column read again.
TEST(IdColumn, ATableOpenedAgainGetsTheFileAsItIsNow) {
  support::TempLibrary lib;
  const auto path = lib.table("linkpar", {{"linkparid", 'N', 10}, {"writingid", 'N', 10}}, {{1, 7}, {2, 7}, {3, 9}});
  // Written by another handle while the first is open, as soon as the file was made (its times
  // may not change).
  auto t = Table::open(path);
  const auto& ids = id_column(t, "writingid");
  EXPECT_EQ(ids, (IdColumn{7, 7, 9}));
  auto other = Table::open(path);
  other->put(1, "writingid", Value(8.0));
  EXPECT_EQ(id_column(t, "writingid"), (IdColumn{8, 7, 9}));
  other.reset();
  t.reset();

  // Written by a handle opened after the one read was closed.
  wait_until_settled(path);
  t = Table::open(path);
  EXPECT_EQ(id_column(t, "writingid"), (IdColumn{8, 7, 9}));
  ASSERT_TRUE(t->file_state()->settled);
  t.reset();
  Table::open(path)->put(2, "writingid", Value(6.0));
  EXPECT_EQ(id_column(Table::open(path), "writingid"), (IdColumn{8, 6, 9}));

  // Another file of the same size renamed into place.
  lib.table("linkpar-new", {{"linkparid", 'N', 10}, {"writingid", 'N', 10}}, {{1, 4}, {2, 4}, {3, 4}});
  std::filesystem::rename(lib.path("linkpar-new.dbf"), path);
  EXPECT_EQ(id_column(Table::open(path), "writingid"), (IdColumn{4, 4, 4}));

  // Another program's write in place, once the file's times can show it.
  wait_until_settled(path);
  auto before = Table::open(path);
  EXPECT_EQ(id_column(before, "writingid"), (IdColumn{4, 4, 4}));
  const std::size_t header = static_cast<std::size_t>(std::filesystem::file_size(path)) - 3 * 21 - 1;
  before.reset();
  write_behind_our_back(path, header + 21 * 2 + 11, "         5");
  EXPECT_EQ(id_column(Table::open(path), "writingid"), (IdColumn{4, 4, 5}));

  // And the same while a handle stays open on the file.
  wait_until_settled(path);
  auto open = Table::open(path);
  EXPECT_EQ(id_column(open, "writingid"), (IdColumn{4, 4, 5}));
  write_behind_our_back(path, header + 11, "         3");
  EXPECT_EQ(id_column(open, "writingid"), (IdColumn{3, 4, 5}));
}

TEST(IdColumn, AMissingFieldNamesTableAndField) {
  support::TempLibrary lib;
  auto t = paragraphs(lib);
  try {
    id_column(t, "sectionid");
    FAIL() << "no error";
  } catch (const XbaseError& e) {
    EXPECT_NE(std::string(e.what()).find("sectionid"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("linkpar"), std::string::npos);
  }
}

}  // namespace
