#include <gtest/gtest.h>

#include "support/fixture.h"
#include "xbase/query.h"
#include "xbase/table_walks.h"
#include "xbase/text.h"

using namespace tessarine;
using namespace tessarine::xbase;

namespace {
// Moves the area's own row pointer and leaves it at the end, so a test must call go_top before it
// reads a single row afterwards. Trimming lets numbers be compared as short text such as "6".
std::vector<std::string> column(WorkArea& w, const char* field) {
  std::vector<std::string> out;
  for (w.go_top(); !w.eof(); w.skip()) out.push_back(trim(w.str(field)));
  return out;
}

struct QueryTest : ::testing::Test {
  support::TempLibrary lib;
  // Declared after lib and therefore destroyed before it, so the session is gone before the folder
  // object it works on.
  std::unique_ptr<Session> s;
  void SetUp() override {
    // bookseq has only the values 10 and 20, which gives ties for the ordering tests. Row 5 is
    // deleted, and its writing 3 has no partner in the other table.
    lib.table("linkpar", {{"linkparid", 'N', 6}, {"writingid", 'N', 5}, {"bookseq", 'N', 5}, {"partext", 'M'}, {"book", 'C', 6}},
              {{1, 2, 20, "And God said", "GEN"},
               {2, 1, 10, "In the beginning god", "CCC2"},
               {3, 2, 10, "Let there be light", "CCC"},
               {4, 1, 20, "god saw the light", "EXO"},
               {5, 3, 10, "a deleted god", "GEN"},
               {6, 2, 10, "God called", "GEN"}},
              {5});
    // Writing 2 stands here twice, so a join on it doubles the left rows. book is 3 wide here and
    // 6 in linkpar.
    lib.table("writings", {{"writingid", 'N', 5}, {"titleshort", 'C', 10}, {"book", 'C', 3}},
              {{1, "Genesis", "CCC"}, {2, "Exodus", "GEN"}, {2, "Exodus2", "XYZ"}});
    s = std::make_unique<Session>(lib.folder());
    s->use("linkpar");
    // Leaves writings selected, so a later check that a result became the selected area sees a
    // real change.
    s->use("writings");
  }
};
}  // namespace

TEST_F(QueryTest, FilterOrderByTwoKeysIntoATable) {
  s->set_hide_deleted(true);
  WorkArea& out = Query::from(s->area("linkpar"))
                      .where([](const Row& r) { return icontains(r.str("partext"), "god"); })
                      .select({"linkparid", "bookseq", "partext"})
                      .order_by({"bookseq", descending("linkparid")})
                      .into_table(*s, "linkpar2");
  EXPECT_EQ(s->selected(), "linkpar2");
  // Rows 1, 2, 4 and 6 contain the word in either case, and 5 is hidden. bookseq 10 gives 6 and 2
  // with the larger id first, then 20 gives 4 and 1.
  EXPECT_EQ(column(out, "linkparid"), (std::vector<std::string>{"6", "2", "4", "1"}));
  EXPECT_EQ(out.table().fields().size(), 3u);
  EXPECT_EQ(out.table().field(2).type, FieldType::Memo);
  out.go_top();
  EXPECT_EQ(out.str("partext"), "God called");
  // Overwriting a result that is open, from itself.
  WorkArea& again = Query::from(s->area("linkpar2")).top(2).into_table(*s, "linkpar2");
  // Without an order, top(2) takes the first two rows of the stored result, which were 6 and 2.
  EXPECT_EQ(column(again, "linkparid"), (std::vector<std::string>{"6", "2"}));
}

TEST_F(QueryTest, StableOrderKeepsTableOrderOnTies) {
  WorkArea& out = Query::from(s->area("linkpar")).order_by({"bookseq"}).into_cursor(*s, "c");
  // bookseq 10 is shared by 2, 3, 5 and 6, and 20 by 1 and 4; within each group the table order
  // stays. Row 5 appears because deleted rows are not hidden in this test.
  EXPECT_EQ(column(out, "linkparid"), (std::vector<std::string>{"2", "3", "5", "6", "1", "4"}));
  EXPECT_TRUE(out.table().in_memory());
}

TEST_F(QueryTest, InnerJoinOnNumberAndTextKeys) {
  s->set_hide_deleted(true);
  WorkArea& out = Query::from(s->area("linkpar"))
                      .join(s->area("writings"), "writingid")
                      .select({"linkparid", "titleshort", as("writings.book", "wbook"), "book"})
                      .into_cursor(*s, "j");
  // Each paragraph once per matching writing, left rows in table order; writing 3 has none.
  EXPECT_EQ(column(out, "linkparid"), (std::vector<std::string>{"1", "1", "2", "3", "3", "4", "6", "6"}));
  EXPECT_EQ(column(out, "titleshort"),
            (std::vector<std::string>{"Exodus", "Exodus2", "Genesis", "Exodus", "Exodus2", "Genesis", "Exodus", "Exodus2"}));
  EXPECT_EQ(column(out, "book")[0], "GEN");  // the left side wins on equal names
  EXPECT_EQ(column(out, "wbook")[0], "GEN");

  // Text keys match as far as the shorter text reaches: "CCC" meets "CCC2  " and "CCC   ".
  WorkArea& by_book = Query::from(s->area("writings"))
                          .join(s->area("linkpar"), "book")
                          .select({"titleshort", "linkparid"})
                          .into_cursor(*s, "b");
  // Genesis with CCC brings 2 and 3, Exodus with GEN brings 1 and 6, and XYZ matches nothing.
  EXPECT_EQ(column(by_book, "linkparid"), (std::vector<std::string>{"2", "3", "1", "6"}));  // row 5 is hidden
}

TEST_F(QueryTest, GroupDistinctTopAndComputedColumns) {
  // The groups are writing 1 with rows 2 and 4, writing 2 with rows 1, 3 and 6, and writing 3 with
  // the deleted row 5 alone. having sees the finished counts 2, 3 and 1 and drops the last.
  WorkArea& g = Query::from(s->area("linkpar"))
                    .select({"writingid", count("n"), min_of("linkparid", "first"), max_of("book", "lastbook")})
                    .group_by({"writingid"})
                    .having([](const Row& r) { return r.num("n") > 1; })
                    .into_cursor(*s, "g");
  EXPECT_EQ(column(g, "writingid"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(column(g, "n"), (std::vector<std::string>{"2", "3"}));
  EXPECT_EQ(column(g, "first"), (std::vector<std::string>{"2", "1"}));
  EXPECT_EQ(column(g, "lastbook"), (std::vector<std::string>{"EXO", "GEN"}));

  WorkArea& total = Query::from(s->area("linkpar")).where([](const Row&) { return false; }).select({count("n")}).into_cursor(*s, "t");
  // A count without group_by yields one row even when no row passes the filter.
  EXPECT_EQ(column(total, "n"), (std::vector<std::string>{"0"}));

  WorkArea& d = Query::from(s->area("linkpar")).select({"bookseq"}).distinct().top(5).into_cursor(*s, "d");
  // Distinct values stay in the order of their first appearance, and a top larger than the result
  // cuts nothing.
  EXPECT_EQ(column(d, "bookseq"), (std::vector<std::string>{"20", "10"}));

  WorkArea& c = Query::from(s->area("linkpar"))
                    .select({"linkparid", computed("upbook", [](const Row& r) { return Value(upper(trim(r.str("book"))) + "!"); }),
                             computed("half", [](const Row& r) { return Value(r.num("linkparid") / 2); })})
                    .order_by({descending("upbook"), "linkparid"})
                    .top(3)
                    .into_cursor(*s, "c");
  EXPECT_EQ(c.table().field(1).type, FieldType::Character);
  // Row 2 gives "CCC2!", which is 5 long, but top(3) cuts it off before the width is settled, so
  // "GEN!" decides.
  EXPECT_EQ(c.table().field(1).width, 4);  // as wide as the longest value kept
  EXPECT_EQ(column(c, "upbook"), (std::vector<std::string>{"GEN!", "GEN!", "GEN!"}));
  EXPECT_EQ(column(c, "half"), (std::vector<std::string>{"0.5", "2.5", "3"}));
  EXPECT_EQ(Query::from(s->area("linkpar")).count(), 6u);
}

TEST_F(QueryTest, UnknownNamesAreClearErrors) {
  EXPECT_THROW(Query::from(s->area("linkpar")).select({"nosuch"}).count(), XbaseError);
  // titleshort exists in writings, but that table is not joined, so the query cannot order by it.
  EXPECT_THROW(Query::from(s->area("linkpar")).order_by({"titleshort"}).select({"linkparid"}).count(), XbaseError);
  // The name is inside the lambda, so it can only be noticed when the condition runs on a row;
  // with no rows to test there would be nothing to throw.
  EXPECT_THROW(Query::from(s->area("linkpar")).where([](const Row& r) { return r.num("zz") > 0; }).count(), XbaseError);
  // Renaming bookseq to linkparid would give the result two columns of one name.
  EXPECT_THROW(Query::from(s->area("linkpar")).select({"linkparid", as("bookseq", "linkparid")}).count(), XbaseError);
}

TEST_F(QueryTest, JoinOfAFewRowsThroughANumberIndexMatchesTheFullRead) {
  // A large right side with every key twice and one of them deleted; the left side asks for
  // that key, a key held twice, one held by none, and zero.
  support::Rows big;
  std::vector<std::size_t> deleted;
  // Ids run from 0 to 149, each held by two rows 150 apart: 42 by rows 42 and 192, and 0 by rows
  // 150 and 300.
  for (int i = 1; i <= 300; ++i) big.push_back({Value(i % 150), Value("r" + std::to_string(i))});
  deleted.push_back(7 + 150);  // the second row of key 7
  lib.table("big", {{"id", 'N', 6}, {"name", 'C', 6}}, big, deleted);
  lib.table("few", {{"want", 'N', 6}}, {{7}, {42}, {999}, {0}});
  s->set_hide_deleted(true);
  auto joined = [&] {
    WorkArea& out =
        Query::from(s->use("few")).join(s->use("big"), "want", "id").select({"want", "name"}).into_cursor(*s, "j");
    return column(out, "name");
  };
  // Taken before the tag exists, so this is the reading that the later run with an index has to
  // repeat, order included.
  const std::vector<std::string> full = joined();
  EXPECT_EQ(full, (std::vector<std::string>{"r7", "r42", "r192", "r150", "r300"}));
  s->area("big").table().add_tag("id", "id");
  EXPECT_EQ(joined(), full);
}

// A query among the rows that the kept id column puts near an id finds what the same query over
// every row finds: ids the column rounds one way and the query cuts off the other, a blank id,
// rows marked deleted, and row numbers past the table's end.
// The same through a tag on the writing ids, read from its index file.
TEST(QueryAmongRows, RowsNearAnIdGiveTheFullQuerysResult) {
  for (bool tagged : {false, true}) {
    support::TempLibrary lib;
    const auto path =
        lib.table("sections", {{"sectionid", 'N', 6}, {"writingid", 'N', 8, 2}},
                  {{1, 7}, {2, 7.6}, {3, 6.5}, {4, 8}, {5, 7.99}, {6, 7}, {7, 9}, {8, 6.99}, {9, Value()}, {10, 7}}, {6});
    if (tagged) Table::open(path)->add_tag("writingid", "writingid");
    Session s(lib.folder());
    WorkArea& sections = s.use("sections");
    ASSERT_EQ(has_id_tag(sections.table(), "writingid"), tagged);
    auto ids = [&](WorkArea& w) { return column(w, "sectionid"); };
    for (bool hide : {false, true}) {
      s.set_hide_deleted(hide);
      for (long long id : {0LL, 6LL, 7LL, 8LL, 9LL}) {
        auto of = [id](const Row& r) { return r.id("writingid") == id; };
        const auto all = ids(Query::from(sections).where(of).into_cursor(s, "all"));
        std::vector<std::size_t> near = rows_near(sections.shared_table(), "writingid", id);
        near.push_back(99);
        const auto among = ids(Query::from(sections, near).where(of).into_cursor(s, "among"));
        EXPECT_EQ(among, all) << id << (hide ? " hiding deleted rows" : "") << (tagged ? " through the tag" : "");
      }
    }
    // The other rows are passed over: a blank id reads as 0.
    EXPECT_EQ(rows_near(sections.shared_table(), "writingid", 0), std::vector<std::size_t>{9});
    EXPECT_EQ(rows_near(sections.shared_table(), "writingid", 20), std::vector<std::size_t>{});
    EXPECT_EQ(ids(Query::from(sections, {}).into_cursor(s, "none")), std::vector<std::string>{});
  }
}
