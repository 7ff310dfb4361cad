// The reader window's text searches: the Writings, Bible, Encyclopedia and Bookmarks tabs' Go
// buttons. Each search publishes its words and filter text in the public variables, selects the
// matching paragraphs of `linkpar` into `linkpar2` (`wsearch1`, `wsearch2`, then every field of
// `linkpar`, ordered by `bookseq` and `linkparid`), tells the user how many it found and, above
// 500, offers to keep the first 500 (then also kept in `linkpar3`). The functions return true when
// the tab should now show its results page; the messages have been shown already.
//
// The tabs own their controls; they pass the boxes' states and words in. The Writings tab clears
// the window's `newopen` itself before its search.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "reader/search_filter.h"
#include "reader/search_index.h"

namespace tessarine::xbase {
class Session;
}
namespace tessarine::platform {
class Ui;
class Variables;
}  // namespace tessarine::platform

namespace tessarine::reader {

// The rows of a long result list not yet written to `linkpar2`: the page shows the first ones
// at once and the window writes the rest in pieces while it goes on answering the user.
struct ResultsRest {
  std::shared_ptr<xbase::Table> linkpar;
  std::vector<std::size_t> rows;  // record numbers of `linkpar`, in result order
  std::string word1, word2;       // wsearch1, wsearch2
  bool empty() const { return rows.empty(); }
};

struct SearchContext {
  xbase::Session& session;
  platform::Ui& ui;
  platform::Variables& vars;        // the public variables
  LinkparCache* cache = nullptr;    // the fast road; without one the table is walked row by row
  // When set, a paragraph search that keeps more than kFirstResults rows writes only the first
  // of them and leaves the rest here; without it every row is written before the search returns.
  ResultsRest* rest = nullptr;
};

// The rows a long result list shows (and writes) before the rest: more than a screen holds.
inline constexpr std::size_t kFirstResults = 200;

// The largest result list that is offered to be cut down.
inline constexpr std::size_t kResultCap = 500;

bool writings_search(SearchContext& ctx, std::string_view search_for, std::string_view and_word,
                     const WritingsBoxes& boxes, char mode, long long current_personid,
                     long long current_writingid, bool this_writing);
bool bible_search(SearchContext& ctx, std::string_view search_for, std::string_view and_word,
                  const BibleBoxes& boxes);
// Shows its results page even when nothing was found.
bool bookmarks_search(SearchContext& ctx, std::string_view search_for, std::string_view and_word,
                      const WritingsBoxes& boxes);
// "Search Text": the encyclopedia's paragraphs.
bool encyclopedia_text_search(SearchContext& ctx, std::string_view search_for, std::string_view and_word);
// "Search Topics": rebuilds `lsttopics` from the encyclopedia's articles whose titles hold the
// words, ordered by `sectionid`, and leaves it on its first row; true when the tab should show
// that topic. With no match the list is left as it was.
bool encyclopedia_topic_search(SearchContext& ctx, std::string_view search_for, std::string_view and_word);

// Writes the rows (record numbers of `linkpar`, in result order) as the result table `name` in
// the session's folder: `wsearch1`, `wsearch2`, then every field of `linkpar`.
void write_results(xbase::Session& session, std::string_view name, const xbase::Table& linkpar,
                   const std::vector<std::size_t>& rows, std::size_t count, const std::string& word1,
                   const std::string& word2);

}  // namespace tessarine::reader
