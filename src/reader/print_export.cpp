#include "reader/print_export.h"

#include <filesystem>
#include <system_error>

#include "platform/browser.h"
#include "platform/page_engine.h"
#include "platform/previewer.h"
#include "reader/bible_tab.h"
#include "reader/main_window.h"
#include "xbase/query.h"
#include "xbase/text.h"

namespace tessarine::reader {

namespace fs = std::filesystem;
using xbase::Column;
using xbase::Query;
using xbase::Row;
using xbase::Value;

namespace {

constexpr const char* kSavePrompt = "PDA File Name:";
constexpr const char* kSaveType = "HTM";
constexpr const char* kPreviewCaption = "Print Preview";
constexpr int kToolbarMode = 2;

// Ids travel to the form functions as text and come back through id_of. The step through double
// keeps whole numbers exact up to 2^53.
std::string id_text(long long id) { return platform::number_text(static_cast<double>(id)); }

// Text that holds no number, the empty text included, makes std::stod throw and comes back as 0,
// which the exports use for "no section".
long long id_of(const std::string& text) {
  try {
    return xbase::int64_or_none(std::stod(xbase::trim(text)));
  } catch (...) {
    return 0;
  }
}

// The home folder: the folder of the file that holds sections.
fs::path home_of(MainWindow& w) { return open_area(w.session(), "sections").table().path().parent_path(); }

// The page on show as a local file ("" for a web address or nothing).
std::string page_file_on_show(MainWindow& w) {
  std::string at = w.browser().location();
  if (at.size() >= 7 && xbase::iequal(std::string_view(at).substr(0, 7), "file://")) {
    at = platform::url_decode(at.substr(7));
    if (at.size() >= 9 && xbase::iequal(std::string_view(at).substr(0, 9), "localhost")) at = at.substr(9);
  } else if (platform::has_scheme(at)) {
    // Another scheme means the page is not a local file. The empty result makes copy_window_page
    // tell the user there is nothing to copy.
    return {};
  }
  // A page can be shown at an anchor ("path#anchor"), so just the path part is handed on as the
  // file name.
  return platform::split_file_target(at).path;
}

// The save dialog of the handheld exports; false when the user cancelled it.
bool choose_export_file(MainWindow& w, const std::string& default_file) {
  // On cancel, or when an empty path comes back, exportfilepath keeps its former value, so callers
  // must stop on false or they would write to an earlier export's file.
  std::optional<fs::path> chosen = w.env().ui.save_file(kSavePrompt, default_file, kSaveType);
  if (!chosen || chosen->empty()) return false;
  w.exportfilepath = chosen->string();
  return true;
}

// Window + PDA: the page on show is copied. The last recorded address is not always that page
// (after Back or Forward it is another one), so the browser's own location decides.
bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  return !a.empty() && !b.empty() && fs::equivalent(a, b, ec) && !ec;
}

// A long result list's page holds its first rows only; the window takes in the rest beside it
// as the reader scrolls. So the pieces still to come are written before the page is printed or
// copied: a print then takes in every piece (the browser waits for it), and a copy is the list
// written again as one page.
void complete_result_list(MainWindow& w) { w.result_batches.finish(); }

void copy_window_page(MainWindow& w) {
  auto& ui = w.env().ui;
  std::string page = page_file_on_show(w);
  std::error_code ec;
  if (page.empty() || !fs::is_regular_file(page, ec)) {
    ui.message("The page on show is not a file of the library, so there is nothing to copy.", kPreviewCaption);
    return;
  }
  complete_result_list(w);
  if (same_file(page, w.result_batches.whole_page())) {
    if (w.result_batches.write_whole(w.exportfilepath)) ui.transient(w.exportfilepath + " created");
    return;
  }
  if (fs::exists(ResultBatches::base_of(page) + "-1.js", ec)) {
    // The list of an earlier search: its rows are no longer in the window's tables.
    ui.message("This list of search results is not the last one, so it cannot be copied whole. "
               "Search again, then export it.", kPreviewCaption);
    return;
  }
  fs::copy_file(page, w.exportfilepath, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    ui.message("The page could not be copied to " + w.exportfilepath + ": " + ec.message(), kPreviewCaption);
    return;
  }
  ui.transient(w.exportfilepath + " created");
}

// A look-up the handheld templates use to walk a chapter's paragraphs: puts sections on a
// section (linkpar follows it to the section's first paragraph); false when there is none.
void register_export_functions(MainWindow& w) {
  // The engine outlives a single export, so a second export finds the function already there and
  // leaves it alone.
  if (w.engine().has_function("gosection")) return;
  // The registered function is called after this one has returned, so it holds the window's
  // address. The window must still exist whenever a template calls gosection.
  MainWindow* window = &w;
  w.engine().register_function("gosection", [window](const platform::PageEngine::Values& args) {
    // A call without arguments looks for section 0.
    long long id = args.empty() ? 0 : args[0].integer();
    xbase::WorkArea& sections = open_area(window->session(), "sections");
    return platform::PageEngine::Values{Value(goto_id(sections, "sectionid", id))};
  });
}

// The script road into the export file, then the browser goes there (and records it).
void write_export_page(MainWindow& w, const std::string& template_name) {
  // The look-up has to be registered before the template runs, because the template may call it.
  register_export_functions(w);
  bool written = w.road().script_page_to(w.engine(), w.chtmlpagepath, template_name, w.exportfilepath);
  // The templates walk sections; the window's own section row is put back.
  goto_id(open_area(w.session(), "sections"), "sectionid", w.currentsectionid);
  // After a failure the browser stays on its page; script_page_to has already shown the message.
  if (written) w.navigate(w.exportfilepath);
}

// Gives the next template its variables. The writing and writer are read from the window here, so
// a caller that changes them must do so before this call.
void set_page_vars(MainWindow& w, long long sectionid, const std::string& mweb) {
  auto& v = w.page_vars();
  // Starting from an empty set keeps one page's extras from the next: the myversion of the Bible
  // contents page is gone when the first book's page is written.
  v.clear();
  v.set("lcSectionid", Value(sectionid));
  v.set("mwritingid", Value(w.currentwritingid));
  v.set("mpersonid", Value(w.currentpersonid));
  v.set("mweb", Value(mweb));
  v.set("mFIRSTCHAP", Value(false));
  v.set("mTOC", Value(false));
}

// The section an export of the current writing starts from: its first section in stored order
// for the whole writing, the current section for one chapter.
long long section_handed_on(MainWindow& w) {
  // Depends on exportbook, which print_export_click sets before it calls an export.
  if (!w.exportbook) return w.currentsectionid;
  xbase::WorkArea& sections = open_area(w.session(), "sections");
  const long long writingid = w.currentwritingid;
  // Stays 0 when the writing has no visible section; pdaform then looks for section 0.
  long long first = 0;
  // Record numbers run from 1 to reccount inclusive, and fields are read by record number instead
  // of stepping the area through its rows. With writingids 4, 7, 7 in records 1 to 3 and writing 7
  // current, the sectionid of record 2 is returned.
  for (std::size_t rec = 1; rec <= sections.reccount(); ++rec) {
    if (!sections.visible(rec)) continue;
    if (sections.table().get(rec, "writingid").integer() == writingid) {
      first = sections.table().get(rec, "sectionid").integer();
      break;
    }
  }
  return first;
}

// printpreview and printchapter.
void report_preview(MainWindow& w, bool chapter) {
  // Builds two cursors, one row per section for the contents and one row per paragraph for the
  // text, and runs a report over each into one listener, whose document is then shown. The flag
  // narrows both cursors from the whole writing to the current section.
  auto& s = w.session();
  auto& ui = w.env().ui;
  platform::Previewer* previewer = w.env().previewer;
  if (!previewer) {
    ui.message("There is no report previewer in this window.", kPreviewCaption);
    return;
  }
  previewer->create();
  w.previewinit = true;

  xbase::WorkArea& sections = open_area(s, "sections");
  xbase::WorkArea& writings = open_area(s, "writings");
  xbase::WorkArea& person = open_area(s, "person");
  xbase::WorkArea& linkpar = open_area(s, "linkpar");
  xbase::WorkArea& prefs = open_area(s, "prefs");
  platform::ReportListener listener(w.engine(), s, home_of(w));
  std::string caption;
  if (listener.ok()) {
    xbase::Session::SelectGuard keep(s);
    const long long writingid = w.currentwritingid, sectionid = w.currentsectionid;
    // Both queries share this test, so the contents and the text cover the same sections. It reads
    // only columns of sections, which is why the second query applies it after joining that table.
    auto chosen = [&, chapter](const Row& r) {
      return chapter ? r.id("sections.sectionid") == sectionid : r.id("sections.writingid") == writingid;
    };
    Query::from(sections)
        .where(chosen)
        .join(writings, "sections.writingid", "writingid")
        .join(person, "writings.personid", "personid")
        .select({xbase::as("sections.sectionid", "sectionid"), xbase::as("person.father1", "father1"),
                 xbase::as("person.personid", "personid"), xbase::as("writings.titlelong", "titlelong"),
                 xbase::as("sections.subtitle1", "subtitle1"), xbase::as("sections.writingid", "writingid")})
        .order_by({"sectionid"})
        .into_cursor(s, "bookliste");
    // A contents list is left out when there is a single section, as in a chapter preview. If the
    // contents report fails, its error is shown and the text report still runs.
    if (s.area("bookliste").reccount() > 1 && !listener.run("lstprevtoc", "bookliste")) ui.transient(listener.error());

    // The field list of prefs is taken from the table itself, so a field added there reaches the
    // report without a change here.
    std::vector<Column> cols;
    for (const auto& f : prefs.table().fields()) cols.push_back(xbase::as("prefs." + f.name, f.name));
    for (Column c : {xbase::as("writings.web", "web"), xbase::as("linkpar.linkparid", "linkparid"),
                     xbase::as("linkpar.link1", "link1"), xbase::as("linkpar.refind", "refind"),
                     xbase::as("linkpar.partext", "partext"), xbase::as("sections.sectionid", "sectionid"),
                     xbase::as("person.father1", "father1"), xbase::as("person.personid", "personid"),
                     xbase::as("writings.titlelong", "titlelong"), xbase::as("sections.subtitle1", "subtitle1"),
                     xbase::as("sections.writingid", "writingid")})
      cols.push_back(c);
    // The join on prefkey 1 puts the same preferences row beside each paragraph, so the report
    // finds text and settings in one cursor. Rows are sorted by linkparid, which makes that id the
    // reading order.
    Query::from(linkpar)
        .join(sections, "linkpar.sectionid", "sectionid")
        .where(chosen)
        .join(writings, "sections.writingid", "writingid")
        .join(person, "writings.personid", "personid")
        .join_on(prefs, [](const Row& r) { return r.id("prefs.prefkey") == 1; })
        .select(cols)
        .order_by({"linkparid"})
        .into_cursor(s, "parliste");
    if (!listener.run("lstprevdet", "parliste")) ui.transient(listener.error());
    caption = kPreviewCaption;
  } else {
    // With an unusable listener no report is run, but the previewer below is still shown, with an
    // empty caption.
    ui.transient(listener.error());
  }

  previewer->set_toolbar_mode(kToolbarMode);
  w.env().state.set_newtab(true);
  previewer->show_document(listener.document(), caption, true);
  // show_document may already have made the window visible; the modal call is for when it has not.
  if (!previewer->visible()) previewer->show_modal();
}

}  // namespace

// --- the dialog

PrintDialog::PrintDialog(MainWindow& window, bool bible) : iedemo2_(window), bible_(bible) {
  // The three texts come from the rows the tables stand on, so print_export_click must position
  // person, writings and sections before it builds the dialog.
  Optiongroup1.label = "What to Print/Export";
  Optiongroup1.options = {bible ? "Current Window Contents (Print Only)" : "Current Window Contents (Print only)",
                          "Current Writing", "Current Chapter"};
  Optiongroup2.label = "Format to Print or PDA";
  Optiongroup2.options = {"(8 1/2 X 11) Print or Export to PDF", "PDA"};
  auto& s = window.session();
  Text1.text = xbase::trim(open_area(s, "person").str("father1"));
  Text2.text = xbase::trim(open_area(s, "writings").str("titleshort"));
  Text3.text = xbase::trim(open_area(s, "sections").str("subtitle1"));
}

void PrintDialog::continue_click() {
  static const char* const what[] = {"Window", "Book", "Chapter"};
  static const char* const to[] = {"Printer", "PDA"};
  // Option values count from 1 and the array from 0, hence the - 1. Value 3 gives "Chapter"; a
  // value outside 1 to 3 falls back to "Window".
  iedemo2_.printwhat = what[(Optiongroup1.value >= 1 && Optiongroup1.value <= 3 ? Optiongroup1.value : 1) - 1];
  // Anything but 2 means the printer.
  iedemo2_.printto = to[(Optiongroup2.value == 2 ? 2 : 1) - 1];
  // Tells an answered dialog from one whose window was just closed, which print_export_click turns
  // into Cancel.
  answered_ = true;
  release();
}

void PrintDialog::cancel_click() {
  // printwhat is left alone, since print_export_click checks for "Cancel" before it looks at what
  // to print.
  iedemo2_.printto = "Cancel";
  answered_ = true;
  release();
}

// --- the button

void print_export_click(MainWindow& w) {
  const int page = w.Pageframe1.active;
  if (page != 1 && page != 2 && page != 3) {
    complete_result_list(w);
    w.browser().print_preview();
    return;
  }
  auto& s = w.session();
  xbase::WorkArea& writings = open_area(s, "writings");
  xbase::WorkArea& person = open_area(s, "person");
  xbase::WorkArea& sections = open_area(s, "sections");
  fs::path home = sections.table().path().parent_path();
  {
    std::error_code ec;  // an existing folder, or one that cannot be made, is passed over
    fs::create_directory(home / "export", ec);
  }
  // Moving sections moves writings to the section's writing, so sections goes first.
  goto_id(sections, "sectionid", w.currentsectionid);
  goto_id(writings, "writingid", w.currentwritingid);
  if (!writings.eof()) goto_id(person, "personid", writings.id("personid"));
  const std::string default_file = (home / "export" / (xbase::trim(writings.str("titleshort")) + ".HTM")).string();

  w.exportbook = false;
  w.printwhat = "Window";
  w.printto = "Printer";
  PrintDialog dialog(w, page == 2);
  w.env().ui.run_modal(dialog);
  // Closing the dialog's window is taken as Cancel: nothing is printed or written.
  if (!dialog.answered()) w.printto = "Cancel";
  if (w.printto == "Cancel") return;

  if (w.printto == "Printer") {
    if (w.printwhat == "Book")
      printpreview(w);
    else if (w.printwhat == "Chapter")
      printchapter(w);
    else {
      complete_result_list(w);
      w.browser().print_preview();
    }
    return;
  }
  // PDA
  if (w.printwhat == "Window") {
    if (choose_export_file(w, default_file)) copy_window_page(w);
  } else if (w.printwhat == "Book") {
    w.exportbook = true;
    if (!choose_export_file(w, default_file)) return;
    if (page == 2)
      exportpdabible(w);
    else
      exportpda(w);
  } else {
    w.exportbook = false;
    if (choose_export_file(w, default_file)) chapterpda(w);
  }
}

void printpreview(MainWindow& w) { report_preview(w, false); }
void printchapter(MainWindow& w) { report_preview(w, true); }

// --- handheld export of a writing or a chapter

void exportpda(MainWindow& w) {
  auto& s = w.session();
  // The writing on show, which the dialog named and the default file is called after (the
  // Writings tab's list may stand on another writing, e.g. when the Encyclopedia tab asks).
  xbase::WorkArea& writings = open_area(s, "writings");
  // currentpersonid changes only if the writing is found; otherwise the window keeps the writer it
  // had.
  if (goto_id(writings, "writingid", w.currentwritingid)) w.currentpersonid = writings.id("personid");
  pdaform(w, id_text(section_handed_on(w)));
}

// Expects exportbook to be false, as print_export_click leaves it; section_handed_on then returns
// the current section and pdaform takes the chapter template.
void chapterpda(MainWindow& w) {
  auto& s = w.session();
  xbase::WorkArea& sections = open_area(s, "sections");
  xbase::WorkArea& writings = open_area(s, "writings");
  goto_id(sections, "sectionid", w.currentsectionid);
  if (goto_id(writings, "writingid", w.currentwritingid)) w.currentpersonid = writings.id("personid");
  pdaform(w, id_text(section_handed_on(w)));
}

// Follows the section to its writing and on to its writer, updates the window's current ids from
// them, and writes the page. If the section is not found, those ids stay, mweb is empty and the
// page is still attempted with the id given.
void pdaform(MainWindow& w, const std::string& sectionid) {
  const long long id = id_of(sectionid);
  auto& s = w.session();
  xbase::WorkArea& person = open_area(s, "person");
  xbase::WorkArea& writings = open_area(s, "writings");
  xbase::WorkArea& sections = open_area(s, "sections");
  std::string mweb;
  if (goto_id(sections, "sectionid", id)) {
    w.currentwritingid = sections.id("writingid");
    if (goto_id(writings, "writingid", w.currentwritingid)) {
      mweb = writings.str("web");
      if (goto_id(person, "personid", writings.id("personid"))) w.currentpersonid = person.id("personid");
    }
    // Puts sections on the starting section once more, after the moves in writings and person, so
    // the template begins there.
    goto_id(sections, "sectionid", id);
  }
  set_page_vars(w, id, mweb);
  write_export_page(w, w.exportbook ? "pdabook.pgt" : "pdachapter.pgt");
  // The window's section stays where it was; the export's own walk moved the table.
}

// --- handheld export of a Bible translation

void exportpdabible(MainWindow& w) {
  // Works in three steps: the translation's books go into lstBBooks, exportbibletocform turns them
  // into lstbbooks2 with a file name per book and writes the contents page, and each book's
  // chapters then go into lstBChapters and out to that file.
  auto& s = w.session();
  open_area(s, "writings");
  xbase::WorkArea& books = open_area(s, "books");
  xbase::WorkArea& bbooks = open_area(s, "bbooks");
  // The working table is made anew under the same name below, so one left open by an earlier
  // export is closed first.
  close_if_open(s, "lstbbooks");
  // The translation on show (the one the dialog named), not the list's row, which a parallel
  // passage in another translation leaves behind.
  const long long translation = w.currentwritingid;
  // Kept in a local because exportfilepath is pointed at each book's file in turn, while the
  // contents path is still needed for the folder and the htmltoc column.
  const std::string contents = w.exportfilepath;

  {
    xbase::Session::SelectGuard keep(s);
    // writingid comes from bbooks, which ties books to translations; the field of that name in
    // books is skipped below so the result has one such column.
    std::vector<Column> cols{xbase::as("bbooks.writingid", "writingid")};
    for (const auto& f : books.table().fields())
      if (!xbase::iequal(f.name, "writingid")) cols.push_back(xbase::as("books." + f.name, f.name));
    Query::from(bbooks)
        .where([&](const Row& r) { return r.id("bbooks.writingid") == translation; })
        .join(books, "book")
        .select(cols)
        .order_by({"bookseq"})
        .into_table(s, "lstBBooks");
  }
  // Has to come before the book loop, which reads the file names from the lstbbooks2 table made
  // here.
  exportbibletocform(w, id_text(translation));

  // The books go beside the contents file: "/home/u/export/X.HTM" gives "/home/u/export/". A path
  // without a slash gives an empty folder and so plain relative names.
  const std::size_t slash = contents.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : contents.substr(0, slash + 1);

  struct Book {
    long long writingid;
    std::string book, htmfile;
  };
  // The rows are copied out first, so the loop does not depend on where lstbbooks2 stands while
  // templates run.
  std::vector<Book> list;
  {
    xbase::WorkArea& b2 = s.area("lstbbooks2");
    for (b2.go_top(); !b2.eof(); b2.skip(1))
      list.push_back({b2.id("writingid"), xbase::trim(b2.str("book")), xbase::trim(b2.str("htmfile"))});
  }
  xbase::WorkArea& sections = open_area(s, "sections");
  // Each chapter row carries the path of the contents page, cut to the 254 characters of its
  // field, followed by the fields of sections.
  std::vector<Column> cols{xbase::computed("htmltoc", xbase::FieldDef{"htmltoc", xbase::FieldType::Character, 254, 0},
                                           [&](const Row&) { return Value(contents.substr(0, 254)); })};
  for (const auto& f : sections.table().fields()) cols.emplace_back(f.name);
  cols.push_back(xbase::computed("subtitles", xbase::FieldDef{"subtitles", xbase::FieldType::Character, 100, 0},
                                 [](const Row& r) {
                                   std::string l = r.str("longsub");
                                   if (l.size() > 100) l.resize(100);
                                   return Value(l);
                                 }));
  for (const Book& b : list) {
    // write_export_page takes its target from exportfilepath, so this must be set before the
    // book's page is written.
    w.exportfilepath = folder + b.htmfile;
    close_if_open(s, "lstbchapters");
    {
      xbase::Session::SelectGuard keep(s);
      // A book's chapters: "Jude 1" belongs to Jude, "Judges 1" does not.
      Query::from(sections)
          .where([&](const Row& r) { return r.id("writingid") == b.writingid && chapter_of_book(r.str("subtitle1"), b.book); })
          .select(cols)
          .into_table(s, "lstBChapters");
    }
    xbase::WorkArea& chapters = s.area("lstbchapters");
    chapters.go_top();
    // A book with no matching chapter hands on 0, which exportpdabibleform handles as an empty
    // book.
    exportpdabibleform(w, id_text(chapters.eof() ? 0 : chapters.id("sectionid")));
  }
}

// Needs lstbbooks open, as exportpdabible leaves it. An unknown writing gives an empty label, and
// the book files' names then begin with "_".
void exportbibletocform(MainWindow& w, const std::string& writingid) {
  auto& s = w.session();
  const long long id = id_of(writingid);
  open_area(s, "person");
  xbase::WorkArea& writings = open_area(s, "writings");
  std::string label;
  if (goto_id(writings, "writingid", id)) label = translation_label(writings.str("titleshort"));
  open_area(s, "sections");
  close_if_open(s, "lstbbooks2");
  {
    xbase::Session::SelectGuard keep(s);
    xbase::WorkArea& books = s.area("lstbbooks");
    std::vector<Column> cols{xbase::computed("myversion", xbase::FieldDef{"myversion", xbase::FieldType::Character, 60, 0},
                                             [&](const Row&) { return Value(label); })};
    for (const auto& f : books.table().fields()) cols.emplace_back(f.name);
    // The name is stored with the book, and exportpdabible later writes the book to this same
    // name, so the contents page and the files agree.
    cols.push_back(xbase::computed("htmfile", xbase::FieldDef{"htmfile", xbase::FieldType::Character, 50, 0},
                                   [&](const Row& r) { return Value(book_file_name(label, r.str("book"))); }));
    Query::from(books).select(cols).order_by({"bookseq"}).into_table(s, "lstbbooks2");
  }
  // The contents page belongs to no section, hence 0.
  set_page_vars(w, 0, "");
  // Must follow set_page_vars, which empties the variables.
  w.page_vars().set("myversion", Value(label));
  write_export_page(w, "pdabibletoc.pgt");
}

// Needs lstbchapters filled for the book and exportfilepath set to its file. The window's current
// writing and writer are updated before set_page_vars, which copies them for the template.
void exportpdabibleform(MainWindow& w, const std::string& sectionid) {
  auto& s = w.session();
  const long long id = id_of(sectionid);
  xbase::WorkArea& chapters = s.area("lstbchapters");
  // A book without chapters still gets its (empty) file, but leaves the window on the
  // translation and writer it was on.
  if (id != 0 && goto_id(chapters, "sectionid", id)) {
    w.currentwritingid = chapters.id("writingid");
    xbase::WorkArea& writings = open_area(s, "writings");
    xbase::WorkArea& person = open_area(s, "person");
    if (goto_id(writings, "writingid", w.currentwritingid) && goto_id(person, "personid", writings.id("personid")))
      w.currentpersonid = person.id("personid");
  } else {
    // Also reached when the id is not among the chapters; the table then starts at its first row.
    chapters.go_top();
  }
  set_page_vars(w, id, "");
  write_export_page(w, "pdabiblebook.pgt");
}

void PrintTemplateTeardown() {}

// Drops the first eight characters and trims the rest: "Bible - ABC" gives "ABC". The length test
// is needed because substr(8) throws on a shorter text; such a title gives an empty label.
std::string translation_label(const std::string& titleshort) {
  return xbase::trim(titleshort.size() > 8 ? std::string_view(titleshort).substr(8) : std::string_view());
}

// The label "ABC" and the book "1 Kings " give "ABC_1_Kings.htm": the book is trimmed first, so no
// underscore stands for its padding, and blanks inside the label are kept.
std::string book_file_name(const std::string& label, const std::string& book) {
  std::string name = xbase::trim(book);
  for (char& c : name)
    if (c == ' ') c = '_';
  std::string file = label + "_" + name + ".htm";
  // Fifty is the width of the htmfile column, so the name in the table is the one returned here.
  if (file.size() > 50) file.resize(50);
  return file;
}

}  // namespace tessarine::reader
