// The Apologetics tab's lists, the doctrine page with its three blocks, and the convert page.
#include "reader/apologetics_tab.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/page_engine.h"
#include "reader/main_window.h"
#include "reader/page_lookups.h"
#include "xbase/query.h"
#include "xbase/text.h"

namespace tessarine::reader {

using platform::html_escape;
using platform::number_text;
using platform::url_encode;
using xbase::Column;
using xbase::Query;
using xbase::Row;
using xbase::Value;

namespace {


// The callback is optional; without one there is nothing to resize.
void resize(MainWindow& w) {
  if (w.view.resize) w.view.resize();
}

std::string lnkx(const char* kind, double id) { return std::string("lnkx://") + kind + "/" + url_encode(number_text(id)); }

// Every field of a table as columns of a query, read from that source.
void add_fields(std::vector<Column>& cols, const xbase::WorkArea& area) {
  // The source is qualified with the area's alias, because joined tables can share field names.
  // The result column takes the bare name, which is how the lists are read later, for example as
  // "linkparid". A caller must not add another column of the same name.
  for (const xbase::FieldDef& f : area.table().fields()) {
    Column c(area.alias() + "." + f.name);
    c.name = f.name;
    cols.push_back(c);
  }
}

// The title of the writing with this id ("" when there is none), read without moving `writings`.
std::string writing_title(xbase::WorkArea& writings, long long writingid) {
  const xbase::Table& t = writings.table();
  const int idf = t.field_index("writingid"), titlef = t.field_index("titleshort");
  // Record numbers start at 1. This reads the table directly and stops at the first visible match,
  // so the work area's current record is not touched, but the cost grows with the table for each
  // lookup.
  for (std::size_t r = 1; r <= t.record_count(); ++r)
    if (writings.visible(r) && t.get(r, idf).integer() == writingid)
      return t.get(r, titlef).text();
  return {};
}

// The quotations of a doctrine in one block: docref's rows of the block joined to their
// doctrine, paragraph, section, writing and writer (all must exist).
Query doctrine_quotes(MainWindow& w, long long docid, const char* rectype, bool quotes_only) {
  auto& s = w.session();
  xbase::WorkArea& docref = open_area(s, "docref");
  return Query::from(docref)
      .where([=](const Row& r) {
        // The captures are copies because the condition outlives this call: the query is returned
        // and runs only when the caller writes it into a table. rectype is copied as a pointer, so
        // it must point to text that lasts that long, as the literals passed by the builders do.
        return r.id("docid") == docid && xbase::search_equal(r.str("rectype"), rectype) &&
               (!quotes_only || xbase::search_equal(r.str("linktype"), "Quote"));
      })
      .join(open_area(s, "doctrine"), "docref.docid", "docid")
      .join(open_area(s, "linkpar"), "docref.linkparid", "linkparid")
      .join(open_area(s, "sections"), "linkpar.sectionid", "sectionid")
      .join(open_area(s, "writings"), "sections.writingid", "writingid")
      .join(open_area(s, "person"), "writings.personid", "personid");
}

// Works only on a row already joined to writings, since it reads the field under that alias.
bool early_writing(const Row& r) { return xbase::search_equal(r.str("writings.rectype"), "Early"); }

// The name stays empty here, as computed() receives the column's name as an argument of its own.
// The width limits the text the result table can hold.
xbase::FieldDef text_def(int width) { return {"", xbase::FieldType::Character, width, 0}; }

// A block's opening: the form, its table and the heading row on its colour.
std::string block_start(const std::string& caption, const char* colour) {
  // Opens the form and table that kBlockEnd closes, so the two must be changed together. The
  // caption is escaped; the colour is written as it stands, so pass only a literal.
  return "<form method=\"post\" action=\"doctrine.pgt\">\n<table border=\"0\" class=\"body\" width=\"100%\">\n"
         "<tr><td bgcolor=\"" +
         std::string(colour) + "\"><b>" + html_escape(caption) + "</b></td></tr>\n";
}

std::string group_heading(const std::string& group) {
  return "<tr><td bgcolor=\"#640073\"><font color=\"#FFFFFF\" size=\"2\">" + html_escape(group) + "</font></td></tr>\n";
}

std::string entry_row(const std::string& text, double linkparid) {
  return "<tr><td>" + html_escape(text) + " <a href=\"" + lnkx("LinkparID", linkparid) + "\">Read More</a></td></tr>\n";
}

const char* kBlockEnd = "</table>\n</form>\n";

// A block over a working table: a group heading whenever the group changes (the first row always
// opens one), then each entry with its "Read More" link.
template <typename GroupOf, typename TextOf>
std::string block(xbase::WorkArea& list, const std::string& caption, const char* colour, GroupOf group_of,
                  TextOf text_of) {
  std::string html = block_start(caption, colour);
  // The flag is needed because a first group may be empty and would then equal the initial
  // last_group. Groups "", "", "A" give a heading before the first and third rows.
  bool first = true;
  std::string last_group;
  for (list.go_top(); !list.eof(); list.skip(1)) {
    const std::string group = group_of(list);
    // Only neighbouring rows are compared, and the lists are ordered by year and paragraph, not by
    // group. Groups A, B, A therefore give three headings, which keeps the entries in their order.
    if (first || group != last_group) html += group_heading(xbase::trim(group));
    first = false;
    last_group = group;
    html += entry_row(text_of(list), list.num("linkparid"));
  }
  // The loop ends past the last row; the working table is left on its first row for later readers.
  list.go_top();
  return html + kBlockEnd;
}

}  // namespace

// --- events

void ApologeticsTab::click(MainWindow& window) {
  lstDoccats.point("lstdoccats", "category");
  // Each click on the tab starts again at the first category, and this must come before showdocs,
  // which reads the current row of lstdoccats.
  if (xbase::WorkArea* cats = open_if_there(window.session(), "lstdoccats")) cats->go_top();
  // The mode is kept in the window and set by option_click, so coming back to the tab shows the
  // mode chosen last.
  if (window.doctrines)
    showdocs(window);
  else
    getconverts(window);
}

void ApologeticsTab::option_click(MainWindow& window, int value) {
  // The mode is stored before the list is built. A value that is neither constant changes nothing.
  if (value == kDoctrines) {
    Optiongroup1 = kDoctrines;
    window.doctrines = true;
    showdocs(window);
  } else if (value == kConverts) {
    Optiongroup1 = kConverts;
    window.doctrines = false;
    getconverts(window);
  }
}

void ApologeticsTab::doccats_click(MainWindow& window, std::size_t recno) {
  // A list that is not open, or a number outside 1 to reccount, leaves the position alone;
  // showdocs then works from whatever category is current.
  if (xbase::WorkArea* cats = window.session().find("lstdoccats"); cats && recno >= 1 && recno <= cats->reccount())
    cats->go(recno);
  showdocs(window);
}

void ApologeticsTab::docs_click(MainWindow& window, std::size_t recno) {
  // The move comes first because showdoctrine takes its doctrine from the current row of lstdocs
  // and receives no id.
  if (xbase::WorkArea* docs = window.session().find("lstdocs"); docs && recno >= 1 && recno <= docs->reccount())
    docs->go(recno);
  showdoctrine(window);
}

void ApologeticsTab::converts_click(MainWindow& window, std::size_t recno) {
  // The same pattern for the traditions: showconvertform reads the row chosen here.
  if (xbase::WorkArea* trad = window.session().find("lsttrad"); trad && recno >= 1 && recno <= trad->reccount())
    trad->go(recno);
  showconvertform(window);
}

// The two groups of controls are never visible together: one flag shows the first and hides the
// second.
void ApologeticsTab::show_doctrine_controls(bool doctrines_mode) {
  lblCats.visible = lblDocs.visible = lstDoccats.visible = lstdocs.visible = doctrines_mode;
  lblConverts.visible = lstConverts.visible = !doctrines_mode;
}

// --- the doctrines

void ApologeticsTab::showdocs(MainWindow& window) {
  auto& s = window.session();
  show_doctrine_controls(true);
  xbase::WorkArea& doctrine = open_area(s, "doctrine");
  open_area(s, "docref");

  // The list is pointed at the doctrine table while lstdocs is closed and rebuilt, so it does not
  // refer to a closed table in between. It goes back to lstdocs once that exists again.
  lstdocs.point("doctrine", "descr");
  close_if_open(s, "lstdocs");
  xbase::WorkArea* cats = open_if_there(s, "lstdoccats");
  const bool has_category = cats && !cats->eof();
  // Both sides are the same field of the same width: the category is matched whole, so that a
  // category that begins another's name ("Mary", "Mary and the Saints") keeps its own doctrines.
  const std::string category = has_category ? xbase::trim(cats->str("category")) : std::string();
  {
    xbase::Session::SelectGuard keep(s);
    // Without a category the condition rejects every row, which still creates lstdocs, only empty,
    // so the lines below can use it. Capturing by reference works here because the query runs
    // within this same statement.
    Query::from(doctrine)
        .where([&](const Row& r) { return has_category && xbase::trim(r.str("category")) == category; })
        .order_by({"catsort", "category", "subcat", "descr", "docid"})
        .into_table(s, "lstdocs");
  }
  lstdocs.point("lstdocs", "descr");
  // The first doctrine must be current before showdoctrine runs, as that is the one it displays.
  s.area("lstdocs").go_top();
  showdoctrine(window);
  resize(window);
}

void ApologeticsTab::showdoctrine(MainWindow& window) {
  auto& s = window.session();
  xbase::WorkArea* docs = s.find("lstdocs");
  // With no current row the id is 0 and found below stays false; the page is still merged, with an
  // empty title.
  const long long docid = docs && !docs->eof() ? docs->id("docid") : 0;
  // During a test start the lists are filled but no page is built.
  if (window.test.starting()) return;

  xbase::WorkArea& doctrine = open_area(s, "doctrine");
  const bool found = docs && !docs->eof() && goto_id(doctrine, "docid", docid);
  xbase::WorkArea* cats = s.find("lstdoccats");
  lblWriter.caption = cats ? cats->text("category") : std::string();
  const std::string title = found ? doctrine.text("descr") : std::string();
  lblTitle.caption = title;

  platform::Variables& vars = window.page_vars();
  // Cleared before the blocks are stored, so nothing set for an earlier page, such as
  // pcHistoryList from the converts, reaches this one.
  vars.clear();
  vars.set("pcMagQuoteList", Value(builddocmagq(window, docid)));
  vars.set("pcBibleQuoteList", Value(builddocbible(window, docid)));
  vars.set("pcEarlyQuoteList", Value(builddocearly(window, docid)));
  // The builders open and join the doctrine area too, so its record is set again and the page is
  // merged with this doctrine current.
  if (found) goto_id(doctrine, "docid", docid);
  window.merge_page("doctrine.pgt", title, kDoctrineMessages);
}

std::string ApologeticsTab::builddocmagq(MainWindow& window, long long docid) {
  auto& s = window.session();
  std::vector<Column> cols{"docref.linktype", "docref.ref1", "docref.verse2"};
  // All of linkpar's fields are taken because the block reads linkparid, partext and writingid
  // from the result, and none of these is named in the other columns.
  add_fields(cols, open_area(s, "linkpar"));
  for (const char* c : {"doctrine.docid", "doctrine.descr", "writings.year", "writings.web"}) cols.emplace_back(c);
  xbase::Session::SelectGuard keep(s);
  // Only rows linked as quotes are wanted here, as in the early block; the Bible block passes
  // false and takes every link type.
  xbase::WorkArea& list = doctrine_quotes(window, docid, "Magisterial", true)
                              .select(cols)
                              .order_by({"year", "linkparid"})
                              .into_table(s, "lstmagq");
  xbase::WorkArea& writings = open_area(s, "writings");
  // The list carries only the writing's id, so the heading is looked up for each row through
  // writing_title, which leaves the writings area where it is.
  return block(
      list, "Magesterial Quotes", "yellow",
      [&](const xbase::WorkArea& a) { return writing_title(writings, a.id("writingid")); },
      [](const xbase::WorkArea& a) { return xbase::trim(a.str("partext")); });
}

std::string ApologeticsTab::builddocbible(MainWindow& window, long long docid) {
  auto& s = window.session();
  std::vector<Column> cols{"docref.linktype", "docref.ref1", "docref.verse2"};
  add_fields(cols, open_area(s, "linkpar"));
  for (const char* c : {"doctrine.docid", "doctrine.descr", "writings.year"}) cols.emplace_back(c);
  // The heading is worked out inside the query, where the joined person and section are still at
  // hand; the finished list holds just this one text. An early writing is grouped under its
  // father1, any other under its section's subtitle.
  cols.push_back(xbase::computed("rsubtitle1", text_def(100), [](const Row& r) {
    return Value(early_writing(r) ? xbase::trim(r.str("person.father1")) : xbase::trim(r.str("sections.subtitle1")));
  }));
  xbase::Session::SelectGuard keep(s);
  xbase::WorkArea& list =
      doctrine_quotes(window, docid, "Bible", false).select(cols).order_by({"year", "linkparid"}).into_table(s, "lstBibleQ");
  return block(
      list, "Supporting Bible Passages", "lime", [](const xbase::WorkArea& a) { return a.str("rsubtitle1"); },
      [&](const xbase::WorkArea& a) {
        // A citation of one verse may leave its last verse empty (0): the passage is then that
        // verse alone rather than nothing.
        const long long last = std::max(a.id("verse2"), a.id("verse"));
        // The text is fetched by paragraph and last verse instead of being read from partext. With
        // verse 5 and verse2 8 the last verse is 8; with verse2 0 it is 5.
        return xbase::trim(getpar2(s, a.id("linkparid"), last));
      });
}

std::string ApologeticsTab::builddocearly(MainWindow& window, long long docid) {
  auto& s = window.session();
  std::string html;
  // The preferences table may be absent, and the block then has no entries. Its fields become part
  // of the list when it is there.
  xbase::WorkArea* prefs = open_if_there(s, "prefs");
  std::vector<Column> cols;
  if (prefs) add_fields(cols, *prefs);
  // The linkpar fields are named one by one, because taking all of them would bring in linkpar's
  // own partext and clash with the column of that name below.
  for (const char* c : {"docref.linktype", "docref.ref1", "docref.verse2", "linkpar.sectionid", "linkpar.link1",
                        "linkpar.linkparid"})
    cols.emplace_back(c);
  // An early quotation shows the text stored with the citation itself, where the Magisterial block
  // shows the whole paragraph's.
  cols.push_back(xbase::as("docref.partext", "partext"));
  for (const char* c : {"doctrine.docid", "doctrine.descr", "writings.year", "writings.web"}) cols.emplace_back(c);
  // The father's name and the section are joined by a space, which is why this column is wider
  // than the one in the Bible block. Any other writing shows its section alone.
  cols.push_back(xbase::computed("rsubtitle1", text_def(160), [](const Row& r) {
    const std::string section = xbase::trim(r.str("sections.subtitle1"));
    return Value(early_writing(r) ? xbase::trim(r.str("person.father1")) + " " + section : section);
  }));
  xbase::Session::SelectGuard keep(s);
  xbase::WorkArea* list = nullptr;
  if (prefs) {
    Query q = doctrine_quotes(window, docid, "Early", true);
    q.join_on(*prefs, [](const Row& r) { return r.id("prefs.prefkey") == 1; });
    list = &q.select(cols).order_by({"year", "linkparid"}).into_table(s, "lstearly");
  }
  // An empty block still has its heading and closing tags, so the page receives a complete form.
  if (!list) return block_start("Early Church Fathers", "aqua") + kBlockEnd;
  return block(
      *list, "Early Church Fathers", "aqua", [](const xbase::WorkArea& a) { return xbase::trim(a.str("rsubtitle1")); },
      [](const xbase::WorkArea& a) { return xbase::trim(a.str("partext")); });
}

// --- the convert stories

void ApologeticsTab::getconverts(MainWindow& window) {
  auto& s = window.session();
  show_doctrine_controls(false);
  xbase::WorkArea& sectconv = open_area(s, "sectconv");
  {
    xbase::Session::SelectGuard keep(s);
    // faith2 holds the same traditions as lsttrad and serves the list on screen while lsttrad is
    // closed and rebuilt. Distinct gives each tradition one row, however many stories it has.
    Query::from(sectconv).select({"faithtrad"}).distinct().order_by({"faithtrad"}).into_table(s, "faith2");
  }
  lstConverts.point("faith2", "faithtrad");
  close_if_open(s, "lsttrad");
  close_if_open(s, "lstConverts1");
  {
    xbase::Session::SelectGuard keep(s);
    Query::from(sectconv).select({"faithtrad"}).distinct().order_by({"faithtrad"}).into_table(s, "lsttrad");
  }
  lstConverts.point("lsttrad", "faithtrad");
  xbase::WorkArea& trad = s.area("lsttrad");
  // The first tradition is made current and shown at once, so its page matches the list's top row.
  trad.go_top();
  show_converts(window, trad.text("faithtrad"));
}

void ApologeticsTab::showconvertform(MainWindow& window) {
  auto& s = window.session();
  close_if_open(s, "lstConverts1");
  show_doctrine_controls(false);
  // lsttrad is used as it stands and not rebuilt, which keeps the row the user picked. If it is
  // not open, the empty tradition selects no story.
  xbase::WorkArea* trad = s.find("lsttrad");
  show_converts(window, trad ? trad->text("faithtrad") : std::string());
}

void ApologeticsTab::show_converts(MainWindow& window, const std::string& tradition) {
  auto& s = window.session();
  close_if_open(s, "lstConverts1");
  xbase::WorkArea& sectconv = open_area(s, "sectconv");
  xbase::WorkArea* prefs = open_if_there(s, "prefs");
  std::vector<Column> cols{"sections.sublink1", "sections.sectionid", "sections.subtitle1", "sectconv.faithtrad"};
  if (prefs) add_fields(cols, *prefs);
  for (const char* c : {"writings.writingid", "writings.web", "writings.link", "person.name", "writings.titleshort",
                        "person.father1", "person.personid", "writings.titlelong", "writings.yearsort",
                        "writings.routine"})
    cols.emplace_back(c);
  // The writing's address once more, under a name of its own (a table has one field per name).
  cols.push_back(xbase::as("writings.link", "link_b"));
  // Copied into a local so that the condition holds the number itself and does not need this
  // object.
  const long long writer = convert_writer;
  const bool has_tradition = !tradition.empty();
  {
    xbase::Session::SelectGuard keep(s);
    // The tradition is tested before any join, when a row holds only sectconv and the bare name
    // faithtrad is unambiguous. The writer's test has to follow the join that brings in writings.
    // An empty tradition matches nothing, not even rows whose own tradition is blank.
    Query q = Query::from(sectconv)
                  .where([&](const Row& r) { return has_tradition && xbase::trim(r.str("faithtrad")) == tradition; })
                  .join(open_area(s, "sections"), "sectconv.sectionid", "sectionid")
                  .join(open_area(s, "writings"), "sections.writingid", "writingid")
                  .where([writer](const Row& r) { return r.id("writings.personid") == writer; })
                  .join(open_area(s, "person"), "writings.personid", "personid");
    if (prefs) {
      q.join_on(*prefs, [](const Row& r) { return r.id("prefs.prefkey") == 1; });
    } else {
      // Without the preferences row there is no story to show.
      q.where([](const Row&) { return false; });
    }
    q.select(cols).order_by({"faithtrad", "titleshort", "subtitle1"}).into_table(s, "lstConverts1");
  }

  platform::Variables& vars = window.page_vars();
  vars.clear();
  // buildconvert reads lstConverts1 and also sets the two labels, so it must run after the query
  // above.
  vars.set("pcHistoryList", Value(buildconvert(window)));
  s.area("lstconverts1").go_top();
  window.merge_page("convert.pgt", "Converts", kConvertMessages);
}

StoryExcerpt story_excerpt(MainWindow& window, long long sectionid) {
  auto& s = window.session();
  StoryExcerpt out;
  xbase::WorkArea& linkpar = open_area(s, "linkpar");
  // The current order is remembered and put back below, because other code shares this work area
  // and may rely on it.
  const std::string order = linkpar.order();
  // The order by section serves two purposes: it is in force when the section is looked up, and it
  // puts the section's paragraphs next to each other so that skip(1) reaches the following one.
  // The tag is added only when the table lacks it.
  if (!linkpar.table().has_tag("sectionid")) linkpar.table().add_tag("sectionid", "sectionid");
  linkpar.set_order("sectionid");
  std::string text;
  // When the section has no paragraph the result keeps its initial fields and its text is just
  // "..", so callers must check linkparid or link1 before making a link.
  if (goto_id(linkpar, "sectionid", sectionid)) {
    out.linkparid = linkpar.id("linkparid");
    out.link1 = xbase::trim(linkpar.str("link1"));
    text = linkpar.str("partext").substr(0, kExcerptLength);
    // Stops at whichever comes first: enough text, the allowed number of further paragraphs, or
    // the end of the section. A long first paragraph therefore needs no second one.
    for (int more = 0; more < kExcerptMorePars && text.size() < kExcerptLength; ++more) {
      linkpar.skip(1);
      // The story's paragraphs end with its section (or with the table).
      if (linkpar.eof() || linkpar.id("sectionid") != sectionid) break;
      text += "  " + linkpar.str("partext").substr(0, kExcerptLength);
    }
  }
  linkpar.set_order(order);
  // The joined paragraphs can exceed the limit, so the cut is made once more on the whole, and
  // must come before the search for the last full stop.
  text = text.substr(0, std::min(text.size(), kExcerptLength));
  // Cuts back to the last complete sentence: "He came home. Then he" becomes "He came home.", and
  // the two dots added below make it "He came home...". Text without a full stop stays whole.
  if (std::size_t dot = text.rfind('.'); dot != std::string::npos) text.erase(dot + 1);
  out.text = xbase::trim(text) + "..";
  return out;
}

std::string ApologeticsTab::buildconvert(MainWindow& window) {
  auto& s = window.session();
  open_area(s, "linkpar");
  xbase::WorkArea& list = s.area("lstconverts1");
  list.go_top();
  lblWriter.caption = "Converts From...";
  // The tradition is the same on every row of the list, so the first row supplies the label.
  lblTitle.caption = list.text("faithtrad");

  std::string html = "<form method=\"post\" action=\"convert.pgt\">\n<table border=\"0\" class=\"body\" width=\"100%\">\n";
  for (; !list.eof(); list.skip(1)) {
    const long long sectionid = list.id("sectionid");
    // Fetched for every story, because it supplies the text shown and also the link data for
    // stories read online.
    const StoryExcerpt excerpt = story_excerpt(window, sectionid);
    const std::string titleshort = xbase::trim(list.str("titleshort"));
    html += "<tr><td colspan=\"2\" bgcolor=\"#640073\"><font color=\"#FFFFFF\" size=\"2\">" + html_escape(titleshort) +
            "</font></td></tr>\n";
    html += "<tr><td colspan=\"2\" bgcolor=\"#CCFFCC\"><font color=\"#000000\">" +
            html_escape(xbase::trim(list.str("subtitle1"))) + "</font></td></tr>\n";
    html += "<tr><td colspan=\"2\">" + html_escape(excerpt.text) + "</td><td align=\"center\">";
    // Stories marked "Y" are reached online, the others by their section. The rfind from position
    // 0 tests only the beginning, so a title "Audio Stories" is to be listened to and "Stories in
    // Audio" is not.
    if (xbase::trim(list.str("web")) == "Y") {
      // A story read online is reached through its first paragraph: without one there is no
      // address to go to, and no link is written.
      if (titleshort.rfind("Audio", 0) == 0) {
        if (excerpt.linkparid != 0)
          html += "<a href=\"" + lnkx("AudioID", static_cast<double>(excerpt.linkparid)) + "\">Listen Online</a>";
      } else if (!excerpt.link1.empty()) {
        // The address goes into a quoted attribute, so it is escaped like the visible text.
        html += "<a href=\"" + html_escape(excerpt.link1) + "\">Read Online</a>";
      }
    } else {
      // The section's id comes from the list itself, so this link is written even when no
      // paragraph was found.
      html += "<a href=\"" + lnkx("Sectionid", static_cast<double>(sectionid)) + "\">Read</a>";
    }
    html += "<br></td></tr>\n";
  }
  list.go_top();
  return html + "</table>\n</form>\n";
}

}  // namespace tessarine::reader
