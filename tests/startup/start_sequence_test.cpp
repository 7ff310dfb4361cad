/*
 * Runs the whole start over small libraries and checks what it shows, which tables it changes and
 * how it ends. A test fills a StartLibrary, calls run() for a session and environment, and hands
 * that environment to run_startup or demo. The results are then read from the returned Run: its
 * session, recording user interface and public state. Changes to the row vectors or to with_tags
 * must come before the tables are written, which run() does itself when write() was not called.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>

#include "common/end_program.h"
#include "startup/demo.h"
#include "startup/startup_fixture.h"
#include "xbase/text.h"

namespace tessarine::startup::testing {
namespace {

// Only change_directory differs from the defaults: the working directory belongs to the whole test
// process, so one test's start must not move it for the others.
StartupHooks headless() {
  StartupHooks h;
  h.change_directory = false;
  return h;
}

// The counts are part of the texts, as shown() compares whole strings: a start that showed "Bible
// Links 1 of 3" would slip past the first entry.
const char* kRepairMessages[] = {"Bible Links 1 of 1", "Done",           "Updating Audio Links", "Ready",
                                 "ASV fix",            "Not right",      "Removing duplicates 1 of 8",
                                 "Done with update",   "Correcting Nicaea", "Please reinstall"};

TEST(StartSequence, RepairedLibraryStartsWithoutMessagesOrQuestions) {
  StartLibrary lib;
  auto run = lib.run();
  EXPECT_EQ(run_startup(run->env, headless()), 0);
  for (const char* m : kRepairMessages) EXPECT_FALSE(run->ui.shown(m)) << m;
  EXPECT_TRUE(run->ui.questions().empty());
  // Proves that the start ran and its texts were recorded, without which the missing repair
  // messages would say nothing.
  EXPECT_TRUE(run->ui.shown("One Moment..."));

  // The public variables, with the folders quoted for templates and real for code.
  const auto& vars = run->state.vars;
  EXPECT_EQ(vars.str("mcache"), "X");
  // Follows newtab, which is true in the fixture's prefs row.
  EXPECT_TRUE(vars.logical("mnewtab"));
  auto home = lib.lib.folder();
  EXPECT_EQ(vars.str("mhomepath"), "'" + home.string() + "'");
  EXPECT_EQ(vars.str("mcachepath"), "'" + (home / "cache").string() + "'");
  EXPECT_EQ(run->state.cache, home / "cache");
  EXPECT_TRUE(std::filesystem::is_directory(home / "cache"));
  EXPECT_TRUE(std::filesystem::is_directory(home / "images"));

  // The catechism's address goes into the first download row and writing 806 at every start.
  auto& s = run->session;
  auto& download = s.use("download");
  download.go_top();
  // The fixture's download row gives no link or weburl, so both values come from the start. They
  // begin at the path because the fixture's site_prefix returns an empty string.
  EXPECT_EQ(xbase::trim(download.str("link")), "/archive/catechism/aposletr.htm");
  EXPECT_EQ(xbase::trim(download.str("weburl")), "/archive/catechism/aposletr.htm");
  auto& writings = s.use("writings");
  // The match must succeed before the next line, which reads from the row that locate stopped on.
  ASSERT_TRUE(writings.locate([](const xbase::WorkArea& w) { return w.id("writingid") == 806; }));
  EXPECT_EQ(xbase::trim(writings.str("link")), "/archive/catechism/aposletr.htm");
}

// A built library's paragraphs and sections carry tags on their writing ids, through which the
// repairs and the first chapter list find one writing's rows without walking the others: the
// start writes and says exactly what it does when it walks every row, with repairs to make,
// ids missing and a writing's rows lying apart.
TEST(StartSequence, TheStartDoesTheSameThroughTheWritingIdTagsAsByWalkingEveryRow) {
  // Everything compared between the two starts, flattened to text so that == covers it and a
  // failure prints readable rows.
  struct Outcome {
    std::map<std::string, std::vector<std::string>> tables;
    std::vector<std::string> transients;
  };
  // Builds the same damaged library on each call, so with_tags is the only difference between the
  // two outcomes.
  auto start = [](bool with_tags) {
    StartLibrary lib;
    lib.with_tags = with_tags;
    using xbase::Value;
    // Rows are edited by position in layout::linkpar: 1 is sectionid, 8 is link1 and 9 is
    // personid.
    lib.paragraphs[0][8] = Value("old");   // the NIV's test verse: every verse link is written again
    lib.paragraphs[1][1] = Value(12174);   // the summary in its old section
    lib.paragraphs[4][8] = Value("talk.ram");
    lib.paragraphs[5][9] = Value(58);      // a council paragraph without its council
    // Two of these rows have id 0 and need a number. Writing 807 now has records 1, 7 and 10, with
    // other writings between them, so code that stops at the first foreign row would miss some.
    for (auto row : {paragraph(0, 5836, 807, "", 2, "Matthew", 1, 2), paragraph(7, 7000, 809, "", 1, "Mark", 3, 1),
                     paragraph(0, 12174, 816, "more", 2), paragraph(8, 5837, 807, "", 3, "Matthew", 2, 1)})
      lib.paragraphs.push_back(row);
    // The first element names its type so that the braced rows after it take the same one. Section
    // 102 belongs to writing 3761 and parts the two new sections of 3760.
    for (auto row : {support::Rows::value_type{Value(12174), Value(816), Value("Old summary")},
                     {Value(101), Value(3760), Value("Psalms 1")},
                     {Value(102), Value(3761), Value("Psalms 2")},
                     {Value(103), Value(3760), Value("Psalms 3")}})
      lib.sections.push_back(row);
    lib.lib.table("books", layout::books,
                  {{Value("Matthew"), Value(40), Value(47)}, {Value("Mark"), Value(41), Value(48)},
                   {Value("Psalms"), Value(19), Value(19)}});
    lib.lib.table("bbooks", layout::bbooks, {{Value(807), Value("Matthew")}, {Value(3760), Value("Psalms")}});
    auto run = lib.run();
    EXPECT_EQ(run_startup(run->env, headless()), 0);
    Outcome out;
    for (const char* name : {"linkpar", "sections", "writings", "person", "lstchapters", "download"}) {
      const xbase::Table& t = run->session.use(name).table();
      // Records count from 1 and fields from 0. Deleted rows stay in, marked with an asterisk, so
      // deletions and physical order are compared too.
      for (std::size_t r = 1; r <= t.record_count(); ++r) {
        std::string row = t.deleted(r) ? "*" : "";
        for (int f = 0; f < static_cast<int>(t.fields().size()); ++f) row += "|" + t.get(r, f).text();
        out.tables[name].push_back(row);
      }
    }
    out.transients = run->ui.transients;
    return out;
  };
  const Outcome walked = start(false), tagged = start(true);
  EXPECT_EQ(tagged.tables, walked.tables);
  EXPECT_EQ(tagged.transients, walked.transients);
  // The repairs were made.
  for (const char* m : {"Bible Links 1 of 3", "Updating Audio Links", "Correcting Nicaea"})
    EXPECT_NE(std::find(tagged.transients.begin(), tagged.transients.end(), m), tagged.transients.end()) << m;
  // The first field is linkparid, so a live row still without a number would begin with "|0|". A
  // deleted one begins with "*" and is not matched.
  for (const auto& row : tagged.tables.at("linkpar")) EXPECT_EQ(row.rfind("|0|", 0), std::string::npos) << row;
  ASSERT_EQ(tagged.tables.at("lstchapters").size(), 2u);
  // "|101|3760|" is exactly ten characters: section id, writing id and their bars. Section 102
  // must be absent although it lies between 101 and 103.
  EXPECT_EQ(tagged.tables.at("lstchapters")[0].substr(0, 10), "|101|3760|");
  EXPECT_EQ(tagged.tables.at("lstchapters")[1].substr(0, 10), "|103|3760|");
}

TEST(StartSequence, TheStartRemovesWhatTableWritesCutShortLeftAndNothingElse) {
  StartLibrary lib;
  lib.write();
  const auto home = lib.lib.folder();
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  // Both names end alike, but only the first starts with the name of a table file. Both are dated
  // an hour back, so age cannot explain why one goes and the other stays.
  for (const char* name : {"linkpar.dbf.Ab3xZ9.tmp", "notes.txt.Ab3xZ9.tmp"}) {
    lib.lib.file(name, "left");
    std::filesystem::last_write_time(home / name, old);
  }
  auto run = lib.run();
  EXPECT_EQ(run_startup(run->env, headless()), 0);
  EXPECT_FALSE(std::filesystem::exists(home / "linkpar.dbf.Ab3xZ9.tmp"));
  EXPECT_TRUE(std::filesystem::exists(home / "notes.txt.Ab3xZ9.tmp"));
}

TEST(StartSequence, AFolderWithoutALibraryEndsTheProgramWithPleaseReinstall) {
  StartLibrary lib;
  lib.write();
  std::filesystem::remove(lib.lib.path("t50.dbf"));
  std::filesystem::remove(lib.lib.path("prefs.dbf"));
  auto run = lib.run();
  // demo lets EndProgram out, while run_startup, called below on the same environment, turns it
  // into exit status 1.
  EXPECT_THROW(demo(run->env, headless()), common::EndProgram);
  ASSERT_FALSE(run->ui.boxes.empty());
  EXPECT_EQ(run->ui.boxes.back().text, "Please reinstall");
  EXPECT_EQ(run->ui.boxes.back().buttons, platform::Buttons::Ok);
  EXPECT_EQ(run_startup(run->env, headless()), 1);
}

// A library that lacks one of the two is damaged, not a broken installation: the error names the
// file, and nothing is touched before it.
TEST(StartSequence, ALibraryLackingAnInstallFileIsNamedAndNoTableIsTouched) {
  // One file is removed at a time; with both gone the start ends as in the test above instead.
  for (const char* missing : {"t50.dbf", "prefs.dbf"}) {
    StartLibrary lib;
    lib.paragraphs.push_back(paragraph(0, 1, 1));  // would be numbered by the first repair
    lib.write();
    std::filesystem::remove(lib.lib.path(missing));
    auto before = std::filesystem::last_write_time(lib.lib.path("linkpar.dbf"));
    auto run = lib.run();
    // EndProgram is caught ahead of runtime_error, so the two endings are told apart even if one
    // type derives from the other.
    try {
      run_startup(run->env, headless());
      ADD_FAILURE() << "no error without " << missing;
    } catch (const common::EndProgram&) {
      ADD_FAILURE() << "ended as a broken installation without " << missing;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(std::string(missing) + " is missing"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(lib.lib.folder().string()), std::string::npos) << e.what();
    }
    EXPECT_TRUE(run->ui.boxes.empty()) << "the front end shows the error, with what to do";
    EXPECT_EQ(std::filesystem::last_write_time(lib.lib.path("linkpar.dbf")), before);
    // The fixture makes no ff.dbf, so finding one would mean that the start had gone on past the
    // check.
    EXPECT_FALSE(std::filesystem::exists(lib.lib.path("ff.dbf")));
  }
}

TEST(StartSequence, MainWindowOpensInTheHomeFolderAndGivesTheExitStatus) {
  StartLibrary lib;
  auto run = lib.run();
  auto hooks = headless();
  std::filesystem::path seen;
  // The hook runs inside run_startup, so capturing the local by reference is enough. Its 7 cannot
  // be confused with the 0 and 1 that the start returns in the other tests.
  hooks.main_window = [&](common::Env& env) {
    seen = env.session.folder();
    return 7;
  };
  EXPECT_EQ(run_startup(run->env, hooks), 7);
  EXPECT_EQ(seen, lib.lib.folder());
}

}  // namespace
}  // namespace tessarine::startup::testing
