/*
 * Tests fixcan1(), which rebuilds the sections of writing 1371 from the headings in the canon
 * table and renumbers its paragraphs. Tests give CanonLibrary the canon lines, run the repair and
 * read linkpar and sections back in table order, where the rows of another writing must come
 * through unchanged. Canon lines and paragraphs correspond by position, while a heading's link is
 * found by its text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "startup/repairs.h"
#include "startup/startup_fixture.h"

namespace tessarine::startup::testing {
namespace {

using ::testing::ElementsAre;
using xbase::Value;

// Makes a row as wide as the layout and fills f1 and par by name, so the column order doesn't
// matter. Both names must be in the layout: for any other, at() gives layout.size(), an index past
// the end of the row.
support::Rows::value_type canon_row(const std::string& f1, long long par) {
  const auto layout = layout::canon();
  auto at = [&](const char* name) {
    std::size_t i = 0;
    while (i < layout.size() && layout[i].name != name) ++i;
    return i;
  };
  support::Rows::value_type row(layout.size());
  row[at("f1")] = Value(f1);
  row[at("par")] = Value(par);
  return row;
}

struct CanonLibrary : StartLibrary {
  explicit CanonLibrary(std::vector<std::string> canon) {
    support::Rows rows;
    for (std::size_t i = 0; i < canon.size(); ++i) rows.push_back(canon_row(canon[i], static_cast<long long>(i + 1)));
    lib.table("canon", layout::canon(), rows);
    // Rows of writing 5 stand before and after those of 1371, so a repair that ran past either end
    // would show. Paragraph 12 is the only one with a link.
    paragraphs = {paragraph(77, 9, 5, "OTHER"),
                  paragraph(10, 32122, 1371, "Intro text"),
                  paragraph(11, 32123, 1371, "MORE"),
                  paragraph(12, 32123, 1371, "Cann. 1-6 general norms", 0, "", 0, 0, "http://x/c1"),
                  paragraph(13, 32123, 1371, "d"),
                  paragraph(14, 32123, 1371, "e"),
                  paragraph(78, 9, 5, "after")};
    // Writing 1371 has three sections, so a canon with two headings leaves 32124 over.
    sections = {{Value(32122), Value(1371), Value("old 1")},
                {Value(32123), Value(1371), Value("old 2")},
                {Value(32124), Value(1371), Value("old 3")},
                {Value(40000), Value(5), Value("Other writing")}};
  }
};

TEST(FixCan1, HeadingsBecomeSectionsAndSurplusSectionsGo) {
  CanonLibrary lib({"INTRODUCTION", "more", "Cann. 1-6", "D", "E"});
  auto run = lib.run();
  auto& s = run->session;
  fixcan1(run->env);
  // The five paragraphs get consecutive new ids in table order; 77 and 78 keep theirs.
  EXPECT_THAT(numbers(s, "linkpar", "linkparid"), ElementsAre(77, 743480, 743481, 743482, 743483, 743484, 78));
  EXPECT_THAT(numbers(s, "linkpar", "par"), ElementsAre(0, 1, 2, 3, 4, 5, 0));
  // Paragraphs 1-2 in the first section, 3-5 in the second; the upper-case line before the
  // second section's first paragraph joins it, the other writing's row does not.
  EXPECT_THAT(numbers(s, "linkpar", "sectionid"), ElementsAre(9, 32122, 32123, 32123, 32123, 32123, 9));
  EXPECT_THAT(numbers(s, "sections", "sectionid"), ElementsAre(32122, 32123, 40000));
  EXPECT_THAT(texts(s, "sections", "subtitle1"), ElementsAre("INTRODUCTION", "Cann. 1-6", "Other writing"));
  // The first heading is in no paragraph and has no link; the second has the paragraph's.
  EXPECT_THAT(texts(s, "sections", "sublink1"), ElementsAre("", "http://x/c1", ""));
  // MORE is in section 32123 but stands before the heading's own paragraph and gets no link; d and
  // e come after it and take the link over.
  EXPECT_THAT(texts(s, "linkpar", "link1"), ElementsAre("", "", "", "http://x/c1", "http://x/c1", "http://x/c1", ""));
  EXPECT_FALSE(s.is_open("canon"));
  EXPECT_EQ(run->ui.transients.back(), "Done with update");
  EXPECT_TRUE(run->ui.shown("Correcting Code of Canon Law Table of Contents... 5 of 5"));

  // Run again on the contents it built, it gives the same tables.
  auto sections = numbers(s, "linkpar", "sectionid");
  // Writing 1371 now has two sections for two headings, so this run has none to remove, and MORE
  // must stay in the second.
  fixcan1(run->env);
  EXPECT_EQ(numbers(s, "linkpar", "sectionid"), sections);
  EXPECT_THAT(numbers(s, "sections", "sectionid"), ElementsAre(32122, 32123, 40000));
}

TEST(FixCan1, HeadingWithoutLinkKeepsThePreviousHeadingsLink) {
  CanonLibrary lib({"Cann. 1-6", "x", "GENERAL NORMS LIBER I. DE NORMIS GENERALIBUS", "y", "z"});
  auto run = lib.run();
  fixcan1(run->env);
  EXPECT_THAT(texts(run->session, "sections", "sublink1"), ElementsAre("http://x/c1", "http://x/c1", ""));
  // The closing "(Cann. 1-6)" of the second title is not in its canon line; the repair adds it.
  EXPECT_THAT(texts(run->session, "sections", "subtitle1"),
              ElementsAre("Cann. 1-6", "GENERAL NORMS LIBER I. DE NORMIS GENERALIBUS (Cann. 1-6)", "Other writing"));
}

TEST(FixCan1, ChangesNothingWithoutTextHeadingsOrRoom) {
  struct Case {
    const char* name;
    std::vector<std::string> canon;
    bool online;
  } cases[] = {
      {"still read online", {"INTRODUCTION", "a"}, true},
      {"empty canon", {}, false},
      {"canon without headings", {"a", "b"}, false},
  };
  for (const auto& c : cases) {
    CanonLibrary lib(c.canon);
    // Index 0 is the other writing's row, so index 1 is the first paragraph of 1371; empty text
    // there means it is still read online.
    if (c.online) lib.paragraphs[1] = paragraph(10, 32122, 1371, "");
    auto run = lib.run();
    fixcan1(run->env);
    EXPECT_THAT(numbers(run->session, "linkpar", "linkparid"), ElementsAre(77, 10, 11, 12, 13, 14, 78)) << c.name;
    EXPECT_EQ(numbers(run->session, "sections", "sectionid").size(), 4u) << c.name;
    EXPECT_TRUE(run->ui.transients.empty()) << c.name;
  }
}

TEST(FixCan1, MoreHeadingsThanSectionsNeverTouchAnotherWriting) {
  CanonLibrary lib({"INTRODUCTION", "more", "Cann. 1-6", "D", "Cann. 7", "E"});
  lib.sections = {{Value(32122), Value(1371), Value("old 1")}, {Value(40000), Value(5), Value("Other writing")}};
  // Goes in before row 78, which stays last, and gives the writing six paragraphs for the six
  // canon lines.
  lib.paragraphs.insert(lib.paragraphs.end() - 1, paragraph(15, 32123, 1371, "f"));
  auto run = lib.run();
  fixcan1(run->env);
  // Three headings meet one section: the first takes it, and the other two are neither added as
  // new sections nor written over 40000.
  EXPECT_THAT(texts(run->session, "sections", "subtitle1"), ElementsAre("INTRODUCTION", "Other writing"));
  EXPECT_THAT(numbers(run->session, "sections", "writingid"), ElementsAre(1371, 5));
  for (long long sec : numbers(run->session, "linkpar", "sectionid")) EXPECT_NE(sec, 40000);
}

}  // namespace
}  // namespace tessarine::startup::testing
