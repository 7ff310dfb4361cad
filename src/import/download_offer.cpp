/*
 * Finds out whether documents are waiting to be downloaded, offers them to the user and runs the
 * import routines of the ticked rows. The start-up check leads to the chooser, which first
 * prepares table download and then shows it as a modal grid. Ticks, statuses and routine names
 * live in the session's tables and not in the dialog, so preparation has to come before the grid,
 * and the Download button relies on the statuses it wrote. Routines share that session and may
 * change its selection, so table download is fetched anew around each run.
 */
#include "import/download_offer.h"

#include "common/end_program.h"
#include "common/staging_table.h"
#include "import/routines.h"
#include "xbase/table_walks.h"
#include "xbase/text.h"

namespace tessarine::import {

using xbase::begins_with_blank;
using xbase::blank;
using xbase::Value;

namespace {

bool read_online(std::string_view web) { return xbase::search_equal(web, "Y"); }

// A writing still read online with text in its first paragraph and a saved copy of its import:
// a restore filled its paragraphs and came up short (more saved rows than paragraphs) or was
// stopped. The restore offer passes over a writing with text, so only a download completes it.
bool half_restored(const xbase::Table& linkpar, const std::string& routine) {
  // The name is used to look for a saved table in the folder of linkpar, so it must pass the
  // plain-name test first; the order of the two conditions matters.
  return is_plain_routine_name(routine) && !common::saved_staging_table(linkpar.path().parent_path(), routine).empty();
}

}  // namespace

bool has_download_candidates(common::Env& env) {
  auto& s = env.session;
  xbase::Session::SelectGuard keep(s);
  s.use("download");
  // This handle is kept for the whole function: linkpar refers to what it holds, and the paragraph
  // search below takes it as well.
  auto shared = s.use("linkpar").shared_table();
  const xbase::Table& linkpar = *shared;
  const xbase::Table& writings = s.use("writings").table();
  int routine = xbase::field_of(writings, "routine");
  int web = xbase::field_of(writings, "web");
  int wid = xbase::field_of(writings, "writingid");
  int partext = xbase::field_of(linkpar, "partext");

  // Only the writings that may be candidates need their first paragraph, so the paragraph
  // table is walked once at most.
  std::vector<std::pair<long long, std::string>> wanted;  // writing id, routine
  for (std::size_t r = 1, n = writings.record_count(); r <= n; ++r) {
    std::string name = writings.get(r, routine).text();
    // Only the start of the field counts: a name stored as " abc" is passed over like an empty
    // one.
    if (begins_with_blank(name)) continue;
    if (begins_with_blank(writings.get(r, web).text())) continue;
    wanted.emplace_back(xbase::id_at(writings, r, wid), xbase::trim(name));
  }
  if (wanted.empty()) return false;
  std::vector<long long> ids;
  for (const auto& w : wanted) ids.push_back(w.first);
  const auto first = xbase::first_rows_of(shared, "writingid", ids);
  for (const auto& [id, name] : wanted) {
    auto it = first.find(id);
    // A writing without any paragraph row counts the same as one whose first paragraph is blank.
    // The test for a missing row has to come first, as there is no row number to read otherwise.
    if (it == first.end() || blank(linkpar.get(it->second, partext).text())) return true;
    if (half_restored(linkpar, name)) return true;
  }
  return false;
}

void checkup2(common::Env& env, const RoutineRegistry& routines) {
  bool any = has_download_candidates(env);
  env.session.use("writings").clear_filter();
  if (any) {
    // The second button is the default, so confirming the question without choosing does not start
    // the chooser.
    auto answer = env.ui.message("Would you like to download them now?", "Download and import documents from Internet",
                                 platform::Buttons::YesNo, platform::Icon::Question, platform::DefaultButton::Second);
    if (answer == platform::Answer::Yes) gtest9(env, routines);
  }
  // Routines run from the chooser work on the same session, so writings is selected and its filter
  // cleared once more, whichever way the question was answered.
  env.session.use("writings").clear_filter();
}

const std::vector<DownloadChooser::Column>& DownloadChooser::columns() {
  // The check box has to stay first, because cell() treats column 0 as the logical one. The second
  // entry of each row is the field name that cell() looks up.
  static const std::vector<Column> cols = {
      {"Include", "yes_no", 50}, {"Status", "status", 60}, {"Writer", "writer", 140}, {"Title", "title", 240},
      {"WebURL", "weburl", 340}, {"Year", "year", 40},     {"Type", "rectype", 60},
  };
  return cols;
}

DownloadChooser::DownloadChooser(common::Env& env, const RoutineRegistry& routines) : env_(env), routines_(routines) {}

xbase::Table& DownloadChooser::table() const { return env_.session.use("download").table(); }

void DownloadChooser::prepare() {
  auto& s = env_.session;
  xbase::Table& writings = s.use("writings").table();
  xbase::Table& download = s.use("download").table();
  int yes_no = xbase::field_of(download, "yes_no");
  int status = xbase::field_of(download, "status");
  int d_routine = xbase::field_of(download, "routine");
  int w_routine = xbase::field_of(writings, "routine");
  int w_web = xbase::field_of(writings, "web");
  // Maps each writing id to its first row, so when an id occurs twice in writings only the first
  // row is read and changed.
  auto first = xbase::first_rows_by(writings, "writingid");
  int d_wid = xbase::field_of(download, "writingid");

  // Ticks left from an earlier session are cleared before anything else; the last pass sets them
  // again only where the new status allows it.
  for (std::size_t r = 1, n = download.record_count(); r <= n; ++r) xbase::put_if_changed(download, r, yes_no, Value(false));

  for (std::size_t r = 1, n = download.record_count(); r <= n; ++r) {
    // Stays empty for a row with no writing, no routine or an unknown routine, and that empty text
    // overwrites any older status.
    std::string state;
    auto it = first.find(xbase::id_at(download, r, d_wid));
    // A row whose writing does not exist copies its routine nowhere and can never run.
    if (it != first.end()) {
      std::size_t w = it->second;
      std::string name = download.get(r, d_routine).text();
      // The copy is made before the name is tested, so a blank name in download also clears the
      // writing's routine. If two rows share a writing, the later one decides.
      xbase::put_if_changed(writings, w, w_routine, Value(name));
      bool has_routine = !blank(name);
      bool online = read_online(writings.get(w, w_web).text());
      // With a routine named, web decides: a writing read online is "Available" if the routine is
      // known, and one no longer read online is "Complete".
      if (has_routine && online) {
        // Only a routine the program knows may be offered; Download would otherwise run nothing.
        if (is_plain_routine_name(name) && routines_.has(name))
          state = "Available";
        else
          env_.ui.message(xbase::trim(name) + " not found");
      } else if (has_routine) {
        state = "Complete";
      }
    }
    xbase::put_if_changed(download, r, status, Value(state));
  }

  for (std::size_t r = 1, n = download.record_count(); r <= n; ++r)
    if (xbase::search_equal(download.get(r, status).text(), "Available")) xbase::put_if_changed(download, r, yes_no, Value(true));

  s.use("download").go_top();
}

std::size_t DownloadChooser::row_count() const { return table().record_count(); }

// The view counts rows from 0 and the table from 1: grid row 0 is record 1.
bool DownloadChooser::included(std::size_t row) const { return table().get(row + 1, "yes_no").logical(); }

void DownloadChooser::set_included(std::size_t row, bool on) {
  xbase::put_if_changed(table(), row + 1, "yes_no", Value(on));
}

std::string DownloadChooser::cell(std::size_t row, std::size_t column) const {
  const auto& cols = columns();
  if (column >= cols.size()) return {};
  xbase::Table& t = table();
  int f = t.field_index(cols[column].field);
  if (f < 0) return {};
  Value v = t.get(row + 1, f);
  if (column == 0) return v.logical() ? "Y" : "";
  if (v.is_number()) {
    double d = v.number();
    // A whole number is shown without decimals, so 1962.0 gives "1962". A value such as 12.5, or
    // one that does not fit 64 bits, keeps the table's own text.
    std::optional<std::int64_t> whole = xbase::to_int64(d);
    return whole && d == static_cast<double>(*whole) ? std::to_string(*whole) : v.text();
  }
  return xbase::trim(v.text());
}

void DownloadChooser::select_all() {
  xbase::Table& t = table();
  // Rows that are not "Available" are ticked too; download() tests the status as well and passes
  // over them.
  for (std::size_t r = 1, n = t.record_count(); r <= n; ++r) xbase::put_if_changed(t, r, "yes_no", Value(true));
  refresh();
}

void DownloadChooser::deselect_all() {
  xbase::Table& t = table();
  for (std::size_t r = 1, n = t.record_count(); r <= n; ++r) xbase::put_if_changed(t, r, "yes_no", Value(false));
  refresh();
}

namespace {

bool run_shown(common::Env& env, const Routine& routine) {
  try {
    return routine(env);
  } catch (const common::EndProgram&) {
    // This handler must stand before the general one, which would otherwise turn the end of the
    // program into a mere message if the type derives from std::exception.
    throw;
  } catch (const std::exception& e) {
    env.ui.message(e.what());
  }
  return false;
}

}  // namespace

bool run_download_row(common::Env& env, const RoutineRegistry& routines, std::size_t row) {
  xbase::Table& t = env.session.use("download").table();
  std::string name = xbase::trim(t.get(row, "routine").text());
  const Routine* routine = routines.find(name);
  if (!routine) {
    env.ui.message(name + " not found");
    return false;
  }
  env.session.use("download").go(row);
  bool ok = run_shown(env, *routine);
  // The routine may have selected or closed other tables.
  xbase::WorkArea& area = env.session.use("download");
  // The routine may also have moved the record pointer, so the row is set again, and the status is
  // written through the newly fetched area and not through t. After a failure the old status
  // stays.
  area.go(row);
  if (ok) xbase::put_if_changed(area.table(), row, "status", Value("Complete"));
  return ok;
}

bool run_routine_as_chooser(common::Env& env, const RoutineRegistry& routines, std::string_view name) {
  const Routine* routine = routines.find(name);
  if (!routine) {
    env.ui.message(xbase::trim(name) + " not found");
    return false;
  }
  auto& s = env.session;
  xbase::Table& download = s.use("download").table();
  int d_routine = xbase::field_of(download, "routine");
  for (std::size_t r = 1, n = download.record_count(); r <= n; ++r) {
    std::string named = xbase::trim(download.get(r, d_routine).text());
    // The comparison ignores case and surrounding blanks. The first matching row wins, since the
    // loop body ends in a return.
    if (xbase::upper(named) != xbase::upper(xbase::trim(name))) continue;
    xbase::Table& writings = s.use("writings").table();
    auto first = xbase::first_rows_by(writings, "writingid");
    auto it = first.find(xbase::id_at(download, r, xbase::field_of(download, "writingid")));
    if (it != first.end()) xbase::put_if_changed(writings, it->second, "routine", Value(named));
    return run_download_row(env, routines, r);
  }
  s.use("download").go_top();
  bool ok = run_shown(env, *routine);
  s.use("download");
  return ok;
}

void DownloadChooser::download() {
  // The count is taken once, so rows a routine adds are not run in this pass; the check inside the
  // loop covers a table that has become shorter.
  std::size_t n = table().record_count();
  for (std::size_t r = 1; r <= n; ++r) {
    xbase::Table& t = table();
    if (r > t.record_count()) break;
    if (!t.get(r, "yes_no").logical()) continue;
    if (!xbase::search_equal(t.get(r, "status").text(), "Available")) continue;
    if (!routines_.find(xbase::trim(t.get(r, "routine").text()))) {
      env_.ui.message(xbase::trim(t.get(r, "routine").text()) + " not found");
      continue;
    }
    // The result is ignored on purpose of the loop: a failed routine does not keep the following
    // rows from running. The end of the program does leave the loop, and the release below is then
    // not reached.
    run_download_row(env_, routines_, r);
    refresh();
  }
  release();
}

void DownloadChooser::exit() { release(); }

void DownloadChooser::refresh() {
  // The view may not have set the callback, and calling an empty std::function throws. Handling
  // events here lets the window redraw while download() is still in its loop.
  if (on_refresh) on_refresh();
  env_.ui.process_events();
}

void gtest9(common::Env& env, const RoutineRegistry& routines) {
  DownloadChooser chooser(env, routines);
  chooser.prepare();
  // The chooser lives on this stack frame, which is enough because the call returns only after the
  // dialog has closed.
  env.ui.run_modal(chooser);
  env.session.use("writings");
}

}  // namespace tessarine::import
