// The History tab's mode boxes, lists, history page, event jump, search and section buttons.
#include "reader/history_tab.h"

#include <cmath>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "platform/page_engine.h"
#include "platform/ui.h"
#include "reader/main_window.h"
#include "reader/page_lookups.h"
#include "reader/search_filter.h"
#include "xbase/query.h"
#include "xbase/text.h"

namespace tessarine::reader {

using xbase::Query;
using xbase::Row;
using xbase::Value;

namespace {

// The view may have no focus callback, and then the request is dropped. The event handlers can
// call this without testing for one.
void focus(MainWindow& w, const std::string& control) {
  if (w.view.focus) w.view.focus(control);
}

// The same text serves the link values, the anchor names buildhistory writes and the fragment
// showhistoryone navigates to. An anchor and its jump match only while both are made here.
std::string digits(double n) { return platform::number_text(n); }

// Makes one entry of a row's link cell, ending in a line break so that entries can simply be
// appended. The id is URL-encoded but the caption goes in as it is, so it must already be valid
// HTML; the callers pass plain literals.
std::string link(const char* kind, double id, const char* caption) {
  return "<a href=\"lnkx://" + std::string(kind) + "/" + platform::url_encode(digits(id)) + "\">" + caption + "</a><br>";
}

// The event list shows its stand-by while lstevents is closed and rebuilt.
void list_on_standby(MainWindow& w, HistoryTab& tab) {
  auto& s = w.session();
  if (open_if_there(s, "lstEvents2"))
    tab.lstEvents.point("lstevents2", "title");
  else
    tab.lstEvents.point_nothing();
  // Closed only after the list box points elsewhere, so the control is not bound to a table that
  // is gone. rebuild_events can then create lstevents anew under the same name.
  xbase::close_if_open(s, "lstevents");
}

// Rebuilds lstevents from the events that pass, ordered by year, and puts the list back on it.
void rebuild_events(MainWindow& w, HistoryTab& tab, const xbase::RowPredicate& pass) {
  // Callers run list_on_standby first. The predicate sees rows of events1, so the fields it names
  // must exist there.
  auto& s = w.session();
  // A library without events lists none (the list keeps its stand-by).
  xbase::WorkArea* events = open_if_there(s, "events1");
  if (!events) return;
  {
    xbase::Session::SelectGuard keep(s);
    Query::from(*events).where(pass).order_by({"year"}).into_table(s, "lstevents", xbase::Durability::Scratch);
  }
  s.area("lstevents").go_top();
  // The list is bound last, when the new table exists and stands on its first row.
  tab.lstEvents.point("lstevents", "title");
}

// The section buttons: the neighbouring row of sections when it belongs to the same writing,
// through the ordinary section page; at a writing's ends nothing happens.
void step(MainWindow& w, long direction) {
  xbase::WorkArea& sections = open_area(w.session(), "sections");
  if (!goto_id(sections, "sectionid", w.currentsectionid)) return;
  // The writing is read before the skip, because afterwards the same call answers for the
  // neighbouring row and there would be nothing to compare with.
  w.currentwritingid = sections.id("writingid");
  sections.skip(direction);
  // Both table ends are tested before the id is read. From the last section of writing 7, a step
  // onto a row of writing 8 returns here with currentsectionid unchanged.
  if (sections.eof() || sections.bof() || sections.id("writingid") != w.currentwritingid) return;
  w.currentsectionid = sections.id("sectionid");
  w.showinvoiceform(digits(sections.num("sectionid")));
}

}  // namespace

// --- events

void HistoryTab::click(MainWindow& window) { showhistory(window); }

// Sets the century mode and binds both lists, but makes no page; that waits for click or another
// handler to call showhistory.
void HistoryTab::reset_boxes(MainWindow&) {
  chkOther.value = true;
  chkPopes.value = false;
  chkCouncils.value = false;
  lstHist.point("lstyearsort", "yearsort");
  lstHist.enabled = true;
  lstEvents.point("lstevents", "title");
}

// Row numbers count from 1. A number outside the table leaves the period where it stands, and the
// page is still rebuilt for that period.
void HistoryTab::hist_click(MainWindow& window, std::size_t recno) {
  if (xbase::WorkArea* periods = window.session().find("lstyearsort");
      periods && recno >= 1 && recno <= periods->reccount())
    periods->go(recno);
  showhistory(window);
}

// Moves within the lstevents already filled and rebuilds nothing, so the page's anchors and the
// list's rows stay in step.
void HistoryTab::events_click(MainWindow& window, std::size_t recno) {
  if (xbase::WorkArea* events = window.session().find("lstevents"); events && recno >= 1 && recno <= events->reccount())
    events->go(recno);
  showhistoryone(window);
}

namespace {

// The papal and council modes list every period's events: the period list goes to its first
// row and cannot be used.
void period_list_off(MainWindow& w, HistoryTab& tab) {
  // The row still matters although these modes do not filter by period: showhistory puts its
  // yearsort into the page title.
  if (xbase::WorkArea* periods = w.session().find("lstyearsort")) periods->go_top();
  tab.lstHist.enabled = false;
}

}  // namespace

void HistoryTab::councils_changed(MainWindow& window) {
  if (chkCouncils.value) {
    chkOther.value = chkPopes.value = false;
    period_list_off(window, *this);
  } else {
    // Unticking falls back to the century mode. chkPopes needs no clearing here, because both
    // places that tick chkCouncils clear it as well.
    chkOther.value = true;
    lstHist.enabled = true;
  }
  showhistory(window);
}

void HistoryTab::popes_changed(MainWindow& window) {
  if (chkPopes.value) {
    chkOther.value = chkCouncils.value = false;
    period_list_off(window, *this);
  } else {
    chkOther.value = true;
    lstHist.enabled = true;
  }
  showhistory(window);
}

// Whichever way chkOther went, one box is left ticked when showhistory reads the mode. Unticking
// it gives century off, popes off, councils on.
void HistoryTab::century_changed(MainWindow& window) {
  if (chkOther.value) {
    chkPopes.value = chkCouncils.value = false;
    lstHist.enabled = true;
  } else {
    // Some box must stay ticked; the period list is left as it was.
    chkCouncils.value = true;
    chkPopes.value = false;
  }
  showhistory(window);
}

void HistoryTab::option_click(MainWindow& window, int value) {
  // A value other than the two choices leaves the earlier choice standing; the focus moves to the
  // first word box in either case.
  if (value == kSearchHeadings || value == kSearchText) Optiongroup1 = value;
  focus(window, "txtWordtoSearch");
}

void HistoryTab::next_chapter_click(MainWindow& window) { step(window, 1); }
void HistoryTab::previous_chapter_click(MainWindow& window) { step(window, -1); }

void HistoryTab::search_go_click(MainWindow& window) {
  const SearchWords words = search_words(txtWordtoSearch.text, txtWordtoSearch2.text);
  // The words are published before the empty check, so the variables change even when the search
  // stops. In that case lstevents and the shown page stay as they were.
  publish(window.vars(), words, "AND (");
  if (words.msearch1.empty()) {
    window.env().ui.message("You must enter a word to search");
    return;
  }
  const auto started = window.env().clock->now_millis();
  const bool in_text = Optiongroup1 == kSearchText;
  const char* field = in_text ? "summary" : "title";
  list_on_standby(window, *this);
  // Both words must occur in the same field of one event, title or summary by the option chosen.
  // An empty msearch3 sets no condition.
  rebuild_events(window, *this, [&](const Row& r) {
    const std::string text = r.str(field);
    return xbase::fold_contains(text, words.msearch1) &&
           (words.msearch3.empty() || xbase::fold_contains(text, words.msearch3));
  });
  if (in_text) {
    // The time covers the rebuild of the list. One second is added before rounding, so 200 ms
    // reads as 1 second and 1400 ms as 2, and a quick search is not reported as 0.
    const double seconds = static_cast<double>(window.env().clock->now_millis() - started) / 1000.0;
    const xbase::WorkArea* found = window.session().find("lstevents");
    window.env().ui.transient(std::to_string(found ? found->reccount() : 0) + " matches found in " +
                              std::to_string(std::llround(seconds + 1.0)) + " seconds");
  }
  platform::Variables& vars = window.page_vars();
  vars.clear();
  vars.set("pcHistoryList", Value(buildhistory(window, "ALL")));
  // buildhistory has walked lstevents to its end. Without this step no event would be current, and
  // showhistoryone returns at once when the table is at its end.
  if (xbase::WorkArea* events = window.session().find("lstevents")) events->go_top();
  show_page(window, "History Search Results");
}

// --- pages

void HistoryTab::showhistory(MainWindow& window) {
  auto& s = window.session();
  xbase::WorkArea* periods = open_if_there(s, "lstyearsort");
  list_on_standby(window, *this);

  // No period row (an empty list) lists no period's events.
  const bool has_period = periods && !periods->eof();
  const std::string period = has_period ? periods->str("yearsort") : std::string();
  lblWriter.caption = "Christian History";
  // The councils box is tested first, then the popes box; the century mode is what remains when
  // neither is ticked.
  if (chkCouncils.value) {
    lblTitle.caption = "Ecumenical Councils";
    rebuild_events(window, *this, [](const Row& r) { return xbase::search_equal(r.str("title"), "Ecum"); });
  } else if (chkPopes.value) {
    lblTitle.caption = "Papal Elections";
    rebuild_events(window, *this, [](const Row& r) { return xbase::search_equal(r.str("rectype"), "Papal Election"); });
  } else {
    lblTitle.caption = xbase::trim(period);
    // The period is trimmed and upper-cased first, so a stored "All" with trailing blanks still
    // selects the events of every period.
    const bool all = xbase::search_equal(xbase::upper(xbase::trim(period)), "ALL");
    rebuild_events(window, *this,
                   [&](const Row& r) { return has_period && (all || xbase::query_equal(r.str("yearsort"), period)); });
  }

  platform::Variables& vars = window.page_vars();
  vars.clear();
  vars.set("pcHistoryList", Value(buildhistory(window, period)));
  if (xbase::WorkArea* events = s.find("lstevents")) events->go_top();
  show_page(window, "History " + period);
}

void HistoryTab::show_page(MainWindow& window, const std::string& title) {
  // When the merge fails, history_page keeps its former value, and the event jump still leads to
  // the last page that was made.
  if (!window.merge_page("history.pgt", xbase::trim(title), kHistoryMessages)) return;
  // The page just made is historyt's last row.
  if (xbase::WorkArea* h = window.session().find("historyt"); h && h->reccount() > 0)
    history_page = window.road().url_of(h->reccount());
}

// Moves the record pointer of lstevents and leaves it at the end; callers that need a current
// event go back to the top themselves.
std::string HistoryTab::buildhistory(MainWindow& window, const std::string&) {
  auto& s = window.session();
  std::string html = "<form method=\"post\" action=\"history.pgt\">\n<table border=\"0\" class=\"body\">\n";
  xbase::WorkArea* list = s.find("lstevents");
  if (!list) return html + "</table>\n</form>\n";
  xbase::WorkArea& events = *list;

  // Whose writings the library holds, read once: the "Read" link is offered only for them.
  std::unordered_set<long long> writers;
  {
    xbase::WorkArea& writings = open_area(s, "writings");
    const xbase::Table& t = writings.table();
    const int personid = t.field_index("personid");
    // Reads the table by record number, from 1, and leaves the pointer of writings alone. The
    // visible test keeps out rows the work area hides. Each event then costs one set lookup
    // instead of a scan of writings.
    for (std::size_t r = 1; r <= t.record_count(); ++r)
      if (writings.visible(r)) writers.insert(t.get(r, personid).integer());
  }

  for (events.go_top(); !events.eof(); events.skip(1)) {
    const double eventid = events.num("eventid");
    const double image1 = events.num("image1"), cathency = events.num("cathency"), personid = events.num("personid");
    const double refkey = events.num("refkey"), map1 = events.num("map1");
    html += "<tr><td colspan=\"3\" class=\"event\"><a name=\"" + digits(eventid) + "\"></a><b>" +
            platform::html_escape(xbase::trim(events.str("title"))) + "</b> (" +
            platform::html_escape(xbase::trim(events.str("years"))) + ")</td></tr>\n";
    const std::string summary = platform::html_escape(xbase::trim(events.str("summary")));
    std::string links;
    if (image1 != 0) {
      const std::string picture = getimg(s, static_cast<long long>(image1));
      html += "<tr><td valign=\"top\"><a href=\"lnkx://ImageID/" + platform::url_encode(digits(image1)) +
              "\"><img src=\"" + platform::html_escape(picture) + "\" width=\"80\" border=\"0\" alt=\"\"></a></td>"
              "<td valign=\"top\">" + summary + "</td>";
      // This link carries the event's id, not the picture's: it asks for all the event's pictures,
      // while the thumbnail above links to the single image.
      links += link("EImages", eventid, "Images");
    } else {
      // The summary spans two columns here, taking the place of the missing picture cell, so the
      // links stay in the third column under the three-column heading.
      html += "<tr><td colspan=\"2\" valign=\"top\">" + summary + "</td>";
    }
    if (cathency != 0) links += link("SectionID", cathency, "Encyclopedia");
    if (personid != 0 && writers.count(static_cast<long long>(personid))) links += link("ReadList", personid, "Read");
    // Quotations depend on the event's keyquotes mark and a person id, not on whether the library
    // holds that person's writings.
    if (xbase::search_equal(events.str("keyquotes"), "Y") && personid != 0)
      links += link("QuoteID", personid, "Quotes By");
    if (refkey != 0) links += link("EventRefID", refkey, "References");
    if (map1 != 0) links += link("MapID", map1, "Map");
    // Written even when no link applies, so each row fills its three columns.
    html += "<td align=\"center\" valign=\"top\" class=\"links\">" + links + "</td></tr>\n";
  }
  html += "</table>\n</form>\n";
  return html;
}

void HistoryTab::showhistoryone(MainWindow& window) {
  xbase::WorkArea* events = window.session().find("lstevents");
  if (!events || events->eof() || events->reccount() == 0) return;
  // The anchors are on the last history page made, which need not be the last page visited
  // (a map or a web page opened from it, or Back to it): that page is shown at the event.
  if (history_page.empty()) return;
  window.navigate(history_page + "#" + digits(events->num("eventid")));
  PageRoad& road = window.road();
  // The jump to the anchor needs a finished page, so set_ref runs only once the wait succeeds. A
  // timeout and a failed jump each show their own transient message.
  if (road.waitforreadystate(platform::Browser::kReadyComplete, 8000)) {
    if (!window.browser().set_ref()) window.env().ui.transient(kHistoryMessages.handover_failed);
  } else {
    window.env().ui.transient(kHistoryMessages.timeout);
  }
}

}  // namespace tessarine::reader
