// What the canon-law and catechism imports share: their page lists (a table of addresses and
// file names) are fetched into one download folder with one question, and their paragraph
// tables are written into the writing's skeleton paragraphs by position.
#pragma once

#include <functional>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/env.h"
#include "platform/progress.h"

namespace tessarine::import {

// The host of a site prefix ("https://host:port" gives "host:port").
std::string site_host(std::string_view prefix);

// download/<name>/ under the home folder, found without regard to case or created; a folder that
// exists already is named in the transient message window ("\"<path>\" exists").
std::filesystem::path page_list_folder(common::Env& env, std::string_view name);

struct PageListFetch {
  std::string table;                     // "codeofcanon", "ccclinks"
  std::string folder;                    // "canon", "ccc"
  std::string message;                   // "From <host>" or "Downloading from <domain>", before " n of N"
  bool ask = true;                       // the question when the first page is already there
  platform::ThermometerBar* bar = nullptr;
  int start = 0, end = 0;
};

struct PageListResult {
  bool all = true;      // every page was fetched (false after the No)
  std::string failure;  // the fetch that failed, in words ("<address> could not be downloaded: ...")
  bool ok() const { return failure.empty(); }
};

// Fetches the pages of the list into the folder. With `ask`, when the first page's file exists
// the user is asked whether to fetch every page again; No fetches only the missing ones.
// Stops at the first page that cannot be fetched. A Cancel pressed on the shown progress window
// throws platform::Cancelled (between pages or during a transfer).
PageListResult fetch_page_list(common::Env& env, const PageListFetch& how);

// Runs the fetching part of an import with the progress window's Cancel offered, and turns a
// Cancel into `cancelled_text` in a message box (the window released first). Once it returns
// the window's Cancel is off: what follows writes into the library and runs to its end.
// False after a Cancel. Under a bar that joined another job's window the Cancel goes on to that
// job (platform::Cancelled), which reports it.
bool fetch_with_cancel(common::Env& env, platform::ThermometerBar& bar, const std::string& cancelled_text,
                       const std::function<void()>& fetch);
// The same, with the text made when the Cancel came (the fetch may have found what it names).
bool fetch_with_cancel(common::Env& env, platform::ThermometerBar& bar,
                       const std::function<std::string()>& cancelled_text, const std::function<void()>& fetch);

// The local file of a listed page: its `filename` made safe and found without regard to case.
std::filesystem::path listed_page(const std::filesystem::path& folder, std::string_view filename);

// The listed pages whose file is missing or empty, by their `filename`.
std::vector<std::string> missing_pages(common::Env& env, std::string_view table, const std::filesystem::path& folder);

// Writes the trimmed partext of each row of `source`, in order, into the paragraphs of the
// writing in paragraph order (`par`), wherever in the table they lie, stopping at the end of
// either. Only partext
// is written. Returns the number of paragraphs written.
std::size_t overwrite_by_position(common::Env& env, xbase::Table& source, long long writingid,
                                  platform::ThermometerBar* bar, int start, int end);

// Copies a paragraph table with its tag "par" to download/<folder>/ff.dbf, replacing an earlier
// copy in whatever case its files were written.
void save_paragraph_table(common::Env& env, xbase::Table& table, std::string_view folder);

// Replaces the saved copy ff in `folder`: `write` writes the new table (with its memo and index
// files) at the path it is given, a name of this process's own beside the old copy; the new
// files then take the old ones' places, the table file last, after the old table file has gone
// first. A run cut short leaves the old copy, or no table at all, or the new copy whole: never a
// table beside a memo or index file that is not its own, which the restore would trust.
void replace_saved_copy(const std::filesystem::path& folder, const std::function<void(const std::filesystem::path&)>& write);

// The writing's web flag blank: its text is held locally.
void mark_writing_local(common::Env& env, long long writingid);

}  // namespace tessarine::import
