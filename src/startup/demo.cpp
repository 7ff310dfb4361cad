/*
 * Runs the program's start: the library folder is checked, prefs is read, the repair and merge
 * steps run in a fixed order, and control passes to the main window hook. The steps share one env,
 * whose session holds the open tables and the library folder, so a table one step closes has to be
 * opened again by the next. Ending early is done by throwing EndProgram, which run_startup turns
 * into an exit status.
 */
#include "startup/demo.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "common/end_program.h"
#include "common/library_ids.h"
#include "xbase/table_walks.h"
#include "import/download_offer.h"
#include "startup/preload.h"
#include "startup/repairs.h"
#include "startup/restore.h"
#include "xbase/text.h"

namespace tessarine::startup {

using xbase::Value;

namespace {

// The error_code overload makes a path that cannot be examined count as missing instead of
// throwing.
bool file_in(const std::filesystem::path& folder, const char* name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(xbase::find_file(folder, name), ec);
}

[[noreturn]] void please_reinstall(common::Env& env) {
  env.ui.message("Please reinstall");
  throw common::EndProgram("Please reinstall", 1);
}

// Callers never test for null: without a window they get one shared object whose calls do nothing.
AppWindow& window_of(const StartupHooks& hooks) {
  static AppWindow none;
  return hooks.window ? *hooks.window : none;
}

}  // namespace

void install_check(common::Env& env) {
  const auto& folder = env.session.folder();
  const bool t50 = file_in(folder, "t50.dbf"), prefs = file_in(folder, "prefs.dbf");
  if (t50 && prefs) return;
  // A folder with neither is no library at all: the start comes here only when the sample
  // library, which the user's own is made from, is missing from the installation.
  if (!t50 && !prefs) please_reinstall(env);
  // Exactly one file is missing here, so t50 being present means prefs.dbf is the one to name.
  // This is not an EndProgram, so run_startup lets it through to its caller.
  throw std::runtime_error("The library in " + folder.string() + " is incomplete: " +
                           (t50 ? "prefs.dbf" : "t50.dbf") + " is missing.");
}

void make_folders(common::Env& env) {
  std::error_code ec;
  for (const char* name : {"images", "cache"}) {
    auto path = xbase::find_file(env.session.folder(), name);
    std::filesystem::create_directory(path, ec);
  }
}

std::string catechism_address(common::Env& env) {
  return env.site_prefix("publisher") + "/archive/catechism/aposletr.htm";
}

void write_catechism_address(common::Env& env) {
  auto& s = env.session;
  std::string address = catechism_address(env);
  {
    // The reference stays inside this block because the table is closed at its end.
    xbase::WorkArea& download = s.use("download");
    download.go_top();
    // An empty download table is left empty; the writings rows below are still updated.
    if (!download.eof()) {
      xbase::put_if_changed(download.table(), download.recno(), "link", Value(address));
      xbase::put_if_changed(download.table(), download.recno(), "weburl", Value(address));
    }
    s.close("download");
  }
  xbase::Table& writings = s.use("writings").table();
  for (std::size_t r : xbase::rows_with(writings, "writingid", common::ids::kCatechism))
    xbase::put_if_changed(writings, r, "link", Value(address));
}

void checkup(common::Env& env, const StartupHooks& hooks) {
  install_check(env);
  // Files that table writes killed half-way left beside the tables, before anything writes.
  xbase::remove_stale_temporaries(env.session.folder());
  fixlinkpar(env);
  fixgw(env);
  fixsumm(env);
  preload(env);
  fixaudio(env);
  fixmaps(env);
  checkup3(env, hooks.merge);
  fixewtn(env);
  fixcan1(env);
  asvfix(env);
  fixec(env);
  fixmiss(env);
  fixnrsv2(env);
  make_folders(env);
  write_catechism_address(env);
  restore_offer(env);
  env.session.use("writings").clear_filter();
  import::checkup2(env);
}

int demo(common::Env& env, const StartupHooks& hooks) {
  auto& s = env.session;
  AppWindow& window = window_of(hooks);
  env.state.declare();
  s.close_all();

  // Before any table is touched: prefs is read next.
  install_check(env);
  {
    xbase::WorkArea& prefs = s.use("prefs");
    env.ui.transient("One Moment...");
    prefs.go_top();
    // The field test comes first, so a prefs table without newtab gives false and the field is not
    // read.
    env.state.set_newtab(prefs.has_field("newtab") && prefs.logical("newtab"));
    env.state.vars.set("mcache", Value("X"));
  }
  s.close_all();

  window.set_caption("Tessarine");
  window.set_icon("early.ico");
  window.show();

  checkup(env, hooks);

  // Home is the folder prefs was actually opened from, taken after the checks have finished with
  // the tables.
  std::filesystem::path home = s.use("prefs").table().path().parent_path();
  env.state.set_home(home);
  s.set_folder(home);
  if (hooks.change_directory) {
    // A failed change is ignored; the session's own folder is already set.
    std::error_code ec;
    std::filesystem::current_path(home, ec);
  }

  window.hide();
  window.maximise();
  env.ui.transient("One Moment...");
  window.set_caption("Tessarine");
  window.set_icon("early.ico");
  window.show();

  return hooks.main_window ? hooks.main_window(env) : 0;
}

// A folder with neither table, for example, returns 1 here.
int run_startup(common::Env& env, const StartupHooks& hooks) {
  try {
    return demo(env, hooks);
  } catch (const common::EndProgram& end) {
    return end.status();
  }
}

}  // namespace tessarine::startup
