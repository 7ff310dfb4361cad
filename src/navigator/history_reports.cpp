/*
 * Registers the handlers for the history, doctrine, question, image, Mass and Top 50 reports in
 * the table where runreport looks up a code. A handler takes its key from the ReportRun, queries
 * the session's tables and stores the rows in a named cursor, then renders a form over that cursor
 * and, with one exception, sets the caption. The cursor must be filled before the render, because
 * the form is given only its name. Several codes share a cursor name, so the name alone does not
 * tell which report filled it. The helpers in front hold what several reports need: the joins to a
 * cited passage, the period lookups and the doctrine queries.
 */
#include "navigator/history_reports.h"

#include <string>
#include <vector>

#include "navigator/report_dispatch.h"
#include "navigator/report_queries.h"
#include "xbase/text.h"

namespace tessarine::navigator {

using xbase::as;
using xbase::Column;
using xbase::computed;
using xbase::FieldDef;
using xbase::FieldType;
using xbase::Query;
using xbase::Row;
using xbase::Session;
using xbase::Value;

namespace {

const FieldDef kHeading{"rsubtitle1", FieldType::Character, 254, 0};

// A table's rows stably sorted by `keys`, under the table's own name: a query over them keeps
// that order for rows its own order leaves equal (keys that are not among its columns).
Query sorted(Session& s, std::string_view table, std::vector<xbase::OrderKey> keys) {
  // The sorted copy keeps the table's own name as its alias, so that callers can go on writing
  // "docref.docid" and the like.
  auto rows = Query::from(open_area(s, table)).order_by(std::move(keys)).into_memory(std::string(table));
  return Query::from(rows, std::string(table));
}

// Joins the cited paragraph of `left_key` (childpar) with its section, writing and writer.
Query& cited(Query& q, Session& s, std::string left_key) {
  xbase::WorkArea& linkpar = open_area(s, "linkpar");
  xbase::WorkArea& sections = open_area(s, "sections");
  xbase::WorkArea& writings = open_area(s, "writings");
  xbase::WorkArea& person = open_area(s, "person");
  // Each join takes its key from the one before: paragraph to section to writing to person. The
  // child aliases keep these rows apart from tables the caller joins under their own names, as
  // code 130 does with a second row of writings. Columns and predicates that use a child alias
  // therefore need this call on the same query.
  return q.join(linkpar.shared_table(), "childpar", std::move(left_key), "linkparid", s.hide_deleted())
      .join(sections.shared_table(), "childsect", "childpar.sectionid", "sectionid", s.hide_deleted())
      .join(writings.shared_table(), "childwrit", "childsect.writingid", "writingid", s.hide_deleted())
      .join(person.shared_table(), "childper", "childwrit.personid", "personid", s.hide_deleted());
}

// The record's text goes on the left and the wanted beginning on the right, so a longer value such
// as "Early" followed by more text still counts as Early.
bool begins(const Row& r, const char* field, std::string_view with) { return xbase::search_equal(r.str(field), with); }
bool early_writing(const Row& r) { return begins(r, "childwrit.rectype", "Early"); }
std::string tr(const Row& r, const char* field) { return xbase::trim(r.str(field)); }

// The events of a period (as far as the shorter text), by year.
void period_events(Session& s, std::string_view cursor, const std::string& period) {
  Query::from(open_area(s, "events1"))
      .where([period](const Row& r) { return xbase::query_equal(r.str("yearsort"), period); })
      .order_by({"year"})
      .into_cursor(s, cursor);
}

// Codes 462 and 463: the period after or before the given one, in the table's stored order.
std::string neighbour_period(Session& s, const std::string& period, bool next) {
  xbase::WorkArea& evy = Query::from(open_area(s, "yearsort"))
                             .where([period](const Row& r) { return xbase::query_equal(r.str("yearsort"), period); })
                             .order_by({"sorty1"})
                             .into_cursor(s, "evy");
  // The cursor is ordered by sorty1, so when several labels match, the one with the lowest sorty1
  // is taken.
  evy.go_top();
  // A label that names no period stays the period shown.
  if (evy.eof()) return period;
  const double sorty1 = evy.num("sorty1");
  // The cursor evy holds only matching rows and so has no neighbours to step to. The same row is
  // therefore found again in the table itself by its sorty1.
  xbase::WorkArea& years = open_area(s, "yearsort");
  // With an index order active, skip would follow that index and not the stored order.
  years.set_order_off();
  if (!years.locate([sorty1](const xbase::WorkArea& a) { return a.num("sorty1") == sorty1; })) return period;
  const std::size_t here = years.recno();
  if (next) {
    years.skip(1);
    // Stepping past the last row lands on no record, so the last period is returned again.
    if (years.eof()) years.go_bottom();
    return xbase::trim(years.str("yearsort"));
  }
  years.skip(-1);
  // In front of the first row there is nothing to step to: either bof is set or the record number
  // has not moved, and the period shown is kept.
  if (years.bof() || years.recno() == here) return period;
  const std::string label = xbase::trim(years.str("yearsort"));
  // The row "ALL" is no period of its own and ends the way back. With the stored rows ALL, A, B,
  // going back from B gives A, and going back from A gives A again.
  return xbase::search_equal(label, "ALL") ? period : label;
}

// The references of a doctrine's quotations of one kind (codes 140 to 146).
enum class DocShape { Bible, Magisterial, Early };

// The shape decides the columns and whether prefs is joined; rectype and linktype decide which
// quotations are taken. The Early shape lists its paragraph fields one by one, while the other two
// take all fields of linkpar.
void doctrine_refs(Session& s, long long docid, const char* rectype, const char* linktype, DocShape shape,
                   std::string_view cursor) {
  std::vector<Column> cols;
  // These columns need the prefs join made further down under the same condition; change both
  // together.
  if (shape != DocShape::Bible) cols = prefs_columns(s);
  if (shape == DocShape::Early) {
    add_columns(cols, {as("docref.linktype", "linktype"), as("docref.ref1", "ref1"), as("docref.verse2", "verse2"),
                       as("childpar.sectionid", "sectionid"), as("childpar.link1", "link1"),
                       as("childpar.linkparid", "linkparid"), as("docref.partext", "partext"),
                       as("doctrine.docid", "docid"), as("doctrine.descr", "descr"), as("childwrit.year", "year"),
                       as("childwrit.web", "web"),
                       computed("rsubtitle1", kHeading, [](const Row& r) {
                         // The outer trim removes the joining blank when the father or the
                         // subtitle is empty: "Origen" with no subtitle gives "Origen", not
                         // "Origen ".
                         return Value(early_writing(r) ? xbase::trim(tr(r, "childper.father1") + " " + tr(r, "childsect.subtitle1"))
                                                       : tr(r, "childsect.subtitle1"));
                       })});
  } else {
    add_columns(cols, {as("docref.linktype", "linktype"), as("docref.ref1", "ref1"), as("docref.verse2", "verse2")});
    add_columns(cols, all_fields(s, "linkpar", "childpar"));
    add_columns(cols, {as("doctrine.docid", "docid"), as("doctrine.descr", "descr"), as("childwrit.year", "year")});
    if (shape == DocShape::Magisterial) {
      cols.push_back(as("childwrit.web", "web"));
      cols.push_back(computed("rsubtitle1", kHeading, [](const Row& r) {
        // A paragraph whose book begins with CCC is headed by its section, for example "CCC:
        // Prayer"; other paragraphs are headed by the writer.
        return Value(begins(r, "childpar.book", "CCC") ? "CCC: " + tr(r, "childsect.subtitle1") : tr(r, "childper.father1"));
      }));
    } else {
      cols.push_back(computed("rsubtitle1", kHeading, [](const Row& r) {
        // For the Bible shape an early writing is headed by its writer alone, without the subtitle
        // that the Early shape adds.
        return Value(early_writing(r) ? tr(r, "childper.father1") : tr(r, "childsect.subtitle1"));
      }));
    }
  }
  std::string rt = rectype, lt = linktype;
  Query q = Query::from(open_area(s, "docref"));
  q.where([docid, rt, lt](const Row& r) {
     return r.id("docref.docid") == docid && xbase::query_equal(r.str("docref.rectype"), rt) &&
            xbase::query_equal(r.str("docref.linktype"), lt);
   }).join(open_area(s, "doctrine"), "docref.docid", "docid");
  cited(q, s, "docref.linkparid");
  if (shape != DocShape::Bible) q.join_on(open_area(s, "prefs"), is_prefs_row);
  // The year is that of the cited writing, and paragraphs of the same year follow by linkparid.
  q.select(cols).order_by({"year", "linkparid"}).into_cursor(s, cursor);
}

// The question sets: the doctrines of one set with their answers of the chosen kinds.
void question_set(Session& s, long long week, std::vector<std::string> kinds, bool with_year, std::string_view cursor) {
  // The flag with_year switches four things that depend on each other: the year column, the
  // linkparid column, the joins of cited that supply childwrit, and the two extra order keys.
  // Turning on only some of them would name columns the query does not have.
  std::vector<Column> cols;
  if (with_year) cols.push_back(as("childwrit.year", "year"));
  add_columns(cols, {as("doctrine.week", "week"), as("doctrine.weeksort", "weeksort"), as("docref.qseq", "qseq"),
                     as("doctrine.docid", "docid")});
  if (with_year) cols.push_back(as("docref.linkparid", "linkparid"));
  add_columns(cols, {as("docref.docrefid", "docrefid"), as("docref.text1", "text1"), as("doctrine.category", "category"),
                     as("doctrine.subcat", "subcat"), as("doctrine.descr", "descr"), as("doctrine.intro", "intro"),
                     as("docref.partext", "partext")});
  // The last order key, the paragraph, is the sources' order.
  Query q = sorted(s, "docref", {"linkparid"});
  // One matching kind is enough, and each kind is compared as a beginning: "Bib" takes the rectype
  // "Bible". An empty list would take no row.
  q.where([kinds](const Row& r) {
     for (const std::string& k : kinds)
       if (xbase::search_equal(r.str("docref.rectype"), k)) return true;
     return false;
   }).join(open_area(s, "doctrine"), "docref.docid", "docid");
  // The set's number is a field of doctrine, so it can be tested only once that table is joined.
  q.where([week](const Row& r) { return r.id("doctrine.week") == week; });
  if (with_year) cited(q, s, "docref.linkparid");
  // With the year the full order is week, weeksort, category, year, subcat, descr, qseq,
  // linkparid. Without it year and linkparid drop out, and rows still equal after qseq keep the
  // linkparid order given by sorted.
  std::vector<xbase::OrderKey> order = {"week", "weeksort", "category"};
  if (with_year) order.push_back("year");
  for (const char* k : {"subcat", "descr", "qseq"}) order.push_back(k);
  if (with_year) order.push_back("linkparid");
  q.select(cols).order_by(order).into_cursor(s, cursor);
}

// Registers a report that shows a whole table without using the key. The handler outlives this
// call and copies the text arguments only as pointers, so they must be string literals or live as
// long as the table; the order keys are copied in full.
void simple(ReportTable& t, int code, const char* table, const char* cursor, const char* form, const char* caption,
            std::vector<xbase::OrderKey> order) {
  t.add(code, [=](ReportRun& run) {
    Query q = Query::from(open_area(run.env.session, table));
    if (!order.empty()) q.order_by(order);
    q.into_cursor(run.env.session, cursor);
    run.render(form, cursor);
    run.caption = caption;
  });
}

}  // namespace

// The filter leaves one quotation and the join to doclink spreads it over its passages. The
// columns from docref and doctrine are then the same in each row, so it is linkparid, the last
// order key, that puts the passages in sequence.
xbase::WorkArea& doctdetail(Session& s, long long docrefid) {
  std::vector<Column> cols = {as("doclink.book", "book"), as("doclink.chap", "chap"), as("doclink.linkparid", "linkparid"),
                              as("docref.docrefid", "docrefid"), as("doclink.partext", "partext")};
  add_columns(cols, all_fields(s, "doctrine"));
  add_columns(cols, {as("docref.text1", "text1"), as("docref.rectype", "rectype"), as("docref.sortno", "sortno")});
  Query q = sorted(s, "docref", {"ref1"});
  return q.where([docrefid](const Row& r) { return r.id("docref.docrefid") == docrefid; })
      .join(open_area(s, "doclink"), "docref.docrefid", "docrefid")
      .join(open_area(s, "doctrine"), "docref.docid", "docid")
      .select(cols)
      .order_by({"category", "subcat", "descr", "docid", "rectype", "sortno", "docrefid", "linkparid"})
      .into_cursor(s, "doctdetail");
}

void register_history_reports(ReportTable& t) {
  simple(t, 44, "yearsort", "yearsort1", "yearsort", "Christian History", {});

  t.add(45, [](ReportRun& run) {
    // The form heads the page with the period also when it holds no event.
    run.env.state.vars.set("mperiod", Value(run.name()));
    period_events(run.env.session, "ev1", run.name());
    run.render("events1", "ev1");
    run.caption = run.name();
  });
  // Takes the same events as code 45 but shows them in another form, and leaves mperiod as it was.
  t.add(451, [](ReportRun& run) {
    period_events(run.env.session, "ev2", run.name());
    run.render("events2", "ev2");
    run.caption = "History Summary";
  });
  // Shows a period from one event onwards. The first query reads that event's year, period and
  // title, and the second collects the rows to print.
  t.add(452, [](ReportRun& run) {
    Session& s = run.env.session;
    const long long k = run.id();
    xbase::WorkArea& ev3 = Query::from(open_area(s, "events1"))
                               .where([k](const Row& r) { return r.id("eventid") == k; })
                               .into_cursor(s, "ev3");
    ev3.go_top();
    const double year = ev3.num("year");
    // The period is kept as stored for the comparison below and trimmed only for mperiod.
    const std::string period = ev3.str("yearsort");
    const std::string title = xbase::trim(ev3.str("title"));
    run.env.state.vars.set("mperiod", Value(xbase::trim(period)));
    // A row must pass both the id and the year test. Starting from event 20 of the year 325, event
    // 25 of 381 in the same period is listed; event 18 of 381 is not, because its id is lower, nor
    // is event 30 of 300, because its year is earlier.
    Query::from(open_area(s, "events1"))
        .where([=](const Row& r) {
          return r.id("eventid") >= k && xbase::query_equal(r.str("yearsort"), period) && r.num("year") >= year;
        })
        .order_by({"year"})
        .into_cursor(s, "ev2");
    run.render("events1", "ev2");
    run.caption = title;
  });
  for (int code : {462, 463}) {
    // The code is captured by value, since the loop variable is gone when the handler runs.
    t.add(code, [code](ReportRun& run) {
      Session& s = run.env.session;
      const std::string period = neighbour_period(s, run.name(), code == 462);
      // The form gets the period that was reached, which at either end of the list is the one it
      // started from.
      run.env.state.vars.set("mperiod", Value(period));
      period_events(s, "ev2", period);
      run.render("events1", "ev2");
      run.caption = period;
    });
  }

  // One number serves as both keys: the eventid of the references and the writingid of the writing
  // they belong to.
  t.add(130, [](ReportRun& run) {
    Session& s = run.env.session;
    const long long k = run.id();
    Query q = Query::from(open_area(s, "eventref"));
    // The second condition does not compare the two tables; it sets the one writing beside each of
    // its references. Its year is output as popeyear, because year is taken by the cited writing.
    q.where([k](const Row& r) { return r.id("eventref.eventid") == k; })
        .join_on(open_area(s, "writings"), [k](const Row& r) { return r.id("writings.writingid") == k; });
    cited(q, s, "eventref.linkparid")
        .select({as("childpar.sectionid", "sectionid"), as("eventref.text1", "text1"), as("writings.note", "note"),
                 as("writings.titlelong", "titlelong"), as("writings.year", "popeyear"),
                 as("eventref.linkparid", "linkparid"), as("childwrit.year", "year"),
                 computed("rsubtitle1", kHeading,
                          [](const Row& r) {
                            return Value(early_writing(r) ? tr(r, "childper.father1") : tr(r, "childsect.subtitle1"));
                          }),
                 as("childpar.partext", "rpartext")})
        .order_by({"year", "linkparid"})
        .into_cursor(s, "parlist8");
    run.render("parlist8", "parlist8");
    run.caption = "References";
  });

  // Works like code 130 for an event: the key is matched with the event's refkey, not its own
  // eventid. Writer and subtitle come out as separate columns, so no choice for early writings is
  // made here.
  t.add(135, [](ReportRun& run) {
    Session& s = run.env.session;
    const long long k = run.id();
    Query q = Query::from(open_area(s, "eventref"));
    q.where([k](const Row& r) { return r.id("eventref.eventid") == k; })
        .join_on(open_area(s, "events1"), [k](const Row& r) { return r.id("events1.refkey") == k; });
    cited(q, s, "eventref.linkparid")
        .select({as("childpar.sectionid", "sectionid"), as("eventref.text1", "text1"), as("events1.title", "title"),
                 as("childwrit.titlelong", "titlelong"), as("events1.year", "popeyear"),
                 as("eventref.linkparid", "linkparid"), as("childwrit.year", "year"),
                 computed("rfather1", FieldDef{"rfather1", FieldType::Character, 100, 0},
                          [](const Row& r) { return Value(tr(r, "childper.father1")); }),
                 computed("rsubtitle1", kHeading, [](const Row& r) { return Value(tr(r, "childsect.subtitle1")); }),
                 as("childpar.partext", "rpartext")})
        .order_by({"year", "linkparid"})
        .into_cursor(s, "parlistr");
    run.render("parlistr", "parlistr");
    run.caption = "References";
  });

  t.add(40, [](ReportRun& run) {
    Session& s = run.env.session;
    std::vector<Column> cols = all_fields(s, "doctrine");
    cols.push_back(as("master.menuname", "menuname"));
    Query q = Query::from(open_area(s, "doctrine"));
    // The column menuname is a field of master, which with_master brings into the query; the 40 is
    // this report's own code.
    with_master(q, s, 40).select(cols).order_by({"catsort", "category", "subcat", "descr", "docid"}).into_cursor(s, "doctrineindex");
    run.render("doctrineindex", "doctrineindex");
    run.caption = "Doctrines";
  });

  t.add(92, [](ReportRun& run) {
    Session& s = run.env.session;
    // The key is the doctrine's description and not a number. It is used untrimmed and cut to 70
    // characters; as query_equal compares only as far as the shorter text, a longer description
    // still matches by its first 70.
    const std::string descr = run.key.substr(0, std::min<std::size_t>(run.key.size(), 70));
    std::vector<Column> cols = {as("docref.docrefid", "docrefid")};
    add_columns(cols, all_fields(s, "doctrine"));
    add_columns(cols, {as("docref.text1", "text1"), as("docref.rectype", "rectype"), as("docref.sortno", "sortno")});
    // The field ref1 is not among the order keys below, so it is sorted beforehand: two quotations
    // of a doctrine with the same rectype and sortno come out by ref1.
    Query q = sorted(s, "docref", {"ref1"});
    q.join(open_area(s, "doctrine"), "docref.docid", "docid")
        .where([descr](const Row& r) { return xbase::query_equal(r.str("doctrine.descr"), descr); })
        .select(cols)
        .order_by({"category", "subcat", "descr", "docid", "rectype", "sortno"})
        .into_cursor(s, "doctlist");
    run.render("doctlist", "doctlist");
    run.caption = "DocLinks";
  });

  // Sets no caption, so runreport passes the previewer an empty one.
  t.add(95, [](ReportRun& run) {
    doctdetail(run.env.session, run.id());
    run.render("doctdetail", "doctdetail");
  });

  // The key is a personid; the report lists the doctrine quotations taken from that person's
  // writings.
  t.add(136, [](ReportRun& run) {
    Session& s = run.env.session;
    const long long k = run.id();
    Query::from(open_area(s, "docref"))
        .join(open_area(s, "linkpar"), "docref.linkparid", "linkparid")
        .join(open_area(s, "sections"), "linkpar.sectionid", "sectionid")
        .join(open_area(s, "writings"), "sections.writingid", "writingid")
        .join(open_area(s, "person"), "writings.personid", "personid")
        .where([k](const Row& r) {
          // Both exclusions compare the beginning of the description, so longer descriptions that
          // start with these words are left out too.
          return r.id("writings.personid") == k && !begins(r, "docref.descr", "Astrology") &&
                 !begins(r, "docref.descr", "Creation");
        })
        .select({as("writings.web", "web"), as("linkpar.sectionid", "sectionid"), as("writings.personid", "personid"),
                 as("writings.writingid", "writingid"), as("docref.partext", "partext"),
                 as("docref.linkparid", "linkparid"), as("docref.rectype", "rectype"), as("docref.descr", "descr"),
                 as("person.born", "born"), as("person.father1", "father1")})
        .order_by({"descr", "linkparid"})
        .into_cursor(s, "docquotes");
    run.render("parlist12", "docquotes");
    run.caption = "Key Quotes";
  });

  t.add(140, [](ReportRun& run) {
    doctrine_refs(run.env.session, run.id(), "Bible", "Explicit", DocShape::Bible, "parlist9");
    run.render("parlist9", "parlist9");
    run.caption = "Doctrine Ref";
  });
  // Differs from code 140 only in the linktype; both fill parlist9 and use the same form.
  t.add(142, [](ReportRun& run) {
    doctrine_refs(run.env.session, run.id(), "Bible", "Implicit", DocShape::Bible, "parlist9");
    run.render("parlist9", "parlist9");
    run.caption = "Doctrine Ref";
  });
  t.add(144, [](ReportRun& run) {
    doctrine_refs(run.env.session, run.id(), "Magisterial", "Quote", DocShape::Magisterial, "parlist10");
    run.render("parlist10", "parlist10");
    // The caption reads the doctrine's description from the cursor, so it must come after
    // doctrine_refs has filled it.
    run.caption = "Magisterial: " + first_row_text(run.env.session, "parlist10", "descr");
  });
  t.add(146, [](ReportRun& run) {
    doctrine_refs(run.env.session, run.id(), "Early", "Quote", DocShape::Early, "parlist11");
    run.render("parlist11", "parlist11");
    run.caption = "Doctrine Ref";
  });

  t.add(52, [](ReportRun& run) {
    question_set(run.env.session, 6, {"Bib"}, false, "answers");
    run.render("answers", "answers");
    run.caption = "Answers";
  });
  // Uses the same set and cursor as code 52, but adds the CCC rows and shows them in the question
  // form.
  t.add(53, [](ReportRun& run) {
    question_set(run.env.session, 6, {"Bib", "CCC"}, false, "answers");
    run.render("quest", "answers");
    run.caption = "Questions";
  });
  // The only question set with the year, which brings in the cited writing and sorts by its year
  // within a category.
  t.add(54, [](ReportRun& run) {
    question_set(run.env.session, 9, {"Early"}, true, "father");
    run.render("father", "father");
    run.caption = "Father";
  });

  t.add(38, [](ReportRun& run) {
    Session& s = run.env.session;
    // Images without a subject are left out, as they would add a blank line to the list; distinct
    // leaves one row for each subject. Code 55 selects its pictures by such a subject.
    Query::from(open_area(s, "images"))
        .where([](const Row& r) { return !xbase::trim(r.str("subject")).empty(); })
        .select({"subject"})
        .distinct()
        .order_by({"subject"})
        .into_cursor(s, "bibleart1");
    run.render("bibleart1", "bibleart1");
    run.caption = "Bible Art";
  });
  t.add(39, [](ReportRun& run) {
    Session& s = run.env.session;
    Query::from(open_area(s, "images"))
        .where([](const Row& r) { return xbase::query_equal(r.str("rectype"), "Map"); })
        .select({"imageid", "bcaption", "mapkey",
                 computed("mapno", FieldDef{"mapno", FieldType::Numeric, 10, 0},
                          [](const Row& r) { return Value(Value(r.str("mapkey")).number()); })})
        .order_by({"mapno", "mapkey"})
        .into_cursor(s, "biblemap1");
    run.render("biblemaps1", "biblemap1");
    run.caption = "Bible Maps";
  });
  t.add(55, [](ReportRun& run) {
    Session& s = run.env.session;
    const std::string subject = run.name();
    Query::from(open_area(s, "images"))
        .where([subject](const Row& r) { return xbase::query_equal(r.str("subject"), subject); })
        .order_by({"year"})
        .into_cursor(s, "ev1");
    run.render("image2", "ev1");
    run.caption = subject;
  });
  t.add(250, [](ReportRun& run) {
    Session& s = run.env.session;
    const long long k = run.id();
    Query::from(open_area(s, "images")).where([k](const Row& r) { return r.id("imageid") == k; }).into_cursor(s, "imagep");
    run.render("image1", "imagep");
    run.caption = "Image";
  });
  t.add(252, [](ReportRun& run) {
    Session& s = run.env.session;
    const long long k = run.id();
    // The table eventim links events to images, so an image can be found through the event's id.
    // Only the fields of images are selected, which gives the form image2 plain image rows as in
    // code 55. Subjects run from last to first, and within a subject the latest year comes first.
    Query::from(open_area(s, "images"))
        .join(open_area(s, "eventim"), "images.imageid", "imageid")
        .where([k](const Row& r) { return r.id("eventim.eventid") == k; })
        .select(all_fields(s, "images"))
        .order_by({xbase::descending("subject"), xbase::descending("year")})
        .into_cursor(s, "imagep");
    run.render("image2", "imagep");
    run.caption = "Images";
  });

  t.add(47, [](ReportRun& run) {
    Session& s = run.env.session;
    std::vector<Column> cols = prefs_columns(s);
    add_columns(cols, {as("linkpar.abbrev", "abbrev"), as("writings.year", "year"), as("linkpar.link1", "link1"),
                       as("linkpar.linkparid", "linkparid"), as("writings.web", "web"), as("linkpar.refind", "refind"),
                       as("linkpar.partext", "partext"), as("sections.sectionid", "sectionid"),
                       as("person.father1", "father1"), as("person.personid", "personid"),
                       as("writings.titlelong", "titlelong"), as("sections.subtitle1", "subtitle1"),
                       as("sections.writingid", "writingid")});
    // The key is not used: the writing is fixed by kMassWriting, and its paragraphs come in
    // linkparid order within the year.
    paragraph_join(s)
        .where([](const Row& r) { return r.id("sections.writingid") == kMassWriting; })
        .select(cols)
        .order_by({"year", "linkparid"})
        .into_cursor(s, "parlist3");
    run.render("themass", "parlist3");
    run.caption = "The Mass";
  });

  simple(t, 41, "t50", "t50a", "t50index", "Top 50", {"key1"});
  t.add(413, [](ReportRun& run) {
    Session& s = run.env.session;
    const long long k = run.id();
    Query::from(open_area(s, "t50")).where([k](const Row& r) { return r.id("key1") == k; }).into_cursor(s, "t50a");
    run.render("t50", "t50a");
    // The caption shows the key as text, trimmed, while the row is found by its number: the key "
    // 7 " finds key1 7 and gives "Top 50 #7".
    run.caption = "Top 50 #" + run.name();
  });
}

}  // namespace tessarine::navigator
