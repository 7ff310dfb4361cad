// The Encyclopedia tab's lists, pages, buttons and search.
#include "reader/encyclopedia_tab.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/library_ids.h"
#include "platform/page_engine.h"
#include "reader/main_window.h"
#include "reader/page_lookups.h"
#include "reader/search_tabs.h"
#include "reader/section_pages.h"
#include "xbase/query.h"
#include "xbase/table_walks.h"
#include "xbase/text.h"

namespace tessarine::reader {

using xbase::Query;
using xbase::Row;
using xbase::Value;

namespace {

// The writingid that marks a row of sections as an encyclopedia article. The topics list and the
// contents page both keep only rows that carry it.
constexpr long long kEncyclopedia = common::ids::kEncyclopedia;


// The view's focus hook may be unset, as when the models run without a window; the request is then
// dropped.
void focus(MainWindow& w, const std::string& control) {
  if (w.view.focus) w.view.focus(control);
}

// The first character of a caption or title as a one-character text; a blank for an empty one
// (a blank field's first character), so that an empty caption never compares equal to every
// title.
std::string first_character(const std::string& text) { return std::string(1, text.empty() ? ' ' : text[0]); }

}  // namespace

// --- events

void EncyclopediaTab::click(MainWindow& window) {
  lstEncy.point("ency2", "arange");
  // showencrecord2 takes the range from ency2's current row, so the rewind has to come before it.
  // If ency2 cannot be opened, the call below finds no range and lists no article.
  if (xbase::WorkArea* ency2 = open_if_there(window.session(), "ency2")) ency2->go_top();
  showencrecord2(window);
}

void EncyclopediaTab::ency_click(MainWindow& window, std::size_t recno) {
  // A recno outside the table leaves ency2 on its present row, and the topics are then rebuilt for
  // that row.
  if (xbase::WorkArea* ency2 = window.session().find("ency2"); ency2 && recno >= 1 && recno <= ency2->reccount())
    ency2->go(recno);
  showencrecord2(window);
}

void EncyclopediaTab::topics_click(MainWindow& window, std::size_t recno) {
  // The choice is handed on through the table's current row, which showtopic reads; a recno out of
  // range shows the topic already chosen once more.
  if (xbase::WorkArea* list = window.session().find("lsttopics"); list && recno >= 1 && recno <= list->reccount())
    list->go(recno);
  showtopic(window);
}

namespace {

// Next and Previous: the neighbouring row of sections, when it belongs to the same writing,
// through the ordinary section page; at the ends of the writing nothing happens.
void step(MainWindow& w, long direction) {
  xbase::WorkArea& sections = open_area(w.session(), "sections");
  // The step starts from the section on display, not from wherever sections happens to stand,
  // because other methods move that table too.
  if (!goto_id(sections, "sectionid", w.currentsectionid)) return;
  w.currentwritingid = sections.id("writingid");
  sections.skip(direction);
  // currentsectionid changes only after these tests. A step beyond the writing therefore leaves it
  // on the article shown, and although sections has moved, the next step looks the id up again.
  if (sections.eof() || sections.bof() || sections.id("writingid") != w.currentwritingid) return;
  w.currentsectionid = sections.id("sectionid");
  w.showinvoiceform(platform::number_text(sections.num("sectionid")));
}

}  // namespace

void EncyclopediaTab::next_chapter_click(MainWindow& window) { step(window, 1); }
void EncyclopediaTab::previous_chapter_click(MainWindow& window) { step(window, -1); }

void EncyclopediaTab::table_of_contents_click(MainWindow& window) {
  lstEncy.point("ency2", "arange");
  if (xbase::WorkArea* ency2 = open_if_there(window.session(), "ency2")) ency2->go_top();
  // lsttopics is not rebuilt here, so the contents page takes its letter from the topic that list
  // stands on, not from the first range ency2 was just moved to.
  showenctoc(window);
}

void EncyclopediaTab::option_click(MainWindow& window, int value) {
  // Any other value keeps the earlier choice; the search box gets the focus in either case.
  if (value == kSearchTopics || value == kSearchText) Optiongroup1 = value;
  focus(window, "txtWordtoSearch");
}

void EncyclopediaTab::search_go_click(MainWindow& window) {
  SearchContext ctx = text_search_context(window);
  if (Optiongroup1 == kSearchText) {
    // The text search has a results page of its own and leaves the topics list alone. Without a
    // match the current page stays.
    if (encyclopedia_text_search(ctx, txtWordtoSearch.text, txtWordtoSearch2.text)) showencresults(window);
    return;
  }
  auto& s = window.session();
  // The list shows its stand-by while its own table is rebuilt; with no match the search leaves
  // the table as it was, and the list goes back to it.
  if (open_if_there(s, "lsttopics2"))
    lstTopics.point("lsttopics2", "subtitle1");
  else
    lstTopics.point_nothing();
  bool found = encyclopedia_topic_search(ctx, txtWordtoSearch.text, txtWordtoSearch2.text);
  // The table may not exist yet if no range was ever listed and nothing matched; the list then
  // stays on its stand-by.
  if (s.is_open("lsttopics")) lstTopics.point("lsttopics", "subtitle1");
  if (!found) return;
  xbase::WorkArea& list = s.area("lsttopics");
  list.go_top();
  window.vars().set("imgpath", Value(""));
  showsection(window, list.id("sectionid"));
}

// --- lists and pages

void EncyclopediaTab::showencrecord2(MainWindow& window) {
  if (window.test.starting()) return;
  auto& s = window.session();
  xbase::WorkArea* ency2 = open_if_there(s, "ency2");
  // No range (no index table, or it stands at its end) lists no article.
  const bool has_range = ency2 && !ency2->eof();
  // Only the first character of the range counts below: a range text of "Mo" would list the same
  // articles as "M".
  const std::string arange = has_range ? ency2->str("arange") : std::string();

  if (open_if_there(s, "lsttopics2"))
    lstTopics.point("lsttopics2", "subtitle1");
  else
    lstTopics.point_nothing();
  // The list must already point elsewhere at this moment, since the query below builds a new table
  // under the same alias.
  xbase::close_if_open(s, "lsttopics");

  xbase::WorkArea& sections = open_area(s, "sections");
  {
    // Whatever work area the query selects, the guard restores the caller's selection when this
    // block ends.
    xbase::Session::SelectGuard keep(s);
    const std::string first = first_character(arange);
    // The encyclopedia's rows only, as the kept writing-id column finds them, not every section.
    std::vector<std::size_t> candidates;
    if (has_range) candidates = xbase::rows_near(sections.shared_table(), "writingid", kEncyclopedia);
    Query::from(sections, std::move(candidates))
        .where([&](const Row& r) {
          // The writing is tested again because the candidates only narrow the search. has_range
          // is tested here as well, so without a range no row passes, whatever an empty candidate
          // list means to the query.
          return has_range && r.id("writingid") == kEncyclopedia && xbase::query_equal(r.str("subtitle1"), first);
        })
        .order_by({"sectionid"})
        .into_table(s, "lsttopics");
  }
  lstTopics.point("lsttopics", "subtitle1");
  xbase::WorkArea& list = s.area("lsttopics");
  list.go_top();
  // An empty list passes 0, and showsection then runs its whole course with no article.
  showsection(window, list.eof() ? 0 : list.id("sectionid"));
}

void EncyclopediaTab::showtopic(MainWindow& window) {
  xbase::WorkArea* list = window.session().find("lsttopics");
  showsection(window, list && !list->eof() ? list->id("sectionid") : 0);
}

// Makes a section the current one and shows it. It follows sections to writings to person, setting
// the window's three current ids on the way, then fills the labels, and last navigates either to a
// page built from the template or to the article's online address. The window's ids and labels
// have already changed if that last step finds nothing to show.
void EncyclopediaTab::showsection(MainWindow& window, long long sectionid) {
  auto& s = window.session();
  window.currentsectionid = sectionid;
  bool mFIRSTCHAP = false, mTOC = false;
  std::string mnext;
  xbase::WorkArea& person = open_area(s, "person");
  xbase::WorkArea& writings_area = open_area(s, "writings");
  xbase::WorkArea& sections = open_area(s, "sections");

  goto_id(sections, "sectionid", sectionid);
  // With no section the writing becomes 0, and the lookups of writing and person go on from there.
  const long long writingid = sections.eof() ? 0 : sections.id("writingid");
  window.currentwritingid = writingid;
  goto_id(writings_area, "writingid", writingid);
  const std::string mweb = writings_area.str("web");
  const long long personid = writings_area.eof() ? 0 : writings_area.id("personid");
  goto_id(person, "personid", personid);
  window.currentpersonid = personid;

  // Neighbours within the writing; the previous section wins for mnext.
  WritingsTab& wt = window.writings;
  if (!sections.eof()) {
    // The neighbours are found by moving sections itself. It returns to this record before looking
    // back, so that the step back starts from the article, and again afterwards, because the
    // labels read the article's own row.
    const std::size_t here = sections.recno();
    sections.skip(1);
    if (!sections.eof() && sections.id("writingid") == writingid) {
      mnext = platform::number_text(sections.num("sectionid"));
      mTOC = true;
      wt.cmdNextChapter.enabled = wt.cmdTableofContents.enabled = true;
    }
    sections.go(here);
    sections.skip(-1);
    if (!sections.bof()) {
      if (sections.id("writingid") == writingid) {
        // For an article 51 between 50 and 52 of one writing, mnext is first "52" and ends as
        // "50"; it stays "52" if 50 belongs to another writing.
        mnext = platform::number_text(sections.num("sectionid"));
        mTOC = true;
        wt.cmdTableofContents.enabled = wt.cmdPreviousChapter.enabled = true;
      } else {
        mFIRSTCHAP = true;
      }
    }
    sections.go(here);
  }

  // The title and writer labels of the first five tabs.
  {
    const std::string rectype = writings_area.str("rectype");
    const std::string titlelong = writings_area.text("titlelong");
    const std::string father1 = person.text("father1");
    // In these works the section is what the reader looks up, so its subtitle serves as the title
    // and the work's own title takes the writer's place. Other writings show their title and the
    // writer's name.
    const bool by_section = xbase::search_equal(rectype, "Bible") || xbase::search_equal(rectype, "Encyclopedia") ||
                            xbase::search_equal(rectype, "CCC");
    const std::string title = by_section ? sections.text("subtitle1") : titlelong;
    const std::string writer = by_section ? titlelong : father1;
    wt.lblTitle.caption = title;
    wt.lblWriter.caption = writer;
    for (int page = 2; page <= 5; ++page)
      if (TabLabels* labels = window.tab_labels(page)) {
        // The Writings tab is page 1 and was set above; a page without such labels yields null and
        // is passed over.
        labels->lblTitle.caption = title;
        labels->lblWriter.caption = writer;
      }
  }

  // The portrait of the writer the Writings tab's list stands on.
  std::string imgpath;
  if (xbase::WorkArea* writers = s.find("lstwriters"); writers && !writers->eof() && writers->num("imageid") != 0)
    imgpath = getimg(s, writers->id("imageid"));
  window.vars().set("imgpath", Value(imgpath));

  goto_id(sections, "sectionid", sectionid);
  // In this mode only the Writings tab goes back to the work's title and writer; pages 2 to 5 keep
  // the captions set above.
  if (window.currentmode == "B") {
    wt.lblTitle.caption = writings_area.text("titlelong");
    wt.lblWriter.caption = person.text("father1");
  }

  if (xbase::trim(mweb).empty()) {
    platform::Variables& vars = window.page_vars();
    // Clearing matters for mnext, which is set only when there is a neighbour: a value from the
    // previous page would otherwise reach the template.
    vars.clear();
    vars.set("lcSectionid", Value(static_cast<double>(sectionid)));
    vars.set("mwritingid", Value(static_cast<double>(writingid)));
    vars.set("mpersonid", Value(static_cast<double>(personid)));
    vars.set("mweb", Value(mweb));
    vars.set("mTOC", Value(mTOC));
    vars.set("mFIRSTCHAP", Value(mFIRSTCHAP));
    if (!mnext.empty()) vars.set("mnext", Value(mnext));
    if (std::optional<std::string> page = window.script_page("section.pgt", sections.text("subtitle1")))
      window.navigate(*page);
    return;
  }

  // Read online: the address of the article's first paragraph, which the browser records itself.
  xbase::WorkArea& linkpar = open_area(s, "linkpar");
  // Without an article or a paragraph for it there is no address, and the page on display stays.
  if (sections.eof() || !goto_id(linkpar, "sectionid", sectionid)) return;
  window.navigate(linkpar.text("link1"));
}

void EncyclopediaTab::showenctoc(MainWindow& window) {
  if (window.test.starting()) return;
  auto& s = window.session();
  xbase::WorkArea& sections = open_area(s, "sections");
  xbase::WorkArea* list = s.find("lsttopics");
  const bool has_topic = list && !list->eof();
  // An empty topics list stands on a blank title, whose letter is a blank.
  const std::string title = has_topic ? list->str("subtitle1") : std::string();
  // A title "abbey" gives the letter "A"; an empty one gives a blank.
  const std::string letter(1, xbase::upper_char(first_character(title)[0]));
  goto_id(sections, "sectionid", has_topic ? list->id("sectionid") : 0);

  platform::Variables& vars = window.page_vars();
  vars.clear();
  vars.set("pcChapterList", Value(showenclist(window, letter)));
  window.vars().set("imgpath", Value(""));

  lblTitle.caption = "Table of Contents";
  xbase::WorkArea* writers = s.find("lstwriters");
  lblWriter.caption = writers && !writers->eof() ? writers->text("father1") : std::string();

  goto_id(sections, "sectionid", has_topic ? list->id("sectionid") : 0);
  window.merge_page("enclist.pgt", xbase::trim(title), kWritingsMessages);
}

std::string EncyclopediaTab::showenclist(MainWindow& window, const std::string& letter) {
  auto& s = window.session();
  xbase::WorkArea& sections = open_area(s, "sections");
  const xbase::Table& t = sections.table();
  const int idf = t.field_index("sectionid"), titlef = t.field_index("subtitle1");
  const std::string first = first_character(letter);

  // TOrders: every article of the letter by id, however many.
  std::vector<std::pair<long long, std::string>> rows;
  // Rows are read by number, so sections keeps its current row during the walk.
  for (std::size_t r = 1; r <= t.record_count(); ++r) {
    if (!sections.visible(r)) continue;
    if (t.get(r, "writingid").integer() != kEncyclopedia) continue;
    const std::string sub = t.get(r, titlef).text();
    if (!xbase::query_equal(sub, first)) continue;
    rows.emplace_back(t.get(r, idf).integer(), sub);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  std::string html = "<table class=\"body\" cellpadding=\"3\">\n";
  html += "<tr><td width=\"100%\" colspan=\"3\" align=\"center\" bgcolor=\"#640073\">"
          "<font color=\"#FFFFFF\">Table of Contents</font></td></tr>\n";
  for (const auto& [id, sub] : rows) {
    const std::string digits = platform::number_text(static_cast<double>(id));
    // The title is escaped because it may hold characters such as & or <, which would break the
    // markup.
    html += "<tr><td align=\"center\"><a href=\"lnkx://SectionID/" + platform::url_encode(digits) + "\">" +
            platform::html_escape(xbase::trim(sub)) + "</a></td></tr>\n";
    // An empty row follows each link and carries the id, for instance "Section1234", as a place
    // within the page.
    html += "<tr id=\"Section" + digits + "\"></tr>\n";
  }
  html += "<tr><td colspan=\"3\" align=\"right\"><hr>The End</td><td></td></tr>\n</table>\n";
  return html;
}

void EncyclopediaTab::showencresults(MainWindow& window) {
  auto& s = window.session();
  xbase::WorkArea& results = open_area(s, "linkpar2");
  xbase::WorkArea& sections = open_area(s, "sections");
  // The article is the one of the result row linkpar2 stands on, so the search must leave that
  // table on the hit to be shown first; at its end the ids become 0.
  const long long sectionid = results.eof() ? 0 : results.id("sectionid");
  goto_id(sections, "sectionid", sectionid);
  const long long writingid = sections.eof() ? 0 : sections.id("writingid");
  window.vars().set("imgpath", Value(""));
  platform::Variables& vars = window.page_vars();
  vars.clear();
  vars.set("lcSectionid", Value(static_cast<double>(sectionid)));
  vars.set("mwritingid", Value(static_cast<double>(writingid)));
  show_results_page(window, sections.text("subtitle1"));
}

}  // namespace tessarine::reader
