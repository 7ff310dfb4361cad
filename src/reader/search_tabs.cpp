/*
 * Hands the search boxes of the reader's tabs and the window's current ids to the search
 * functions, then shows the outcome as a results page. The Go functions build a SearchContext that
 * points into the window, so a search and the page step share the window's cache and its list of
 * rows left to write. The page step takes its title from linkpar2 and takes those rows over, so
 * the search has to run first.
 */
#include "reader/search_tabs.h"

#include <filesystem>

#include "reader/main_window.h"
#include "xbase/session.h"
#include "xbase/text.h"

namespace tessarine::reader {

namespace {

void focus(MainWindow& w, const std::string& control) {
  if (w.view.focus) w.view.focus(control);
}

}  // namespace

SearchContext text_search_context(MainWindow& window) {
  return SearchContext{window.session(), window.env().ui, window.vars(), &window.search_cache, &window.results_rest};
}

void show_results_page(MainWindow& window, const std::string& title) {
  ResultsRest rest = std::move(window.results_rest);
  // A moved-from object may still hold something, so the member is emptied explicitly; a later
  // call then cannot write the same rows twice.
  window.results_rest = {};
  if (rest.empty()) {
    window.result_batches.stop();
    if (std::optional<std::string> page = window.script_page("searchall.pgt", title)) window.navigate(*page);
    return;
  }
  const std::string path = window.new_cache_page(title);
  // The page carries the base name derived from its own path, so the path is made first and this
  // variable is set before the template runs.
  window.page_vars().set("resultmore", xbase::Value(std::filesystem::path(ResultBatches::base_of(path)).filename().string()));
  if (!window.script_page_to("searchall.pgt", path)) return;
  window.navigate(path);
  window.result_batches.start(window, std::move(rest), path, "searchall.pgt", window.page_vars());
}

void showresults(MainWindow& window) {
  auto& s = window.session();
  xbase::WorkArea& results = open_area(s, "linkpar2");
  xbase::WorkArea& sections = open_area(s, "sections");
  // An empty result list (the Bookmarks tab's search shows one) has no section: the page is
  // titled by nothing.
  long long sectionid = results.eof() ? 0 : results.id("sectionid");
  goto_id(sections, "sectionid", sectionid);
  window.vars().set("imgpath", xbase::Value(""));
  // Cleared before the page is made: show_results_page may add a variable of its own, which a
  // later clear would lose.
  window.page_vars().clear();
  show_results_page(window, xbase::trim(sections.str("subtitle1")));
}

void writings_search_go(MainWindow& window) {
  const long long personid = window.currentpersonid;
  const long long writingid = window.currentwritingid;
  window.newopen = false;
  SearchContext ctx = text_search_context(window);
  const WritingsTab& w = window.writings;
  const char mode = window.currentmode.empty() ? 'B' : window.currentmode[0];
  if (writings_search(ctx, w.txtWordtoSearch.text, w.txtWordtoSearch2.text, w.search_boxes(), mode, personid,
                      writingid, w.chkThisWriting.value))
    showresults(window);
}

long long search_translation(MainWindow& window) {
  auto& s = window.session();
  const long long current = window.currentwritingid;
  xbase::WorkArea& writings = open_area(s, "writings");
  {
    // The check below moves the writings area, so its record number is kept to go back to; 0 means
    // there is none.
    const std::size_t here = writings.eof() ? 0 : writings.recno();
    bool bible = goto_id(writings, "writingid", current) && xbase::search_equal(writings.str("rectype"), "Bible");
    if (here) writings.go(here);
    if (bible) return current;
  }
  // Without an open list that stands on a row and has a writingid, the current writing's id is
  // returned after all.
  if (xbase::WorkArea* list = s.find(window.bible.lstTranslations.alias);
      list && !list->eof() && list->has_field("writingid"))
    return list->id("writingid");
  return current;
}

void bible_search_go(MainWindow& window) {
  SearchContext ctx = text_search_context(window);
  BibleTab& b = window.bible;
  if (bible_search(ctx, b.txtWordtoSearch.text, b.txtWordtoSearch2.text, b.search_boxes(search_translation(window))))
    showresults(window);
}

void bookmarks_search_go(MainWindow& window, std::string_view search_for, std::string_view and_word) {
  SearchContext ctx = text_search_context(window);
  if (bookmarks_search(ctx, search_for, and_word, window.writings.search_boxes())) showresults(window);
}

void this_writing_changed(MainWindow& window) {
  window.writings.chkAllWritings.value = !window.writings.chkThisWriting.value;
  focus(window, "txtWordtoSearch");
}

void all_writings_changed(MainWindow& window) {
  window.writings.chkThisWriting.value = !window.writings.chkAllWritings.value;
  focus(window, "txtWordtoSearch");
}

}  // namespace tessarine::reader
