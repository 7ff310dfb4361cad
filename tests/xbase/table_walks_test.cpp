// The walks over a table's rows and the id column they keep: a kept column follows every write,
// an appended row and a table opened afresh, and agrees with the walks that read the rows.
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
  EXPECT_EQ(id_column(t, "writingid"), (std::vector<long long>{7, 7, 9, 7}));
  EXPECT_EQ(id_column(t, "linkparid"), (std::vector<long long>{1, 2, 3, 4}));  // kept apart by field

  t->put(2, "writingid", Value(9.0));
  EXPECT_EQ(id_column(t, "writingid"), (std::vector<long long>{7, 9, 9, 7}));
  std::size_t r = t->append_blank();
  t->put(r, "writingid", Value(11.0));
  EXPECT_EQ(id_column(t, "writingid"), (std::vector<long long>{7, 9, 9, 7, 11}));

  // Another table over the same file, changed after the first was read: its own values.
  t.reset();
  auto again = Table::open(lib.folder() / "linkpar.dbf");
  again->put(1, "writingid", Value(5.0));
  auto fresh = Table::open(lib.folder() / "linkpar.dbf");
  EXPECT_EQ(id_column(fresh, "writingid"), (std::vector<long long>{5, 9, 9, 7, 11}));
}

// Columns read together in one walk are the ones read alone, stay right for a caller still
// holding one while another is read, and follow a write like any kept column.
TEST(IdColumn, ColumnsReadTogetherFollowWritesAndStayWhereTheyAre) {
  support::TempLibrary lib;
  auto t = paragraphs(lib);
  read_id_columns(t, {"linkparid", "writingid", "nosuch"});  // a field the table lacks is left out
  const auto& ids = id_column(t, "linkparid");
  EXPECT_EQ(id_column(t, "writingid"), (std::vector<long long>{7, 7, 9, 7}));
  EXPECT_EQ(ids, (std::vector<long long>{1, 2, 3, 4}));

  t->put(3, "linkparid", Value(30.0));
  read_id_columns(t, {"writingid", "linkparid"});
  EXPECT_EQ(ids, (std::vector<long long>{1, 2, 30, 4}));
  EXPECT_EQ(id_column(t, "writingid"), (std::vector<long long>{7, 7, 9, 7}));

  auto other = Table::open(lib.table("sections", {{"sectionid", 'N', 10}}, {{5}}));
  EXPECT_EQ(id_column(other, "sectionid"), (std::vector<long long>{5}));
  EXPECT_EQ(ids, (std::vector<long long>{1, 2, 30, 4}));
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
  EXPECT_EQ(max_id(*t, "linkparid"), 4);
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
