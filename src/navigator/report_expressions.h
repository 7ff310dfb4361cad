// Functions the report forms call from their expressions, row by row: an excerpt of a paragraph
// around the search words (subc), the paragraph as its web page has it (webc), the site an
// address comes from (webroot) and a note on a verse's cross-references (getref2).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/env.h"
#include "platform/download.h"
#include "platform/page_engine.h"

namespace tessarine::navigator {

// The sentence or sentences of `ptext` that hold the search words, ending in "..".
std::string subc(std::string_view ptext, std::string_view psearch1, std::string_view psearch2);
// Every pair of consecutive line ends reduced to one.
std::string norets(std::string_view ztext);
// Rebuilds `htm` from `txt` so that every <p> ... </p> paragraph stands on one line.
void precurs(const std::filesystem::path& txt, const std::filesystem::path& htm);
// A line end, "[", the site root of `ccurl`, "]".
std::string webroot(common::Env& env, std::string_view ccurl);
// "Bible References" when the verse of paragraph `ptupar1` has cross-references to verses that its own
// translation holds, else one blank.
std::string getref2(xbase::Session& s, long long ptupar1);

// What webc fetches and cleans pages with; tests replace them.
struct WebTools {
  platform::Downloader* downloader = nullptr;  // the system's when none is given
  // The page cleaners of the three kinds of site (the import's own unless a test sets others).
  std::function<std::string(std::string_view)> notag, cccnotag, nobibletag;
  // The last fetch, so that rows of one page reuse it (only the same address into the same file).
  std::string last_address;
  std::filesystem::path last_target;
};
WebTools& web_tools();

// The paragraph as cut from its web page when `download` is on for the row, else "WEB: " and the
// excerpt. `download` and `link1` are the report cursor's current row's.
std::string webc(common::Env& env, bool download, std::string_view link1, std::string_view ptext,
                 std::string_view psearch1, std::string_view psearch2);

// Registers subc, webc, webroot, getref2, norets and rlink (a report link) with the engine.
// webc reads download and link1 from the selected cursor's current row.
void register_report_functions(platform::PageEngine& engine, common::Env& env);

}  // namespace tessarine::navigator
