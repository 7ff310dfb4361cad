// The contents page, the section page, the paragraph page and the references page, with the
// Writings tab's Next, Previous and Table of Contents buttons.
#include "reader/section_pages.h"

#include <algorithm>

#include "xbase/table_walks.h"
#include "platform/page_engine.h"
#include "reader/link_dispatch.h"
#include "reader/main_window.h"
#include "reader/page_lookups.h"
#include "xbase/query.h"
#include "xbase/text.h"

namespace tessarine::reader {

using xbase::Query;
using xbase::Row;
using xbase::Value;

// Reads the table by row number and leaves the record position of the sections area alone, so
// callers may rely on it afterwards. A writing without visible rows gives an empty list and a
// lowest of 0.
SectionSpan section_span(xbase::Session& session, long long writingid) {
  SectionSpan span;
  xbase::WorkArea& sections = open_area(session, "sections");
  auto table = sections.shared_table();
  int idf = table->field_index("sectionid");
  bool first = true;
  for (std::size_t r : xbase::rows_with(table, "writingid", writingid)) {
    if (session.hide_deleted() && table->deleted(r)) continue;
    span.rows.push_back(r);
    long long id = table->get(r, idf).integer();
    // The first row is taken whatever its id, since lowest starts at 0 and no positive id would be
    // below it. Ids 12, 9, 15 give 12, then 9, and 9 stays.
    if (first || id < span.lowest) span.lowest = id;
    first = false;
  }
  return span;
}

// --- contents page

std::string MainWindow::showinvoices(long long writingid) {
  auto& s = env_.session;
  if (xbase::WorkArea* list = s.find("lstwritings")) writings.lblTitle.caption = list->text("titlelong");
  if (xbase::WorkArea* writers = s.find("lstwriters")) writings.lblWriter.caption = writers->text("father1");

  // TOrders: the writing's sections by id, at most the first 2000.
  SectionSpan span = section_span(s, writingid);
  const xbase::Table& t = open_area(s, "sections").table();
  int idf = t.field_index("sectionid"), titlef = t.field_index("subtitle1");
  std::vector<std::pair<long long, std::size_t>> rows;
  for (std::size_t r : span.rows) rows.emplace_back(t.get(r, idf).integer(), r);
  // Only the ids are compared, so rows with equal ids keep their table order. The cut comes after
  // the sort, so that a writing with more sections than the cap keeps those with the lowest ids
  // rather than the first ones in the table.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (rows.size() > kContentsCap) rows.resize(kContentsCap);

  std::string html = "<table class=\"body\" cellpadding=\"3\">\n";
  html += "<tr><td width=\"100%\" colspan=\"3\" align=\"center\" bgcolor=\"#640073\">"
          "<font color=\"#FFFFFF\">Table of Contents</font></td></tr>\n";
  for (const auto& [id, r] : rows) {
    std::string digits = platform::number_text(static_cast<double>(id));
    // The id goes into a link and the title into page text, so each is encoded for its own place;
    // a title with "&" or "<" would otherwise be read as markup.
    html += "<tr><td align=\"center\"><a href=\"lnkx://SectionID/" + platform::url_encode(digits) + "\">" +
            platform::html_escape(xbase::trim(t.get(r, titlef).text())) + "</a></td></tr>\n";
    html += "<tr id=\"Section" + digits + "\"></tr>\n";
  }
  html += "<tr><td colspan=\"3\" align=\"right\"><hr>The End</td><td></td></tr>\n</table>\n";
  return html;
}

void MainWindow::showrecord() {
  xbase::WorkArea* list = env_.session.find("lstwritings");
  // With no list open, or a list that stands past its end, the writing id is 0.
  showtoc(list && !list->eof() ? list->id("writingid") : 0);
}

// A writing with exactly one section skips the contents page and opens that section directly;
// lowest is then that section's id. A writing with no sections still gets a contents page, with
// only its heading and closing row.
void MainWindow::showtoc(long long writingid) {
  auto& s = env_.session;
  xbase::WorkArea& sections = open_area(s, "sections");
  SectionSpan span = section_span(s, writingid);
  if (span.count() == 1) {
    showinvoiceform(std::to_string(span.lowest));
    return;
  }
  // The variables of the page shown before are dropped first, so that none of them reaches this
  // template.
  page_vars_.clear();
  page_vars_.set("pcChapterList", Value(showinvoices(writingid)));
  vars().set("imgpath", Value(writings.writer_portrait(*this)));
  if (xbase::WorkArea* list = s.find("lstwritings")) writings.lblTitle.caption = list->text("titlelong");
  if (xbase::WorkArea* writers = s.find("lstwriters")) writings.lblWriter.caption = writers->text("father1");
  merge_page("writings.pgt", sections.text("subtitle1"), kWritingsMessages);
}

// --- section page

void MainWindow::section_labels_on_active_tab() {
  // A null result means the active tab has no labels to fill, and nothing is changed.
  TabLabels* labels = tab_labels(Pageframe1.active);
  if (!labels) return;
  auto& s = env_.session;
  xbase::WorkArea& sections = open_area(s, "sections");
  xbase::WorkArea& writings_area = open_area(s, "writings");
  xbase::WorkArea& person = open_area(s, "person");
  std::string rectype = writings_area.str("rectype");
  std::string titlelong = writings_area.text("titlelong");
  std::string father1 = person.text("father1");
  // In these works the section's own title tells the reader more than the work's, so the label
  // shows subtitle1. The last test covers a writing whose long title matches the writer's name,
  // where both labels would otherwise read the same.
  bool by_section = xbase::search_equal(rectype, "Bible") || xbase::search_equal(rectype, "CCC") ||
                    xbase::search_equal(father1, titlelong);
  labels->lblTitle.caption = by_section ? sections.text("subtitle1") : titlelong;
  labels->lblWriter.caption = father1;
}

// Moves from the section to its writing and on to the writer, sets the window's current ids on the
// way, and then makes the page. The labels, lists and page variables are read from the rows these
// moves settle on, so the moves must come first.
void MainWindow::showinvoiceform(const std::string& sectionid_text) {
  auto& s = env_.session;
  long long sectionid = link_number(sectionid_text);
  currentsectionid = sectionid;
  xbase::WorkArea& sections = open_area(s, "sections");
  xbase::WorkArea& person = open_area(s, "person");
  xbase::WorkArea& writings_area = open_area(s, "writings");
  goto_id(sections, "sectionid", sectionid);
  currentwritingid = sections.id("writingid");
  bool mFIRSTCHAP = false, mTOC = false;
  std::string mnext;

  goto_id(writings_area, "writingid", currentwritingid);
  std::string mweb = writings_area.str("web");
  goto_id(person, "personid", writings_area.id("personid"));
  currentpersonid = writings_area.id("personid");

  section_labels_on_active_tab();

  // Neighbours within the writing; the previous section wins for mnext.
  if (!sections.eof()) {
    // Looks one row ahead and one row back in the area's order; a neighbour counts only if it has
    // the same writingid. With sections 11, 12 and 13 in one writing and 12 on show, mnext is
    // first "13" and then "11". With 11 on show it stays "13" only if 13 is the next row,
    // otherwise it is "12" here.
    std::size_t here = sections.recno();
    sections.skip(1);
    if (!sections.eof() && sections.id("writingid") == currentwritingid) {
      mnext = platform::number_text(sections.num("sectionid"));
      mTOC = true;
      writings.cmdNextChapter.enabled = writings.cmdTableofContents.enabled = true;
    }
    // The look ahead may have run past the end of the table, so the step back has to start again
    // from the section on show.
    sections.go(here);
    sections.skip(-1);
    if (!sections.bof()) {
      if (sections.id("writingid") == currentwritingid) {
        mnext = platform::number_text(sections.num("sectionid"));
        mTOC = true;
        writings.cmdTableofContents.enabled = writings.cmdPreviousChapter.enabled = true;
      } else {
        // The row before belongs to another writing, so this section is the first of its own.
        mFIRSTCHAP = true;
      }
    }
    sections.go(here);
  }

  if (currentmode == "B") {
    // The lists follow the writer on show.
    writings.lstWritings.point("writings", "titleshort");
    writings.lstWriters.point("person", "father1");
    // The list boxes are pointed at the base tables before their own tables are closed, and back
    // at the new ones once these are built, so that they never refer to a closed table.
    xbase::close_if_open(s, "lstwriters");
    xbase::close_if_open(s, "lstwritings");
    writings.rebuild_writers(*this, false);
    writings.lstWriters.point("lstwriters", "father1");
    goto_id(person, "personid", currentpersonid);
    // A lambda cannot capture a member by name, so the ids are copied to locals, which the row
    // tests below take by value.
    long long pid = currentpersonid, wid = currentwritingid;
    s.area("lstwriters").locate([pid](const xbase::WorkArea& a) { return a.id("personid") == pid; });
    // The writings list depends on the writer, so it is rebuilt for currentpersonid, and the row
    // of the writing on show is then looked up in it.
    writings.rebuild_writings(*this, currentpersonid);
    writings.lstWritings.point("lstwritings", "titleshort");
    s.area("lstwritings").locate([wid](const xbase::WorkArea& a) { return a.id("writingid") == wid; });
    vars().set("imgpath", Value(writings.writer_portrait(*this)));
  }

  // The section is found again because the page title below is read from the row the area stands
  // on.
  goto_id(sections, "sectionid", sectionid);
  if (currentmode == "B") {
    writings.lblTitle.caption = writings_area.text("titlelong");
    writings.lblWriter.caption = person.text("father1");
  }

  page_vars_.clear();
  page_vars_.set("lcSectionid", Value(static_cast<double>(sectionid)));
  page_vars_.set("mwritingid", Value(static_cast<double>(currentwritingid)));
  page_vars_.set("mpersonid", Value(static_cast<double>(currentpersonid)));
  page_vars_.set("mweb", Value(mweb));
  page_vars_.set("mTOC", Value(mTOC));
  page_vars_.set("mFIRSTCHAP", Value(mFIRSTCHAP));
  // Left unset when the section has no neighbour in its writing, as the clear above has removed
  // any earlier value.
  if (!mnext.empty()) page_vars_.set("mnext", Value(mnext));
  std::optional<std::string> page = script_page("section.pgt", sections.text("subtitle1"));

  // When newopen is set, the section page is still made but the start page is shown in its place.
  // The flag is used up here, so the next call shows its section.
  if (newopen) {
    if (page) road_.kept_from_view();
    show_start_page();
    newopen = false;
  } else if (page) {
    navigate(*page);
  }
}

// --- paragraph page

void MainWindow::showlinkparform(const std::string& linkparid_text) {
  auto& s = env_.session;
  currentmode = "B";
  long long linkparid = link_number(linkparid_text);
  xbase::WorkArea& linkpar = open_area(s, "linkpar");
  xbase::WorkArea& sections = open_area(s, "sections");
  xbase::WorkArea& writings_area = open_area(s, "writings");
  xbase::WorkArea& person = open_area(s, "person");
  goto_id(linkpar, "linkparid", linkparid);
  // The three ids are read together before sections is moved, because that move also shifts
  // linkpar to another paragraph and its fields would then give the wrong ids.
  long long sectionid = linkpar.id("sectionid"), personid = linkpar.id("personid"), writingid = linkpar.id("writingid");

  goto_id(sections, "sectionid", sectionid);
  currentlinkparid = linkparid;
  currentsectionid = sectionid;
  goto_id(writings_area, "writingid", writingid);
  currentwritingid = writingid;
  goto_id(person, "personid", personid);
  currentpersonid = personid;

  section_labels_on_active_tab();
  writings.setbrowse();
  writings.lblTitle.caption = writings_area.text("titlelong");
  writings.lblWriter.caption = person.text("father1");

  if (xbase::search_equal(writings_area.str("web"), "Y")) {
    // Moving sections moved linkpar to the section's first paragraph.
    goto_id(linkpar, "linkparid", linkparid);
    // A writing marked "Y" has its paragraph's link1 opened directly, and no section page is made.
    navigate(linkpar.text("link1"));
    return;
  }
  vars().set("imgpath", Value(portrait(s, person)));
  goto_id(sections, "sectionid", sectionid);
  page_vars_.clear();
  page_vars_.set("lcLinkparid", Value(static_cast<double>(linkparid)));
  page_vars_.set("lcSectionid", Value(static_cast<double>(sectionid)));
  page_vars_.set("lcPersonid", Value(static_cast<double>(personid)));
  page_vars_.set("lcWritingid", Value(static_cast<double>(writingid)));
  // The paragraph id is added to the page address as a fragment: for paragraph 4711 the address
  // ends in "#4711". The same id is in lcLinkparid for the template.
  if (std::optional<std::string> page = script_page("section.pgt", sections.text("subtitle1")))
    navigate(*page + "#" + platform::number_text(static_cast<double>(linkparid)));
}

// --- references page

void MainWindow::newrefform(const std::string& linkparid_text) {
  auto& s = env_.session;
  currentmode = "B";
  // The mode is browsing from here on, so the tab is laid out for it too: left in the search-all
  // layout, its "Cancel" button would switch to search-all instead of leaving it.
  writings.setbrowse();
  long long linkparid = link_number(linkparid_text);
  currentlinkparid = linkparid;

  // Emptied first, so that a paragraph without a Bible book does not show the list built for an
  // earlier one.
  vars().set("pcBibleList", Value(""));
  xbase::WorkArea& linkpar = open_area(s, "linkpar");
  goto_id(linkpar, "linkparid", linkparid);
  // Trimmed so that padding does not hide an empty code. "Gen" differs from its upper-case form
  // "GEN" and gets the list; "CCC" equals its own and does not.
  std::string book = xbase::trim(linkpar.str("book"));
  // Bible books are written in mixed case, the other works' book codes in upper case.
  if (!linkpar.eof() && !book.empty() && book != xbase::upper(book)) vars().set("pcBibleList", Value(bible.buildbiblelist(*this)));

  xbase::close_if_open(s, "parto");
  xbase::WorkArea& partopar = open_area(s, "partopar");
  goto_id(linkpar, "linkparid", linkparid);

  // The seek and the walk below need the rows ordered by linkparid, so the tag is added once if
  // the table lacks it.
  if (!partopar.table().has_tag("linkparid")) partopar.table().add_tag("linkparid", "linkparid");
  partopar.set_order("linkparid");
  std::vector<std::vector<Value>> refs;
  if (partopar.seek(Value(static_cast<double>(linkparid)))) {
    const auto& fields = partopar.table().fields();
    // Rows with the same linkparid lie next to each other in this order, so the walk can stop at
    // the first different id.
    for (; !partopar.eof() && partopar.id("linkparid") == linkparid; partopar.skip(1)) {
      std::vector<Value> row;
      // The values are taken in the order of the table's fields, which is also the structure parto
      // is created with, so each lands in its own column.
      for (const auto& f : fields) row.push_back(partopar.get(f.name));
      refs.push_back(std::move(row));
    }
  }
  {
    xbase::Session::SelectGuard keep(s);
    xbase::WorkArea& parto = s.create("parto", partopar.table().fields(), {}, xbase::Durability::Scratch);
    // With no references parto is still created, only without rows, so the query below has a table
    // to start from.
    if (!refs.empty()) parto.table().append_rows(refs);
    parto.go_top();
  }

  xbase::WorkArea& sections = open_area(s, "sections");
  xbase::WorkArea& writings_area = open_area(s, "writings");
  xbase::WorkArea& person = open_area(s, "person");
  {
    xbase::Session::SelectGuard keep(s);
    std::vector<xbase::Column> cols;
    for (const char* f : {"linkparid", "sectionid", "writingid", "personid", "partext", "par", "book", "chapter",
                          "verse", "abbrev", "bookseq", "link1", "refind"})
      if (linkpar.has_field(f)) cols.push_back(xbase::as(std::string("linkpar.") + f, f));
    cols.push_back(xbase::as("sections.subtitle1", "subtitle1"));
    cols.push_back(xbase::as("writings.titlelong", "titlelong"));
    cols.push_back(xbase::as("person.father1", "father1"));
    xbase::close_if_open(s, "linkpar3");
    // Each parto row leads through childid to the paragraph it refers to, and from there to that
    // paragraph's section, writing and writer. The rows are sorted by bookseq and, within the same
    // bookseq, by paragraph id: 7 and 3 come out as 3, 7.
    Query::from(s.area("parto"))
        .join(linkpar, "childid", "linkparid")
        .join(sections, "linkpar.sectionid", "sectionid")
        .join(writings_area, "sections.writingid", "writingid")
        .join(person, "writings.personid", "personid")
        .select(cols)
        .order_by({"bookseq", "linkparid"})
        .into_table(s, "linkpar3", xbase::Durability::Scratch);
  }

  // The areas are put back on the paragraph the page is about, since the portrait and the title
  // are read from their current rows.
  goto_id(linkpar, "linkparid", linkparid);
  long long sectionid = linkpar.id("sectionid");
  goto_id(sections, "sectionid", sectionid);
  goto_id(writings_area, "writingid", sections.id("writingid"));
  goto_id(person, "personid", linkpar.id("personid"));
  vars().set("imgpath", Value(portrait(s, person)));
  goto_id(sections, "sectionid", sectionid);
  // This comes last because moving sections moves linkpar too.
  goto_id(linkpar, "linkparid", linkparid);

  page_vars_.clear();
  page_vars_.set("lcLinkparid", Value(static_cast<double>(linkparid)));
  if (std::optional<std::string> page = script_page("references.pgt", sections.text("subtitle1"))) navigate(*page);
}

// --- the Writings tab's section buttons

namespace {

// Direction is 1 for the next section and -1 for the previous one. It steps from currentsectionid,
// and does nothing more if that section is not found, the table ends, or the row reached belongs
// to another writing. Clearing newopen first makes showinvoiceform show the section instead of the
// start page.
void neighbour(MainWindow& w, long direction) {
  w.newopen = false;
  auto& s = w.session();
  xbase::WorkArea& sections = open_area(s, "sections");
  if (!goto_id(sections, "sectionid", w.currentsectionid)) return;
  w.currentwritingid = sections.id("writingid");
  sections.skip(direction);
  if (sections.eof() || sections.bof() || sections.id("writingid") != w.currentwritingid) return;
  w.showinvoiceform(platform::number_text(sections.num("sectionid")));
}

}  // namespace

void MainWindow::next_chapter_click() { neighbour(*this, 1); }
void MainWindow::previous_chapter_click() { neighbour(*this, -1); }

void MainWindow::table_of_contents_click() {
  // This matters for a writing with a single section: showtoc then goes on to showinvoiceform,
  // which would show the start page if the flag were still set.
  newopen = false;
  showrecord();
}

}  // namespace tessarine::reader
