// One writing, section, person or paragraph: contents, paragraphs, a run of paragraphs from a
// given one, a paragraph's references and a verse's cross-references, a writing laid out for
// printing, and a person's encyclopedia article.
#include <string>
#include <vector>

#include "navigator/report_dispatch.h"
#include "navigator/report_headings.h"
#include "navigator/report_queries.h"
#include "xbase/text.h"

namespace tessarine::navigator {

namespace {

using xbase::as;
using xbase::Column;
using xbase::Query;
using xbase::Row;
using xbase::Session;

// The encyclopedia's introduction, shown for a person without an article.
constexpr long long kEncyclopediaDefaultSection = 22294;

// Paragraphs of the paragraph join that `chosen` keeps, in linkparid order, into `cursor`.
void paragraphs(Session& s, std::string_view cursor, const xbase::RowPredicate& chosen, std::vector<Column> extra) {
  // The predicate is applied to the joined row, so callers may choose by fields of sections or
  // person as well as linkpar, under their qualified names.
  paragraph_join(s).where(chosen).select(paragraph_columns(s, std::move(extra))).order_by({"linkparid"}).into_cursor(s, cursor);
}

// The id is captured by value because the predicate is used after this function has returned.
xbase::RowPredicate of_writing(long long id) {
  return [id](const Row& r) { return r.id("sections.writingid") == id; };
}
xbase::RowPredicate of_section(long long id) {
  return [id](const Row& r) { return r.id("sections.sectionid") == id; };
}

// The sections of one writing with its writer and long title; `cols` chooses the shape.
void sections_of(Session& s, std::string_view cursor, long long writingid, std::vector<Column> cols,
                 std::vector<xbase::OrderKey> order) {
  // The filter needs only sections, so it stands before the joins. The sort keys name columns of
  // the result, which means a caller must also put every key it sorts by into `cols`.
  Query::from(open_area(s, "sections"))
      .where([writingid](const Row& r) { return r.id("sections.writingid") == writingid; })
      .join(open_area(s, "writings"), "sections.writingid", "writingid")
      .join(open_area(s, "person"), "writings.personid", "personid")
      .select(std::move(cols))
      .order_by(std::move(order))
      .into_cursor(s, cursor);
}

// rsubtitle1 of a cited paragraph: its writer, writing and section; the writer is left out when
// the writing's title already is the writer's name.
std::string cited_heading(const Row& r) {
  // Reads the aliases childper, childwrit and childsect, so it works only on rows of a query that
  // joined the cited paragraph's tables under those names, as report 120 does.
  const std::string name = r.str("childper.father1");
  const std::string title = xbase::trim(r.str("childwrit.titlelong"));
  const std::string section = xbase::trim(r.str("childsect.subtitle1"));
  // With writer "Smith", title "Letters" and section "Book 2" the result is "Smith Letters Book
  // 2"; with writer and title both "Smith" it is "Smith Book 2". The last trim removes the blank
  // left behind when the section has no subtitle.
  std::string h = xbase::query_equal(title, name) ? title : xbase::trim(name) + " " + title;
  return xbase::trim(h + " " + section);
}

}  // namespace

// Each handler follows the same path: run.id() gives the number to look up, a query fills a named
// cursor, and run.render takes the form's name first and the cursor's name second. The cursor has
// to be filled before the render and before a caption is read from its first row.
void register_writing_reports(ReportTable& t) {
  t.add(100, [](ReportRun& run) {
    Session& s = run.env.session;
    const long long w = run.id();
    sections_of(s, "booklist", w,
                {as("sections.sectionid", "sectionid"), as("person.father1", "father1"),
                 as("writings.titlelong", "titlelong"), as("sections.subtitle1", "subtitle1"),
                 as("sections.writingid", "writingid")},
                {"sectionid"});
    // Taken from booklist before the branch, so the contents list and the direct text both carry
    // the writing's title.
    run.caption = first_row_text(s, "booklist", "titlelong");
    // A writing with 12 sections gets its contents list; one with a single section skips the list
    // and shows its paragraphs at once. A writing without sections also takes the second branch.
    if (s.area("booklist").reccount() > 1) {
      run.render("sectionlist", "booklist");
    } else {
      paragraphs(s, "parlist", of_writing(w), {as("linkpar.abbrev", "abbrev")});
      run.render("parlist", "parlist");
    }
  });

  // Builds the handlers of reports 101 and 102, which share the form convlist and differ in sort
  // order and in the columns web and minid.
  auto collection = [](bool by_minid) {
    // The flag is captured by value because the handler runs long after collection() has returned.
    return [by_minid](ReportRun& run) {
      Session& s = run.env.session;
      std::vector<Column> cols;
      if (by_minid) cols.push_back(as("writings.web", "web"));
      add_columns(cols, {as("sections.sublink1", "sublink1"), as("sections.sectionid", "sectionid"),
                         as("person.father1", "father1"), as("person.personid", "personid"),
                         as("writings.titlelong", "titlelong"), as("sections.subtitle1", "subtitle1"),
                         as("sections.writingid", "writingid")});
      // The order needs minid among the columns; it comes last, after the ones the form reads.
      if (by_minid) cols.push_back(as("sections.minid", "minid"));
      // Under 102, sections with the same minid are ordered by subtitle1, and those that still tie
      // by sectionid, so the order stays definite. Report 101 needs sectionid alone.
      sections_of(s, "booklist", run.id(), cols,
                  by_minid ? std::vector<xbase::OrderKey>{"minid", "subtitle1", "sectionid"}
                           : std::vector<xbase::OrderKey>{"sectionid"});
      run.render("convlist", "booklist");
      run.caption = first_row_text(s, "booklist", "titlelong");
    };
  };
  t.add(101, collection(false));
  t.add(102, collection(true));

  // Works in two steps: s11 finds the writing and section of the starting paragraph, then the main
  // query collects the paragraphs that follow it within limits taken from that row.
  t.add(110, [](ReportRun& run) {
    Session& s = run.env.session;
    const long long k = run.id();
    Query::from(open_area(s, "linkpar"))
        .where([k](const Row& r) { return r.id("linkparid") == k; })
        .select({"writingid", "sectionid"})
        .into_cursor(s, "s11");
    xbase::WorkArea& s11 = s.area("s11");
    const bool found = s11.reccount() > 0;
    // The fields are read only when a row was found. The zeros are mere placeholders, since
    // `found` itself is tested again in the filter below.
    const long long w = found ? s11.id("writingid") : 0, sect = found ? s11.id("sectionid") : 0;
    std::vector<Column> cols = prefs_columns(s);
    add_columns(cols, {as("linkpar.abbrev", "abbrev"), as("writings.year", "year")});
    add_columns(cols, {as("linkpar.link1", "link1"), as("linkpar.linkparid", "linkparid"), as("writings.web", "web"),
                       as("linkpar.refind", "refind"), as("linkpar.partext", "partext"),
                       as("sections.sectionid", "sectionid"), as("person.father1", "father1"),
                       as("person.personid", "personid"), as("writings.titlelong", "titlelong"),
                       as("sections.subtitle1", "subtitle1"), as("sections.writingid", "writingid")});
    paragraph_join(s)
        .where([=](const Row& r) {
          const long long id = r.id("linkpar.linkparid");
          // For paragraph 1000 in section 40 this keeps ids 1000 to 1060 in sections up to 43 of
          // the same writing. The limit of 60 is a distance between ids, not a count of rows, so
          // gaps in the numbering shorten the run. An unknown paragraph yields no rows.
          return found && r.id("sections.writingid") == w && id >= k && id <= k + 60 && r.id("sections.sectionid") <= sect + 3;
        })
        .select(cols)
        .order_by({"year", "linkparid"})
        .into_cursor(s, "parlist3");
    run.render("parlist3", "parlist3");
    run.caption = gethead2(s, run.key);
  });

  // Lists what one paragraph refers to. Each result row pairs the paragraph itself (linkpar and
  // its tables) with one paragraph it cites (childpar and its tables).
  t.add(120, [](ReportRun& run) {
    Session& s = run.env.session;
    const long long k = run.id();
    // Narrows partopar to this paragraph's links first, so the long chain of joins below starts
    // from those few rows.
    Query::from(open_area(s, "partopar"))
        .where([k](const Row& r) { return r.id("linkparid") == k; })
        .into_table(s, "parto");
    xbase::WorkArea& parto = s.area("parto");
    // Counts the links before they are joined to the cited paragraphs, so it is not a count of the
    // report's rows.
    run.env.ui.transient("Found " + std::to_string(parto.reccount()) + " references");
    xbase::WorkArea& linkpar = open_area(s, "linkpar");
    xbase::WorkArea& sections = open_area(s, "sections");
    xbase::WorkArea& writings = open_area(s, "writings");
    xbase::WorkArea& person = open_area(s, "person");
    std::vector<Column> cols = prefs_columns(s);
    // Columns beginning with r describe the cited paragraph: rpartext is its text, while partext
    // is the text of the paragraph asked for. rsubtitle1 is computed per row and declared 254
    // characters wide.
    add_columns(cols, {as("parto.sortid", "sortid"), as("parto.childid", "childid"),
                       xbase::computed("rsubtitle1", xbase::FieldDef{"rsubtitle1", xbase::FieldType::Character, 254, 0},
                                       [](const Row& r) { return xbase::Value(cited_heading(r)); }),
                       as("childpar.partext", "rpartext"), as("writings.year", "year"),
                       as("childsect.sectionid", "rsectionid"), as("linkpar.link1", "link1"),
                       as("writings.web", "web"), as("linkpar.linkparid", "linkparid"),
                       as("linkpar.refind", "refind"), as("linkpar.partext", "partext"),
                       as("linkpar.bookseq", "bookseq"), as("sections.sectionid", "sectionid"),
                       as("person.father1", "father1"), as("person.personid", "personid"),
                       as("writings.titlelong", "titlelong"), as("sections.subtitle1", "subtitle1"),
                       as("sections.writingid", "writingid"), as("childpar.link1", "rlink1")});
    // Four tables occur twice in a row, so the second use needs an alias of its own. A link with
    // linkparid 500 and childid 900 reads paragraph 500 as linkpar and paragraph 900 as childpar.
    // The second uses are joined from shared_table(), with the session's setting for deleted
    // records handed over explicitly.
    Query::from(parto)
        .join(linkpar, "parto.linkparid", "linkparid")
        .join(sections, "linkpar.sectionid", "sectionid")
        .join(writings, "sections.writingid", "writingid")
        .join(person, "writings.personid", "personid")
        .join_on(open_area(s, "prefs"), is_prefs_row)
        .join(linkpar.shared_table(), "childpar", "parto.childid", "linkparid", s.hide_deleted())
        .join(sections.shared_table(), "childsect", "childpar.sectionid", "sectionid", s.hide_deleted())
        .join(writings.shared_table(), "childwrit", "childsect.writingid", "writingid", s.hide_deleted())
        .join(person.shared_table(), "childper", "childwrit.personid", "personid", s.hide_deleted())
        .select(cols)
        .order_by({"sortid", "childid"})
        .into_cursor(s, "parlist4");
    // Closed only after parlist4 has been built from it; the form and the caption read parlist4
    // alone.
    s.close("parto");
    run.render("parlist4", "parlist4");
    // subtitle1 belongs to the paragraph asked for, not to a cited one; a section headed "Chapter
    // 1" is meant to give "Chapter 1 Ref".
    run.caption = first_row_text(s, "parlist4", "subtitle1") + " Ref";
  });

  // Finds the cross-references of one verse. The verse's paragraph supplies book, chapter and
  // verse for the search in crossref, and its writing supplies the translation in which both ends
  // are shown.
  t.add(122, [](ReportRun& run) {
    Session& s = run.env.session;
    const long long k = run.id();
    Query::from(open_area(s, "linkpar"))
        .where([k](const Row& r) { return r.id("linkparid") == k; })
        .select({"writingid", "sectionid", "book", "chapter", "verse"})
        .into_cursor(s, "s11");
    xbase::WorkArea& s11 = s.area("s11");
    const bool found = s11.reccount() > 0;
    const std::string book = found ? s11.str("book") : std::string();
    const long long chapter = found ? s11.id("chapter") : 0, verse = found ? s11.id("verse") : 0;
    const long long translation = found ? s11.id("writingid") : 0;
    xbase::WorkArea& linkpar = open_area(s, "linkpar");
    xbase::WorkArea& sections = open_area(s, "sections");
    std::vector<Column> cols = prefs_columns(s);
    // Unlike report 120, the plain sections, writings and person columns describe the verse
    // referred to, as do link1, refind and abbrev. Only subtitle1 and partext come from the verse
    // asked for, through srcsect and source.
    add_columns(cols, {as("target.abbrev", "abbrev"), as("writings.year", "year"), as("target.link1", "link1"),
                       as("target.linkparid", "childid"), as("writings.web", "web"), as("target.refind", "refind"),
                       as("target.partext", "rpartext"), as("sections.sectionid", "sectionid"),
                       as("person.father1", "father1"), as("person.personid", "personid"),
                       as("writings.titlelong", "titlelong"), as("sections.subtitle1", "rsubtitle1"),
                       as("sections.writingid", "writingid"), as("srcsect.subtitle1", "subtitle1"),
                       as("source.partext", "partext")});
    const bool hide = s.hide_deleted();
    // The joins match on the book alone; the filter after each one narrows to chapter, verse and
    // translation, and must follow the join that brings in its alias. Asked for John 3:16 in
    // writing 12, a crossref row pointing to Romans 5:8 picks Romans 5:8 of writing 12 as target
    // and John 3:16 of writing 12 as source.
    Query::from(open_area(s, "crossref"))
        .where([&](const Row& r) {
          return found && xbase::query_equal(r.str("crossref.book"), book) && r.id("crossref.chapter") == chapter &&
                 r.id("crossref.verse") == verse;
        })
        .join(linkpar.shared_table(), "target", "crossref.book2", "book", hide)
        .where([translation](const Row& r) {
          return r.id("target.writingid") == translation && r.id("target.chapter") == r.id("crossref.chapter2") &&
                 r.id("target.verse") == r.id("crossref.verse2");
        })
        .join(linkpar.shared_table(), "source", "crossref.book", "book", hide)
        .where([translation](const Row& r) {
          return r.id("source.writingid") == translation && r.id("source.chapter") == r.id("crossref.chapter") &&
                 r.id("source.verse") == r.id("crossref.verse");
        })
        .join(sections, "target.sectionid", "sectionid")
        .join(open_area(s, "writings"), "sections.writingid", "writingid")
        .join(open_area(s, "person"), "writings.personid", "personid")
        .join(sections.shared_table(), "srcsect", "source.sectionid", "sectionid", hide)
        .join_on(open_area(s, "prefs"), is_prefs_row)
        .select(cols)
        .order_by({"year", "childid"})
        .into_cursor(s, "parlist6");
    run.render("parlist6", "parlist6");
    run.caption = gethead2(s, run.key);
  });

  // Renders up to two forms in one run: the contents, then the full text. Report 100 shows one or
  // the other.
  t.add(170, [](ReportRun& run) {
    Session& s = run.env.session;
    const long long w = run.id();
    sections_of(s, "bookliste", w,
                {as("sections.sectionid", "sectionid"), as("person.father1", "father1"),
                 as("person.personid", "personid"), as("writings.titlelong", "titlelong"),
                 as("sections.subtitle1", "subtitle1"), as("sections.writingid", "writingid")},
                {"sectionid"});
    // A contents list is printed only when there are at least two sections to choose between; the
    // paragraphs follow in either case.
    if (s.area("bookliste").reccount() > 1) run.render("sectionliste", "bookliste");
    paragraphs(s, "parliste", of_writing(w), {});
    run.render("parliste", "parliste");
    run.caption = run.key;
  });

  // The whole writing as one run of paragraphs, without a contents list.
  t.add(180, [](ReportRun& run) {
    paragraphs(run.env.session, "parlistp", of_writing(run.id()), {});
    run.render("parlistp", "parlistp");
    run.caption = "Print Preview";
  });

  t.add(200, [](ReportRun& run) {
    paragraphs(run.env.session, "parlist", of_section(run.id()), {as("linkpar.abbrev", "abbrev")});
    run.render("parlist", "parlist");
    run.caption = gethead3(run.env.session, run.key);
  });

  // Same section and cursor name as report 200, but rendered with the form parconv and with the
  // chapter as an added column.
  t.add(201, [](ReportRun& run) {
    paragraphs(run.env.session, "parlist", of_section(run.id()),
               {as("linkpar.chapter", "chapter"), as("linkpar.abbrev", "abbrev")});
    run.render("parconv", "parlist");
    run.caption = gethead3(run.env.session, run.key);
  });

  // Shows a person's writings as a list, or goes straight to the text when there is just one.
  t.add(210, [](ReportRun& run) {
    Session& s = run.env.session;
    const long long p = run.id();
    std::vector<Column> cols = prefs_columns(s);
    add_columns(cols, {as("writings.writingid", "writingid"), as("writings.web", "web"),
                       as("writings.routine", "routine"), as("person.name", "name"),
                       as("writings.titleshort", "titleshort"), as("person.father1", "father1"),
                       as("person.personid", "personid"), as("writings.titlelong", "titlelong"),
                       as("writings.yearsort", "yearsort"), as("writings.link", "link")});
    Query::from(open_area(s, "writings"))
        .where([p](const Row& r) { return r.id("writings.personid") == p; })
        .join(open_area(s, "person"), "writings.personid", "personid")
        .join_on(open_area(s, "prefs"), is_prefs_row)
        .select(cols)
        .order_by({"name", "titleshort"})
        .into_cursor(s, "writingslist");
    // Counts joined rows, so it relies on prefs adding exactly one row per writing. A person
    // without writings gets the list form with no rows.
    if (s.area("writingslist").reccount() == 1) {
      // Choosing by person is enough here, because this branch is reached with a single writing
      // listed for that person.
      paragraphs(s, "parlist", [p](const Row& r) { return r.id("person.personid") == p; },
                 {as("linkpar.abbrev", "abbrev")});
      run.render("parlist", "parlist");
    } else {
      run.render("writings", "writingslist");
    }
    run.caption = getpage(s, run.key);
  });

  t.add(220, [](ReportRun& run) {
    paragraphs(run.env.session, "enclistp", of_section(run.id()), {as("linkpar.abbrev", "abbrev")});
    run.render("enclistp", "enclistp");
    run.caption = gethead3(run.env.session, run.key);
  });

  // The key is a person's number, not a section's: the person's ency field leads to the section
  // that holds the article.
  t.add(229, [](ReportRun& run) {
    Session& s = run.env.session;
    const long long p = run.id();
    long long section = 0;
    {
      // The guard is confined to this block, so it has ended before the paragraph query runs.
      xbase::Session::SelectGuard keep(s);
      xbase::WorkArea& person = open_area(s, "person");
      // section stays 0 when no such person exists and is also 0 when the person's ency is 0; both
      // cases lead to the default section.
      if (person.locate([p](const xbase::WorkArea& a) { return a.id("personid") == p; })) section = person.id("ency");
    }
    if (section == 0) section = kEncyclopediaDefaultSection;
    paragraphs(s, "enclistp", of_section(section), {as("linkpar.abbrev", "abbrev")});
    run.render("enclistp", "enclistp");
    // The heading comes from the rows shown because run.key names the person, whereas report 220
    // can pass its key to gethead3 as a section number.
    run.caption = first_row_text(s, "enclistp", "subtitle1");
  });
}

}  // namespace tessarine::navigator
