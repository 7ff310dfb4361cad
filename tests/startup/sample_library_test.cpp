/*
 * Runs the start against a fully built library and is skipped where none is found. The two tests
 * that start the program work on a temporary copy, so the built library stays as it was; the third
 * only reads the original. Content is judged by comparing the bytes of the table files before and
 * after, index use by a counter of tags built in memory, and the fixed letter ranges by working
 * them out again from the section titles.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "startup/demo.h"
#include "startup/preload.h"
#include "reader/main_window.h"
#include "startup/startup_fixture.h"
#include "support/scripted_browser.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace tessarine::startup::testing {
namespace {

namespace fs = std::filesystem;

// The sample library: $TESSARINE_SAMPLE_LIBRARY, this build's library folder, or build/library.
fs::path sample_library() {
  // The variable wins without a look at its folder, while the two built-in places count only if
  // linkpar.dbf is found there. An empty path tells the tests to skip.
  if (const char* env = std::getenv("TESSARINE_SAMPLE_LIBRARY")) return env;
  for (fs::path p : {fs::path(TESSARINE_SAMPLE_LIBRARY), fs::path(TESSARINE_SOURCE_DIR) / "build" / "library"})
    if (fs::exists(xbase::find_file(p, "linkpar.dbf"))) return p;
  return {};
}

// Tables the start builds afresh; every other table file is the library's content.
bool built_at_start(const std::string& stem) {
  // Names are compared with a lowered file stem, so an entry here must be in lower case to match.
  static const char* built[] = {"ff", "ency2", "historyt", "checkit", "lstvideos", "lstcategories", "lstwriters",
                                "lstwritings", "lsttranslations", "lstbooks", "lstchapters", "lstyearsort",
                                "lstevents", "lsttests"};
  for (const char* b : built)
    if (stem == b) return true;
  return false;
}

// Maps each lowered file name to the file's bytes. Only .dbf and .fpt files directly in the folder
// are taken; index files and subfolders are left out of the comparison.
std::map<std::string, std::string> content_tables(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string ext = xbase::lower(e.path().extension().string());
    if (ext != ".dbf" && ext != ".fpt") continue;
    std::string stem = xbase::lower(e.path().stem().string());
    if (built_at_start(stem)) continue;
    // Binary mode keeps the bytes as they are on platforms that translate line ends in text mode.
    std::ifstream in(e.path(), std::ios::binary);
    out[xbase::lower(e.path().filename().string())] = {std::istreambuf_iterator<char>(in), {}};
  }
  return out;
}

// Fixed texts, compared whole. Messages that carry a counter or a name are matched by their
// beginning in the test below.
const char* kRepairMessages[] = {"Done", "Updating Audio Links", "Ready", "ASV fix", "Not right", "Done with update",
                                 "Please reinstall", "Adding new books", "Updating References..."};

TEST(SampleLibrary, StartingTwiceAsksOnlyTheDownloadOfferAndChangesNoContent) {
  fs::path source = sample_library();
  if (source.empty()) GTEST_SKIP() << "the sample library is not built (mklibrary)";
  support::TempLibrary copy;
  fs::copy(source, copy.folder(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  auto before = content_tables(copy.folder());

  // The second start sees what the first one left behind, so a change that appears only on a later
  // start is caught as well.
  for (int start = 1; start <= 2; ++start) {
    StartLibrary::Run run(copy.folder());
    // Run sets an empty prefix. Here the addresses a start writes into its tables must carry the
    // platform's prefix for this folder, because the bytes of those tables are compared
    // afterwards.
    run.env.site_prefix = [&](std::string_view kind) { return platform::site_prefix(copy.folder(), kind); };
    StartupHooks hooks;
    hooks.change_directory = false;
    EXPECT_EQ(run_startup(run.env, hooks), 0) << "start " << start;
    for (const char* m : kRepairMessages) EXPECT_FALSE(run.ui.shown(m)) << m << ", start " << start;
    for (const auto& t : run.ui.transients) {
      // rfind with position 0 can match only at the start of the text, so the result 0 means that
      // the message begins with these words, whatever count follows.
      EXPECT_NE(t.rfind("Bible Links", 0), 0u) << t;
      EXPECT_NE(t.rfind("Correcting", 0), 0u) << t;
      EXPECT_NE(t.rfind("Removing duplicates", 0), 0u) << t;
    }
    for (const auto& q : run.ui.questions()) EXPECT_EQ(q, "Would you like to download them now?") << "start " << start;
    // Closes the tables before the next start opens the same files and before their bytes are read
    // again.
    run.session.close_all();
  }

  auto after = content_tables(copy.folder());
  // Walks the earlier snapshot, so a lost or altered table fails while a table file added by the
  // start does not.
  for (const auto& [name, bytes] : before) {
    auto it = after.find(name);
    ASSERT_NE(it, after.end()) << name;
    // Compared inside EXPECT_TRUE so that a failure prints the file name and not the contents of
    // two whole tables.
    EXPECT_TRUE(it->second == bytes) << name << " changed";
  }
}

// The library comes with its index files: the start and the opened window read every tag they
// use from them and sort none, and what they write keeps the files in step.
TEST(SampleLibrary, AStartReadsItsTagsFromTheIndexFilesAndBuildsNone) {
  fs::path source = sample_library();
  if (source.empty()) GTEST_SKIP() << "the sample library is not built (mklibrary)";
  for (const char* table : {"person", "writings", "linkpar", "sections", "images"})
    EXPECT_TRUE(fs::exists(xbase::find_file(source, std::string(table) + ".cdx"))) << table;
  support::TempLibrary copy;
  fs::copy(source, copy.folder(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  StartLibrary::Run run(copy.folder());
  run.env.site_prefix = [&](std::string_view kind) { return platform::site_prefix(copy.folder(), kind); };
  StartupHooks hooks;
  hooks.change_directory = false;
  // The counter belongs to the Table class and not to this session, so only its difference across
  // the start says anything.
  const auto before = xbase::Table::tags_built_in_memory();
  // Called from within run_startup, so the tags the window needs are counted too. The browser is
  // declared before the window that uses it and therefore outlives it.
  hooks.main_window = [&](common::Env& env) {
    support::ScriptedBrowser browser;
    reader::MainWindow window(env, browser);
    window.open();
    return 0;
  };
  EXPECT_EQ(run_startup(run.env, hooks), 0);
  EXPECT_EQ(xbase::Table::tags_built_in_memory(), before);
}

// The letter ranges are fixed texts of the program; they must name the first and last article
// (in title order) under each letter of the library's encyclopedia, and every letter must have one.
TEST(SampleLibrary, LetterRangesNameTheEncyclopediasFirstAndLastArticles) {
  fs::path source = sample_library();
  if (source.empty()) GTEST_SKIP() << "the sample library is not built (mklibrary)";
  xbase::Session s(source);
  const xbase::Table& sections = s.use("sections").table();
  std::map<char, std::pair<std::string, std::string>> range;  // letter -> first, last title
  // Goes by record number, which need not be title order; the first and last titles are found by
  // comparison.
  for (std::size_t r = 1; r <= sections.record_count(); ++r) {
    if (sections.get(r, "writingid").number() != 3663) continue;
    std::string title = xbase::trim(sections.get(r, "subtitle1").text());
    ASSERT_FALSE(title.empty());
    // The first title seen under a letter serves as both ends of its range, and later ones widen
    // it. With Abel, Aaron and Azymes the range goes from Abel - Abel to Aaron - Abel and then
    // Aaron - Azymes.
    auto [it, fresh] = range.try_emplace(title[0], title, title);
    // Upper case on both sides keeps capitals within a title from affecting the order. The stored
    // text keeps its own spelling, since it is compared letter for letter below.
    if (xbase::upper(title) < xbase::upper(it->second.first)) it->second.first = title;
    if (xbase::upper(title) > xbase::upper(it->second.second)) it->second.second = title;
  }
  s.close_all();
  const auto& rows = ency2_rows();
  ASSERT_EQ(rows.size(), 26u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    char letter = static_cast<char>('A' + i);
    auto it = range.find(letter);
    ASSERT_NE(it, range.end()) << "no article under " << letter;
    EXPECT_EQ(rows[i], std::string(1, letter) + ") " + it->second.first + " - " + it->second.second);
  }
}

}  // namespace
}  // namespace tessarine::startup::testing
