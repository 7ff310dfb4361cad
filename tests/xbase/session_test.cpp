/*
 * Checks how a session opens tables and how a work area moves through them, finds rows and changes
 * them. A Session opens tables of one folder and hands out references to work areas; an area holds
 * the current row, the order, the filter and the relations, and reaches the stored data through
 * table(). An index takes two steps: add_tag creates it and set_order makes the area follow it,
 * and seek needs an order in force. Hiding deleted rows is set on the session and reaches areas
 * that are already open.
 */
#include <gtest/gtest.h>

#include "support/fixture.h"
#include "xbase/session.h"
#include "xbase/text.h"

using namespace tessarine;
using namespace tessarine::xbase;

namespace {
// Visits rows as the area shows them, so order, filter and hidden rows all shape the result. It
// leaves the area at its end.
std::vector<long long> walk(WorkArea& w, const char* field = "id") {
  std::vector<long long> ids;
  for (w.go_top(); !w.eof(); w.skip()) ids.push_back(w.id(field));
  return ids;
}
}  // namespace

TEST(WorkArea, DeletedRowsVisibleUntilHidden) {
  support::TempLibrary lib;
  lib.table("t", {{"id", 'N', 5}}, {{1}, {2}, {3}, {4}}, {1, 3});
  Session s(lib.folder());
  WorkArea& t = s.use("T");
  EXPECT_EQ(t.alias(), "t");
  EXPECT_EQ(walk(t), (std::vector<long long>{1, 2, 3, 4}));
  // Set after the area was opened, and the next walk already obeys it.
  s.set_hide_deleted(true);
  EXPECT_EQ(walk(t), (std::vector<long long>{2, 4}));
  t.go_top();
  EXPECT_EQ(t.recno(), 2u);
  EXPECT_EQ(t.reccount(), 4u);  // counts them always
  t.go_bottom();
  EXPECT_EQ(t.recno(), 4u);
  t.skip(-1);
  EXPECT_EQ(t.recno(), 2u);
  // Row 2 is the first visible row, so stepping back raises bof but leaves the pointer there.
  t.skip(-1);
  EXPECT_TRUE(t.bof());
  EXPECT_EQ(t.recno(), 2u);
  t.go(3);  // go reaches any row
  EXPECT_EQ(t.id("id"), 3);
  EXPECT_TRUE(t.deleted());
  t.skip();
  EXPECT_EQ(t.recno(), 4u);
  t.skip();
  EXPECT_TRUE(t.eof());
  // The end position is one past the last row, 4 + 1 = 5, counted with the deleted rows.
  EXPECT_EQ(t.recno(), 5u);
  EXPECT_EQ(t.num("id"), 0);  // blank at the end
  // The area stands at its end, so a hit shows that locate starts again from the top. Row 3 also
  // has an id above 2 but is hidden.
  EXPECT_TRUE(t.locate([](const WorkArea& w) { return w.id("id") > 2; }));
  EXPECT_EQ(t.recno(), 4u);
  // Row 1 would match but is deleted, and a failed locate leaves the area at its end.
  EXPECT_FALSE(t.locate([](const WorkArea& w) { return w.id("id") == 1; }));
  EXPECT_TRUE(t.eof());
  EXPECT_THROW(t.go(9), XbaseError);
}

TEST(WorkArea, EmptyTableIsAtBothEnds) {
  support::TempLibrary lib;
  lib.table("t", {{"id", 'N', 5}});
  Session s(lib.folder());
  WorkArea& t = s.use("t");
  EXPECT_TRUE(t.eof());
  EXPECT_TRUE(t.bof());
  // Steps in either direction on an empty table do nothing and do not throw.
  t.skip();
  t.skip(-1);
  EXPECT_TRUE(t.eof());
  t.replace("id", 5);  // nothing to replace at the end
  // The new row becomes the current one, so the replace that follows has a row to write to.
  t.append_blank();
  EXPECT_FALSE(t.eof());
  t.replace("id", 5);
  EXPECT_EQ(walk(t), (std::vector<long long>{5}));
}

TEST(WorkArea, LocateAndContinueFollowOrderAndFilter) {
  support::TempLibrary lib;
  lib.table("t", {{"id", 'N', 5}, {"book", 'C', 6}}, {{5, "CCC2"}, {1, "GEN"}, {4, "CCC"}, {2, "CC"}, {3, "CCC"}});
  Session s(lib.folder());
  WorkArea& t = s.use("t");
  // Matches as far as "CCC" reaches: the stored "CCC2" counts as a hit, the shorter "CC" does not.
  auto is_ccc = [](const WorkArea& w) { return search_equal(w.str("book"), "CCC"); };
  std::vector<long long> hits;
  // continue_locate takes no condition; it carries on with the one last given to locate, from the
  // row after the hit.
  for (bool f = t.locate(is_ccc); f; f = t.continue_locate()) hits.push_back(t.id("id"));
  EXPECT_EQ(hits, (std::vector<long long>{5, 4, 3}));
  t.table().add_tag("id", "id");
  // Tag names are found in either case: it was added as "id".
  t.set_order("ID");
  hits.clear();
  for (bool f = t.locate(is_ccc); f; f = t.continue_locate()) hits.push_back(t.id("id"));
  EXPECT_EQ(hits, (std::vector<long long>{3, 4, 5}));
  t.set_filter([](const WorkArea& w) { return w.id("id") != 4; });
  EXPECT_EQ(walk(t), (std::vector<long long>{1, 2, 3, 5}));
  hits.clear();
  for (bool f = t.locate(is_ccc); f; f = t.continue_locate()) hits.push_back(t.id("id"));
  EXPECT_EQ(hits, (std::vector<long long>{3, 5}));
  t.clear_filter();
  // Both the filter and the order have to go before the walk shows the plain table order again.
  t.set_order_off();
  EXPECT_EQ(walk(t), (std::vector<long long>{5, 1, 4, 2, 3}));
}

TEST(WorkArea, SeekOnTextAndNumberTags) {
  support::TempLibrary lib;
  lib.table("t", {{"id", 'N', 5}, {"book", 'C', 6}},
            {{30, "GEN"}, {10, "CCC2"}, {20, "CCC"}, {10, "EXO"}, {40, "CCC"}}, {3});
  Session s(lib.folder());
  WorkArea& t = s.use("t");
  t.table().add_tag("id", "id");
  t.table().add_tag("book", "book");
  // Creating the tags does not choose one; seek throws until set_order has been called.
  EXPECT_THROW(t.seek(10), XbaseError);  // no order set
  t.set_order("book");
  struct Case {
    Value key;
    bool found;
    std::size_t recno;
  };
  const Case text_cases[] = {
      {"CCC", true, 3},      // first in key order: "CCC   " rows (3, 5) before "CCC2  "
      {"CCC2", true, 2},
      {"CC", true, 3},       // a key that begins with the text
      {"CCC2XYZ", false, 0}, // longer than what is stored
      {"ZZZ", false, 0},
      {"", true, 3},         // the empty text matches the first key
  };
  for (const auto& c : text_cases) {
    // The key order is "CCC" in rows 3 and 5, "CCC2" in row 2, "EXO" in row 4, then "GEN" in row
    // 1. Deleted row 3 is still visible in this loop, so it is the first hit.
    EXPECT_EQ(t.seek(c.key), c.found) << c.key.text();
    EXPECT_EQ(t.found(), c.found);
    if (c.found) EXPECT_EQ(t.recno(), c.recno) << c.key.text();
    else EXPECT_TRUE(t.eof());
  }
  // A number is refused as a key on a text tag, whereas a text on a number tag is converted, as
  // the last check shows.
  EXPECT_THROW(t.seek(10), XbaseError);
  s.set_hide_deleted(true);
  ASSERT_TRUE(t.seek("CCC"));
  EXPECT_EQ(t.recno(), 5u);  // the deleted row is passed over
  t.set_order("id");
  ASSERT_TRUE(t.seek(10));
  EXPECT_EQ(t.recno(), 2u);  // equal keys in table order
  t.skip();
  EXPECT_EQ(t.recno(), 4u);
  t.skip();
  EXPECT_EQ(t.recno(), 1u);  // 20 is deleted
  // Numbers have to be equal as a whole: 1 does not find 10 the way "CC" finds "CCC".
  EXPECT_FALSE(t.seek(1));
  EXPECT_FALSE(t.seek(10.5));
  EXPECT_TRUE(t.seek("40"));  // a text key on a number tag is its value
}

TEST(WorkArea, OrderTiesKeepTableOrderAfterWrites) {
  support::TempLibrary lib;
  lib.table("t", {{"id", 'N', 5}, {"grp", 'N', 3}}, {{1, 2}, {2, 1}, {3, 2}, {4, 1}});
  Session s(lib.folder());
  WorkArea& t = s.use("t", OpenMode::Exclusive);
  t.table().add_tag("grp", "grp");
  t.set_order("grp");
  // Group 1 holds ids 2 and 4, group 2 holds 1 and 3, and inside a group the rows keep their table
  // order.
  EXPECT_EQ(walk(t), (std::vector<long long>{2, 4, 1, 3}));
  t.append_blank();
  t.replace("id", 5);
  // Changing the field that the order is built on moves the row within the order, but the area
  // stays on that row.
  t.replace("grp", 1);
  t.go(1);
  t.replace("grp", 1);  // row 1 joins the first group, in its table place
  EXPECT_EQ(walk(t), (std::vector<long long>{1, 2, 4, 5, 3}));
  t.go(2);
  t.delete_row();
  t.pack();
  // Packing drops row 2 and renumbers the rows behind it, so the tag has to match the new record
  // numbers: group 1 is now ids 1, 4 and 5.
  EXPECT_EQ(walk(t), (std::vector<long long>{1, 4, 5, 3}));
  EXPECT_EQ(t.reccount(), 4u);
  t.zap();
  EXPECT_TRUE(t.eof());
  EXPECT_EQ(t.reccount(), 0u);
  // The order set before zap stays in force, and the emptied tag takes in new rows.
  t.append_blank();
  t.replace("id", 9);
  EXPECT_EQ(walk(t), (std::vector<long long>{9}));
}

TEST(WorkArea, RelationsMoveChildrenToTheirFirstMatchingRow) {
  support::TempLibrary lib;
  lib.table("sections", {{"sectionid", 'N', 5}, {"writingid", 'N', 5}, {"book", 'C', 6}},
            {{10, 1, "CCC"}, {20, 2, "GEN"}, {30, 9, "ZZZ"}, {40, 1, "CC"}});
  lib.table("linkpar", {{"linkparid", 'N', 5}, {"sectionid", 'N', 5}},
            {{100, 20}, {101, 10}, {102, 20}, {103, 10}, {104, 40}});
  lib.table("writings", {{"writingid", 'N', 5}, {"title", 'C', 8}}, {{2, "Two"}, {1, "One"}});
  lib.table("books", {{"book", 'C', 8}, {"name", 'C', 10}}, {{"CCC2", "Catechism"}, {"CCC", "Plain"}, {"GEN", "Genesis"}});
  Session s(lib.folder());
  WorkArea& lp = s.use("linkpar");
  lp.table().add_tag("sectionid", "sectionid");
  // The relation's value is looked up in the child's current order, so each child gets its tag and
  // order before the relations are set.
  lp.set_order("sectionid");
  WorkArea& wr = s.use("writings");
  wr.table().add_tag("writingid", "writingid");
  wr.set_order("writingid");
  WorkArea& bk = s.use("books");
  bk.table().add_tag("book", "book");
  bk.set_order("book");
  WorkArea& sec = s.use("sections");
  sec.set_relation("linkpar", [](const WorkArea& w) { return w.get("sectionid"); });
  sec.set_relation("writings", [](const WorkArea& w) { return w.get("writingid"); });
  // Trimmed, so the key can match as the beginning of a longer one; with its padding to 6, "CC"
  // would not reach "CCC".
  sec.set_relation("books", [](const WorkArea& w) { return Value(trim(w.str("book"))); });
  sec.go_top();
  EXPECT_EQ(lp.id("linkparid"), 101);  // first of section 10's rows, in table order
  EXPECT_EQ(trim(wr.str("title")), "One");
  EXPECT_EQ(trim(bk.str("name")), "Plain");  // "CCC" sorts before "CCC2"
  sec.skip();
  EXPECT_EQ(lp.id("linkparid"), 100);
  EXPECT_EQ(trim(wr.str("title")), "Two");
  EXPECT_EQ(trim(bk.str("name")), "Genesis");
  // A locate on the parent moves the children as well, just as go_top, skip and go do.
  sec.locate([](const WorkArea& w) { return w.id("sectionid") == 30; });
  EXPECT_TRUE(lp.eof());  // no paragraph: the child stands at its end
  EXPECT_TRUE(wr.eof());
  EXPECT_TRUE(bk.eof());
  sec.go(4);
  EXPECT_EQ(lp.id("linkparid"), 104);
  EXPECT_EQ(trim(bk.str("name")), "Plain");  // "CC" finds the first key that begins with it
  // Row 104 belongs to section 40, the last key in the child's order, so one step brings the child
  // to its end. The parent does not move.
  lp.skip();
  EXPECT_TRUE(lp.eof());  // a child walks on in its own order
  sec.skip();
  EXPECT_TRUE(sec.eof());
  EXPECT_TRUE(lp.eof());
  sec.clear_relations();
  sec.go_top();
  // Section 10 would have moved the child to row 101; it stays at its end because the relation is
  // gone.
  EXPECT_TRUE(lp.eof());
}

TEST(WorkArea, CopyRowAndAppendByFieldName) {
  support::TempLibrary lib;
  lib.table("linkpar", {{"linkparid", 'N', 6}, {"partext", 'M'}, {"bookseq", 'N', 5}}, {{7, "text seven", 3}});
  lib.table("bookmark", {{"bookmarkid", 'N', 6}, {"linkparid", 'N', 6}, {"partext", 'M'}, {"note", 'C', 10}},
            {{1, 0, "", "keep me"}});
  Session s(lib.folder());
  WorkArea& lp = s.use("linkpar");
  WorkArea& bm = s.use("bookmark");
  // Fields are paired by name: linkparid and partext are copied, bookseq has no partner, and
  // bookmarkid and note keep what they had.
  bm.copy_row_from(lp);
  EXPECT_EQ(bm.id("bookmarkid"), 1);
  EXPECT_EQ(bm.id("linkparid"), 7);
  EXPECT_EQ(bm.str("partext"), "text seven");
  // A character field comes back padded to its full width, while the memo above comes back at its
  // own length.
  EXPECT_EQ(bm.str("note"), "keep me   ");
  EXPECT_EQ(bm.append_from(lp.table()), 1u);
  EXPECT_EQ(bm.reccount(), 2u);
  bm.go(2);
  EXPECT_EQ(bm.id("linkparid"), 7);
  // In an appended row a field without a partner is blank, not taken over from the row before.
  EXPECT_EQ(bm.str("note"), std::string(10, ' '));
}

TEST(Session, OpensOnDemandAndGuardsTheSelection) {
  support::TempLibrary lib;
  lib.table("Writings", {{"writingid", 'N', 5}}, {{1}, {2}});
  lib.table("person", {{"personid", 'N', 5}}, {{7}});
  Session s(lib.folder());
  WorkArea& w = s.use("writings");
  w.skip();
  EXPECT_EQ(&s.use("WRITINGS"), &w);  // already open: selected, not reopened
  // The skip above moved to row 2; opening the table again would have put the area back on row 1.
  EXPECT_EQ(w.recno(), 2u);
  {
    // Restores the selected area when the block ends, whatever was selected inside it.
    Session::SelectGuard guard(s);
    s.use("person");
    EXPECT_EQ(s.selected(), "person");
  }
  EXPECT_EQ(s.selected(), "writings");
  EXPECT_EQ(&s.current(), &w);
  // select wants an area that is open, while use would also open a table from the folder; neither
  // name exists, so both throw.
  EXPECT_THROW(s.select("nothere"), XbaseError);
  EXPECT_THROW(s.use("nothere"), XbaseError);
  WorkArea& again = s.reopen("writings", OpenMode::Exclusive, "w2");
  EXPECT_EQ(again.table().mode(), OpenMode::Exclusive);
  WorkArea& made = s.create("lstwriters", {{"name", FieldType::Character, 20, 0}});
  made.append_blank();
  made.replace("name", "Augustine");
  // Closing first makes the next use read the row back from the table's file instead of returning
  // the open area.
  s.close("lstwriters");
  EXPECT_EQ(trim(s.use("LSTWRITERS").str("name")), "Augustine");
  WorkArea& cur = s.create_cursor("cur", {{"x", FieldType::Numeric, 3, 0}});
  EXPECT_TRUE(cur.table().in_memory());
  // A new cursor becomes the selected area without a call to select.
  EXPECT_EQ(s.selected(), "cur");
}
