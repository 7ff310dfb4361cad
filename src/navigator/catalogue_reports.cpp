// What the library holds: writers with their writings, writings by kind, Bibles, the contents
// of the catechism and the code of canon law, council and papal documents, conversion stories,
// the world's faiths and the tutorial videos. Most codes are master-menu entries: their key is
// the entry's masterid, whose menuname some use as their caption.
#include <string>
#include <vector>

#include "navigator/report_dispatch.h"
#include "navigator/report_queries.h"
#include "xbase/text.h"

namespace tessarine::navigator {

namespace {

using xbase::as;
using xbase::Column;
using xbase::Query;
using xbase::Row;
using xbase::Session;

bool yes(const Row& r, const char* field) { return xbase::query_equal(r.str(field), "Y"); }
bool kind_is(const Row& r, std::string_view kind) { return xbase::query_equal(r.str("writings.rectype"), kind); }
// Asks for a person row of rectype "Person". The codes of add_kind_index and codes 805 and 1006
// use this test; the other lists do without it, so they can also show writings whose person row
// has another rectype.
bool real_person(const Row& r) { return xbase::query_equal(r.str("person.rectype"), "Person"); }

// Built once, on the first call, and returned by reference; writer_lists copies the entries into
// its own column list. The second name of each pair becomes the field name in writer1, so the
// later steps sort and group by plain names.
const std::vector<Column>& writer_columns() {
  static const std::vector<Column> cols = {
      as("person.personid", "personid"), as("writings.writingid", "writingid"), as("person.name", "name"),
      as("writings.titleshort", "titleshort"), as("person.father1", "father1"),
      as("writings.titlelong", "titlelong"), as("writings.yearsort", "yearsort"),
      as("writings.routine", "routine"), as("writings.link", "link")};
  return cols;
}

// Returns a query that is not finished: the caller still adds its condition, columns, order and
// cursor name. Since both tables are joined here, one predicate may test writings fields and
// person fields together.
Query writings_with_person(Session& s) {
  Query q = Query::from(open_area(s, "writings"));
  q.join(open_area(s, "person"), "writings.personid", "personid");
  return q;
}

// writer1: one row per chosen writing with its writer; writer2: each paired with the master
// entry; personindex: one row per writer with the count of its writings.
void writer_lists(Session& s, const xbase::RowPredicate& chosen, long long masterid, bool rectype_first = false) {
  std::vector<Column> cols;
  if (rectype_first) cols.push_back(as("writings.rectype", "rectype"));
  add_columns(cols, writer_columns());
  writings_with_person(s).where(chosen).select(cols).order_by({"name", "titleshort"}).into_cursor(s, "writer1");
  // writer2 takes its fields from writer1 as it was just built, each "writer1.x" renamed back to
  // "x". A column added to writer1, such as the optional rectype, therefore reaches writer2
  // without a change here.
  std::vector<Column> cols2 = {as("master.menuname", "menuname")};
  for (const auto& f : s.area("writer1").table().fields()) cols2.push_back(as("writer1." + f.name, f.name));
  Query q2 = Query::from(s.area("writer1"));
  with_master(q2, s, masterid).select(cols2).into_cursor(s, "writer2");
  // A writer with three chosen writings becomes one row with tcount 3. Grouping by personid as
  // well as name keeps two writers of the same name apart; menuname is grouped only so that it can
  // be selected, for it comes from the one master entry.
  Query::from(s.area("writer2"))
      .select({"name", "personid", "father1", "menuname", xbase::count("tcount")})
      .group_by({"name", "personid", "father1", "menuname"})
      .order_by({"name", "personid", "father1", "menuname"})
      .into_cursor(s, "personindex");
}

// books1: every field of the chosen writings, then the writer's father1.
void books1(Session& s, const xbase::RowPredicate& chosen, std::vector<xbase::OrderKey> order) {
  std::vector<Column> cols = all_fields(s, "writings");
  cols.push_back(as("person.father1", "father1"));
  writings_with_person(s).where(chosen).select(cols).order_by(std::move(order)).into_cursor(s, "books1");
}

// bookindex: every field of the chosen writings, the writer's father1 (born first when asked)
// and the master entry's menuname.
void bookindex(Session& s, const xbase::RowPredicate& chosen, long long masterid, bool born,
               std::vector<xbase::OrderKey> order) {
  // The column order is the writings fields, then born if asked for, father1 and menuname. A
  // caller that sorts by born must pass born as true, or the cursor lacks that column.
  std::vector<Column> cols = all_fields(s, "writings");
  if (born) cols.push_back(as("person.born", "born"));
  add_columns(cols, {as("person.father1", "father1"), as("master.menuname", "menuname")});
  Query q = writings_with_person(s);
  // The condition is set on the named query first, because with_master takes that query by
  // reference and the rest of the chain continues from what it returns.
  q.where(chosen);
  with_master(q, s, masterid).select(cols).order_by(std::move(order)).into_cursor(s, "bookindex");
}

// booklist: the sections of the chosen writings with their writer and long title.
void booklist(Session& s, const xbase::RowPredicate& chosen) {
  // Starts from sections, so a writing with ten sections gives ten rows, and reaches the writer by
  // way of the writing. The condition may therefore test fields of sections, writings or person,
  // though the callers here pass only kind tests.
  Query::from(open_area(s, "sections"))
      .join(open_area(s, "writings"), "sections.writingid", "writingid")
      .join(open_area(s, "person"), "writings.personid", "personid")
      .where(chosen)
      .select({as("sections.sectionid", "sectionid"), as("person.father1", "father1"),
               as("person.personid", "personid"), as("writings.titlelong", "titlelong"),
               as("sections.subtitle1", "subtitle1"), as("sections.writingid", "writingid")})
      .order_by({"sectionid"})
      .into_cursor(s, "booklist");
}

// writerlist (and writerlist2): writings with their writer; with_prefs puts the preference
// fields first and web after writingid (link after web too, for the conversion stories).
void writerlist(Session& s, std::string_view name, const xbase::RowPredicate& chosen, bool with_prefs,
                bool link_after_web, std::vector<xbase::OrderKey> order, bool born = false) {
  // The columns are pushed in the order they will have in the cursor, which is why the optional
  // ones are added at separate places and not together at the end.
  std::vector<Column> cols;
  if (with_prefs) cols = prefs_columns(s);
  cols.push_back(as("writings.writingid", "writingid"));
  if (with_prefs) cols.push_back(as("writings.web", "web"));
  if (link_after_web) cols.push_back(as("writings.link", "link"));
  add_columns(cols, {as("person.name", "name"), as("writings.titleshort", "titleshort"),
                     as("person.father1", "father1"), as("person.personid", "personid"),
                     as("writings.titlelong", "titlelong"), as("writings.yearsort", "yearsort"),
                     as("writings.routine", "routine")});
  // The link column goes in exactly once: either after web, above, or here after routine.
  if (!link_after_web) cols.push_back(as("writings.link", "link"));
  if (born) cols.push_back(as("person.born", "born"));
  Query q = writings_with_person(s);
  // This join has no key in common with writings; is_prefs_row picks the preference row, whose
  // fields are then repeated on each writing's row.
  if (with_prefs) q.join_on(open_area(s, "prefs"), is_prefs_row);
  q.where(chosen).select(cols).order_by(std::move(order)).into_cursor(s, name);
}

// personindex, the person-list form: every person field and the master entry's menuname.
void person_list(Session& s, const xbase::RowPredicate& chosen, long long masterid, std::vector<xbase::OrderKey> order) {
  // Fills the same cursor name as the last step of writer_lists, but with the person fields and no
  // tcount. The personindex report is given the one form by code 27 and the other by code 1006, so
  // a change to either form must suit both codes.
  std::vector<Column> cols = all_fields(s, "person");
  cols.push_back(as("master.menuname", "menuname"));
  Query q = Query::from(open_area(s, "person"));
  q.where(chosen);
  with_master(q, s, masterid).select(cols).order_by(std::move(order)).into_cursor(s, "personindex");
}

// The personid is captured by value, so the predicate stays usable after this call returns. It
// tests writings.personid, so the query it is used in must include writings.
xbase::RowPredicate by_person(long long personid) {
  return [personid](const Row& r) { return r.id("writings.personid") == personid; };
}
xbase::RowPredicate all_rows() {
  return [](const Row&) { return true; };
}

// The writer lists of the master menu: a condition, the writer1 report over personindex.
void add_writer_list(ReportTable& t, int code, xbase::RowPredicate chosen) {
  // The handler runs long after registration, when its code is called, so it keeps its own copy of
  // the condition.
  t.add(code, [chosen](ReportRun& run) {
    Session& s = run.env.session;
    writer_lists(s, chosen, run.id());
    run.render("writer1", "personindex");
    // menuname was carried from the master entry through writer2 into personindex, so the caption
    // can be read only after writer_lists has run.
    run.caption = first_row_text(s, "personindex", "menuname");
  });
}

// Codes 30, 32 and 33: the master entry's name as caption, then one writer's writings.
void add_one_writer(ReportTable& t, int code, long long personid, xbase::RowPredicate chosen, bool by_kind) {
  t.add(code, [=](ReportRun& run) {
    Session& s = run.env.session;
    // These cursors serve the caption alone: the report below is drawn from books1, which takes
    // the writings of personid and ignores the chosen condition. For code 30 the caption thus
    // comes from Apocrypha rows, while the list holds the writings of person 59.
    writer_lists(s, chosen, run.id(), by_kind);
    if (by_kind)
      books1(s, by_person(personid), {"rectype", "titleshort"});
    else
      books1(s, by_person(personid), {"titleshort"});
    // Both reports read the cursor books1. For booksch1 it was sorted by rectype first, so that
    // the writings of one kind stand together.
    run.render(by_kind ? "booksch1" : "books1", "books1");
    run.caption = first_row_text(s, "writer2", "menuname");
  });
}

// The block of writings of one kind, by title (bookindex) or by the writer's birth (bookindex2).
void add_kind_index(ReportTable& t, int code, bool by_birth, xbase::RowPredicate kind, std::string caption) {
  t.add(code, [=](ReportRun& run) {
    Session& s = run.env.session;
    // The kind given at registration is narrowed to real persons here, so the entries of the table
    // below need not repeat that test.
    auto chosen = [kind](const Row& r) { return real_person(r) && kind(r); };
    if (by_birth)
      bookindex(s, chosen, run.id(), true, {"born", "father1", "titleshort"});
    else
      bookindex(s, chosen, run.id(), false, {"titleshort"});
    // The two reports share one cursor name; only the form sorted by birth has the born column.
    run.render(by_birth ? "bookindex2" : "bookindex", "bookindex");
    run.caption = caption;
  });
}

// Keeps its own copy of the text, trailing blanks included, since their number affects the
// comparison.
xbase::RowPredicate kind(std::string k) {
  return [k](const Row& r) { return kind_is(r, k); };
}
// Captures only the pointer, so the field name must live as long as the report table. String
// literals, which the callers here pass, last for the whole run.
xbase::RowPredicate writer_flag(const char* field) {
  return [field](const Row& r) { return yes(r, field); };
}

}  // namespace

// Only fills the table: each code is bound to a handler, and no query runs until a link calls that
// code. The handlers write their cursors under fixed names, so a later report replaces what an
// earlier one left under the same name.
void register_catalogue_reports(ReportTable& t) {
  // Code 24 is always master row 24, whatever the link passes.
  t.add(24, [](ReportRun& run) {
    writer_lists(run.env.session, all_rows(), 24);
    run.render("writer1", "personindex");
    run.caption = "Writers-Alpha";
  });
  // Codes 26, 29 and 37 choose by a flag on the writer, codes 28 and 31 by the kind of the
  // writing. A writer found by flag is counted with every writing, one found by kind only with the
  // writings of that kind.
  add_writer_list(t, 26, writer_flag("person.father"));
  add_writer_list(t, 28, kind("Encyclical"));
  add_writer_list(t, 29, writer_flag("person.doctor"));
  add_writer_list(t, 31, kind("Classic"));
  add_writer_list(t, 37, writer_flag("person.saint"));

  t.add(27, [](ReportRun& run) {
    Session& s = run.env.session;
    // One predicate feeds both cursors, so the index of names and the list of writings below it
    // cover the same documents.
    auto councils = kind("Council Document    ");
    writer_lists(s, councils, run.id());
    writerlist(s, "writerlist", councils, true, false, {"name", "titleshort"});
    run.render("personindex", "personindex");
    run.render("writerlist", "writerlist");
    run.caption = "Councils";
  });

  add_one_writer(t, 30, 59, kind("Apocrypha  "), false);
  add_one_writer(t, 32, 83, by_person(83), true);
  add_one_writer(t, 33, 467, by_person(467), false);

  // The link passes the name of a kind, not a number; the list is that kind within the writings of
  // person 83, the writer of code 32.
  t.add(90, [](ReportRun& run) {
    Session& s = run.env.session;
    const std::string wanted = run.name();
    std::vector<Column> cols = all_fields(s, "writings");
    // Takes the field name father1, which books1 otherwise fills with the plain father1, so the
    // same report shows the kind beside the writer. Both parts are trimmed before joining: father1
    // "Smith   " with rectype "Poems  " gives "Smith: Poems".
    cols.push_back(xbase::computed("father1", xbase::FieldDef{"father1", xbase::FieldType::Character, 100, 0},
                                   [](const Row& r) {
                                     return xbase::Value(xbase::trim(r.str("person.father1")) + ": " +
                                                         xbase::trim(r.str("writings.rectype")));
                                   }));
    cols.push_back(as("person.name", "name"));
    writings_with_person(s)
        .where([wanted](const Row& r) { return r.id("writings.personid") == 83 && kind_is(r, wanted); })
        .select(cols)
        .order_by({"titleshort"})
        .into_cursor(s, "books1");
    run.render("books1", "books1");
    run.caption = "Velmorant " + first_row_text(s, "books1", "rectype");
  });

  // Here the id of the link is a personid and not a master entry, so no master row is joined and
  // the caption is the writer's father1.
  t.add(91, [](ReportRun& run) {
    Session& s = run.env.session;
    books1(s, by_person(run.id()), {"titleshort"});
    run.render("books1", "books1");
    run.caption = first_row_text(s, "books1", "father1");
  });

  t.add(805, [](ReportRun& run) {
    Session& s = run.env.session;
    person_list(s, [](const Row& r) { return yes(r, "person.writer") && real_person(r); }, run.id(), {"born"});
    // Sorting starts with born, so the last argument asks for that column. This list takes all
    // writings, while the index above it is limited to real persons marked as writers.
    writerlist(s, "writerlist2", all_rows(), false, false, {"born", "name", "titleshort"}, true);
    run.render("personindex2", "personindex");
    run.render("writerlist2", "writerlist2");
    run.caption = "Writers-Year";
  });

  t.add(1006, [](ReportRun& run) {
    Session& s = run.env.session;
    // Tests only person fields, so it fits both the query over person alone and the one that
    // starts from writings.
    auto fathers = [](const Row& r) { return yes(r, "person.father") && real_person(r); };
    person_list(s, fathers, run.id(), {"name"});
    writerlist(s, "writerlist", fathers, false, false, {"name", "titleshort"});
    run.render("personindex", "personindex");
    run.render("writerlist", "writerlist");
    run.caption = "Fathers";
  });

  t.add(25, [](ReportRun& run) {
    bookindex(run.env.session, kind("Bible"), run.id(), false, {"titleshort"});
    run.render("bibleindex", "bookindex");
    run.caption = "Bibles";
  });

  // Lists sections, not writings, and booklist carries no menuname; the caption is therefore fixed
  // and the id of the link is not used.
  t.add(660, [](ReportRun& run) {
    booklist(run.env.session, kind("CCC"));
    run.render("sectionindex", "booklist");
    run.caption = "CCC";
  });

  t.add(338, [](ReportRun& run) {
    Session& s = run.env.session;
    // The same kind is used for both cursors: bookindex gives the writings, booklist their
    // sections, and each report reads its own.
    bookindex(s, kind("Code of Canon Law"), run.id(), false, {"titleshort"});
    booklist(s, kind("Code of Canon Law"));
    run.render("bookindex", "bookindex");
    run.render("sectionlist", "booklist");
    run.caption = "Canon Law";
  });

  // Does not go through add_kind_index, so there is no real_person test and documents under a
  // person row of another rectype are listed as well.
  t.add(339, [](ReportRun& run) {
    bookindex(run.env.session, kind("Council Document    "), run.id(), false, {"titleshort"});
    run.render("bookindex", "bookindex");
    run.caption = "Councils";
  });

  // The kind literals keep their blanks: a literal as long as the field must match it whole,
  // a shorter one matches every kind that begins with it.
  struct KindCode {
    int code;
    xbase::RowPredicate kind;
    const char* caption;
  };
  const KindCode block[] = {
      {322, kind("Early Church        "), "Fathers"},  {323, kind("Encyclical   "), "Encyclicals"},
      {324, kind("Encyclical  "), "Encyclicals"},      {325, writer_flag("person.doctor"), "Doctors"},
      {326, writer_flag("person.doctor"), "Doctors"},  {327, kind("Apologetics"), "Apologetics"},
      {328, kind("Apologetics"), "Apologetics"},       {329, kind("Fiction"), "Fiction"},
      {330, kind("Fiction"), "Fiction"},               {331, kind("Poems "), "Poems"},
      {332, kind("Poems "), "Poems"},                  {333, kind("Quotes "), "Quotes"},
      {334, kind("Quotes "), "Quotes"},                {335, kind("Spiritual "), "Spiritual"},
      {336, kind("Spiritual "), "Spiritual"},          {337, kind("Apocrypha "), "Apocrypha"}};
  // Even codes are the lists by birth, odd ones those by title: 324 renders bookindex2 sorted by
  // born, 323 renders bookindex sorted by titleshort, and 337, being odd, is by title. A new entry
  // must take a code that fits this rule.
  for (const auto& k : block) add_kind_index(t, k.code, k.code % 2 == 0 && k.code != 337 && k.code <= 336, k.kind, k.caption);

  // The stories are the writings of person 525, the same person that code 341 uses. This is the
  // one call that puts link directly after web.
  t.add(34, [](ReportRun& run) {
    writerlist(run.env.session, "writerlist", by_person(525), true, true, {"name", "titleshort"});
    run.render("convindex", "writerlist");
    run.caption = "Conversion Stories";
  });

  t.add(341, [](ReportRun& run) {
    Session& s = run.env.session;
    // One row per tradition, however many sections belong to it, in the same order that convsect1
    // uses for its first key.
    Query::from(open_area(s, "sectconv")).select({"faithtrad"}).distinct().order_by({"faithtrad"}).into_cursor(s, "faith2");
    std::vector<Column> cols = {as("sections.sublink1", "sublink1"), as("sections.sectionid", "sectionid"),
                                as("sections.subtitle1", "subtitle1"), as("sectconv.faithtrad", "faithtrad")};
    add_columns(cols, prefs_columns(s));
    add_columns(cols, {as("sections.writingid", "writingid"), as("writings.web", "web"), as("writings.link", "link"),
                       as("person.name", "name"), as("writings.titleshort", "titleshort"),
                       as("person.father1", "father1"), as("person.personid", "personid"),
                       as("writings.titlelong", "titlelong"), as("writings.yearsort", "yearsort"),
                       as("writings.routine", "routine")});
    // sectconv ties a section to its tradition, so a section with two rows there comes out twice,
    // once under each tradition. Sorting by faithtrad first keeps the sections of a tradition
    // together.
    Query::from(open_area(s, "sections"))
        .join_on(open_area(s, "prefs"), is_prefs_row)
        .join(open_area(s, "sectconv"), "sections.sectionid", "sectionid")
        .join(open_area(s, "writings"), "sections.writingid", "writingid")
        .join(open_area(s, "person"), "writings.personid", "personid")
        .where(by_person(525))
        .select(cols)
        .order_by({"faithtrad", "titleshort", "subtitle1"})
        .into_cursor(s, "convsect1");
    run.render("tradindex", "faith2");
    run.render("convsect", "convsect1");
    run.caption = "Conversion Stories By Tradition";
  });

  t.add(42, [](ReportRun& run) {
    Session& s = run.env.session;
    std::vector<Column> cols = all_fields(s, "writings");
    // Renamed to popeid because the writings fields already include a personid, the writer's own.
    cols.push_back(as("person.personid", "popeid"));
    // Pairs a document with its pope by popeno, not by personid. Both sides must be above zero,
    // since otherwise a document without a number would match each person whose popeno is 0.
    Query::from(open_area(s, "writings"))
        .where([](const Row& r) { return kind_is(r, "Papal") && r.num("writings.popeno") > 0; })
        .join(open_area(s, "person"), "writings.popeno", "popeno")
        .where([](const Row& r) { return r.num("person.popeno") > 0; })
        .select(cols)
        .order_by({"year"})
        .into_cursor(s, "religindex");
    run.render("chistory", "religindex");
    run.caption = "Popes";
  });

  t.add(43, [](ReportRun& run) {
    Session& s = run.env.session;
    std::vector<Column> cols = all_fields(s, "writings");
    // The person found through councilno need not be the writer, so his key is called person1
    // beside the personid that writings brings along.
    add_columns(cols, {as("person.father1", "father1"), as("person.personid", "person1")});
    // Dropping councilno 0 before the join keeps writings without a council from pairing with all
    // the persons who have none either; equality then rules out 0 on the person side.
    Query::from(open_area(s, "writings"))
        .where([](const Row& r) { return r.num("writings.councilno") != 0; })
        .join(open_area(s, "person"), "writings.councilno", "councilno")
        .select(cols)
        .order_by({"year"})
        .into_cursor(s, "councils");
    run.render("council", "councils");
    run.caption = "Councils";
  });

  t.add(4199, [](ReportRun& run) {
    Session& s = run.env.session;
    std::vector<Column> cols = all_fields(s, "religions");
    cols.push_back(as("master.menuname", "menuname"));
    Query q = Query::from(open_area(s, "religions"));
    // Largest number first. The cursor name religindex is also used by code 42 with quite
    // different fields, so each code must build it before rendering.
    with_master(q, s, run.id()).select(cols).order_by({xbase::descending("adherants")}).into_cursor(s, "religindex");
    run.render("religions", "religindex");
    run.caption = "Faiths";
  });

  t.add(567, [](ReportRun& run) {
    Session& s = run.env.session;
    Query::from(open_area(s, "tutor")).order_by({"tutorid"}).into_cursor(s, "tutorlist");
    run.render("tutorlist", "tutorlist");
    run.caption = "Video Tutorials";
  });
}

}  // namespace tessarine::navigator
