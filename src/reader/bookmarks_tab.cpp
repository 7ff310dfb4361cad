// The Bookmarks tab's lists, page and links.
#include "reader/bookmarks_tab.h"

#include <filesystem>
#include <system_error>

#include "platform/page_engine.h"
#include "reader/bookmark_dialogs.h"
#include "reader/link_dispatch.h"
#include "reader/main_window.h"
#include "reader/search_tabs.h"
#include "xbase/query.h"
#include "xbase/text.h"

namespace tessarine::reader {

using xbase::Query;
using xbase::Row;
using xbase::Value;

namespace {


std::string link(const char* kind, double id) {
  return std::string("lnkx://") + kind + "/" + platform::url_encode(platform::number_text(id));
}

}  // namespace

// --- events

void BookmarksTab::click(MainWindow& window) {
  getcategories(window);
  // getbookmarks takes its category from the current row of lstcategories, so the list must be on
  // its first row before the call below.
  if (xbase::WorkArea* list = window.session().find("lstcategories")) list->go_top();
  getbookmarks(window);
}

void BookmarksTab::categories_click(MainWindow& window, std::size_t recno) {
  // recno counts from 1, like the record numbers of list_rows. A number outside the table, 0
  // included, leaves the current row alone, and the bookmarks of that row are listed again.
  if (xbase::WorkArea* list = window.session().find("lstcategories"); list && recno >= 1 && recno <= list->reccount())
    list->go(recno);
  getbookmarks(window);
}

void BookmarksTab::search_go_click(MainWindow& window) {
  SearchContext ctx = text_search_context(window);
  // The result page is shown only when the search reports success; otherwise the page on view
  // stays.
  if (bookmarks_search(ctx, txtWordtoSearch.text, txtWordtoSearch2.text, window.writings.search_boxes()))
    showresults(window);
}

// --- the lists

void BookmarksTab::getcategories(MainWindow& window) {
  auto& s = window.session();
  xbase::WorkArea& usercat = open_area(s, "usercat");
  // usercat has the same category field, so it stands in for lstcategories while that table is
  // closed and rebuilt. The list is pointed back only once the new table exists.
  lstCategories.point("usercat", "category");
  xbase::close_if_open(s, "lstcategories");
  xbase::WorkArea& list = Query::from(usercat).order_by({"category"}).into_table(s, "lstcategories", xbase::Durability::Scratch);
  lstCategories.point("lstcategories", "category");
  list.go_top();
  getbookmarks(window);
}

void BookmarksTab::getbookmarks(MainWindow& window) {
  auto& s = window.session();
  xbase::WorkArea* categories = s.find("lstcategories");
  // The name is copied into a string before the tables are touched. With lstcategories closed or
  // at its end it is empty, and the filter below then accepts no bookmark.
  const std::string category = categories && !categories->eof() ? categories->str("category") : std::string();
  xbase::WorkArea& bookmark = open_area(s, "bookmark");
  // The same stand-by step as in getcategories: bookmark also carries subtitle1, so the list never
  // names a closed table.
  lstBookmarks.point("bookmark", "subtitle1");
  xbase::close_if_open(s, "lstbookmarks");
  // The category's own bookmarks only: one filed as "Study" is not under "Study Notes", and one
  // filed under no name is under no category.
  xbase::WorkArea& list =
      Query::from(bookmark)
          .where([&](const Row& r) { return !xbase::trim(category).empty() && same_category(r.str("category"), category); })
          .order_by({"bookseq", "linkparid"})
          .into_table(s, "lstbookmarks");
  lstBookmarks.point("lstbookmarks", "subtitle1");
  list.go_top();
  showbookmarks(window);
}

// --- the page

void BookmarksTab::showbookmarks(MainWindow& window) {
  auto& s = window.session();
  xbase::WorkArea& list = open_area(s, "lstbookmarks");
  list.go_top();
  window.page_vars().clear();
  // The rows become one HTML fragment in pcHistoryList, which must be set before merge_page runs.
  // Clearing first drops the variables of the page shown before.
  window.page_vars().set("pcHistoryList", Value(buildbookmarks(window, list.eof() ? std::string() : list.str("category"))));
  // buildbookmarks leaves the table at its end, where list_selection would report 0, so the first
  // bookmark is made current again.
  list.go_top();
  xbase::WorkArea* categories = s.find("lstcategories");
  // The page title takes its category from lstcategories, so a category without bookmarks is still
  // named there. With no category, trim reduces the title to "Bookmarks".
  const std::string category = categories && !categories->eof() ? categories->str("category") : std::string();
  window.merge_page(kTemplate, xbase::trim("Bookmarks " + category), {"Loading bookmarks...", "History bookmarks..."});
}

std::string BookmarksTab::buildbookmarks(MainWindow& window, const std::string&) {
  using platform::html_escape;
  xbase::WorkArea& list = open_area(window.session(), "lstbookmarks");
  list.go_top();
  // The heading comes from the first bookmark row, so an empty list gives a blank heading and a
  // blank title label.
  const std::string category = list.eof() ? std::string() : list.text("category");
  lblTitle.caption = category;
  lblWriter.caption = "Bookmarks";

  std::string out;
  out += "<form method=\"post\" action=\"history.pgt\">\n<table border=\"0\" class=\"body\">\n";
  out += "<tr><td colspan=\"2\" class=\"category\">" + html_escape(category) + "</td></tr>\n";
  for (; !list.eof(); list.skip(1)) {
    out += "<tr><td colspan=\"2\" class=\"heading\">" + html_escape(list.text("subtitle1")) + "</td></tr>\n";
    out += "<tr><td class=\"text\">" + html_escape(list.text("partext")) + "<br>";
    const std::string note = list.text("note");
    if (!note.empty()) out += "Note: " + html_escape(note);
    out += "</td><td class=\"links\" align=\"center\">";
    // A row whose linkparid is 0 has no paragraph to read and gets an empty links cell, without
    // Edit or Delete either.
    if (list.num("linkparid") != 0) {
      out += "<a href=\"" + link("LinkparID", list.num("linkparid")) + "\">Read</a><br>\n";
      out += "<a href=\"" + link("EDITBOOKMARKID", list.num("bookmarkid")) + "\">Edit</a><br>\n";
      out += "<a href=\"" + link("DELBOOKMARKID", list.num("bookmarkid")) + "\">Delete</a>";
    }
    out += "</td></tr>\n";
  }
  out += "</table>\n</form>\n";
  return out;
}

// --- links

void BookmarksTab::showbookmarkform(MainWindow& window, const std::string& plcLinkparid) {
  auto& s = window.session();
  auto& env = window.env();
  const long long linkparid = link_number(plcLinkparid);
  window.currentmode = "B";
  xbase::WorkArea& linkpar = open_area(s, "linkpar");
  // A link to a paragraph the library no longer has would make a bookmark of nothing.
  if (!goto_id(linkpar, "linkparid", linkparid)) {
    env.ui.message("This paragraph is not in the library, so it cannot be bookmarked.", "Add Bookmark");
    return;
  }
  // The section id has to be read before sections moves, because that move takes linkpar off the
  // paragraph.
  const long long sectionid = linkpar.id("sectionid");
  // Moving sections moves writings, person and linkpar with it; linkpar goes back to the
  // paragraph afterwards.
  goto_id(open_area(s, "sections"), "sectionid", sectionid);
  goto_id(linkpar, "linkparid", linkparid);
  myarr = user_categories(s);
  s.select("linkpar");
  // The dialog copies the paragraph linkpar stands on while it is being constructed, so linkpar
  // must be back in place by now.
  AddMarkDialog addmark(env);
  env.ui.run_modal(addmark);
}

void BookmarksTab::editbookmarkform(MainWindow& window, const std::string& plcBookmarkid) {
  auto& s = window.session();
  auto& env = window.env();
  const long long bookmarkid = link_number(plcBookmarkid);
  xbase::WorkArea& bookmark = open_area(s, "bookmark");
  // An Edit or Delete link of an older page may name a bookmark deleted since.
  if (!bookmark.locate([&](const xbase::WorkArea& a) { return a.id("bookmarkid") == bookmarkid; })) {
    env.ui.message("This bookmark has been deleted.", "Bookmarks");
    // The page that carried the outdated link is replaced by one built from the bookmarks that
    // still exist.
    getbookmarks(window);
    return;
  }
  myarr = user_categories(s);
  s.select("bookmark");
  // The constructor takes the record the locate above found, so nothing may move bookmark between
  // the two.
  EditMarkDialog editmark(env);
  env.ui.run_modal(editmark);
  // lstbookmarks is a separate table filled by a query, so a changed or removed bookmark shows
  // only after this rebuild. It runs however the dialog was closed.
  getbookmarks(window);
}

// The page's Delete link opens the same dialog: the user deletes with its Delete button.
void BookmarksTab::delbookmarkform(MainWindow& window, const std::string& plcBookmarkid) {
  editbookmarkform(window, plcBookmarkid);
}

}  // namespace tessarine::reader
