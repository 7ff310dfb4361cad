#include "reader/search.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <span>
#include <tuple>

#include "common/library_ids.h"
#include "platform/ui.h"
#include "platform/variables.h"
#include "xbase/session.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace tessarine::reader {
namespace {

using platform::Answer;

// What the user sees when nothing is found.
enum class NoMatch {
  Message,       // "No matches", after the count
  MessageFound,  // "No matches found", before any count is shown
  EmptyPage,     // no message: the results page is shown with no rows
};

// A table that is already open is used as it is. Otherwise it is opened under a guard, so the
// caller's selected work area stays selected. The shared pointer lets the caller hold the table
// itself, independent of the work area.
std::shared_ptr<xbase::Table> open_table(xbase::Session& session, std::string_view name) {
  if (xbase::WorkArea* a = session.find(name)) return a->shared_table();
  xbase::Session::SelectGuard keep(session);
  return session.use(name).shared_table();
}

// Field widths of the result table: as wide as the word, within what a character field holds.
int word_width(const std::string& w) { return static_cast<int>(std::clamp<std::size_t>(w.size(), 1, 254)); }

bool paragraph_search(SearchContext& ctx, const SearchWords& words, const SearchFilter& filter, bool after_blank,
                      NoMatch no_match) {
  if (ctx.rest) *ctx.rest = {};
  publish(ctx.vars, words, filter.text);
  if (words.msearch1.empty()) {
    ctx.ui.message("You must enter a word to search");
    return false;
  }

  const auto started = std::chrono::steady_clock::now();
  std::shared_ptr<xbase::Table> linkpar = open_table(ctx.session, "linkpar");
  const TextQuery query{words.msearch1, words.msearch3, after_blank};
  const bool hide = ctx.session.hide_deleted();
  std::vector<std::size_t> rows = ctx.cache ? ctx.cache->search(linkpar, hide, filter.filter, query)
                                            : plain_search(*linkpar, hide, filter.filter, query);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const std::size_t n = rows.size();
  const std::string word2 = words.msearch3.empty() ? std::string(" ") : words.msearch3;

  // The result table is written once the user has decided how much of it to keep: nothing can
  // read it in between, and a common word's full list need not be written only to be cut down.
  if (n == 0 && no_match == NoMatch::MessageFound) {
    write_results(ctx.session, "linkpar2", *linkpar, rows, 0, words.msearch1, word2);
    ctx.ui.message("No matches found");
    return false;
  }

  ctx.ui.transient(std::to_string(n) + " matches found in " + std::to_string(std::llround(elapsed + 1.0)) +
                   " seconds");
  std::size_t keep = n;
  if (n > kResultCap) {
    platform::MessageBox box{"Only show first 500?", std::to_string(n) + " matches found", platform::Buttons::YesNo,
                             platform::Icon::Stop, platform::DefaultButton::Second};
    if (ctx.ui.message(box) == Answer::Yes) keep = kResultCap;
  }
  if (keep < n) write_results(ctx.session, "linkpar3", *linkpar, rows, keep, words.msearch1, word2);
  if (ctx.rest && keep > kFirstResults) {
    write_results(ctx.session, "linkpar2", *linkpar, rows, kFirstResults, words.msearch1, word2);
    rows.resize(keep);  // first, so that only the rows kept are moved up
    rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(kFirstResults));
    *ctx.rest = ResultsRest{linkpar, std::move(rows), words.msearch1, word2};
  } else {
    write_results(ctx.session, "linkpar2", *linkpar, rows, keep, words.msearch1, word2);
  }

  if (n == 0 && no_match == NoMatch::Message) {
    ctx.ui.message("No matches");
    return false;
  }
  return true;
}

}  // namespace

void write_results(xbase::Session& session, std::string_view name, const xbase::Table& linkpar,
                   const std::vector<std::size_t>& rows, std::size_t count, const std::string& word1,
                   const std::string& word2) {
  std::vector<xbase::FieldDef> fields;
  fields.push_back({"wsearch1", xbase::FieldType::Character, word_width(word1), 0});
  fields.push_back({"wsearch2", xbase::FieldType::Character, word_width(word2), 0});
  for (const xbase::FieldDef& f : linkpar.fields()) fields.push_back(f);
  // A result list is written anew by every search before anything reads it, so a crash of the
  // system that leaves it unwritten loses nothing: it is not waited onto the disk (three flushes
  // a list, which on a busy disk held a search up for tens of milliseconds).
  xbase::WorkArea& area = session.create(name, fields, {}, xbase::Durability::Scratch);
  xbase::Table& out = area.table();
  const std::vector<xbase::Value> words{xbase::Value(word1), xbase::Value(word2)};
  count = std::min(count, rows.size());
  // The paragraphs' fields are copied as stored.
  out.append_copies(linkpar, std::span(rows).first(count), words);
  area.go_top();
}

bool writings_search(SearchContext& ctx, std::string_view search_for, std::string_view and_word,
                     const WritingsBoxes& boxes, char mode, long long current_personid,
                     long long current_writingid, bool this_writing) {
  return paragraph_search(ctx, search_words(search_for, and_word),
                          writings_filter(boxes, mode, current_personid, current_writingid, this_writing), false,
                          NoMatch::Message);
}

bool bible_search(SearchContext& ctx, std::string_view search_for, std::string_view and_word,
                  const BibleBoxes& boxes) {
  return paragraph_search(ctx, search_words(search_for, and_word), bible_filter(boxes), false, NoMatch::Message);
}

// The only search here that passes true for after_blank.
bool bookmarks_search(SearchContext& ctx, std::string_view search_for, std::string_view and_word,
                      const WritingsBoxes& boxes) {
  return paragraph_search(ctx, search_words(search_for, and_word), bookmarks_filter(boxes), true,
                          NoMatch::EmptyPage);
}

bool encyclopedia_text_search(SearchContext& ctx, std::string_view search_for, std::string_view and_word) {
  return paragraph_search(ctx, search_words(search_for, and_word), encyclopedia_filter(), false,
                          NoMatch::MessageFound);
}

bool encyclopedia_topic_search(SearchContext& ctx, std::string_view search_for, std::string_view and_word) {
  const SearchWords words = search_words(search_for, and_word);
  publish(ctx.vars, words, encyclopedia_filter().text);
  if (words.msearch1.empty()) {
    ctx.ui.message("You must enter a word to search");
    return false;
  }
  std::shared_ptr<xbase::Table> sections = open_table(ctx.session, "sections");
  const xbase::Table& t = *sections;
  const int writingid = t.field_index("writingid"), subtitle = t.field_index("subtitle1"),
            sectionid = t.field_index("sectionid");
  if (writingid < 0 || subtitle < 0 || sectionid < 0) throw xbase::XbaseError(t.name() + " is not a sections table");
  const std::string w1 = xbase::fold(words.msearch1), w3 = xbase::fold(words.msearch3);
  const bool hide = ctx.session.hide_deleted();
  std::vector<std::tuple<double, std::size_t>> found;  // sectionid, record number
  for (std::size_t r = 1; r <= t.record_count(); ++r) {
    if (hide && t.deleted(r)) continue;
    if (t.get(r, writingid).integer() != common::ids::kEncyclopedia) continue;
    const std::string title = xbase::fold(t.get(r, subtitle).text());
    if (title.find(w1) == std::string::npos) continue;
    if (!w3.empty() && title.find(w3) == std::string::npos) continue;
    found.emplace_back(t.get(r, sectionid).number(), r);
  }
  if (found.empty()) {
    ctx.ui.message("No matches");
    return false;
  }
  std::sort(found.begin(), found.end());
  xbase::WorkArea& area = ctx.session.create("lsttopics", t.fields());
  const int width = static_cast<int>(t.fields().size());
  std::vector<std::vector<xbase::Value>> batch;
  for (const auto& [id, r] : found) {
    std::vector<xbase::Value> row;
    for (int f = 0; f < width; ++f) row.push_back(t.get(r, f));
    batch.push_back(std::move(row));
  }
  area.table().append_rows(batch);
  area.go_top();
  return true;
}

}  // namespace tessarine::reader
