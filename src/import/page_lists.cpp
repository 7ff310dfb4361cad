/*
 * Downloads the pages named in a list table into a folder under download, then moves paragraph
 * text into linkpar and into a saved copy on disk. A Cancel leaves fetch_page_list as
 * platform::Cancelled, and fetch_with_cancel is the wrapper that catches it, so writes to the
 * library belong after the wrapper has returned true. Downloading and the check for missing pages
 * both name files through listed_page. Record numbers start at 1, so a row of 0 means none was
 * found.
 */
#include "import/page_lists.h"

#include <unistd.h>

#include <optional>
#include <system_error>

#include "xbase/table_walks.h"
#include "import/fetchers.h"
#include "xbase/text.h"

namespace tessarine::import {

namespace fs = std::filesystem;
using xbase::Value;

namespace {

// A failed creation is not reported here: the path comes back either way. With tell off, an
// existing folder is not announced.
fs::path folder_named(common::Env& env, const fs::path& parent, const std::string& name, bool tell = true) {
  std::error_code ec;
  fs::path found = xbase::find_file(parent, name);
  if (fs::is_directory(found, ec)) {
    if (tell) env.ui.transient("\"" + found.string() + "\" exists");
    return found;
  }
  fs::create_directory(parent / name, ec);
  return parent / name;
}

}  // namespace

std::string site_host(std::string_view prefix) {
  std::size_t at = prefix.find("://");
  std::string_view rest = at == std::string_view::npos ? prefix : prefix.substr(at + 3);
  return std::string(rest.substr(0, rest.find('/')));
}

fs::path page_list_folder(common::Env& env, std::string_view name) {
  fs::path download = folder_named(env, env.home(), "download");
  return folder_named(env, download, xbase::trim(name));
}

fs::path listed_page(const fs::path& folder, std::string_view filename) {
  // The name comes from a table: made safe, it can only name a file inside the folder.
  return xbase::find_file(folder, page_file_name(filename));
}

PageListResult fetch_page_list(common::Env& env, const PageListFetch& how) {
  auto& s = env.session;
  xbase::WorkArea& list = s.use(how.table);
  s.select(how.table);
  fs::path folder = page_list_folder(env, how.folder);
  const xbase::Table& t = list.table();
  int weblink = xbase::field_of(t, "weblink");
  std::size_t count = t.record_count();
  PageListResult result;
  // An alias, so a No to the question below changes both the returned result and how the remaining
  // rows are handled.
  bool& all = result.all;
  std::optional<platform::ProgressStep> step;
  if (how.bar) step.emplace(*how.bar, how.start, how.end);
  for (std::size_t r = 1; r <= count; ++r) {
    if (s.hide_deleted() && t.deleted(r)) continue;
    if (all) env.ui.transient(how.message + " " + std::to_string(r) + " of " + std::to_string(count));
    if (step) step->at(r, count);
    std::string link = xbase::trim(t.get(r, weblink).text());
    // The file is named after the last path part of weblink, while missing_pages looks under
    // filename. The two columns must lead to the same name, or a fetched page is reported missing.
    fs::path target = listed_page(folder, link);
    std::error_code ec;
    bool exists = fs::exists(target, ec);
    // Asked at record 1, before anything has been fetched, so the answer covers the whole list.
    if (r == 1 && all && how.ask && exists) {
      platform::Answer a = env.ui.message("HTML already downloaded. Would you like to download again?",
                                          "Download Document", platform::Buttons::YesNo,
                                          platform::Icon::Question, platform::DefaultButton::Second);
      if (a != platform::Answer::Yes) all = false;
    }
    if (!exists || all) {
      Fetch fetch = grabfile(env, link, target);
      if (!fetch) {
        // Pages fetched earlier stay on disk and all keeps its value, so a caller has to test ok()
        // to learn of the failure.
        result.failure = fetch.failure();
        break;
      }
    }
  }
  return result;
}

bool fetch_with_cancel(common::Env& env, platform::ThermometerBar& bar, const std::string& cancelled_text,
                       const std::function<void()>& fetch) {
  return fetch_with_cancel(env, bar, [&] { return cancelled_text; }, fetch);
}

bool fetch_with_cancel(common::Env& env, platform::ThermometerBar& bar,
                       const std::function<std::string()>& cancelled_text, const std::function<void()>& fetch) {
  if (bar.joined()) {
    // The job that has the window (a batch) stops at the Cancel and says where.
    fetch();
    if (bar.cancel_pressed()) throw platform::Cancelled();
    return true;
  }
  // Cancel is offered just for the fetch and withdrawn before true is returned. Exceptions other
  // than Cancelled pass through to the caller.
  bar.set_cancellable(true);
  try {
    fetch();
    // A press after the last transfer still counts: nothing has been written yet.
    if (bar.cancel_pressed()) throw platform::Cancelled();
  } catch (const platform::Cancelled&) {
    bar.release();
    env.ui.transient("");
    // The text is built here, after the fetch has stopped, so it can mention what the fetch had
    // found by then.
    env.ui.message(cancelled_text());
    return false;
  }
  bar.set_cancellable(false);
  return true;
}

// Returns the trimmed names as the table spells them, not the cleaned names used on disk.
std::vector<std::string> missing_pages(common::Env& env, std::string_view table, const fs::path& folder) {
  auto& s = env.session;
  const xbase::Table& t = s.use(table).table();
  int filename = xbase::field_of(t, "filename");
  std::vector<std::string> out;
  for (std::size_t r = 1, n = t.record_count(); r <= n; ++r) {
    if (s.hide_deleted() && t.deleted(r)) continue;
    std::string name = xbase::trim(t.get(r, filename).text());
    fs::path page = listed_page(folder, name);
    std::error_code ec;
    if (!fs::is_regular_file(page, ec) || fs::file_size(page, ec) == 0) out.push_back(name);
  }
  return out;
}

// Pairing is by position, and par serves just to sort. Paragraphs numbered 10, 20 and 30 take
// source rows 1, 2 and 3; a fourth source row is ignored, and with two source rows paragraph 30
// keeps its old text. Source rows are not tested for deletion, so a deleted one still in the table
// uses up a paragraph.
std::size_t overwrite_by_position(common::Env& env, xbase::Table& source, long long writingid,
                                  platform::ThermometerBar* bar, int start, int end) {
  auto& s = env.session;
  xbase::Table& linkpar = s.use("linkpar").table();
  int l_text = xbase::field_of(linkpar, "partext");
  int src_text = xbase::field_of(source, "partext");
  // By writing id in paragraph order, wherever the rows lie: a re-import appends the paragraphs
  // that are new at the end of the table, after other writings' rows.
  std::vector<std::size_t> paragraphs;
  for (std::size_t r : xbase::rows_with_ordered_by(linkpar, "writingid", writingid, "par"))
    if (!s.hide_deleted() || !linkpar.deleted(r)) paragraphs.push_back(r);
  std::optional<platform::ProgressStep> step;
  if (bar) step.emplace(*bar, start, end);
  const std::size_t n = source.record_count();
  std::size_t written = 0;
  for (std::size_t r = 1; r <= n && written < paragraphs.size(); ++r) {
    env.ui.transient("Updating " + std::to_string(r) + " of " + std::to_string(n));
    if (step) step->at(r, n);
    linkpar.put(paragraphs[written++], l_text, Value(xbase::trim(source.get(r, src_text).text())));
  }
  return written;
}

void save_paragraph_table(common::Env& env, xbase::Table& table, std::string_view folder) {
  fs::path dir = folder_named(env, folder_named(env, env.home(), "download", false), xbase::trim(folder), false);
  // The tag is added to the caller's table itself, before copying, so that the copy can carry it.
  if (!table.has_tag("par")) table.add_tag("par", "par");
  replace_saved_copy(dir, [&](const fs::path& file) { table.copy_to(file, true); });
}

void replace_saved_copy(const fs::path& folder, const std::function<void(const fs::path&)>& write) {
  // The process id keeps two running programs from writing the same temporary files: process 4242
  // writes ff-new-4242.dbf.
  const std::string stem = "ff-new-" + std::to_string(::getpid());
  auto files_of = [&](std::string_view name) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      std::string file = xbase::lower(entry.path().filename().string());
      for (const char* ext : {".dbf", ".fpt", ".cdx"})
        if (file == xbase::lower(name) + ext) out.push_back(entry.path());
    }
    return out;
  };
  std::error_code ec;
  // Clears leftovers of an earlier run that had the same process id, which could otherwise be
  // renamed into place with the new files.
  for (const fs::path& p : files_of(stem)) fs::remove(p, ec);
  try {
    write(folder / (stem + ".dbf"));
  } catch (...) {
    for (const fs::path& p : files_of(stem)) fs::remove(p, ec);
    throw;
  }
  // The old table file first: until the new one is in place there is no saved copy to trust.
  // Its memo and index files, in whatever case they were written, go with it.
  for (const fs::path& p : files_of("ff"))
    if (xbase::lower(p.extension().string()) == ".dbf") fs::remove(p);
  // The folder is listed afresh, so the table file just removed is not met again. A removal that
  // fails throws here, before any new file is renamed.
  for (const fs::path& p : files_of("ff")) fs::remove(p);
  for (const char* ext : {".fpt", ".cdx", ".dbf"}) {
    fs::path from = folder / (stem + ext);
    // A table may come without a memo or index file, so an absent one is skipped.
    if (fs::exists(from, ec)) fs::rename(from, folder / (std::string("ff") + ext));
  }
}

void mark_writing_local(common::Env& env, long long writingid) {
  xbase::Table& writings = env.session.use("writings").table();
  std::size_t row = xbase::first_row_with(writings, "writingid", writingid);
  // An unknown writing id changes nothing and gives no message.
  if (row != 0) writings.put(row, "web", Value(" "));
}

}  // namespace tessarine::import
