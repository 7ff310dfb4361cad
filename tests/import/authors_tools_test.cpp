// The authors' tools on small libraries.
#include <gtest/gtest.h>

#include "import/authors_tools.h"
#include "import/converters.h"
#include "import_fixture.h"
#include "xbase/text.h"

namespace tessarine::import {
namespace {

using testing::ImportLibrary;

// Gives the links as "linkparid>childid" in record order. The numbers pass through long long
// because std::to_string of a double would write "10.000000".
std::vector<std::string> pairs(const xbase::Table& pp) {
  std::vector<std::string> out;
  for (std::size_t r = 1; r <= pp.record_count(); ++r)
    out.push_back(std::to_string(static_cast<long long>(pp.get(r, "linkparid").number())) + ">" +
                  std::to_string(static_cast<long long>(pp.get(r, "childid").number())));
  return out;
}

// "linkpar - Copy" holds the paragraphs under their old ids and linkpar under the new ones. Id 10
// stays although its text has grown, 11 becomes 21 by its text, 13 becomes 23 by the operator's
// choice, and 14 becomes 24 beyond the row of another writing.
TEST(AuthorsTools, FixPartoparCarriesMarksAndLinksToTheNewIds) {
  ImportLibrary f;
  std::vector<support::Field> lp = {{"linkparid", 'N', 10}, {"writingid", 'N', 10}, {"partext", 'M'}, {"refind", 'C', 1}};
  f.lib.table("linkpar - Copy", lp,
              {{10, 1360, "Same id text", "R"}, {11, 1360, "Moved text", "R"}, {12, 1360, "Unmarked", ""},
               {13, 1360, "Vanished text", "R"}, {14, 1360, "Appended late", "R"}});
  // A paragraph that a re-import appended lies after another writing's row.
  f.lib.table("linkpar", lp,
              {{10, 1360, "Same id text, longer now", ""}, {21, 1360, "Moved text", ""}, {22, 1360, "Unmarked", ""},
               {23, 1360, "Rewritten", ""}, {30, 1, "Appended late, in another writing", ""}, {24, 1360, "Appended late", ""}});
  // Links may stand in both directions, so an old id has to be replaced in either column: 11>501
  // and 501>11 become 21>501 and 501>21.
  f.lib.table("partopar", {{"linkparid", 'N', 10}, {"childid", 'N', 10}},
              {{10, 500}, {500, 10}, {11, 501}, {501, 11}, {13, 502}, {14, 503}});
  // The operator picks the fourth paragraph for the one no text finds.
  f.ui.on_dialog(ParagraphPick::kKind, [](platform::Dialog& d) {
    auto& pick = static_cast<ParagraphPick&>(d);
    EXPECT_EQ(pick.text, "Vanished text");
    // Counted from 0, so 3 is the fourth paragraph, id 23.
    pick.chosen = 3;
    d.release();
  });
  EXPECT_TRUE(tsfixpartopar(f.env));
  EXPECT_EQ(pairs(f.session.use("partopar").table()),
            (std::vector<std::string>{"10>500", "500>10", "21>501", "501>21", "23>502", "24>503"}));
  const xbase::Table& now = f.session.use("linkpar").table();
  std::vector<std::string> marks;
  for (std::size_t r = 1; r <= now.record_count(); ++r) marks.push_back(now.get(r, "refind").text());
  // In record order 10, 21, 22, 23, 30, 24. Paragraph 22 stays blank because its old row 12 had no
  // mark, and 30 because it belongs to another writing. An empty mark reads as one space, the
  // width of the field.
  EXPECT_EQ(marks, (std::vector<std::string>{"R", "R", " ", "R", " ", "R"}));
}

TEST(AuthorsTools, TsloadWritesARunCommandPerTsRoutine) {
  ImportLibrary f;
  RoutineRegistry registry;
  EXPECT_TRUE(tsload(f.env, registry));
  EXPECT_EQ(read_file(f.lib.folder() / "test.txt"), "");
  auto none = [](common::Env&) { return true; };
  registry.add("tsb", none);
  registry.add("canon", none);
  registry.add("TSA_one", none);
  EXPECT_TRUE(tsload(f.env, registry));
  // "canon" is left out for want of the ts prefix, which is matched in either case. The names come
  // out in lower case and sorted, although "TSA_one" was added last.
  EXPECT_EQ(read_file(f.lib.folder() / "test.txt"), "DO tsa_one\r\nDO tsb\r\n");
}

TEST(AuthorsTools, HtmlitDumpsTheWritingAndTidiesSectionTitles) {
  ImportLibrary f;
  f.lib.table("person", {{"personid", 'N', 10}, {"name", 'C', 60}}, {{7, "A Writer"}});
  f.lib.table("writings", {{"writingid", 'N', 10}, {"personid", 'N', 10}, {"titlelong", 'C', 100}},
              {{3654, 7, "The Long Title"}});
  // The heading written is longsub: section 2 has none and gets an empty H3, although its
  // subtitle1 is "Two".
  f.lib.table("sections", {{"sectionid", 'N', 10}, {"subtitle1", 'C', 100}, {"longsub", 'C', 200}},
              {{1, "Chapter One", "Chapter One"}, {2, "Two", ""}});
  // Paragraph 3 was appended by a re-import, after another writing's row.
  f.lib.table("linkpar",
              {{"linkparid", 'N', 10}, {"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"partext", 'M'}, {"par", 'N', 10}},
              {{1, 1, 3654, "Chapter One: the beginning", 1}, {2, 1, 3654, "Body one", 2}, {3, 2, 3654, "Body two", 4},
               {4, 9, 1, "Another writing", 1}, {5, 1, 3654, "Body one, continued", 3}});
  EXPECT_TRUE(htmlit(f.env));
  // The repeated heading is not written again; a section without a heading keeps its text.
  EXPECT_EQ(read_file(f.lib.folder() / "temp.htm"),
            "<H1>The Long Title</H1>\r\n<H2>A Writer</H2>\r\n<H3>Chapter One</H3>\r\n<P>Body one</P>\r\n"
            "<P>Body one, continued</P>\r\n<H3></H3>\r\n<P>Body two</P>\r\n");
  // The first paragraph begins with the section's title, so its full text replaces the shorter
  // longsub, while the page written above still has the old heading.
  EXPECT_EQ(xbase::trim(f.session.use("sections").table().get(1, "longsub").text()), "Chapter One: the beginning");
}

}  // namespace
}  // namespace tessarine::import
