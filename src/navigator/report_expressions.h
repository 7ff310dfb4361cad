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

// A Greek word in Beta code ("A)GAPA/W") in Greek letters, as HTML character references (the
// pages are Windows-1252): the letters, a sigma at a word's end as the final form, breathings,
// accents, the diaeresis and the iota subscript as combining marks after their letter, a capital
// where "*" stands before a letter (with the marks that follow the star). Other characters are
// escaped as they stand.
std::string beta_to_greek(std::string_view beta);
// Text escaped for a page, except that its numeric character references ("&#1497;") stay
// references: the letters the stored text could not hold.
std::string html_keeping_refs(std::string_view text);

// The language of the interlinear view of paragraph `linkparid`'s verse, as its link reads:
// "Hebrew" for an Old Testament verse (bookseq below 48), else "Greek".
std::string interlinear_language(xbase::Session& s, long long linkparid);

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

// Registers subc, webc, webroot, getref2, norets, rlink (a report link), greekletters
// (beta_to_greek), htmlrefs (html_keeping_refs) and interlinear (interlinear_language) with
// the engine.
// webc reads download and link1 from the selected cursor's current row.
void register_report_functions(platform::PageEngine& engine, common::Env& env);

}  // namespace tessarine::navigator
