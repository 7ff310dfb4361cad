// The programs' real start over a library they cannot use: before the program ends, a box says in
// the engine's words what is wrong and what the person can do, and standard error keeps its line.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QMessageBox>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/navigator_program.h"
#include "gui/reader_program.h"
#include "gui_support.h"
#include "support/fixture.h"

namespace tessarine::gui::testing {
namespace {

namespace fs = std::filesystem;

// Runs the reader (or the navigator) on `folder`, reads the box it shows, presses its OK button
// with the mouse, and checks every word the person must read.
void expect_ending_box(const fs::path& folder, const std::vector<std::string>& words, const char* shot,
                       bool navigator = false) {
  BoxAnswers box({{QMessageBox::Ok, shot}});
  EXPECT_EQ(navigator ? run_navigator(folder) : run_reader({folder, std::nullopt}), 1);
  ASSERT_TRUE(box.done(1000));
  const std::string text = box.texts().at(0).toStdString();
  for (const auto& w : words) EXPECT_NE(text.find(w), std::string::npos) << "\"" << w << "\" not in: " << text;
}

// A mount the test makes for itself (root in CI; elsewhere the case is skipped), undone at the end.
class Mount {
 public:
  bool make(const std::string& command, const fs::path& at) {
    at_ = at;
    fs::create_directories(at);
    made_ = std::system((command + " 2>/dev/null").c_str()) == 0;
    return made_;
  }
  ~Mount() {
    if (made_) std::system(("umount -l '" + at_.string() + "'").c_str());
  }

 private:
  fs::path at_;
  bool made_ = false;
};

TEST(ReaderProgram, ADamagedLibraryOrAFolderThatIsNoneShowsItsBoxAndEnds) {
  const fs::path sample = sample_library();
  if (sample.empty()) GTEST_SKIP() << "the sample library is not built (mklibrary)";
  const struct {
    const char* name;
    void (*spoil)(const fs::path&);
    std::vector<std::string> words;
  } cases[] = {
      {"a missing table", [](const fs::path& lib) { fs::remove(lib / "person.dbf"); },
       {"person", "does not exist", "damaged or incomplete", "tessarine FOLDER"}},
      {"a table cut short",
       [](const fs::path& lib) { fs::resize_file(lib / "writings.dbf", 40); },
       {"writings.dbf", "damaged or incomplete"}},
      {"a missing install marker", [](const fs::path& lib) { fs::remove(lib / "t50.dbf"); },
       {"t50.dbf is missing", "damaged or incomplete"}},
      {"no folder at all", [](const fs::path& lib) { fs::remove_all(lib); }, {"does not exist", "Give the folder of a library"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    support::TempLibrary tmp;
    const fs::path lib = tmp.folder() / "library";
    fs::copy(sample, lib, fs::copy_options::recursive);
    c.spoil(lib);
    const std::string shot = "reader_ends_" + std::to_string(++n) + ".png";
    expect_ending_box(lib, c.words, shot.c_str());
  }
}

TEST(NavigatorProgram, AFolderThatIsNoneOrADamagedLibraryShowsItsBoxAndEnds) {
  const fs::path sample = sample_library();
  if (sample.empty()) GTEST_SKIP() << "the sample library is not built (mklibrary)";
  support::TempLibrary tmp;
  expect_ending_box(tmp.folder() / "nowhere", {"nowhere does not exist", "Give the folder of a library"},
                    "navigator_ends_1.png", true);
  const fs::path lib = tmp.folder() / "library";
  fs::copy(sample, lib, fs::copy_options::recursive);
  fs::resize_file(lib / "prefs.dbf", 40);
  expect_ending_box(lib, {"prefs.dbf", "damaged or incomplete", "tessarine-navigator FOLDER"}, "navigator_ends_2.png",
                    true);
}

TEST(ReaderProgram, AFullDiskShowsItsBox) {
  const fs::path sample = sample_library();
  if (sample.empty()) GTEST_SKIP() << "the sample library is not built (mklibrary)";
  support::TempLibrary tmp;
  const fs::path disk = tmp.folder() / "disk";
  std::uintmax_t size = 0;
  for (const auto& e : fs::recursive_directory_iterator(sample))
    if (e.is_regular_file()) size += (e.file_size() + 4095) / 4096 * 4096;
  Mount mount;
  if (!mount.make("mount -t tmpfs -o size=" + std::to_string(size / 1024 + 1024) + "k tmpfs '" + disk.string() + "'", disk))
    GTEST_SKIP() << "this test needs to mount a small tmpfs (run as root)";
  fs::copy(sample, disk / "library", fs::copy_options::recursive);
  // Whatever room is left goes to a file of its own.
  {
    std::ofstream fill(disk / "filler", std::ios::binary);
    std::string block(1 << 16, '\0');
    while (fill.write(block.data(), block.size())) {
    }
  }
  expect_ending_box(disk / "library", {std::strerror(ENOSPC), "Free some space"}, "reader_ends_full_disk.png");
}

TEST(ReaderProgram, AReadOnlyLibraryShowsItsBox) {
  const fs::path sample = sample_library();
  if (sample.empty()) GTEST_SKIP() << "the sample library is not built (mklibrary)";
  support::TempLibrary tmp;
  const fs::path lib = tmp.folder() / "library", ro = tmp.folder() / "readonly";
  fs::copy(sample, lib, fs::copy_options::recursive);
  Mount mount;
  if (!mount.make("mount --bind '" + lib.string() + "' '" + ro.string() + "' && mount -o remount,ro,bind '" +
                      ro.string() + "'",
                  ro))
    GTEST_SKIP() << "this test needs to make a read-only bind mount (run as root)";
  expect_ending_box(ro, {std::strerror(EROFS), "writable", "tessarine FOLDER"}, "reader_ends_read_only.png");
}

}  // namespace
}  // namespace tessarine::gui::testing
