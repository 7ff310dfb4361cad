// The delivered library must be in the state in which the start-up repairs find their work done:
// run over a copy of it, they show nothing and leave every file as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "common/env.h"
#include "common/public_state.h"
#include "common/staging_table.h"
#include "startup/preload.h"
#include "startup/repairs.h"
#include "support/scripted_ui.h"
#include "xbase/session.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace fs = std::filesystem;
using namespace tessarine;

namespace {

std::string bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(SampleLibrary, StartUpRepairsFindNothingToDo) {
  const fs::path home = TESSARINE_LIBRARY_HOME;
  const fs::path copy = fs::temp_directory_path() / ("tessarine_library_repairs" + std::to_string(::getpid()));
  fs::remove_all(copy);
  fs::copy(home, copy, fs::copy_options::recursive);
  {
    xbase::Session session(copy);
    support::ScriptedUi ui;
    common::PublicState state;
    common::Env env(session, ui, state);
    // The order of the start-up sequence, without the work tables it rebuilds at every start.
    startup::fixlinkpar(env);
    startup::fixgw(env);
    startup::fixsumm(env);
    startup::fixaudio(env);
    startup::fixmaps(env);
    startup::fixewtn(env);
    startup::fixcan1(env);
    startup::asvfix(env);
    startup::fixec(env);
    startup::fixmiss(env);
    startup::fixnrsv2(env);
    session.close_all();
    EXPECT_TRUE(ui.transients().empty()) << ui.transients().front();
    EXPECT_TRUE(ui.messages().empty());
  }
  for (const auto& e : fs::directory_iterator(home)) {
    std::string ext = e.path().extension().string();
    if (ext != ".dbf" && ext != ".fpt") continue;
    EXPECT_TRUE(bytes(e.path()) == bytes(copy / e.path().filename())) << e.path().filename() << " was changed";
  }
  fs::remove_all(copy);
}

// The work tables built at every start find real rows in the library: every list the main window
// opens with has a first row to show, and the encyclopedia's letter ranges name its articles.
TEST(SampleLibrary, StartUpListsHaveRows) {
  const fs::path home = TESSARINE_LIBRARY_HOME;
  const fs::path copy = fs::temp_directory_path() / ("tessarine_library_preload" + std::to_string(::getpid()));
  fs::remove_all(copy);
  fs::copy(home, copy, fs::copy_options::recursive);
  {
    xbase::Session session(copy);
    support::ScriptedUi ui;
    common::PublicState state;
    common::Env env(session, ui, state);
    startup::preload(env);
    session.close_all();
  }
  for (const char* list : {"lstvideos", "lstcategories", "lstWriters", "lstWritings", "lstTranslations", "lstBooks",
                           "lstChapters", "lstyearsort", "lstevents", "lsttests"}) {
    auto t = xbase::Table::open(xbase::find_file(copy, std::string(list) + ".dbf"), xbase::OpenMode::ReadOnly);
    EXPECT_GT(t->record_count(), 0u) << list;
  }
  // Each range reads "A) first - last": both titles are articles of the encyclopedia.
  auto sections = xbase::Table::open(copy / "sections.dbf", xbase::OpenMode::ReadOnly);
  std::set<std::string> articles;
  for (std::size_t r = 1; r <= sections->record_count(); ++r)
    if (sections->get(r, "writingid").integer() == 3663) articles.insert(xbase::trim(sections->get(r, "subtitle1").text()));
  for (const auto& range : startup::ency2_rows()) {
    std::string titles = range.substr(3);
    std::size_t dash = titles.find(" - ");
    ASSERT_NE(dash, std::string::npos) << range;
    EXPECT_TRUE(articles.count(titles.substr(0, dash))) << range;
    EXPECT_TRUE(articles.count(titles.substr(dash + 3))) << range;
  }
  // canon and ccc carry the staging table's layout, so that rows pass between them by name.
  auto canon = xbase::Table::open(copy / "canon.dbf", xbase::OpenMode::ReadOnly);
  const auto& ff = common::ff_fields();
  ASSERT_EQ(canon->fields().size(), ff.size());
  for (std::size_t i = 0; i < ff.size(); ++i) {
    EXPECT_TRUE(xbase::iequal(canon->field(static_cast<int>(i)).name, ff[i].name)) << ff[i].name;
    EXPECT_EQ(canon->field(static_cast<int>(i)).type, ff[i].type) << ff[i].name;
    if (ff[i].type != xbase::FieldType::Memo) EXPECT_EQ(canon->field(static_cast<int>(i)).width, ff[i].width) << ff[i].name;
  }
  fs::remove_all(copy);
}
