/*
 * Tests preload(), which builds the work tables and fills the list tables at a start. The lists
 * depend on each other: the first writer picks the writings, the first translation the books and
 * the first book the chapters, so the order of one list decides what the next one holds. Tests set
 * up source tables before run(), call preload() and read the lists from the session; two of them
 * close all tables and call it again, as a second start would.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "startup/preload.h"
#include "startup/startup_fixture.h"
#include "xbase/text.h"

namespace tessarine::startup::testing {
namespace {

using ::testing::ElementsAre;
using xbase::Value;

std::string bytes(const std::filesystem::path& p) {
  // Binary mode keeps every byte as stored, so the comparison covers the table's header as well as
  // its rows.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Preload, WorkTablesHaveTheirLayoutsAndAreTheSameAtEveryStart) {
  StartLibrary lib;
  auto run = lib.run();
  preload(run->env);
  auto& s = run->session;
  // Refers into the open work area, so it must not be used after close_all() below.
  const auto& ff = s.area("ff").table();
  ASSERT_EQ(ff.fields().size(), 28u);
  EXPECT_TRUE(xbase::iequal(ff.field(0).name, "f1"));
  EXPECT_EQ(ff.field(0).width, 250);
  EXPECT_TRUE(xbase::iequal(ff.field(8).name, "partext"));
  EXPECT_TRUE(xbase::iequal(ff.field(27).name, "refind"));
  EXPECT_EQ(ff.field(23).width, 200);  // link1
  EXPECT_TRUE(ff.has_tag("par"));
  EXPECT_EQ(ff.record_count(), 0u);
  EXPECT_EQ(s.area("historyt").reccount(), 0u);

  auto ranges = texts(s, "ency2", "arange");
  ASSERT_EQ(ranges.size(), 26u);
  // Row 0 begins with "A) " and row 25 with "Z) "; the two ends of the range follow, parted by " -
  // ".
  for (std::size_t i = 0; i < 26; ++i) {
    EXPECT_EQ(ranges[i][0], static_cast<char>('A' + i));
    EXPECT_EQ(ranges[i].substr(1, 2), ") ");
    EXPECT_NE(ranges[i].find(" - "), std::string::npos);
  }
  // Read while the session still has its tables open, so preload() must have written the rows to
  // disk by the time it returns.
  std::string first = bytes(lib.lib.path("ency2.dbf"));
  s.close_all();
  preload(run->env);
  s.close_all();
  EXPECT_EQ(bytes(lib.lib.path("ency2.dbf")), first);
}

TEST(Preload, EachListsFirstRowChoosesTheNextList) {
  StartLibrary lib;
  // Basil comes first once sorted and so chooses the writings. Zeno owns none and is listed all
  // the same.
  lib.persons = {{Value(5), Value("zeno")}, {Value(6), Value("\xC9phrem")}, {Value(7), Value("Basil")}};
  // Writings 10 and 12 are Basil's, stored against title order. Writing 22 has "Bibles" and still
  // counts as a translation, so the match is by prefix.
  lib.writings = {writing(10, 7, "Hexaemeron"), writing(11, 6, "Hymns"),          writing(12, 7, "Against Eunomius"),
                  writing(20, 1, "RSV", "", "", "Bible"), writing(21, 1, "KJV", "", "", "Bible"),
                  writing(22, 1, "Bible study", "", "", "Bibles")};
  lib.lib.table("bbooks", layout::bbooks, {{Value(21), Value("John")}, {Value(21), Value("1 John")}, {Value(20), Value("Mark")}});
  lib.lib.table("books", layout::books, {{Value("1 John"), Value(62)}, {Value("John"), Value(43)}, {Value("Mark"), Value(41)}});
  lib.sections = {{Value(1), Value(21), Value("John 1")}, {Value(2), Value(21), Value("1 John 1")},
                  {Value(3), Value(21), Value("John 2")}, {Value(4), Value(20), Value("John 1")}};
  auto run = lib.run();
  preload(run->env);
  auto& s = run->session;
  EXPECT_THAT(texts(s, "lstvideos", "title1"), ElementsAre("First", "Second"));
  EXPECT_THAT(texts(s, "lstcategories", "category"), ElementsAre("Prayer", "Saints"));
  // Upper-case name order, accented letters upper-cased in place.
  EXPECT_THAT(texts(s, "lstwriters", "ufather1"), ElementsAre("BASIL", "ZENO", "\xC9PHREM"));
  EXPECT_THAT(texts(s, "lstwritings", "titleshort"), ElementsAre("Against Eunomius", "Hexaemeron"));
  EXPECT_THAT(texts(s, "lsttranslations", "titleshort"), ElementsAre("Bible study", "KJV", "RSV"));
  // The first translation is "Bible study", which has no books: nothing to choose further.
  EXPECT_EQ(s.area("lstbooks").reccount(), 0u);
  // Sections named "John 1" exist for writings 20 and 21, but with no book chosen none of them is
  // listed.
  EXPECT_EQ(s.area("lstchapters").reccount(), 0u);
  EXPECT_THAT(texts(s, "lstyearsort", "yearsort"), ElementsAre("ALL", "Apostolic"));
  EXPECT_THAT(texts(s, "lstevents", "title"), ElementsAre("Pentecost"));
  EXPECT_THAT(texts(s, "lsttests", "testname"), ElementsAre("Second quiz", "First quiz"));
}

TEST(Preload, ChaptersOfTheFirstBookArePrefixMatches) {
  StartLibrary lib;
  lib.writings = {writing(21, 1, "KJV", "", "", "Bible")};
  lib.lib.table("bbooks", layout::bbooks, {{Value(21), Value("John")}, {Value(21), Value("1 John")}});
  lib.lib.table("books", layout::books, {{Value("1 John"), Value(62)}, {Value("John"), Value(43)}});
  // Sections 1 and 3 begin with "John" and belong to writing 21. "1 John 1" only contains the
  // name, and section 4 is another writing's.
  lib.sections = {{Value(1), Value(21), Value("John 1"), Value(std::string(150, 'x'))},
                  {Value(2), Value(21), Value("1 John 1")},
                  {Value(3), Value(21), Value("John 2")},
                  {Value(4), Value(20), Value("John 1")}};
  auto run = lib.run();
  preload(run->env);
  auto& s = run->session;
  EXPECT_THAT(texts(s, "lstbooks", "book"), ElementsAre("John", "1 John"));
  EXPECT_THAT(numbers(s, "lstbooks", "writingid"), ElementsAre(21, 21));
  EXPECT_THAT(numbers(s, "lstchapters", "sectionid"), ElementsAre(1, 3));
  // The subtitle of 150 characters is cut to 100 in the list.
  EXPECT_EQ(texts(s, "lstchapters", "subtitles")[0], std::string(100, 'x'));
}

TEST(Preload, OnePeriodGivesNoEventsAndAMissingQuizListIsRebuilt) {
  StartLibrary lib;
  // With ALL as the only period the events list stays empty; the test above, with Apostolic as
  // second period, gets an event.
  lib.lib.table("yearsort", layout::yearsort, {{Value("ALL"), Value(0)}});
  // An lsttests table that is already there is kept as it is, not filled again from the quizzes.
  lib.lib.table("lsttests", layout::ftest, {{Value(9), Value("Kept")}});
  auto run = lib.run();
  preload(run->env);
  EXPECT_EQ(run->session.area("lstevents").reccount(), 0u);
  EXPECT_THAT(texts(run->session, "lsttests", "testname"), ElementsAre("Kept"));

  // The tables must be closed before the file is removed: some platforms refuse to delete an open
  // file, and the next preload() has to look for it on disk.
  run->session.close_all();
  std::filesystem::remove(lib.lib.path("lsttests.dbf"));
  preload(run->env);
  EXPECT_THAT(texts(run->session, "lsttests", "testname"), ElementsAre("Second quiz", "First quiz"));
}

}  // namespace
}  // namespace tessarine::startup::testing
