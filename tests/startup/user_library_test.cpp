// The home folder of a start without a folder: the current folder when it is a library, else the
// user's own library, copied once from the installed sample library.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "common/failure_text.h"
#include "startup/user_library.h"
#include "support/fixture.h"

namespace tessarine::startup {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so comparing with expected text also
// shows that the file is there.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Everything below the folder, as relative paths (a leftover .part folder shows up in its parent).
std::vector<std::string> listing(const fs::path& folder) {
  // A missing folder and an empty one both give an empty list; where the difference matters, the
  // tests ask fs::exists. Sorting is needed because directory iteration has no fixed order.
  std::vector<std::string> out;
  if (!fs::exists(folder)) return out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) out.push_back(fs::relative(e.path(), folder).string());
  std::sort(out.begin(), out.end());
  return out;
}

// All folders lie below one temporary folder, so the real home is never used. The members
// initialise in order, tmp first and data before mine. SetUp makes only sample and current: data
// and mine do not exist until choose() or a test makes them.
class UserLibrary : public ::testing::Test {
 protected:
  support::TempLibrary tmp;
  fs::path sample = tmp.folder() / "usr/share/tessarine/library";
  fs::path current = tmp.folder() / "somewhere";
  fs::path data = tmp.folder() / "data";
  fs::path mine = data / "tessarine/library";

  void SetUp() override {
    tmp.file("usr/share/tessarine/library/T50.DBF", "marker");
    tmp.file("usr/share/tessarine/library/prefs.dbf", "prefs");
    // A file in a subfolder shows that the copy goes below the top level.
    tmp.file("usr/share/tessarine/library/reports/lstprevtoc.rpf", "form");
    // An installation's files may be read-only; the user's copy must not be.
    fs::permissions(sample / "prefs.dbf", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directories(current);
  }
  // Passes the current folder and the user's folder as arguments, so no test has to change the
  // process's directory or environment.
  HomeChoice choose(std::optional<fs::path> given = {}) { return choose_home(given, current, mine, sample); }
};

// Only an absolute base directory counts; an unset, empty or relative one falls back to
// .local/share under the home folder. With the base unset and the home unset or empty, the result
// is an empty path.
TEST(UserLibraryFolder, FollowsTheBaseDirectoryRules) {
  struct Case {
    const char* xdg;
    const char* home;
    fs::path expected;
  } cases[] = {
      {"/x/data", "/home/ann", "/x/data/tessarine/library"},
      {nullptr, "/home/ann", "/home/ann/.local/share/tessarine/library"},
      {"", "/home/ann", "/home/ann/.local/share/tessarine/library"},
      {"relative/data", "/home/ann", "/home/ann/.local/share/tessarine/library"},
      {"/x/data", nullptr, "/x/data/tessarine/library"},
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
  };
  // Null pointers are replaced by a word, since streaming a null character pointer is undefined.
  for (const auto& c : cases)
    EXPECT_EQ(user_library_folder(c.xdg, c.home), c.expected)
        << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
}

TEST_F(UserLibrary, TheFirstStartCopiesTheSampleOnceAndLaterStartsKeepTheUsersChanges) {
  HomeChoice first = choose();
  EXPECT_EQ(first.folder, mine);
  EXPECT_TRUE(first.made);
  EXPECT_EQ(listing(mine), listing(sample));
  EXPECT_EQ(read(mine / "reports/lstprevtoc.rpf"), "form");
  EXPECT_EQ(listing(data / "tessarine"), (std::vector<std::string>{"library", "library/T50.DBF", "library/prefs.dbf",
                                                                    "library/reports", "library/reports/lstprevtoc.rpf"}));
  EXPECT_NE(fs::status(mine / "prefs.dbf").permissions() & fs::perms::owner_write, fs::perms::none)
      << "the copy is the user's to write";
  // The temporary stream closes at the end of this statement, so the change is on disk before the
  // second start looks.
  std::ofstream(mine / "prefs.dbf", std::ios::app) << " changed";

  HomeChoice second = choose();
  EXPECT_EQ(second.folder, mine);
  EXPECT_FALSE(second.made);
  EXPECT_EQ(read(mine / "prefs.dbf"), "prefs changed");
}

TEST_F(UserLibrary, AFolderGivenOrALibraryAtHandIsUsedAsItIs) {
  // prefs.dbf alone is enough for a folder to be taken as a library here.
  tmp.file("given/prefs.dbf", "prefs");
  EXPECT_EQ(choose(tmp.folder() / "given").folder, tmp.folder() / "given");
  // The user's own library has not been made yet, and the current folder now wins before any copy
  // is considered.
  tmp.file("somewhere/prefs.dbf", "prefs");
  HomeChoice here = choose();
  EXPECT_EQ(here.folder, current);
  EXPECT_FALSE(here.made);
  EXPECT_FALSE(fs::exists(data)) << "nothing is made for the user when the current folder is a library";
}

// A folder given that is not there, or is no library, is named as such, and nothing is made.
TEST_F(UserLibrary, AGivenFolderThatIsNoLibraryIsNamedAsSuch) {
  tmp.file("other/readme.txt", "not a library");
  tmp.file("afile", "a file");
  const struct {
    const char* folder;
    const char* says;
  } cases[] = {{"missing", "does not exist"}, {"afile", "is a file, not a folder"}, {"other", "holds no library"}};
  for (const auto& c : cases) {
    try {
      choose(tmp.folder() / c.folder);
      ADD_FAILURE() << c.folder << " taken";
    } catch (const common::AdvisedError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find((tmp.folder() / c.folder).string()), std::string::npos) << what;
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
      // The fault lies in the folder given, so the message must not send the user to the
      // installer.
      EXPECT_EQ(what.find("reinstall"), std::string::npos) << what;
      EXPECT_FALSE(e.advice().empty());
    }
  }
  EXPECT_FALSE(fs::exists(data));
}

TEST_F(UserLibrary, AnEmptyFolderIsFilledAndOneWithOtherFilesIsLeftAlone) {
  // An existing but empty folder is treated like a missing one and reported as made.
  fs::create_directories(mine);
  EXPECT_TRUE(choose().made);
  EXPECT_EQ(listing(mine), listing(sample));

  fs::remove_all(mine);
  tmp.file("data/tessarine/library/notes.txt", "mine");
  // With a foreign file inside, the start refuses instead of mixing the sample in; the listings
  // after it show that nothing was added in the folder or beside it.
  EXPECT_THROW(choose(), std::runtime_error);
  EXPECT_EQ(listing(mine), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(listing(data / "tessarine"), (std::vector<std::string>{"library", "library/notes.txt"}));
}

TEST_F(UserLibrary, WithoutASampleNothingIsMadeAndTheInstallCheckSpeaks) {
  // The user's folder is still returned, without an error, though it does not exist. A caller must
  // not take the result as proof of a library.
  fs::remove_all(sample);
  HomeChoice home = choose();
  EXPECT_EQ(home.folder, mine);
  EXPECT_FALSE(home.made);
  EXPECT_FALSE(fs::exists(data));
}

TEST_F(UserLibrary, ACopyThatCannotBeMadeSaysWhereAndLeavesNothingBehind) {
  // A plain file stands where the parent of the library folder must be. This stops root as well,
  // whom permission bits would not.
  tmp.file("data/tessarine", "a file where the folder belongs");
  try {
    choose();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(mine.string()), std::string::npos) << e.what();
  }
  EXPECT_EQ(listing(data), std::vector<std::string>{"tessarine"});
}

TEST_F(UserLibrary, TwoProgramsStartingTogetherMakeOneLibrary) {
  // Parent and child now race for the same folder, and either may win.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The exit status carries the child's result: 0 found the library, 1 made it, 2 threw. Leaving
    // through _exit skips the fixture's teardown and the test report, which belong to the parent.
    int status = 2;
    try {
      status = choose().made ? 1 : 0;
    } catch (...) {
    }
    ::_exit(status);
  }
  HomeChoice here = choose();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 2) << "the other start failed";
  // Either the parent made it and the child exits with 0, or the parent did not and the child
  // exits with 1.
  EXPECT_EQ(int(here.made) + WEXITSTATUS(status), 1) << "exactly one of them says it made the library";
  EXPECT_EQ(listing(mine), listing(sample));
  // The sample has four entries; seen from the parent folder the copy has the same four plus
  // "library" itself, so five. A sixth would be a leftover.
  EXPECT_EQ(listing(data / "tessarine").size(), listing(sample).size() + 1) << "no half copy is left beside it";
}

}  // namespace
}  // namespace tessarine::startup
