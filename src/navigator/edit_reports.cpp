/*
 * Registers handlers for the report codes that change data, run an import or list bookmarks and
 * categories. A handler opens its tables, positions the row named by the run's key, runs a modal
 * dialog or routine where needed, then builds a cursor and renders a form over it. Dialogs write
 * through work areas and public variables of the shared session, so the right area has to be
 * selected before a dialog starts, and the closing report is queried after it ends. A missing row
 * gives a message and the report still follows. Code 500 is the longest path, gathering fields
 * from several tables into one name-keyed map that fills two new rows.
 */
#include "navigator/edit_reports.h"

#include <map>

#include "xbase/new_ids.h"
#include "xbase/table_walks.h"
#include "import/routines.h"
#include "navigator/history_reports.h"
#include "navigator/report_dispatch.h"
#include "navigator/report_queries.h"
#include "reader/bookmark_dialogs.h"
#include "xbase/text.h"

namespace tessarine::navigator {

using xbase::as;
using xbase::Column;
using xbase::Query;
using xbase::Row;
using xbase::Session;
using xbase::Value;

namespace {

// Leaves the prefs area positioned on the row with prefkey 1, so callers can read or replace
// fields at once. It locates afresh on every call and does not rely on where an earlier caller
// left the record pointer.
xbase::WorkArea& prefs_row(Session& s) {
  xbase::WorkArea& prefs = open_area(s, "prefs");
  if (!prefs.locate([](const xbase::WorkArea& a) { return a.id("prefkey") == 1; })) {
    // Without the row the switches would be written nowhere.
    prefs.append_blank();
    // The key must be set on the new row, or the next call would not find it and would append
    // another.
    prefs.replace("prefkey", Value(1));
  }
  return prefs;
}

void bookmark_list(ReportRun& run) {
  Session& s = run.env.session;
  // The cursor name given here has to match the second argument of render below.
  Query::from(open_area(s, "bookmark")).order_by({"category", "linkparid"}).into_cursor(s, "bookmarks");
  run.render("bookmarks", "bookmarks");
  run.caption = "Bookmarks";
}

void category_list(ReportRun& run) {
  Session& s = run.env.session;
  Query::from(open_area(s, "usercat")).order_by({"category"}).into_cursor(s, "usercats");
  run.render("usercats", "usercats");
  run.caption = "Categories";
}

// Gives a public variable an empty start value only when it does not exist yet, so a value left by
// an earlier report survives.
void declare(common::Env& env, const char* name) {
  if (!env.state.vars.has(name)) env.state.vars.set(name, Value(""));
}

// parlist4 of codes 500 and 600: the key paragraph's row; false when there is no such paragraph.
bool key_paragraph(Session& s, long long linkparid) {
  // The aliases drop the table prefix, because copy_fields and fill_from later match fields by
  // their bare names.
  std::vector<Column> cols = prefs_columns(s);
  add_columns(cols, {as("writings.personid", "personid"), as("writings.rectype", "rectype"), as("writings.year", "year"),
                     as("linkpar.link1", "link1"), as("linkpar.linkparid", "linkparid"), as("writings.web", "web"),
                     as("linkpar.partext", "partext"), as("sections.sectionid", "sectionid"),
                     as("person.father1", "father1"), as("writings.titlelong", "titlelong"),
                     as("sections.subtitle1", "subtitle1"), as("sections.writingid", "writingid")});
  // The cursor stays open under the name parlist4 after the return; code 500 reads the paragraph's
  // type, text and fields from it.
  xbase::WorkArea& p = paragraph_join(s)
                           .where([linkparid](const Row& r) { return r.id("linkpar.linkparid") == linkparid; })
                           .select(cols)
                           .order_by({"year", "linkparid"})
                           .into_cursor(s, "parlist4");
  p.go_top();
  return !p.eof();
}

using Vars = std::map<std::string, Value>;  // key: field name in lower case

// Copies the current row into the map. A name already present is overwritten, so when several
// tables share a field name, the table copied last wins.
void copy_fields(Vars& vars, const xbase::WorkArea& a) {
  for (const auto& f : a.table().fields()) vars[xbase::lower(f.name)] = a.get(f.name);
}

// Writes into the current row just those fields whose names are in the map; the others keep what
// append_blank gave them. The same map can therefore fill tables of different layouts.
void fill_from(xbase::WorkArea& a, const Vars& vars) {
  for (const auto& f : a.table().fields()) {
    auto it = vars.find(xbase::lower(f.name));
    if (it != vars.end()) a.replace(f.name, it->second);
  }
}

// The name must be given in lower case, like the map's keys. A missing field reads as empty text
// and, unlike operator[], adds no entry.
std::string text_of(const Vars& v, const char* name) {
  auto it = v.find(name);
  return it == v.end() ? std::string() : it->second.text();
}

}  // namespace

// ---- the dialogs ----

EditPrefDialog::EditPrefDialog(common::Env& env) : env_(env) {
  xbase::WorkArea& prefs = prefs_row(env.session);
  chkWeb.value = prefs.logical("download");
  chkLink.value = prefs.logical("newtab");
}

// The row is located again because the area may have moved while the dialog was open. Cancel skips
// this method, so changed boxes are then dropped.
void EditPrefDialog::save() {
  xbase::WorkArea& prefs = prefs_row(env_.session);
  prefs.replace("download", Value(chkWeb.value));
  prefs.replace("newtab", Value(chkLink.value));
  release();
}

AddRefDialog::AddRefDialog(common::Env& env, std::string text, std::vector<std::string> doctrines)
    : myarr(std::move(doctrines)), env_(env) {
  Edit1.text = std::move(text);
}

void AddRefDialog::save() {
  // An index outside the list counts as no choice, which also covers an empty doctrine list, where
  // even 0 is refused.
  if (chosen < 0 || chosen >= static_cast<int>(myarr.size())) {
    env_.ui.message("Choose the doctrine that the quotation belongs to.", kCaption);
    return;
  }
  mtext_ = xbase::trim(Edit1.text);
  mdoc_ = myarr[static_cast<std::size_t>(chosen)];
  // Set only on this path, so a caller seeing saved() false knows that mtext() and mdoc() were not
  // filled.
  saved_ = true;
  release();
}

// ---- the codes ----

void register_bookmark_reports(ReportTable& t) {
  t.add(35, bookmark_list);
  t.add(36, category_list);

  // Code 600 adds a bookmark to the paragraph whose linkparid is the key.
  t.add(600, [](ReportRun& run) {
    common::Env& env = run.env;
    Session& s = env.session;
    const long long k = run.id();
    declare(env, "musercat");
    xbase::WorkArea& linkpar = open_area(s, "linkpar");
    // A bookmark is always of a paragraph that exists.
    if (!key_paragraph(s, k) || !linkpar.locate([k](const xbase::WorkArea& a) { return a.id("linkparid") == k; })) {
      env.ui.message("There is no paragraph " + std::to_string(k) + " to bookmark.", "Tessarine");
    } else {
      // The dialog receives no paragraph id, so linkpar is made the current area while it stands
      // on row k.
      s.select("linkpar");
      reader::AddMarkDialog addmark(env);
      addmark.myarr = reader::user_categories(s);
      env.ui.run_modal(addmark);
    }
    // Queried after the dialog, so a bookmark just added is in the list; a cancelled dialog or an
    // unknown key shows the list too.
    bookmark_list(run);
  });

  // Code 650 edits one bookmark, found by bookmarkid, then lists them all again.
  t.add(650, [](ReportRun& run) {
    common::Env& env = run.env;
    Session& s = env.session;
    const long long k = run.id();
    declare(env, "musercat");
    open_area(s, "linkpar");
    xbase::WorkArea& bookmark = open_area(s, "bookmark");
    if (!bookmark.locate([k](const xbase::WorkArea& a) { return a.id("bookmarkid") == k; })) {
      env.ui.message("There is no bookmark " + std::to_string(k) + ".", "Tessarine");
    } else {
      s.select("bookmark");
      reader::EditMarkDialog editmark(env);
      env.ui.run_modal(editmark);
    }
    bookmark_list(run);
  });

  // Code 655 edits a category. Its key is a name, read with name() and not id(), which would turn
  // such text into 0.
  t.add(655, [](ReportRun& run) {
    common::Env& env = run.env;
    Session& s = env.session;
    const std::string key = run.name();
    declare(env, "musercat");
    open_area(s, "linkpar");
    xbase::WorkArea& usercat = open_area(s, "usercat");
    // The whole name: "Pray" must never open "Prayer", whose Save or Delete would change it.
    if (key.empty() || !usercat.locate([key](const xbase::WorkArea& a) { return reader::same_category(a.str("category"), key); })) {
      env.ui.message("There is no category \"" + key + "\".", "Tessarine");
    } else {
      s.select("usercat");
      // The dialog gets the name as the table stores it, not as the key spelled it.
      std::string category = xbase::trim(usercat.str("category"));
      reader::EditCatDialog editcat(env, category);
      env.ui.run_modal(editcat);
    }
    category_list(run);
  });

  // Code 454 edits the preferences, then shows the same master index as code 0. After a cancel the
  // stored newtab value is simply read back.
  t.add(454, [](ReportRun& run) {
    common::Env& env = run.env;
    Session& s = env.session;
    prefs_row(s);
    s.select("prefs");
    EditPrefDialog editpref(env);
    env.ui.run_modal(editpref);
    // The switch takes effect for the hand-over of this very call.
    env.state.set_newtab(prefs_row(s).logical("newtab"));
    master_index(s);
    run.render("masterindex", "masterindex");
    run.caption = "Master";
  });

  // Code 500 files paragraph k as a quotation under a doctrine the user picks, writing one docref
  // row and one doclink row.
  t.add(500, [](ReportRun& run) {
    common::Env& env = run.env;
    Session& s = env.session;
    const long long k = run.id();
    // Stays -1 when the paragraph is missing or the dialog is closed unsaved; the report at the
    // end then looks for quotation -1.
    long long new_id = -1;
    if (!key_paragraph(s, k)) {
      env.ui.message("There is no paragraph " + std::to_string(k) + " to quote.", "Tessarine");
    } else {
      xbase::WorkArea& p4 = s.area("parlist4");
      const std::string rectype = p4.str("rectype");
      const std::string mrectype = xbase::search_equal(rectype, "Bible") ? "Biblical Evidence" : xbase::trim(rectype);
      env.state.vars.set("mrectype", Value(mrectype));
      // These variables are set before the dialog opens; mtext first holds the whole paragraph and
      // is replaced by the edited text after a save.
      env.state.vars.set("mylink", Value(p4.id("linkparid")));
      env.state.vars.set("mtext", Value(p4.str("partext")));
      std::vector<std::string> descrs;
      {
        xbase::WorkArea& d = Query::from(open_area(s, "doctrine")).select({"descr"}).distinct().order_by({"descr"}).into_cursor(s, "myarr");
        // Descriptions are trimmed here, so the later lookup of the chosen one must trim the
        // table's field as well.
        for (d.go_top(); !d.eof(); d.skip()) descrs.push_back(xbase::trim(d.str("descr")));
        s.close("myarr");
      }
      AddRefDialog addref(env, p4.str("partext"), descrs);
      env.ui.run_modal(addref);
      if (addref.saved()) {
        env.state.vars.set("mtext", Value(addref.mtext()));
        env.state.vars.set("mdoc", Value(addref.mdoc()));
        Vars v;
        copy_fields(v, s.area("parlist4"));
        xbase::WorkArea& docref = open_area(s, "docref");
        // Until the new row is written: another program adding a quotation at once could take the same id.
        xbase::NewIdsHold hold(docref.table());
        // Read while the hold is in force: with 41 as the highest docrefid, the new row gets 42.
        // The hold lasts to the end of this block, past the doclink row.
        new_id = xbase::max_id(docref.table(), "docrefid") + 1;
        // The doctrine whose description is the one chosen, whole.
        const std::string doc = addref.mdoc();
        xbase::WorkArea& doctrine = open_area(s, "doctrine");
        if (doctrine.locate([doc](const xbase::WorkArea& a) { return xbase::trim(a.str("descr")) == doc; })) copy_fields(v, doctrine);
        xbase::WorkArea& linkpar = open_area(s, "linkpar");
        if (linkpar.locate([k](const xbase::WorkArea& a) { return a.id("linkparid") == k; })) copy_fields(v, linkpar);
        // Set after the three copies, so that no docrefid field from a copied row can replace the
        // new id.
        v["docrefid"] = Value(new_id);
        std::string section = xbase::trim(text_of(v, "subtitle1"));
        const bool biblical = xbase::search_equal(mrectype, "Biblical");
        if (biblical) {
          const std::string verse = xbase::trim(text_of(v, "verse"));
          const std::string chap = xbase::trim(text_of(v, "chapter"));
          // A single paragraph is a range of one verse, so start and end are equal: verse 53 gives
          // v1 and v2 both 53.
          v["v1"] = v["verse"];
          v["v2"] = v["verse"];
          v["chap"] = Value(chap);
          // With abbrev "Jn", chapter 6 and verse 53 this gives "Jn 6:53".
          v["ref1"] = Value(xbase::trim(text_of(v, "abbrev")) + " " + chap + ":" + verse);
          section = text_of(v, "ref1");
        }
        docref.append_blank();
        // Must come after the Bible fields are added to the map, or the new row would lack them.
        fill_from(docref, v);
        const std::string mtext = addref.mtext();
        std::string text1;
        if (biblical) {
          text1 = xbase::trim(text_of(v, "ref1")) + " \"" + mtext + "\"";
        } else {
          const std::string name = xbase::trim(text_of(v, "father1"));
          const std::string title = xbase::trim(text_of(v, "titlelong"));
          // For text "T", name "Augustine", title "Confessions" and section "Book I" the result is
          // "T" in quotes, then Augustine Confessions Book I. The two comparisons drop a title
          // that matches the name and a section that matches the title; without a title the
          // section is left out too.
          text1 = "\"" + mtext + "\" " + name;
          if (!title.empty()) {
            if (!xbase::search_equal(name, title)) text1 += " " + title;
            if (!xbase::search_equal(section, title)) text1 += " " + section;
          }
        }
        docref.replace("text1", Value(text1));
        docref.replace("f1", Value(text1));
        docref.replace("rectype", Value(mrectype));
        // Reads the finished docref row back, so the doclink row receives the composed text1, the
        // final rectype and the same docrefid wherever it has those fields.
        copy_fields(v, docref);
        xbase::WorkArea& doclink = open_area(s, "doclink");
        doclink.append_blank();
        fill_from(doclink, v);
      }
    }
    doctdetail(s, new_id);
    run.render("doctdetail", "doctdetail");
  });

  // Code 199 runs the import routine named in writing k, then lists the books of that writing's
  // author.
  t.add(199, [](ReportRun& run) {
    common::Env& env = run.env;
    Session& s = env.session;
    const long long k = run.id();
    xbase::WorkArea& mr = Query::from(open_area(s, "writings")).where([k](const Row& r) { return r.id("writingid") == k; }).into_cursor(s, "mr");
    mr.go_top();
    // No such writing and a blank routine both end up empty, which skips the import without a
    // message.
    const std::string routine = mr.eof() ? std::string() : xbase::trim(mr.str("routine"));
    if (!routine.empty()) {
      // Only the routines the program registers run; a name in the table is looked up, never run.
      const import::Routine* r = import::RoutineRegistry::global().find(routine);
      if (!r) {
        env.ui.message("No import routine " + routine, "Tessarine");
      } else {
        // The routine is passed only env, so the writing's row is made the current area for it.
        s.select("mr");
        bool ok = false;
        try {
          ok = (*r)(env);
        } catch (const std::exception& e) {
          // Caught here and not left to runreport, so the book list below is still built after a
          // failed import.
          env.ui.message("The import " + routine + " failed: " + e.what(), "Tessarine");
          ok = true;  // told already
        }
        if (!ok) env.ui.message("The import " + routine + " did not finish.", "Tessarine");
      }
    }
    // Built after the import, so sections it has just added are found.
    xbase::WorkArea& booklist = Query::from(open_area(s, "sections"))
                                    .where([k](const Row& r) { return r.id("sections.writingid") == k; })
                                    .join(open_area(s, "writings"), "sections.writingid", "writingid")
                                    .join(open_area(s, "person"), "writings.personid", "personid")
                                    .select({as("writings.personid", "personid"), as("sections.sectionid", "sectionid"),
                                             as("person.father1", "father1"), as("writings.titlelong", "titlelong"),
                                             as("sections.subtitle1", "subtitle1"), as("sections.writingid", "writingid")})
                                    .order_by({"sectionid"})
                                    .into_cursor(s, "booklist");
    booklist.go_top();
    // The writer is taken from the writing's sections, so a writing without any gives -1, and
    // books1 then searches for that personid.
    const long long writer = booklist.eof() ? -1 : booklist.id("personid");
    std::vector<Column> cols = all_fields(s, "writings");
    cols.push_back(as("person.father1", "father1"));
    xbase::WorkArea& books1 = Query::from(open_area(s, "writings"))
                                  .join(open_area(s, "person"), "writings.personid", "personid")
                                  .where([writer](const Row& r) { return r.id("writings.personid") == writer; })
                                  .select(cols)
                                  .order_by({"titleshort"})
                                  .into_cursor(s, "books1");
    books1.go_top();
    run.caption = books1.eof() ? std::string() : books1.str("father1");
    run.render("books1", "books1");
  });
}

}  // namespace tessarine::navigator
