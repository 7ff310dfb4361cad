/*
 * Runs the start's repair functions one at a time against small libraries on disk. Each test fills
 * the row vectors of a StartLibrary or lays extra tables, and only then calls run(), which writes
 * the vectors and opens a session on the folder. The repair gets run->env, changes the tables
 * through that session and reports to the recording UI; the test then reads whole columns back in
 * record order. Assigning to a vector drops the fixture's default rows, while push_back keeps
 * them. Several tests call a repair twice to show that finished work is recognised.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "startup/repairs.h"
#include "startup/startup_fixture.h"
#include "xbase/text.h"

namespace tessarine::startup::testing {
namespace {

using ::testing::ElementsAre;
using xbase::Value;

TEST(FixLinkpar, NumbersEveryRowWithoutAnIdAndSkipsIdsInUse) {
  StartLibrary lib;
  // Rows 5, 6, 7 and 10 have id 0. Numbering starts at 430001, passes over 430002 because row 2
  // already holds it, and goes on with 430003, 430004 and 430005. A plain counter would produce a
  // duplicate here.
  lib.paragraphs = {paragraph(1, 1, 1),      paragraph(430002, 1, 1), paragraph(3, 1, 1), paragraph(4, 1, 1),
                    paragraph(0, 1, 1),      paragraph(0, 1, 1),      paragraph(0, 1, 1), paragraph(8, 1, 1),
                    paragraph(9, 1, 1),      paragraph(0, 1, 1)};
  auto run = lib.run();
  fixlinkpar(run->env);
  EXPECT_THAT(numbers(run->session, "linkpar", "linkparid"),
              ElementsAre(1, 430002, 3, 4, 430001, 430003, 430004, 8, 9, 430005));
  // Made once: a second start finds no row without an id.
  fixlinkpar(run->env);
  EXPECT_EQ(numbers(run->session, "linkpar", "linkparid").back(), 430005);
}

TEST(FixEwtn, AudioLinksEndInMp3AndEmptyLinksStayEmpty) {
  // The last three characters give way to mp3 after blanks are trimmed: "  c.wav " becomes c.wav
  // and then c.mp3. A text shorter than three characters is replaced whole, so ab gives mp3, while
  // an empty link gets no ending.
  struct Case {
    const char* link;
    const char* expected;
  } cases[] = {{"x.ram", "x.mp3"}, {"a.mp3", "a.mp3"}, {"b.MP3", "b.mp3"}, {"", ""}, {"ab", "mp3"}, {"  c.wav ", "c.mp3"}};
  for (const auto& c : cases) EXPECT_EQ(audio_link(c.link), c.expected) << c.link;

  StartLibrary lib;
  // Row 2 has no link and must stay empty. Row 4 belongs to writing 1, so its .ram ending stays
  // although that of row 1 changes.
  lib.paragraphs = {paragraph(1, 200, 3737, "", 1, "", 0, 0, "one.ram"), paragraph(2, 200, 3737, "", 2),
                    paragraph(3, 200, 3737, "", 3, "", 0, 0, "three.wma"), paragraph(4, 9, 1, "", 1, "", 0, 0, "x.ram")};
  auto run = lib.run();
  fixewtn(run->env);
  EXPECT_THAT(texts(run->session, "linkpar", "link1"), ElementsAre("one.mp3", "", "three.mp3", "x.ram"));
  EXPECT_THAT(run->ui.transients, ElementsAre("Updating Audio Links", "Ready"));
  // Cleared so that the second call is judged alone: with the links already ending in mp3 it must
  // not even announce itself.
  run->ui.transients.clear();
  fixewtn(run->env);
  EXPECT_TRUE(run->ui.transients.empty());
}

TEST(FixSumm, MovesTheSummaryParagraphsOnceAndOnlyFromItsOldSection) {
  StartLibrary lib;
  // A row moves to section 12794 only if it has both section 12174 and writing 816. Rows 1 and 3
  // do; row 2 has the writing but section 55, row 4 the section but writing 1.
  lib.paragraphs = {paragraph(1, 12174, 816), paragraph(2, 55, 816), paragraph(3, 12174, 816), paragraph(4, 12174, 1)};
  lib.sections = {{Value(12174), Value(816)}, {Value(12174), Value(1)}, {Value(55), Value(816)}};
  auto run = lib.run();
  fixsumm(run->env);
  EXPECT_THAT(numbers(run->session, "linkpar", "sectionid"), ElementsAre(12794, 55, 12794, 12174));
  // The old section row stays in its place with writing 0, which detaches it from writing 816.
  EXPECT_THAT(numbers(run->session, "sections", "writingid"), ElementsAre(0, 1, 816));
}

TEST(FixSumm, RunsAtEveryStartWhenTheFirstParagraphLiesElsewhere) {
  StartLibrary lib;
  // The first paragraph of writing 816 is in neither the old nor the new section. That must not
  // pass for finished work: row 2 still moves.
  lib.paragraphs = {paragraph(1, 55, 816), paragraph(2, 12174, 816)};
  auto run = lib.run();
  fixsumm(run->env);
  EXPECT_THAT(numbers(run->session, "linkpar", "sectionid"), ElementsAre(55, 12794));
}

TEST(FixAudio, RemovesTheWritingItsSectionsAndTheirConvertRowsButKeepsParagraphs) {
  StartLibrary lib;
  lib.writings.push_back(writing(3736, 1, "Removed"));
  // Two sections, so the removal must go on past the first match. In sectconv the row of section 5
  // lies between theirs and has to survive.
  lib.sections.push_back({Value(900), Value(3736)});
  lib.sections.push_back({Value(901), Value(3736)});
  lib.paragraphs.push_back(paragraph(90, 900, 3736, "kept"));
  lib.lib.table("sectconv", layout::sectconv, {{Value(900), Value("Baptist")}, {Value(5), Value("Other")}, {Value(901), Value("x")}});
  auto run = lib.run();
  fixaudio(run->env);
  // numbers() gives one entry for each record up to record_count, so the removed row must no
  // longer be counted; blanking its fields would not be enough.
  EXPECT_EQ(numbers(run->session, "writings", "writingid").size(), lib.writings.size() - 1);
  for (long long w : numbers(run->session, "sections", "writingid")) EXPECT_NE(w, 3736);
  EXPECT_THAT(numbers(run->session, "sectconv", "sectionid"), ElementsAre(5));
  EXPECT_EQ(numbers(run->session, "linkpar", "writingid").back(), 3736);
}

TEST(FixMaps, RepairsMapRowsUnlessTheFirstOneIsRepaired) {
  const std::string page7 = "/main_pages/map_pages/map7.htm";
  for (bool first_repaired : {false, true}) {
    StartLibrary lib;
    // Row 1 has no map key and is left alone. Row 2 is the first with a key and decides for the
    // table: if it holds its finished page link, row 3 keeps "old" although it is not repaired.
    lib.lib.table("images", layout::images,
                  {{Value(1), Value(""), Value("plain")},
                   {Value(2), Value("7"), Value(first_repaired ? page7 : "old")},
                   {Value(3), Value("12"), Value("old")}});
    auto run = lib.run();
    fixmaps(run->env);
    auto links = texts(run->session, "images", "link1");
    auto pictures = texts(run->session, "images", "imageurl");
    EXPECT_EQ(links[0], "plain");
    if (first_repaired) {
      EXPECT_EQ(links[2], "old");
    } else {
      EXPECT_EQ(links[1], page7);
      EXPECT_EQ(pictures[1], "/images/maps/7.jpg");
      EXPECT_EQ(links[2], "/main_pages/map_pages/map12.htm");
      EXPECT_EQ(pictures[2], "/images/maps/12.jpg");
    }
  }
}

TEST(FixGw, WritesVerseLinksAndGivesEachSectionsFirstRowItsFirstVerse) {
  StartLibrary lib;
  lib.lib.table("books", layout::books, {{Value("Matthew"), Value(40), Value(47)}, {Value("Mark"), Value(41), Value(48)}});
  // The third books column supplies book_id: 47 for Matthew, 48 for Mark. Row 3 opens section 5837
  // at 1:25, but the next row is 2:1, so its link gets chapter 2. The version follows the writing,
  // 31 for 807 and 49 for 809; the row of writing 811 keeps its text.
  lib.paragraphs = {paragraph(1, 5836, 807, "", 1, "Matthew", 1, 1, "old"),
                    paragraph(2, 5836, 807, "", 2, "Matthew", 1, 2),
                    paragraph(3, 5837, 807, "", 3, "Matthew", 1, 25),
                    paragraph(4, 5837, 807, "", 4, "Matthew", 2, 1),
                    paragraph(5, 7000, 809, "", 1, "Mark", 3, 1),
                    paragraph(6, 8000, 811, "", 1, "Mark", 3, 1, "kjv")};
  auto run = lib.run();
  fixgw(run->env);
  auto p = [](int book, int chapter, int version) {
    return "/passage/?book_id=" + std::to_string(book) + "&chapter=" + std::to_string(chapter) +
           "&version=" + std::to_string(version);
  };
  EXPECT_THAT(texts(run->session, "linkpar", "link1"),
              ElementsAre(p(47, 1, 31), p(47, 1, 31), p(47, 2, 31), p(47, 2, 31), p(48, 3, 49), "kjv"));
  EXPECT_TRUE(run->ui.shown("Bible Links 2 of 2"));
  EXPECT_EQ(run->ui.transients.back(), "Done");
  run->ui.transients.clear();
  fixgw(run->env);
  EXPECT_TRUE(run->ui.transients.empty());
}

TEST(FixEc, GivesCouncilParagraphsTheirCouncilOnceWhenWriting346IsWrong) {
  StartLibrary lib;
  lib.writings.push_back(writing(347, 2, "Creed"));
  // Writing 346 comes from the default rows and, like 347, names person 2. Paragraphs 1 and 2 take
  // that person in place of 58 and 9; paragraph 3 belongs to writing 807 and keeps 9.
  lib.paragraphs = {paragraph(1, 300, 346, "", 1, "", 0, 0, "", 58), paragraph(2, 301, 347, "", 1, "", 0, 0, "", 9),
                    paragraph(3, 5, 807, "", 1, "", 0, 0, "", 9)};
  auto run = lib.run();
  fixec(run->env);
  EXPECT_THAT(numbers(run->session, "linkpar", "personid"), ElementsAre(2, 2, 9));
  EXPECT_THAT(run->ui.transients, ElementsAre("Correcting Nicaea"));
  run->ui.transients.clear();
  fixec(run->env);
  EXPECT_TRUE(run->ui.transients.empty());
}

TEST(FixMiss, ClearsWritingsWithoutParagraphsWhileWriting394HasATitle) {
  StartLibrary lib;
  lib.writings = {writing(394, 1, "Duplicate"), writing(500, 1, "Has text"), writing(501, 1, "Empty")};
  // A paragraph counts even with empty text: 394 has one and keeps its title. Writing 501 has
  // none, so its title is emptied and its person set to 0, while the row itself remains.
  lib.paragraphs = {paragraph(1, 1, 500, "x"), paragraph(2, 1, 394, "")};
  auto run = lib.run();
  fixmiss(run->env);
  EXPECT_THAT(texts(run->session, "writings", "titleshort"), ElementsAre("Duplicate", "Has text", ""));
  EXPECT_THAT(numbers(run->session, "writings", "personid"), ElementsAre(1, 1, 0));
  EXPECT_TRUE(run->ui.shown("Removing duplicates 3 of 3"));
  EXPECT_EQ(run->ui.transients.back(), "Ready");
}

TEST(FixNrsv2, HoldsTheNrsvLocallyAtEveryStart) {
  StartLibrary lib;
  lib.writings = {writing(813, 1, "NRSV", "Y")};
  auto run = lib.run();
  fixnrsv2(run->env);
  EXPECT_THAT(texts(run->session, "writings", "web"), ElementsAre(""));
}

TEST(AsvFix, CopiesAlignedRowsAndSections) {
  StartLibrary lib;
  // The fix table starts at id 40, which is record 2 of linkpar, so equal record numbers do not
  // pair the rows; equal ids do.
  lib.paragraphs = {paragraph(1, 5, 1, "other"), paragraph(40, 100, 3760, "", 1, "Psalms", 115, 1),
                    paragraph(41, 100, 3760, "old", 2, "Psalms", 115, 2)};
  lib.lib.table("asvfix", layout::linkpar,
                {paragraph(40, 100, 3760, "Not unto us", 1, "Psalms", 115, 1),
                 paragraph(41, 100, 3760, "But unto thy name", 2, "Psalms", 115, 2)});
  lib.sections = {{Value(100), Value(3760), Value("Psalm 115 old")}};
  lib.lib.table("asvsect", layout::sections, {{Value(100), Value(3760), Value("Psalm 115")}});
  auto run = lib.run();
  asvfix(run->env);
  EXPECT_THAT(texts(run->session, "linkpar", "partext"), ElementsAre("other", "Not unto us", "But unto thy name"));
  EXPECT_THAT(texts(run->session, "sections", "subtitle1"), ElementsAre("Psalm 115"));
  EXPECT_THAT(run->ui.transients, ElementsAre("ASV fix", "Ready"));
}

TEST(AsvFix, AMisalignedRowCopiesNothingAndTheStartGoesOn) {
  StartLibrary lib;
  lib.paragraphs = {paragraph(40, 100, 3760, "", 1, "Psalms", 115, 1), paragraph(41, 100, 3760, "old", 2)};
  // The first pair agrees on id 40, the second sets 41 against 99. Row 40 must keep its empty text
  // too, so a match at the start is not enough to begin copying.
  lib.lib.table("asvfix", layout::linkpar, {paragraph(40, 100, 3760, "Not unto us"), paragraph(99, 100, 3760, "x")});
  lib.lib.table("asvsect", layout::sections);
  auto run = lib.run();
  EXPECT_NO_THROW(asvfix(run->env));
  EXPECT_THAT(run->ui.waits, ElementsAre("Not right"));
  EXPECT_THAT(texts(run->session, "linkpar", "partext"), ElementsAre("", "old"));
}

}  // namespace
}  // namespace tessarine::startup::testing
