// The pictures of an event, a person's read list, an event's references, a map page and a
// person's quotations.
#include "reader/event_pages.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "platform/page_engine.h"
#include "platform/ui.h"
#include "reader/link_dispatch.h"
#include "reader/main_window.h"
#include "reader/page_lookups.h"
#include "reader/search.h"
#include "xbase/query.h"
#include "xbase/text.h"

namespace tessarine::reader {

using xbase::Column;
using xbase::FieldDef;
using xbase::FieldType;
using xbase::Query;
using xbase::Row;
using xbase::Value;

namespace {


// The width follows the value but is held between 1 and 254: an empty string still gets a
// one-character column, and a 300-character one is declared at 254. The name stays empty because
// the callers pass the column's name to computed beside this definition.
FieldDef text_def(const std::string& value) {
  return {"", FieldType::Character, static_cast<int>(std::clamp<std::size_t>(value.size(), 1, 254)), 0};
}

// The paragraph's columns that the result pages read, after the search columns.
std::vector<Column> paragraph_columns(const char* partext_source) {
  // The column order matters here: the four ids must come first, because the renaming loop at the
  // end goes by position. partext_source lets the caller show its own text (an event's text1, a
  // quotation's partext) in place of linkpar's paragraph text, while the remaining columns still
  // come from linkpar.
  std::vector<Column> cols{"linkpar.linkparid", "linkpar.sectionid", "linkpar.writingid", "linkpar.personid"};
  cols.push_back(xbase::as(partext_source, "partext"));
  for (const char* f : {"par", "book", "chapter", "verse", "abbrev", "bookseq", "link1", "refind"})
    cols.push_back(xbase::as(std::string("linkpar.") + f, f));
  // Cuts the eight characters of "linkpar." from the four ids, so "linkpar.sectionid" is stored as
  // "sectionid". The loop must stop at four: the later columns already have names from xbase::as,
  // and cutting a source such as "lstquotes.partext" in the same way would name it "s.partext".
  for (std::size_t i = 0; i < 4; ++i) cols[i].name = cols[i].source.substr(8);
  return cols;
}

// The count, the question above 500 and the stop when nothing was found, as after a text
// search; true when linkpar2 has rows to show.
bool settle_results(MainWindow& w, std::int64_t started) {
  auto& s = w.session();
  platform::Ui& ui = w.env().ui;
  const std::size_t n = s.area("linkpar2").reccount();
  const double seconds = static_cast<double>(w.env().clock->now_millis() - started) / 1000.0;
  // One second is added before rounding, so a fast query never reports 0 seconds: 0.3 s becomes
  // 1.3 and shows 1, 0.6 s becomes 1.6 and shows 2.
  ui.transient(std::to_string(n) + " matches found in " + std::to_string(std::llround(seconds + 1.0)) + " seconds");
  if (n > kResultCap) {
    // The second button, No, is the default, so simply confirming the box keeps the full list.
    platform::MessageBox box{"Only show first 500?", std::to_string(n) + " matches found", platform::Buttons::YesNo,
                             platform::Icon::Stop, platform::DefaultButton::Second};
    if (ui.message(box) == platform::Answer::Yes) {
      xbase::Session::SelectGuard keep(s);
      // The cut goes through linkpar3 so that linkpar2 is not read and replaced by the same query.
      // Both steps sort by bookseq and linkparid, so the rows kept are the first ones in page
      // order, not an arbitrary set. Any earlier content of linkpar3, such as that of a read list,
      // is replaced.
      Query::from(s.area("linkpar2")).order_by({"bookseq", "linkparid"}).top(kResultCap).into_table(s, "linkpar3");
      Query::from(s.area("linkpar3")).order_by({"bookseq", "linkparid"}).into_table(s, "linkpar2");
    }
  }
  // The area is looked up here, after the possible rebuild of linkpar2, and not carried over from
  // before it.
  xbase::WorkArea& results = s.area("linkpar2");
  results.go_top();
  if (results.reccount() == 0) {
    // With no rows the caller gets false and makes no page, so the browser stays on the page it
    // was showing.
    ui.message("No matches");
    return false;
  }
  return true;
}

// A result page over linkpar2: its first row's section on show, no picture.
void show_results(MainWindow& w, const char* template_name) {
  auto& s = w.session();
  xbase::WorkArea& results = open_area(s, "linkpar2");
  xbase::WorkArea& sections = open_area(s, "sections");
  results.go_top();
  // An empty linkpar2 gives section 0, and the writing id likewise falls back to 0 when sections
  // ends up at end of file, so the two page variables below are set in either case.
  const long long sectionid = results.eof() ? 0 : results.id("sectionid");
  goto_id(sections, "sectionid", sectionid);
  const long long writingid = sections.eof() ? 0 : sections.id("writingid");
  // imgpath is kept in window.vars(), not among the page variables cleared below, so a path left
  // there by showmapform has to be blanked separately.
  w.vars().set("imgpath", Value(""));
  platform::Variables& vars = w.page_vars();
  vars.clear();
  vars.set("lcSectionid", Value(sectionid));
  vars.set("mwritingid", Value(writingid));
  results.go_top();
  if (std::optional<std::string> page = w.script_page(template_name, sections.text("subtitle1")))
    w.navigate(*page);
}

// writingtitle(id): a writing's long title, for the read list (whose rows are paragraphs only);
// writings is not moved.
void register_writing_title(MainWindow& w) {
  platform::PageEngine& engine = w.engine();
  // The function is registered once per engine, however many read lists are opened. Its lambda
  // holds a reference to the session, so the session must live as long as the engine may call it.
  if (engine.has_function("writingtitle")) return;
  xbase::Session& s = w.session();
  engine.register_function("writingtitle", [&s](const platform::PageEngine::Values& a) {
    const long long id = a.empty() ? 0 : a[0].integer();
    xbase::WorkArea& writings = open_area(s, "writings");
    const xbase::Table& t = writings.table();
    const int idf = t.field_index("writingid"), titlef = t.field_index("titlelong");
    // Reads the table by record number instead of moving the work area, which is what keeps the
    // writings pointer in place. Records that are not visible are passed over, and an id without a
    // match, or a call without arguments that matches no writing 0, gives an empty title.
    for (std::size_t r = 1; r <= t.record_count(); ++r)
      if (writings.visible(r) && t.get(r, idf).integer() == id)
        return platform::PageEngine::Values{Value(xbase::trim(t.get(r, titlef).text()))};
    return platform::PageEngine::Values{Value("")};
  });
}

}  // namespace

// Builds lstimages from the images that eventim ties to the event, then puts events1 on that event
// for the page title. There is no stop for an empty result: an event without pictures still goes
// on to imagee.pgt with an empty list.
void EventPages::showeventimageform(MainWindow& window, const std::string& value) {
  const long long eventid = link_number(value);
  auto& s = window.session();
  // The list of the previously shown event is closed before a table of the same name is written
  // below.
  xbase::close_if_open(s, "lstimages");
  xbase::WorkArea& images = open_area(s, "images");
  xbase::WorkArea& eventim = open_area(s, "eventim");
  {
    xbase::Session::SelectGuard keep(s);
    std::vector<Column> cols;
    // Copies the whole field list of images under bare names, "images.subject" becoming "subject",
    // which the sort below relies on. A field added to images therefore reaches lstimages without
    // a change here.
    for (const FieldDef& f : images.table().fields()) {
      cols.push_back(Column("images." + f.name));
      cols.back().name = f.name;
    }
    cols.push_back(xbase::as("eventim.eventid", "eventid"));
    Query::from(images)
        .join(eventim, "imageid")
        .where([eventid](const Row& r) { return r.id("eventim.eventid") == eventid; })
        .select(cols)
        .order_by({xbase::descending("subject"), xbase::descending("year")})
        .into_table(s, "lstImages");
  }
  s.area("lstimages").go_top();
  xbase::WorkArea& events = open_area(s, "events1");
  goto_id(events, "eventid", eventid);
  window.page_vars().clear();
  if (std::optional<std::string> page = window.script_page("imagee.pgt", "Images - " + events.text("title")))
    window.navigate(*page);
}

// Narrows in two steps: the person's paragraphs with par 1 go to linkpar3, then one of them per
// writing goes to linkpar2. If writing 7 has such paragraphs 40 and 55 and writing 8 has 90, the
// list holds 40 and 90. settle_results is not used, so there is no count, no cap and no stop when
// the list is empty.
void EventPages::showreadlist(MainWindow& window, const std::string& value) {
  const long long personid = link_number(value);
  auto& s = window.session();
  xbase::WorkArea& linkpar = open_area(s, "linkpar");
  {
    xbase::Session::SelectGuard keep(s);
    Query::from(linkpar)
        .where([personid](const Row& r) { return r.id("personid") == personid && r.num("par") == 1; })
        .order_by({"bookseq", "linkparid"})
        .into_table(s, "linkpar3");
    // linkpar4: per writing the smallest linkparid among those paragraphs.
    std::unordered_map<long long, long long> smallest;
    xbase::WorkArea& linkpar3 = s.area("linkpar3");
    for (linkpar3.go_top(); !linkpar3.eof(); linkpar3.skip(1)) {
      // emplace inserts only for a writing not met before. For a known writing the smaller id is
      // kept explicitly, because the rows are sorted by bookseq first and the first one met need
      // not have the smallest linkparid.
      auto [it, fresh] = smallest.emplace(linkpar3.id("writingid"), linkpar3.id("linkparid"));
      if (!fresh) it->second = std::min(it->second, linkpar3.id("linkparid"));
    }
    std::unordered_set<long long> firsts;
    for (const auto& [writing, id] : smallest) firsts.insert(id);
    Query::from(linkpar3)
        .where([&firsts](const Row& r) { return firsts.count(r.id("linkparid")) > 0; })
        .select({"writingid", "linkparid"})
        .order_by({"writingid"})
        .into_table(s, "linkpar4");
    // No columns are selected, so linkpar2 keeps the fields of linkpar3 and lacks wsearch1 and
    // wsearch2, which the references and quotations lists add. The source was already sorted by
    // bookseq and linkparid.
    Query::from(s.area("linkpar3"))
        .where([&firsts](const Row& r) { return firsts.count(r.id("linkparid")) > 0; })
        .into_table(s, "linkpar2");
  }
  xbase::WorkArea& results = s.area("linkpar2");
  results.go_top();
  const long long sectionid = results.eof() ? 0 : results.id("sectionid");
  xbase::WorkArea& sections = open_area(s, "sections");
  goto_id(sections, "sectionid", sectionid);
  platform::Variables& vars = window.page_vars();
  vars.clear();
  vars.set("lcSectionid", Value(sectionid));
  vars.set("mwritingid", Value(sections.eof() ? 0LL : sections.id("writingid")));
  // Has to come before script_page, so that the function exists when read.pgt is run.
  register_writing_title(window);
  if (std::optional<std::string> page = window.script_page("read.pgt", sections.text("subtitle1")))
    window.navigate(*page);
}

// The value is an event's refkey, not its eventid, and it is matched against eventref's eventid
// column. Passages are first gathered with their writing and author in lstreflist, then joined to
// linkpar again to give linkpar2 the layout of the result pages.
void EventPages::showeventrefs(MainWindow& window, const std::string& value) {
  const long long refkey = link_number(value);
  auto& s = window.session();
  const std::int64_t started = window.env().clock->now_millis();

  // The event whose passages these are. Events that share a key share its passages: each passage
  // is listed once, under the first such event, not once per event.
  xbase::WorkArea& events = open_area(s, "events1");
  // Key 0 means an event without references, so it is refused before the search; otherwise it
  // would find the first event that has none. Without an event the eventref filter below rejects
  // all rows, and the user gets "No matches".
  const bool has_event = refkey != 0 && events.locate([refkey](const xbase::WorkArea& a) { return a.id("refkey") == refkey; });
  const std::string searchkey = has_event ? events.str("searchkey") : std::string();
  const std::string title = has_event ? events.str("title") : std::string();
  const double popeyear = has_event ? events.num("year") : 0;

  xbase::WorkArea& eventref = open_area(s, "eventref");
  xbase::WorkArea& linkpar = open_area(s, "linkpar");
  xbase::WorkArea& sections = open_area(s, "sections");
  xbase::WorkArea& writings = open_area(s, "writings");
  xbase::WorkArea& person = open_area(s, "person");
  {
    xbase::Session::SelectGuard keep(s);
    // The computed columns repeat the one event's searchkey, title and year on each passage row.
    // Their lambdas hold references to the locals above, so the query must be run before this
    // function returns.
    std::vector<Column> cols{
        xbase::computed("searchkey", text_def(searchkey), [&](const Row&) { return Value(searchkey); }),
        xbase::as("linkpar.personid", "personid"),
        xbase::as("linkpar.writingid", "writingid"),
        xbase::as("linkpar.sectionid", "sectionid"),
        xbase::as("eventref.text1", "text1"),
        xbase::computed("title", text_def(title), [&](const Row&) { return Value(title); }),
        xbase::as("writings.titlelong", "titlelong"),
        xbase::computed("popeyear", {"", FieldType::Numeric, 6, 0}, [&](const Row&) { return Value(popeyear); }),
        xbase::as("eventref.linkparid", "linkparid"),
        xbase::computed("year", {"", FieldType::Numeric, 6, 0},
                        [](const Row& r) { return Value(r.has("writings.year") ? r.num("writings.year") : 0.0); }),
        xbase::computed("rfather1", {"", FieldType::Character, 60, 0},
                        [](const Row& r) { return Value(xbase::trim(r.str("person.father1"))); }),
        xbase::computed("rsubtitle1", {"", FieldType::Character, 100, 0},
                        [](const Row& r) { return Value(xbase::trim(r.str("sections.subtitle1"))); }),
        xbase::as("linkpar.partext", "rpartext"),
    };
    Query::from(eventref)
        .where([&](const Row& r) { return has_event && r.id("eventid") == refkey; })
        .join(linkpar, "linkparid")
        .join(sections, "linkpar.sectionid", "sectionid")
        .join(writings, "linkpar.writingid", "writingid")
        .join(person, "writings.personid", "personid")
        .select(cols)
        .order_by({"year", "linkparid"})
        .into_table(s, "lstreflist");

    xbase::WorkArea& reflist = s.area("lstreflist");
    reflist.go_top();
    // Taken from the first passage row and not from the event, so msearch1 is empty when the event
    // has no passages.
    window.vars().set("msearch1", Value(reflist.eof() ? std::string() : reflist.text("searchkey")));

    std::vector<Column> out{xbase::computed("wsearch1", text_def(searchkey), [](const Row& r) { return r.get("lstreflist.searchkey"); }),
                            xbase::computed("wsearch2", text_def(" "), [](const Row&) { return Value(" "); })};
    // The displayed paragraph text is the passage text stored in eventref (text1), not the full
    // paragraph from linkpar.
    for (Column& c : paragraph_columns("lstreflist.text1")) out.push_back(std::move(c));
    // This join brings in the book, chapter and verse fields that lstreflist does not carry, and
    // changes the order from year to bookseq.
    Query::from(reflist)
        .join(linkpar, "linkparid")
        .select(out)
        .order_by({"bookseq", "linkparid"})
        .into_table(s, "linkpar2");
  }
  if (settle_results(window, started)) showrefresults(window);
}

// Runs no query, so it can show the list again for as long as linkpar2 has not been refilled by
// another search or link page.
void EventPages::showrefresults(MainWindow& window) { show_results(window, "showref.pgt"); }

void EventPages::showmapform(MainWindow& window, const std::string& value) {
  const long long imageid = link_number(value);
  auto& s = window.session();
  open_area(s, "images");
  // getimg leaves images on the map's row for the page.
  const std::string picture = getimg(s, imageid);
  // Stored in window.vars(), so clearing the page variables on the next line does not remove the
  // picture.
  window.vars().set("imgpath", Value(picture));
  window.page_vars().clear();
  xbase::WorkArea& sections = open_area(s, "sections");
  if (std::optional<std::string> page = window.script_page("map.pgt", sections.text("subtitle1")))
    window.navigate(*page);
}

// The person is matched as the author of the writing: docref leads to the paragraph, the paragraph
// to its writing, and the writing to its person. Two docref rows for the same paragraph stay two
// rows in linkpar2, each with its own descr.
void EventPages::showquotes(MainWindow& window, const std::string& value) {
  const long long personid = link_number(value);
  auto& s = window.session();
  const std::int64_t started = window.env().clock->now_millis();
  xbase::WorkArea& docref = open_area(s, "docref");
  xbase::WorkArea& linkpar = open_area(s, "linkpar");
  xbase::WorkArea& writings = open_area(s, "writings");
  xbase::WorkArea& person = open_area(s, "person");
  {
    xbase::Session::SelectGuard keep(s);
    Query::from(docref)
        .where([](const Row& r) {
          const std::string descr = r.str("descr");
          // Rows under these two headings are dropped before the joins, so they are not counted
          // among the matches either.
          return !xbase::search_equal(descr, "Astrology") && !xbase::search_equal(descr, "Creation");
        })
        .join(linkpar, "linkparid")
        .join(writings, "linkpar.writingid", "writingid")
        .join(person, "writings.personid", "personid")
        .where([personid](const Row& r) { return r.id("person.personid") == personid; })
        .select({xbase::as("writings.web", "web"), xbase::as("linkpar.sectionid", "sectionid"),
                 xbase::as("person.personid", "personid"), xbase::as("writings.writingid", "writingid"),
                 xbase::as("docref.partext", "partext"), xbase::as("docref.linkparid", "linkparid"),
                 xbase::as("docref.rectype", "rectype"), xbase::as("docref.descr", "descr"),
                 xbase::as("person.born", "born"), xbase::as("person.father1", "father1")})
        .order_by({"descr", "linkparid"})
        .into_table(s, "lstquotes");
    // No word was searched for, so msearch1 and the wsearch1 column of the rows carry the same "~"
    // instead.
    window.vars().set("msearch1", Value("~"));

    // descr is added in front because paragraph_columns does not supply it; without it the heading
    // of a quotation would be lost between lstquotes and linkpar2.
    std::vector<Column> out{xbase::as("lstquotes.descr", "descr"),
                            xbase::computed("wsearch1", text_def("~"), [](const Row&) { return Value("~"); }),
                            xbase::computed("wsearch2", text_def(" "), [](const Row&) { return Value(" "); })};
    for (Column& c : paragraph_columns("lstquotes.partext")) out.push_back(std::move(c));
    Query::from(s.area("lstquotes"))
        .join(linkpar, "linkparid")
        .select(out)
        .order_by({"bookseq", "linkparid"})
        .into_table(s, "linkpar2");
  }
  if (settle_results(window, started)) showquoteresults(window);
}

void EventPages::showquoteresults(MainWindow& window) { show_results(window, "showquote.pgt"); }

}  // namespace tessarine::reader
