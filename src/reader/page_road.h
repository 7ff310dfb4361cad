// The road every generated page takes: a template from the template folder filled on the merge
// road or the script road, written to a new file in the cache folder, recorded in the visited
// pages (historyt) and shown. Also the visited-pages walk of the Back and Forward buttons.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/env.h"
#include "platform/browser.h"
#include "platform/page_engine.h"

namespace tessarine::reader {

// The two transient messages of a merge page.
struct MergeMessages {
  std::string handover_failed;  // the page has no working SetRef
  std::string timeout;          // the page did not finish loading
};

class PageRoad {
 public:
  PageRoad(common::Env& env, platform::Browser& browser) : env_(env), browser_(browser) {}

  // The path of a new page file in the cache folder, recorded in historyt under the title (its
  // surrounding blanks removed). Every call gives a name of its own, also within one clock tick.
  std::string getcachefile(const std::string& title);
  // True when the browser reached the ready state within `limit` rounds of "let events run,
  // sleep 1 ms"; 0 means the defaults (state 4, 4000 rounds).
  bool waitforreadystate(int state = 0, int limit = 0);

  // The merge road: merges the template, writes and records the page, shows it, waits for it
  // and hands the window to its SetRef. False (after a transient message) when the template
  // could not be read or merged.
  bool merge_page(platform::PageEngine& engine, const std::string& template_folder, const std::string& template_name,
                  const std::string& title, const MergeMessages& messages);
  // The same, with the page shown at an anchor ("path#anchor"); an empty anchor shows its top.
  bool merge_page(platform::PageEngine& engine, const std::string& template_folder, const std::string& template_name,
                  const std::string& title, const MergeMessages& messages, const std::string& anchor);
  // The merge road to a page file of the caller's (not a cache file, so not recorded here: the
  // browser's before-navigate records it like any other address).
  bool merge_page_to_file(platform::PageEngine& engine, const std::string& template_folder,
                          const std::string& template_name, const std::string& path, const MergeMessages& messages);
  // The script road up to the written and recorded page file: its path, or nothing (after a
  // transient message) when the template could not be read or run. The caller navigates.
  std::optional<std::string> script_page(platform::PageEngine& engine, const std::string& template_folder,
                                         const std::string& template_name, const std::string& title);
  // The script road into a file of the caller's (an export) instead of the cache folder: the
  // page written to `path`, replacing a file of that name, and not recorded (the navigation to
  // it is). False (after a transient message) when the template could not be read or run, or
  // the file could not be written.
  bool script_page_to(platform::PageEngine& engine, const std::string& template_folder,
                      const std::string& template_name, const std::string& path);

  // An ordinary address the browser is going to (the before-navigate event's part): appended to
  // historyt unless it lies in the cache folder, repeats the address on show, or is the page
  // that Back or Forward is walking to.
  //
  // historyt's current row is the page on show. A page recorded after Back drops the rows ahead
  // of it (they are marked deleted), so that Back and Forward walk the pages as a web browser
  // does: Back from a new page returns to the page it was opened from.
  void record_address(const std::string& address);
  // The page just recorded was kept from view (the start page stays in front of it): the row
  // on show is the one before it again.
  void kept_from_view();
  // True when the address (a path, or a file:// address) lies in the cache folder.
  bool in_cache(const std::string& address) const;

  void back();
  void forward();

  // Opens historyt exclusively and empties it (the window's start).
  void clear_history();

  // A page template's text; empty (after a transient message) when it is missing or empty.
  std::string template_text(const std::string& template_folder, const std::string& template_name);

  // Writes a page's HTML to `path`; false (the transient message says why) when it cannot.
  bool write_page(const std::string& path, const std::string& html);

  // The full address of a historyt row (kept beside the row, whose field holds 250 characters).
  std::string url_of(std::size_t recno);

 private:
  xbase::WorkArea& historyt();
  bool show_merged(const std::string& html, const std::string& path, const MergeMessages& messages,
                   const std::string& anchor = {});
  void append_row(const std::string& url, const std::string& title);
  void drop_rows_ahead(xbase::WorkArea& h);
  void walk_to(const std::string& url);

  common::Env& env_;
  platform::Browser& browser_;
  std::set<std::string> issued_;    // page names handed out in this run
  std::vector<std::string> full_;   // historyt's addresses in full, by record number - 1
  std::string walking_to_;          // the address Back or Forward navigates to, not recorded again
};

}  // namespace tessarine::reader
