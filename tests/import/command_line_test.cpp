// tessarine-import: the list of every routine, and a routine run by name as the chooser runs it,
// its messages, questions and progress on the terminal.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "common/staging_table.h"
#include "import/command_line.h"
#include "import/council_documents.h"
#include "import/papal_documents.h"
#include "import_fixture.h"
#include "platform/progress.h"
#include "platform/scratch.h"
#include "xbase/text.h"

namespace tessarine::import {
namespace {

using testing::ImportLibrary;
using xbase::Value;

struct Outcome {
  int status;
  std::string out;
};

// Runs the command inside the test process, with strings for the terminal. With no input given, a
// question meets the end of the input at once.
Outcome command(const std::vector<std::string>& args, const std::string& input = {},
            const RoutineRegistry& routines = RoutineRegistry::global()) {
  std::istringstream in(input);
  std::ostringstream out;
  int status = import_command(args, in, out, false, routines);
  return {status, out.str()};
}

TEST(ImportCommand, ListsEveryRoutineWithWhatItDoes) {
  std::set<std::string> expected = {"canon",         "ccc",      "tsvatican2", "tsv2all",  "tsvq3_all", "tcspe_salvi",
                                    "tcdeus_caritas", "tceverlast", "tsfixpartopar", "tsload", "htmlit",
                                    "htmlbib1 PAGE", "htmlbibg PAGE", "htmlbibv PAGE", "htmlbibc PAGE", "htmlbibx PAGE",
                                    "tsvq3_partopar WRITINGID"};
  // The expected names come from the same lists as the output, so their sizes are fixed here;
  // otherwise an entry lost from a list would be missing on both sides and go unnoticed.
  ASSERT_EQ(council_documents().size(), 16u);
  ASSERT_EQ(papal_documents().size(), 14u);
  for (const auto& d : council_documents()) expected.insert(d.name);
  for (const auto& d : papal_documents()) expected.insert(d.name);

  Outcome r = command({"--list"});
  EXPECT_EQ(r.status, 0);
  // Anywhere on the line, the same list (not a routine named "--list").
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/some/library", "--list"}, std::vector<std::string>{"a", "--list", "b"}}) {
    Outcome again = command(args);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, r.out);
  }
  std::set<std::string> listed;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    // The name (and its argument), two blanks or more, then what it does.
    std::size_t gap = line.find("  ");
    ASSERT_NE(gap, std::string::npos) << line;
    EXPECT_GT(xbase::trim(line.substr(gap)).size(), 20u) << line;
    // A name and its argument are parted by a single blank, so the cut at the first double blank
    // keeps "htmlbib1 PAGE" together.
    listed.insert(line.substr(0, gap));
  }
  EXPECT_EQ(listed, expected);
}

class ImportCommandRun : public ::testing::Test {
 protected:
  void SetUp() override {
    f.writings({{7, 1, "Seven", "Y", "", ""}, {8, 1, "Eight", "Y", "", ""}});
    // The routine is in the second row and under mixed case, so a command that stays on the first
    // row or compares case exactly is noticed.
    f.lib.table("download", {{"writingid", 'N', 10}, {"routine", 'C', 30}, {"yes_no", 'L'}, {"status", 'C', 20}},
                {{7, "other", false, "Available"}, {8, "Alpha", false, "Available"}});
    // Notes the selected table and its record, which shows whether the command stood on the right
    // download row before the call.
    routines.add("alpha", [this](common::Env& env) {
      selected = env.session.selected() + " " + std::to_string(env.session.area("download").recno());
      platform::ThermometerBar bar(env.progress_view);
      bar.show();
      bar.set_value(50);
      env.ui.transient("Working");
      // The second button, No, is the default, so input that ends without an answer must count as
      // No. The result decides the exit status: 0 for true, 1 for false.
      bool yes = env.ui.message("Go on?", "Alpha", platform::Buttons::YesNo, platform::Icon::Question,
                                platform::DefaultButton::Second) == platform::Answer::Yes;
      env.ui.message(yes ? "Went on" : "Stopped");
      bar.release();
      return yes;
    });
    routines.add("broken", [](common::Env&) -> bool { throw std::runtime_error("the page has no body"); });
    routines.add_with_argument("echo", "PAGE", [](common::Env&, const std::string& a) { return "got " + a; }, "x");
  }
  std::string home() const { return f.lib.folder().string(); }
  std::string field(const char* table, std::size_t row, const char* name) {
    // Closes the tables first, so the value is read anew from the files that the command wrote
    // through its own session.
    f.session.close_all();
    return xbase::trim(f.session.use(table).table().get(row, name).text());
  }
  ImportLibrary f;
  RoutineRegistry routines;
  std::string selected;
};

TEST_F(ImportCommandRun, RunsOnTheDownloadRowThatNamesItWithTheTerminalAnswering) {
  struct Case {
    const char* input;
    int status;
    const char* said;
    const char* row_status;
  } cases[] = {{"y\n", 0, "Went on", "Complete"}, {"", 1, "Stopped", "Available"}, {"no\n", 1, "Stopped", "Available"}};
  // An answer of yes marks the download row Complete. An empty input and "no" both return false,
  // which leaves the row Available so that the routine can be run again.
  for (const Case& c : cases) {
    Outcome r = command({home(), "ALPHA"}, c.input, routines);
    EXPECT_EQ(r.status, c.status) << c.input;
    EXPECT_EQ(selected, "download 2") << c.input;
    for (const char* shown : {"Progress 50%\n", "Working\n", "Alpha: Go on? [y/N] \n-> ", c.said})
      EXPECT_NE(r.out.find(shown), std::string::npos) << c.input << shown << "\n" << r.out;
    EXPECT_EQ(field("download", 2, "status"), c.row_status) << c.input;
    // The spelling is that of the download row, "Alpha", and not the "ALPHA" that was typed.
    EXPECT_EQ(field("writings", 2, "routine"), "Alpha") << c.input;  // the chooser's copy into the writing
    // Puts the row back, since the first round leaves it Complete and the later rounds expect to
    // find Available.
    f.session.use("download").table().put(2, "status", Value("Available"));
    f.session.close_all();
  }
}

// Status 1 is for a routine that ran and failed, here by an exception whose text is shown. Status
// 2 is for a call that cannot be started: an unknown name, a missing or surplus argument, or a
// folder that is not there.
TEST_F(ImportCommandRun, RefusesWhatItCannotRun) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* said;
  } cases[] = {
      {{home(), "broken"}, 1, "the page has no body\n"},
      {{home(), "nosuch"}, 2, "nosuch not found\n"},
      {{home(), "alpha", "extra"}, 2, "alpha takes no argument\n"},
      {{home(), "echo"}, 2, "echo takes PAGE\n"},
      {{home()}, 2, "usage: tessarine-import --list\n"},
      {{(f.lib.folder() / "nowhere").string(), "alpha"}, 2, "is no library folder"},
  };
  for (const Case& c : cases) {
    Outcome r = command(c.args, "", routines);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
  }
  // alpha is named twice above but must not have been started, neither with a surplus argument nor
  // on a missing folder.
  EXPECT_TRUE(selected.empty());
}

// The reader keeps its staging table open for as long as it runs: the command builds its own, in
// its own folder, and leaves the library's alone.
TEST_F(ImportCommandRun, AParserTakesItsPageFromTheCommandLineWhileAnotherProgramHoldsTheLibrarysStagingTable) {
  std::string cells = "<table>\n";
  for (int v = 1; v <= 2; ++v)
    cells += "<td valign=top>" + std::to_string(v) + "</td>\n<td valign=top>Verse " + std::to_string(v) + "</td>\n";
  std::string page = f.page("x.htm", cells + "</table>\n");
  // Plays the part of the running reader; its session stays open through the command and keeps
  // hold of ff in the library's folder.
  xbase::Session reader(f.lib.folder());
  reader.create("ff", common::ff_fields());
  Outcome r = command({home(), "htmlbibx", page});
  EXPECT_EQ(r.status, 0) << r.out;
  // The reader's table is still empty, so the two verses did not go into the library's ff.
  EXPECT_EQ(reader.area("ff").reccount(), 0u);
  // Opened after the command has returned, to find the rows it left in its own folder.
  xbase::Session own(platform::own_folder());
  EXPECT_EQ(testing::texts(own.use("ff").table()), (std::vector<std::string>{"Verse 1", "Verse 2"}));
}

}  // namespace
}  // namespace tessarine::import
