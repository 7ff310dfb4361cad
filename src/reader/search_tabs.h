// The text search as the reader window's tabs run it: the Go buttons of the Writings and Bible
// tabs (the Encyclopedia tab's is its own) and the results page. The searches themselves are in search.h; this is where the tabs' boxes and the
// window's properties are handed to them.
#pragma once

#include "reader/search.h"

namespace tessarine::reader {

class MainWindow;

// The window's session, messages and public variables, with the window's paragraph cache; a
// long result list is left to the window to write after its first screen.
SearchContext text_search_context(MainWindow& window);

// The results page for what linkpar2 holds now, titled by its first row's section.
void showresults(MainWindow& window);
// The "searchall" page under `title` with the page variables set now, navigated to; the rows the
// last search left to write follow in pieces.
void show_results_page(MainWindow& window, const std::string& title);

// The Writings tab's search (cmdSearchGo).
void writings_search_go(MainWindow& window);
// The Bible tab's search (its cmdSearchGo).
void bible_search_go(MainWindow& window);

// The Bookmarks tab's search, over its own word boxes (the tab's Go button): the Writings tab's
// boxes choose the writings; the results page is shown also when nothing was found.
void bookmarks_search_go(MainWindow& window, std::string_view search_for, std::string_view and_word);

// The translation "Search Translation" keeps to: the window's current writing while that is a
// Bible translation; otherwise (a page of another writing was shown last, for instance through a
// result's "Read More") the translation chosen in the Bible tab's list.
long long search_translation(MainWindow& window);

// The browse-mode scope pair: a change of "Writing" (chkThisWriting) or "Author"
// (chkAllWritings) gives the other the opposite value, so that exactly one is ticked.
void this_writing_changed(MainWindow& window);
void all_writings_changed(MainWindow& window);

}  // namespace tessarine::reader
