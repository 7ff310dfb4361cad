#include "navigator/search_reports.h"

#include <cmath>
#include <vector>

#include "navigator/report_queries.h"
#include "platform/page_engine.h"
#include "xbase/text.h"

namespace tessarine::navigator {

using xbase::as;
using xbase::Column;
using xbase::Query;
using xbase::Row;
using xbase::Session;

namespace {

constexpr const char* kCrlf = "\r\n";

void set_var(common::Env& env, std::string_view name, xbase::Value v) { env.state.vars.set(name, std::move(v)); }
std::string var_text(common::Env& env, std::string_view name) { return env.state.vars.str(name); }

// What every search code declares and empties before its dialog; the Bible codes also empty the
// passage and fill the first book list.
void declare_search_vars(common::Env& env, bool bible) {
  for (const char* v : {"msearch1", "msearch2", "msearch3", "mlsearch1", "mlsearch3"}) set_var(env, v, xbase::Value(""));
  if (!bible) return;
  set_var(env, "msearch5", xbase::Value(""));
  set_var(env, "m1book", xbase::Value(""));
  set_var(env, "m1chapter", xbase::Value(0));
  set_var(env, "m1verse", xbase::Value(0));
  set_var(env, "isgood", xbase::Value(false));
  set_var(env, "myval", xbase::Value(""));
  std::vector<std::string> books = testament_books(env.session, "Old");
  set_var(env, "m1books", xbase::Value(static_cast<long long>(books.size())));
  for (std::size_t i = 0; i < books.size(); ++i) set_var(env, "m1books[" + std::to_string(i + 1) + "]", xbase::Value(books[i]));
}

// mlsearch1 and mlsearch3 from the words; true when there is a first word to search for.
bool take_words(common::Env& env) {
  set_var(env, "mlsearch1", xbase::Value(spaced_upper(var_text(env, "msearch1"))));
  set_var(env, "mlsearch3", xbase::Value(spaced_upper(var_text(env, "msearch3"))));
  return !xbase::trim(var_text(env, "msearch1")).empty();
}

void show_master(ReportRun& run) {
  master_index(run.env.session);
  run.render("masterindex", "masterindex");
  run.caption = "Master";
}

// The paragraph join over the rows of `table` (taken under the name linkpar, in their order).
Query paragraph_join_over(Session& s, const std::shared_ptr<xbase::Table>& table) {
  Query q = Query::from(table, "linkpar", s.hide_deleted());
  q.join(open_area(s, "sections"), "linkpar.sectionid", "sectionid")
      .join(open_area(s, "writings"), "sections.writingid", "writingid")
      .join(open_area(s, "person"), "writings.personid", "personid")
      .join_on(open_area(s, "prefs"), is_prefs_row);
  return q;
}

std::vector<Column> parlist2_columns(Session& s) { return paragraph_columns(s, {as("writings.year", "year")}); }

// parlist2's placeholder: one row of the usual shape whose partext says why there is nothing
// (ids 0, texts blank, download off), so the forms treat it as any row without links.
void placeholder(Session& s, std::string_view text) {
  xbase::WorkArea& p = paragraph_join(s).where([](const Row&) { return false; }).select(parlist2_columns(s)).into_cursor(s, "parlist2");
  p.append_blank();
  p.replace("partext", xbase::Value(std::string(text)));
  p.go_top();
}

bool empty_cursor(Session& s, std::string_view alias) {
  xbase::WorkArea* a = s.find(alias);
  return !a || a->reccount() == 0;
}

double seconds_since(common::Env& env, std::int64_t start) {
  return static_cast<double>(env.clock->now_millis() - start) / 1000.0;
}

std::string whole(double d) { return std::to_string(std::llround(d)); }

// The verse's rows in every translation, with the translation's label.
struct VerseRow {
  long long linkparid;
  std::string label, text;
};

bool verse_matches(const Row& r, const Passage& v, const std::string& prefix = {}) {
  return xbase::query_equal(r.str(prefix + "book"), v.book) && r.id(prefix + "chapter") == v.chapter &&
         r.id(prefix + "verse") == v.verse;
}

xbase::WorkArea* prefs_row(Session& s) {
  xbase::WorkArea& prefs = open_area(s, "prefs");
  if (!prefs.locate([](const xbase::WorkArea& a) { return a.id("prefkey") == 1; })) return nullptr;
  return &prefs;
}

void greek_rows(Session& s, const Passage& v) {
  std::vector<Column> cols = prefs_columns(s);
  add_columns(cols, all_fields(s, "interl"));
  Query::from(open_area(s, "interl"))
      .where([v](const Row& r) { return verse_matches(r, v, "interl."); })
      .join_on(open_area(s, "prefs"), is_prefs_row)
      .select(cols)
      .order_by({"sort1"})
      .into_cursor(s, "greek2");
}

}  // namespace

std::string spaced_upper(std::string_view word) {
  std::string out;
  for (char c : xbase::upper(xbase::trim(word))) {
    out += c;
    out += ' ';
  }
  return out;
}

bool holds_words(std::string_view text, std::string_view word1, std::string_view word2) {
  const std::string w1 = xbase::trim(word1), w2 = xbase::trim(word2);
  if (!xbase::fold_contains(text, w1)) return false;
  return w2.empty() || xbase::fold_contains(text, w2);
}

void interlinear_view(ReportRun& run, const Passage& verse) {
  Session& s = run.env.session;
  // I1: the verse in every writing that holds it, by the writing's year.
  Query::from(open_area(s, "linkpar")).where([verse](const Row& r) { return verse_matches(r, verse, "linkpar."); }).into_table(s, "para1");
  std::vector<Column> para_cols = {as("writings.year", "year")};
  add_columns(para_cols, all_fields(s, "para1"));
  add_columns(para_cols, {as("writings.titleshort", "titleshort")});
  Query::from(s.area("para1"))
      .join(open_area(s, "writings"), "para1.writingid", "writingid")
      .select(para_cols)
      .order_by({"year"})
      .into_cursor(s, "para");
  // I2: the parallel text, the translation's label and its text on lines of their own.
  std::string parallel;
  long long first_linkparid = 0;
  xbase::WorkArea& para = s.area("para");
  for (para.go_top(); !para.eof(); para.skip()) {
    if (first_linkparid == 0) first_linkparid = para.id("linkparid");
    const std::string title = para.str("titleshort");
    const std::string label = xbase::trim(title.size() > 8 ? std::string_view(title).substr(8) : std::string_view());
    if (!parallel.empty()) parallel += kCrlf;
    parallel += label + kCrlf + xbase::trim(para.str("partext"));
  }
  // I3 and I6 write the preferences row; without one the view still shows the words.
  xbase::WorkArea* prefs = prefs_row(s);
  if (prefs) prefs->replace("tnote", xbase::Value(parallel));
  // I4, I5: the commentary's notes on the verse's first paragraph.
  std::string commentary;
  if (first_linkparid != 0) {
    const long long k = first_linkparid;
    Query::from(open_area(s, "partopar")).where([k](const Row& r) { return r.id("linkparid") == k; }).into_table(s, "parto");
    xbase::WorkArea& linkpar = open_area(s, "linkpar");
    xbase::WorkArea& sections = open_area(s, "sections");
    xbase::WorkArea& writings = open_area(s, "writings");
    xbase::WorkArea& person = open_area(s, "person");
    auto cited = [](const Row& r) {
      std::string h = xbase::trim(r.str("childper.father1"));
      for (const char* f : {"childwrit.titlelong", "childsect.subtitle1"}) {
        const std::string part = xbase::trim(r.str(f));
        if (!part.empty()) h += (h.empty() ? "" : " ") + part;
      }
      return xbase::Value(h);
    };
    std::vector<Column> cols = prefs_columns(s);
    add_columns(cols, {as("parto.sortid", "sortid"), as("parto.childid", "childid"),
                       xbase::computed("rsubtitle1", xbase::FieldDef{"rsubtitle1", xbase::FieldType::Character, 254, 0}, cited),
                       as("childpar.partext", "rpartext"), as("writings.year", "year"),
                       as("childsect.sectionid", "rsectionid"), as("linkpar.link1", "link1"), as("writings.web", "web"),
                       as("linkpar.linkparid", "linkparid"), as("linkpar.refind", "refind"),
                       as("linkpar.partext", "partext"), as("sections.sectionid", "sectionid"),
                       as("person.father1", "father1"), as("person.personid", "personid"),
                       as("writings.titlelong", "titlelong"), as("sections.subtitle1", "subtitle1"),
                       as("sections.writingid", "writingid"), as("childpar.link1", "rlink1")});
    Query::from(s.area("parto"))
        .join(linkpar, "parto.linkparid", "linkparid")
        .join(sections, "linkpar.sectionid", "sectionid")
        .join(writings, "sections.writingid", "writingid")
        .join(person, "writings.personid", "personid")
        .join_on(open_area(s, "prefs"), is_prefs_row)
        .join(linkpar.shared_table(), "childpar", "parto.childid", "linkparid", s.hide_deleted())
        .join(sections.shared_table(), "childsect", "childpar.sectionid", "sectionid", s.hide_deleted())
        .join(writings.shared_table(), "childwrit", "childsect.writingid", "writingid", s.hide_deleted())
        .join(person.shared_table(), "childper", "childwrit.personid", "personid", s.hide_deleted())
        .where([](const Row& r) { return r.id("childsect.writingid") == kCommentaryWriting; })
        .select(cols)
        .order_by({"sortid", "childid"})
        .into_cursor(s, "parlist4");
    s.close("parto");
    xbase::WorkArea& notes = s.area("parlist4");
    for (notes.go_top(); !notes.eof(); notes.skip()) {
      commentary += commentary.empty() ? std::string("Haydock's Commentary") + kCrlf : std::string(kCrlf) + kCrlf;
      commentary += xbase::trim(notes.str("rpartext"));
    }
  }
  if (prefs) prefs->replace("tnote2", xbase::Value(commentary));
  // I7 to I9: the Greek words after the notes are written, so greek2 carries them.
  greek_rows(s, verse);
  if (empty_cursor(s, "greek2")) greek_rows(s, Passage{"Matthew", 1, 1, true});
  // The caption names the verse asked for, also when the words shown are Matthew 1:1's.
  const std::string myval = verse.book + " " + std::to_string(verse.chapter) + ":" + std::to_string(verse.verse);
  set_var(run.env, "myval", xbase::Value(myval));
  s.select("greek2");
  run.render("interl", "greek2");
  run.caption = myval;
}

void register_search_reports(ReportTable& t) {
  // Code 1: the text of every writing.
  t.add(1, [](ReportRun& run) {
    common::Env& env = run.env;
    Session& s = env.session;
    declare_search_vars(env, false);
    Search1Dialog dialog(env);
    env.ui.run_modal(dialog);
    if (!take_words(env) || !dialog.searched()) return show_master(run);
    const std::string w1 = var_text(env, "msearch1"), w2 = var_text(env, "msearch3");
    const SearchScope scope = dialog.scope();
    const std::int64_t start = env.clock->now_millis();
    Query::from(open_area(s, "linkpar"))
        .where([&](const Row& r) { return holds_words(r.str("partext"), w1, w2) && scope.admits(r); })
        .order_by({"bookseq", "linkparid"})
        .into_cursor(s, "linkpar1");
    // The count is of the rows the report would show (a paragraph outside the join is no match).
    xbase::WorkArea& all = paragraph_join_over(s, s.area("linkpar1").shared_table()).select(parlist2_columns(s)).into_cursor(s, "parlist2");
    const std::size_t count = all.reccount();
    env.ui.transient(std::to_string(count) + " matches found in " + whole(seconds_since(env, start) + 1) + " seconds");
    if (count > 50) {
      const platform::Answer a = env.ui.message(
          "Show first 50 only?", std::to_string(count) + " matches found for '" + xbase::trim(w1) + "'.",
          platform::Buttons::YesNoCancel, platform::Icon::Question, platform::DefaultButton::Second);
      if (a == platform::Answer::Yes)
        paragraph_join_over(s, s.area("linkpar1").shared_table()).select(parlist2_columns(s)).top(50).into_cursor(s, "parlist2");
      else if (a != platform::Answer::No)
        placeholder(s, "User Cancelled");
    }
    if (empty_cursor(s, "parlist2")) placeholder(s, "No Results");
    run.render("parlist2", "parlist2");
    run.caption = "Results";
  });

  // Code 2: the text of the ticked Bible translations, or a whole testament or book.
  t.add(2, [](ReportRun& run) {
    common::Env& env = run.env;
    Session& s = env.session;
    declare_search_vars(env, true);
    Search2Dialog dialog(env);
    env.ui.run_modal(dialog);
    const bool word = take_words(env) && dialog.searched();
    if (!word && (!dialog.searched() || xbase::trim(var_text(env, "msearch5")).empty())) return show_master(run);
    const std::string w1 = var_text(env, "msearch1"), w2 = var_text(env, "msearch3");
    const SearchScope scope = dialog.scope();
    paragraph_join(s)
        .where([&](const Row& r) { return (!word || holds_words(r.str("linkpar.partext"), w1, w2)) && scope.admits(r); })
        .select(parlist2_columns(s))
        .order_by({"year", "linkparid"})
        .into_cursor(s, "parlist2");
    if (empty_cursor(s, "parlist2")) placeholder(s, "No Results");
    run.render("parlist2", "parlist2");
    run.caption = "Results";
  });

  // Code 3: a passage in the ticked translations, or one verse interlinear.
  t.add(3, [](ReportRun& run) {
    common::Env& env = run.env;
    Session& s = env.session;
    declare_search_vars(env, true);
    SearchBDialog dialog(env);
    env.ui.run_modal(dialog);
    const SearchScope scope = dialog.scope();
    if (dialog.searched() && scope.greek) {
      // Without a book and passage there is no verse: no search over the whole Bible.
      if (!scope.passage) {
        env.ui.message("Choose a book and a passage to see a verse in Greek and English.", "Search Text");
        return show_master(run);
      }
      return interlinear_view(run, *scope.passage);
    }
    if (!dialog.searched() || !scope.passage) return show_master(run);
    paragraph_join(s)
        .where([&](const Row& r) { return scope.admits(r); })
        .select(parlist2_columns(s))
        .order_by({"year", "linkparid"})
        .into_cursor(s, "parlist2");
    if (empty_cursor(s, "parlist2")) placeholder(s, "No Results");
    run.render("parlist7", "parlist2");
    run.caption = "Results";
  });

  // Code 4: words in the titles of writings, with the master entry of the key.
  t.add(4, [](ReportRun& run) {
    common::Env& env = run.env;
    Session& s = env.session;
    declare_search_vars(env, false);
    Search3Dialog dialog(env);
    env.ui.run_modal(dialog);
    if (!take_words(env) || !dialog.searched()) return show_master(run);
    const std::string w1 = var_text(env, "msearch1"), w2 = var_text(env, "msearch3");
    const SearchScope scope = dialog.scope();
    std::vector<Column> cols = all_fields(s, "writings");
    add_columns(cols, {as("person.father1", "father1"), as("master.menuname", "menuname")});
    Query q = Query::from(open_area(s, "writings"));
    q.join(open_area(s, "person"), "writings.personid", "personid")
        .where([&](const Row& r) { return holds_words(r.str("writings.titlelong"), w1, w2) && scope.admits(r); });
    with_master(q, s, run.id()).select(cols).order_by({"titleshort"}).into_cursor(s, "bookindex");
    run.render("bookindex", "bookindex");
    run.caption = "Results";
  });

  // Code 5: words in the titles of encyclopedia articles.
  t.add(5, [](ReportRun& run) {
    common::Env& env = run.env;
    Session& s = env.session;
    declare_search_vars(env, false);
    Search4Dialog dialog(env);
    env.ui.run_modal(dialog);
    if (!take_words(env) || !dialog.searched()) return show_master(run);
    const std::string w1 = var_text(env, "msearch1"), w2 = var_text(env, "msearch3");
    Query::from(open_area(s, "sections"))
        .where([&](const Row& r) {
          return r.id("writingid") == kEncyclopediaWriting && holds_words(r.str("subtitle1"), w1, w2);
        })
        .order_by({"subtitle1"})
        .into_cursor(s, "encindex");
    if (!empty_cursor(s, "encindex")) run.render("enclist2", "encindex");
    run.caption = "Enc Results";
  });

  // Code 121: the verses whose tagged text uses one Strong's number.
  t.add(121, [](ReportRun& run) {
    common::Env& env = run.env;
    Session& s = env.session;
    const long long number = run.id();
    const std::string key = run.name();
    const std::int64_t start = env.clock->now_millis();
    Query::from(open_area(s, "strong3")).where([number](const Row& r) { return r.id("strong") == number; }).into_table(s, "strongs");
    xbase::WorkArea& strongs = s.area("strongs");
    strongs.go_top();
    // Hebrew numbers (rtype "T") stand in parentheses in the tagged text, Greek ones in angle brackets.
    const bool hebrew = !strongs.eof() && xbase::query_equal(strongs.str("rtype"), "T");
    const std::string tag = hebrew ? "(" + key + ")" : "<" + key + ">";
    std::vector<Column> cols;
    for (const char* f : {"greekword", "strong", "strongdef"}) {
      xbase::FieldDef def = strongs.table().field(strongs.table().field_index(f));
      xbase::Value v = strongs.eof() ? xbase::Value() : strongs.get(f);
      cols.push_back(xbase::computed(f, def, [v](const Row&) { return v; }));
    }
    if (!hebrew) {
      add_columns(cols, all_fields(s, "greeknt"));
      Query::from(open_area(s, "greeknt"))
          .where([tag](const Row& r) { return r.str("partext").find(tag) != std::string::npos; })
          .select(cols)
          .into_table(s, "strongtest");
    } else {
      // A Hebrew number is used in the Old Testament, which the New Testament text does not
      // hold: its verses come from the tagged text of the whole Bible, in the same columns,
      // the paragraph id standing for the reading order.
      xbase::WorkArea& nt = open_area(s, "greeknt");
      xbase::WorkArea& all = open_area(s, "greek");
      for (const xbase::FieldDef& def : nt.table().fields()) {
        if (all.has_field(def.name))
          cols.push_back(as("greek." + def.name, def.name));
        else
          cols.push_back(xbase::computed(def.name, def, [](const Row& r) { return r.get("greek.linkparid"); }));
      }
      Query::from(all)
          .where([tag](const Row& r) {
            return r.num("bookseq") < 48 && r.str("partext").find(tag) != std::string::npos;
          })
          .select(cols)
          .into_table(s, "strongtest");
    }
    xbase::WorkArea& test = s.area("strongtest");
    test.table().add_tag("linkparid", "linkparid");
    test.table().add_tag("greeksort", "greeksort");
    const std::size_t count = test.reccount();
    env.ui.transient(std::to_string(count) + " matches found in " + whole(seconds_since(env, start)) + " second");

    std::vector<Column> list_cols = {as("linkpar.partext", "vpartext")};
    add_columns(list_cols, all_fields(s, "strongtest"));
    auto list = [&](bool by_greeksort, std::size_t top) {
      // The order first (bookseq is the paragraph's), then the paragraph's text beside each row.
      std::vector<Column> order_cols = all_fields(s, "strongtest");
      order_cols.push_back(as("linkpar.bookseq", "bookseq__"));
      Query q = Query::from(s.area("strongtest"));
      q.join(open_area(s, "linkpar"), "strongtest.linkparid", "linkparid").select(order_cols);
      if (by_greeksort)
        q.order_by({"greeksort"});
      else
        q.order_by({"bookseq__", "chapter", "verse", "linkparid"});
      if (top) q.top(top);
      q.into_cursor(s, "strongorder");
      std::vector<Column> out = {as("linkpar.partext", "vpartext")};
      add_columns(out, all_fields(s, "strongorder"));
      out.pop_back();  // the order key is not the list's
      Query::from(s.area("strongorder"))
          .join(open_area(s, "linkpar"), "strongorder.linkparid", "linkparid")
          .select(out)
          .into_cursor(s, "stronglist");
      s.close("strongorder");
    };
    if (count > 200) {
      const platform::Answer a = env.ui.message(
          "Show first 200 only?", std::to_string(count) + " matches found for '" + key + "'.",
          platform::Buttons::YesNoCancel, platform::Icon::Question, platform::DefaultButton::Second);
      if (a == platform::Answer::Yes) {
        list(true, 200);
      } else if (a == platform::Answer::No) {
        list(false, 0);
      } else {
        list(false, 0);
        xbase::WorkArea& l = s.area("stronglist");
        l.zap();
        l.append_blank();
        l.replace("vpartext", xbase::Value("User Cancelled"));
        l.go_top();
      }
    } else {
      list(false, 0);
    }
    // With no verse the list names no number: the caption takes the key's.
    std::string shown = first_row_text(s, "stronglist", "strong");
    if (shown.empty() || shown == "0") shown = platform::number_text(static_cast<double>(number));
    s.select("stronglist");
    run.render("strongl2", "stronglist");
    run.caption = "Strong: " + shown;
  });

  // Code 309: the interlinear view of the verse a paragraph belongs to.
  t.add(309, [](ReportRun& run) {
    common::Env& env = run.env;
    Session& s = env.session;
    xbase::WorkArea& linkpar = open_area(s, "linkpar");
    linkpar.set_order_off();
    const long long k = run.id();
    std::optional<Passage> verse;
    if (linkpar.locate([k](const xbase::WorkArea& a) { return a.id("linkparid") == k; })) {
      auto positioned = [&linkpar] {
        return linkpar.id("chapter") != 0 && linkpar.id("verse") != 0 && !xbase::trim(linkpar.str("book")).empty();
      };
      // A paragraph without a Bible position takes the nearest one above it, at most 10 rows up,
      // never past the first row.
      for (int steps = 0; !positioned() && steps < 10 && linkpar.recno() > 1; ++steps) linkpar.skip(-1);
      if (positioned())
        verse = Passage{xbase::trim(linkpar.str("book")), linkpar.id("chapter"), linkpar.id("verse"), true};
    }
    declare_search_vars(env, true);
    if (!verse) {
      env.ui.message("There is no Bible verse to show for this paragraph.", "Tessarine");
      return show_master(run);
    }
    set_var(env, "m1book", xbase::Value(verse->book));
    set_var(env, "m1chapter", xbase::Value(verse->chapter));
    set_var(env, "m1verse", xbase::Value(verse->verse));
    set_var(env, "msearch5", xbase::Value(" book=m1book AND chapter=" + std::to_string(verse->chapter) +
                                          " AND verse=" + std::to_string(verse->verse) + " "));
    interlinear_view(run, *verse);
  });
}

}  // namespace tessarine::navigator
