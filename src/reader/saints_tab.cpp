// The Saints tab's lists, the saints page with its cards, the saint search and the saint's
// pictures page.
#include "reader/saints_tab.h"

#include <chrono>
#include <functional>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/page_engine.h"
#include "reader/link_dispatch.h"
#include "reader/main_window.h"
#include "reader/page_lookups.h"
#include "reader/search_filter.h"
#include "xbase/query.h"
#include "xbase/text.h"

namespace tessarine::reader {

using platform::html_escape;
using platform::number_text;
using platform::url_encode;
using xbase::Query;
using xbase::Row;
using xbase::Value;

namespace {


// The id travels as a double, which holds whole numbers exactly up to 2^53. The kind goes into the
// link unescaped, so it must be a plain literal, as every caller here passes.
std::string lnkx(const char* kind, double id) { return std::string("lnkx://") + kind + "/" + url_encode(number_text(id)); }

// The view's resize hook may be unset, so it is tested before the call.
void resize(MainWindow& w) {
  if (w.view.resize) w.view.resize();
}

// The saint list shows its stand-by while lstsaints2 is rebuilt.
void list_on_standby(xbase::Session& s, ListBox& list) {
  // Callers run this before rebuild_saints and point the box back at lstsaints2 afterwards, so the
  // box is not bound to the table while it is being replaced.
  if (open_if_there(s, "lstSaintIndex2"))
    list.point("lstsaintindex2", "saintname");
  else
    list.point_nothing();
}

// lstsaints2: the saints of lstsaints1 that pass the test, by name.
void rebuild_saints(xbase::Session& s, const std::function<bool(const Row&)>& test) {
  // The test runs on rows of lstsaints1, so a new list is always drawn from all saints and never
  // narrows the list on show.
  xbase::WorkArea& saints1 = open_area(s, "lstsaints1");
  xbase::Session::SelectGuard keep(s);
  Query::from(saints1).where(test).order_by({"saintname"}).into_table(s, "lstsaints2");
}

// One saint's card: the name across the card, the thumbnail (when the saint has a picture), the
// summary and the link cell.
std::string card(xbase::Session& s, const xbase::WorkArea& saint) {
  // An id of 0 means the saint has none; each part of the card that hangs on an id is left out
  // then.
  const long long image1 = saint.id("image1");
  const long long key = saint.id("sectionid");
  const long long esection = saint.id("esectionid");
  const long long bsection = saint.id("bsectionid");
  const long long personid = saint.id("personid");
  const std::string summary = html_escape(xbase::trim(saint.str("summary")));

  std::string html = "<tr><td colspan=\"3\" bgcolor=\"#640073\"><font color=\"#FFFFFF\" size=\"2\">" +
                     html_escape(xbase::trim(saint.str("saintname"))) + "</font></td></tr>\n";
  if (image1 != 0) {
    const std::string file = getimg(s, image1);
    html += "<tr><td width=\"90\" valign=\"top\"><a href=\"" + lnkx("ImageID", static_cast<double>(image1)) +
            "\"><img src=\"" + html_escape(file) + "\" width=\"80\" border=\"0\" alt=\"\"></a></td><td valign=\"top\">" +
            summary + "</td><td align=\"center\" valign=\"top\">";
    // A saint without a key (0) has no pictures of its own: the key would name every picture
    // that belongs to no section.
    if (key != 0) html += "<a href=\"" + lnkx("SImages", static_cast<double>(key)) + "\">Images</a><br>";
  } else {
    // Without a thumbnail the summary spans two columns, so the link cell stays in the third,
    // under the three-column name bar.
    html += "<tr><td colspan=\"2\" valign=\"top\">" + summary + "</td><td align=\"center\" valign=\"top\">";
  }
  if (esection != 0) html += "<a href=\"" + lnkx("SectionID", static_cast<double>(esection)) + "\">Encyclopedia</a><br>";
  if (bsection != 0) html += "<a href=\"" + lnkx("SectionID", static_cast<double>(bsection)) + "\">Quessaly</a><br>";
  // The person is tested first, so haswrit is never asked about id 0. One answer decides both
  // links.
  if (personid != 0 && haswrit(s, personid)) {
    html += "<a href=\"" + lnkx("ReadList", static_cast<double>(personid)) + "\">Read</a><br>";
    html += "<a href=\"" + lnkx("QuoteID", static_cast<double>(personid)) + "\">Quotes By</a><br>";
  }
  // Closes the link cell that both branches above leave open.
  return html + "</td></tr>\n";
}

// The two constants wrap any number of cards; joined with nothing between them they make the page
// of an empty list.
const char* kCardsStart = "<form method=\"post\" action=\"saints.pgt\">\n<table border=\"0\" class=\"body\" width=\"100%\">\n";
const char* kCardsEnd = "</table>\n</form>\n";

}  // namespace

// --- events

void SaintsTab::click(MainWindow& window) {
  // The index is put on its first row before getsaintlist, which takes its letter range from the
  // row the index stands on. Without the table the title is blank and the list comes out empty.
  lstSaintsi.point("lstsainti", "arange");
  xbase::WorkArea* index = open_if_there(window.session(), "lstsainti");
  if (index) index->go_top();
  lblWriter.caption = "Saint Index";
  lblTitle.caption = index ? index->text("arange") : std::string();
  getsaintlist(window);
}

void SaintsTab::index_click(MainWindow& window, std::size_t recno) {
  xbase::WorkArea* index = window.session().find("lstsainti");
  // Record numbers start at 1. One out of range leaves the index where it stands, and the list is
  // rebuilt for that row.
  if (index && recno >= 1 && recno <= index->reccount()) index->go(recno);
  lblWriter.caption = "Saint Index";
  lblTitle.caption = index ? index->text("arange") : std::string();
  getsaintlist(window);
}

void SaintsTab::saints_click(MainWindow& window, std::size_t recno) {
  // The row must be set before getonesaint, which takes its saint from the list's position, not
  // from an argument.
  if (xbase::WorkArea* list = window.session().find("lstsaints2"); list && recno >= 1 && recno <= list->reccount())
    list->go(recno);
  getonesaint(window);
}

void SaintsTab::search_go_click(MainWindow& window) {
  auto& s = window.session();
  const SearchWords words = search_words(txtWordtoSearch.text, txtWordtoSearch2.text);
  // Published before the check, so the public variables hold this attempt's words even when the
  // search is refused and the list stays as it was.
  publish(window.vars(), words, "");
  if (words.msearch1.empty()) {
    window.env().ui.message("You must enter a word to search");
    return;
  }
  const auto started = std::chrono::steady_clock::now();
  list_on_standby(s, lstSaints);
  // Both words must occur somewhere in the name, in either order; the second counts only when
  // given. With "Mar" and "Ann", "Mary Ann" passes and "Mary Jane" does not.
  rebuild_saints(s, [&](const Row& r) {
    const std::string name = r.str("saintname");
    return xbase::fold_contains(name, words.msearch1) &&
           (words.msearch3.empty() || xbase::fold_contains(name, words.msearch3));
  });
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  xbase::WorkArea& list = s.area("lstsaints2");
  // Adding 1 before rounding keeps the message from saying 0 seconds: 0.2 s gives 1, 0.7 s gives
  // 2.
  window.env().ui.transient(std::to_string(list.reccount()) + " matches found in " +
                            std::to_string(std::llround(elapsed + 1.0)) + " seconds");
  open_area(s, "writings");
  lstSaints.point("lstsaints2", "saintname");
  list.go_top();
  show_saints_page(window, "Saints");
}

// --- the list and pages

void SaintsTab::getsaintlist(MainWindow& window) {
  auto& s = window.session();
  open_area(s, "writings");
  list_on_standby(s, lstSaints);
  xbase::WorkArea* index = open_if_there(s, "lstsainti");
  // With no index table or no current row the test below refuses every saint, so the list is empty
  // rather than full.
  const bool has_range = index && !index->eof();
  const std::string low = has_range ? index->str("minletter") : std::string();
  const std::string high = has_range ? index->str("maxletter") : std::string();
  // Initials in character order, as stored (a one-character field on each side).
  rebuild_saints(s, [&](const Row& r) {
    if (!has_range) return false;
    // With a range of A to C, "Bede" passes and "Dunstan" does not. Case counts: "de Sales" starts
    // with 'd', which sorts after 'C'. An empty name is treated as starting with a blank.
    const std::string name = r.str("saintname");
    const std::string first(1, name.empty() ? ' ' : name[0]);
    return first >= low.substr(0, 1) && first <= high.substr(0, 1);
  });
  lstSaints.point("lstsaints2", "saintname");
  s.area("lstsaints2").go_top();
  show_saints_page(window, "Saints");
}

void SaintsTab::show_saints_page(MainWindow& window, const std::string& title) {
  platform::Variables& vars = window.page_vars();
  // Emptied first, so that no variable of the page made before reaches this template.
  vars.clear();
  vars.set("pcHistoryList", Value(showsaint(window)));
  window.merge_page("saints.pgt", title, kSaintsMessages);
  resize(window);
}

std::string SaintsTab::showsaint(MainWindow& window) {
  auto& s = window.session();
  xbase::WorkArea& list = open_area(s, "lstsaints2");
  // 0 stands for "no current row", as no record has that number. The walk below moves the list,
  // and the position is put back afterwards because saint clicks and image links start from it.
  const std::size_t here = list.eof() ? 0 : list.recno();
  std::string html = kCardsStart;
  for (list.go_top(); !list.eof(); list.skip(1)) html += card(s, list);
  if (here) list.go(here);
  else list.go_top();
  return html + kCardsEnd;
}

void SaintsTab::getonesaint(MainWindow& window) {
  auto& s = window.session();
  xbase::WorkArea& list = open_area(s, "lstsaints2");
  // Key and row are read together while the list still stands on the chosen saint; showonesaint
  // checks one against the other.
  const long long key = list.eof() ? 0 : list.id("sectionid");
  const std::size_t from = list.eof() ? 0 : list.recno();
  lblWriter.caption = "Saints";
  lblTitle.caption = list.text("saintname");
  platform::Variables& vars = window.page_vars();
  vars.clear();
  // At the end of the list the key is 0, and a lookup by it could bring up some saint without a
  // key, so the page is made with no card instead.
  vars.set("pcHistoryList", Value(list.eof() ? std::string(kCardsStart) + kCardsEnd : showonesaint(window, key, from)));
  window.merge_page("saints.pgt", "Saint", kSaintsMessages);
  resize(window);
}

std::string SaintsTab::showonesaint(MainWindow& window, long long sectionid, std::size_t from) {
  auto& s = window.session();
  xbase::WorkArea& list = open_area(s, "lstsaints2");
  const std::size_t here = list.eof() ? 0 : list.recno();
  std::string html = kCardsStart;
  // The clicked row itself: a search by key alone would find an earlier saint with the same key.
  bool found = false;
  // The row is used only if it exists, is visible and still carries the key; otherwise, as with
  // the default of 0, the first row with the key is taken.
  if (from >= 1 && from <= list.reccount() && list.visible(from)) {
    list.go(from);
    found = list.id("sectionid") == sectionid;
  }
  if (!found) found = list.locate([sectionid](const xbase::WorkArea& a) { return a.id("sectionid") == sectionid; });
  if (found) {
    html += card(s, list);
    // Only an unbroken run is followed. With keys 7, 7, 9, 7 and a start at row 1, rows 1 and 2
    // are shown and row 4 is not.
    if (sectionid != 0)
      for (list.skip(1); !list.eof() && list.id("sectionid") == sectionid; list.skip(1)) html += card(s, list);
  }
  if (here) list.go(here);
  else list.go_top();
  return html + kCardsEnd;
}

void SaintsTab::showsaintimageform(MainWindow& window, const std::string& value) {
  auto& s = window.session();
  const long long key = link_number(value);
  // Closed before the query below writes the picture list anew for this saint.
  xbase::close_if_open(s, "lstimages");
  // The saint from the list on show, or, when the link comes from a page of another range or
  // search (reached by Back), from all saints.
  std::string name, summary;
  xbase::WorkArea& list = open_area(s, "lstsaints2");
  auto has_key = [key](const xbase::WorkArea& a) { return a.id("sectionid") == key; };
  // The current row is tried before locate, so among saints sharing a key the one already chosen
  // gives the name and summary.
  if ((!list.eof() && has_key(list)) || list.locate(has_key)) {
    name = list.text("saintname");
    summary = list.text("summary");
  } else if (xbase::WorkArea* all = open_if_there(s, "lstsaints1")) {
    xbase::Session::SelectGuard keep(s);
    // This lookup only borrows lstsaints1: its row is noted here and restored below, whether or
    // not the saint is found.
    const std::size_t at = all->eof() ? 0 : all->recno();
    if (all->locate(has_key)) {
      name = all->text("saintname");
      summary = all->text("summary");
    }
    if (at) all->go(at);
  }
  lblTitle.caption = name;

  {
    xbase::WorkArea& images = open_area(s, "images");
    xbase::Session::SelectGuard keep(s);
    // A key of 0 belongs to no saint.
    Query::from(images)
        .where([key](const Row& r) { return key != 0 && r.id("sectionid") == key; })
        .order_by({xbase::descending("subject"), xbase::descending("year")})
        .into_table(s, "lstImages");
  }
  platform::Variables& vars = window.page_vars();
  vars.clear();
  vars.set("lcSaintname", Value(name));
  vars.set("lcSummary", Value(summary));
  // When no page could be made, the window stays on the page it shows.
  if (std::optional<std::string> page = window.script_page("simage.pgt", "Images - " + name)) window.navigate(*page);
}

}  // namespace tessarine::reader
