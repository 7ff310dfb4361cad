/*
 * Tests the platform helpers for site address prefixes, the private scratch folder and navigation
 * targets. The prefix tests write a sites table, or a damaged one, into a temporary library and
 * ask for prefixes by kind. The scratch tests point XDG_RUNTIME_DIR at such a folder while they
 * run and put the old value back afterwards. The target tests work on strings alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/browser.h"
#include "platform/scratch.h"
#include "platform/sites.h"
#include "support/fixture.h"
#include "xbase/session.h"

namespace tessarine::platform {
namespace {

namespace fs = std::filesystem;

TEST(Sites, PrefixesComeFromTheHomeFolderWithDefaults) {
  support::TempLibrary lib;
  EXPECT_EQ(site_prefix(lib.folder(), "publisher"), "https://publisher.example");  // no table yet
  // Blanks and the closing slash must go from the stored address, and kinds match whatever their
  // case: the row "Catechism" answers for "catechism".
  write_sites(lib.folder(), {{"publisher", "  http://127.0.0.1:8080/ "}, {"Catechism", "https://cat.test"},
                             {"passage", ""}});
  xbase::Session session(lib.folder());
  EXPECT_EQ(site_prefix(session, "PUBLISHER"), "http://127.0.0.1:8080");
  EXPECT_EQ(site_prefix(lib.folder(), "catechism"), "https://cat.test");
  EXPECT_EQ(site_prefix(lib.folder(), "passage"), "https://passage.example");  // an empty row
  EXPECT_EQ(site_prefix(lib.folder(), "biblemap"), "https://biblemap.example");  // no row
  EXPECT_EQ(site_kinds().size(), 9u);
}

TEST(Sites, ADamagedTableFallsBackToTheDefault) {
  support::TempLibrary lib;
  lib.file("sites.dbf", "not a table at all");
  EXPECT_EQ(site_prefix(lib.folder(), "maker"), "https://maker.example");
}

class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // The value is copied before setenv runs, because setenv may invalidate the pointer getenv
    // gave. had_ tells a variable that was unset from one that was empty, so TearDown can restore
    // either.
    saved_ = old ? old : "";
    had_ = old != nullptr;
    ::setenv("XDG_RUNTIME_DIR", lib.folder().c_str(), 1);
  }
  void TearDown() override {
    if (had_)
      ::setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
  }
  support::TempLibrary lib;
  std::string saved_;
  bool had_ = false;
};

TEST_F(ScratchTest, DriveLetterNamesMapIntoAPrivateFolder) {
  fs::path htm = scratch_file("c:\\temp.htm");
  EXPECT_EQ(htm, lib.folder() / "tessarine" / "temp.htm");
  EXPECT_EQ(scratch_file("C:\\TEMP.TXT"), lib.folder() / "tessarine" / "TEMP.TXT");
  EXPECT_EQ(scratch_file("temp.txt"), lib.folder() / "tessarine" / "temp.txt");
  struct stat st {};
  ASSERT_EQ(::stat((lib.folder() / "tessarine").c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: the owner's and nobody else's.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  for (const char* bad : {"", "c:\\", "c:\\..", "../"}) EXPECT_THROW(scratch_file(bad), std::invalid_argument) << bad;
}

TEST_F(ScratchTest, AnOpenFolderIsClosedAndALinkRefused) {
  fs::create_directory(lib.folder() / "tessarine");
  ::chmod((lib.folder() / "tessarine").c_str(), 0777);
  scratch_folder();
  struct stat st {};
  ::stat((lib.folder() / "tessarine").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The link needs the folder's name, so the folder goes first. The link's target exists, so the
  // refusal is due to the link itself.
  fs::remove(lib.folder() / "tessarine");
  fs::create_directory(lib.folder() / "elsewhere");
  fs::create_directory_symlink(lib.folder() / "elsewhere", lib.folder() / "tessarine");
  EXPECT_THROW(scratch_folder(), std::runtime_error);
}

TEST(BrowserTargets, TrailingBlanksGoAnchorsStay) {
  EXPECT_EQ(navigation_target("https://maker.example/   "), "https://maker.example/");
  EXPECT_EQ(navigation_target("  x  "), "  x");
  auto t = split_file_target("/lib/cache/ab12cd34.htm#1234 ");
  EXPECT_EQ(t.path, "/lib/cache/ab12cd34.htm");
  EXPECT_EQ(t.anchor, "1234");
  t = split_file_target("https://host/page.htm#part");
  EXPECT_EQ(t.path, "https://host/page.htm#part");  // the browser keeps its own fragment
  EXPECT_EQ(t.anchor, "");
  EXPECT_TRUE(has_scheme("lnkx://SectionID/5"));
  EXPECT_TRUE(has_scheme("file:///x"));
  // A colon is not enough for a scheme: drive letters and paths holding a colon are no schemes.
  EXPECT_FALSE(has_scheme("c:\\temp.htm"));
  EXPECT_FALSE(has_scheme("/home/x:y"));
}

}  // namespace
}  // namespace tessarine::platform
