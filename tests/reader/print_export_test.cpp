// The "Print Preview/Export" button: its dialog and decision table, the report previews of a
// writing and a chapter, the handheld exports of a writing, a chapter and a Bible translation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bible_fixture.h"
#include "reader/print_export.h"
#include "reader_fixture.h"
#include "support/scripted_previewer.h"

namespace tessarine::reader::testing {
namespace {

namespace fs = std::filesystem;
using support::Shown;
using xbase::Value;

// Reads a file of the source tree's library folder in binary mode, so its bytes arrive unchanged.
// A file that cannot be opened gives an empty string and no error.
std::string source_file(const std::string& name) {
  std::ifstream in(fs::path(TESSARINE_SOURCE_DIR) / "library" / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// With prefs_row false the prefs table is written with its columns but without any row.
void add_print_files(support::TempLibrary& lib, bool prefs_row = true) {
  lib.table("prefs", {{"prefkey", 'N', 5}, {"download", 'L', 1}, {"newtab", 'L', 1}},
            prefs_row ? support::Rows{{Value(1), Value(false), Value(false)}} : support::Rows{});
  for (const char* name : {"pdabook.pgt", "pdachapter.pgt", "pdabibletoc.pgt", "pdabiblebook.pgt"})
    lib.file(name, source_file(name));
  // The report files are read from the reports subfolder but stored under their bare names, beside
  // the page templates.
  for (const char* name : {"lstprevtoc.rpf", "lstprevdet.rpf"}) lib.file(name, source_file(std::string("reports/") + name));
}

// The reader's small library with the print files, the window showing Confessions' Book II.
struct PrintRun {
  // The members are built in the order they are declared: the library is complete before run opens
  // it, and previewer exists by the time its address goes into env.
  explicit PrintRun(bool prefs_row = true) : library(make(prefs_row)), run(library) {
    run.env.previewer = &previewer;
    run.window->showinvoiceform("101");
  }
  // The static pointer keeps the library alive after the return, so the reference held by PrintRun
  // stays valid. Each call replaces and destroys the library made before on this thread, so one
  // PrintRun has to be finished with before the next is made.
  static ReaderLibrary& make(bool prefs_row) {
    static thread_local std::unique_ptr<ReaderLibrary> keep;
    keep = std::make_unique<ReaderLibrary>();
    keep->write();
    add_print_files(keep->lib, prefs_row);
    return *keep;
  }
  MainWindow& w() { return *run.window; }
  fs::path folder() { return library.lib.folder(); }
  ReaderLibrary& library;
  ReaderRun run;
  support::ScriptedPreviewer previewer;
};

// The dialog's user: choose the two options and press Continue.
auto choose(int what, int to) {
  // what is 1 for the window, 2 for the writing and 3 for the chapter; to is 1 for the printer and
  // 2 for the handheld. Both are captured by value because the returned function runs after choose
  // has ended. The cast throws if the dialog shown is not a PrintDialog.
  return [=](platform::Dialog& d) {
    auto& p = dynamic_cast<PrintDialog&>(d);
    p.Optiongroup1.value = what;
    p.Optiongroup2.value = to;
    p.continue_click();
  };
}

// Eight tabs are clicked once each, so exactly eight browser previews are expected, with no dialog
// and no report tab.
TEST(PrintExportButton, OtherTabsOpenTheBrowserPreviewWithoutADialog) {
  PrintRun r;
  for (int page : {4, 5, 6, 7, 8, 9, 10, 11}) {
    r.w().Pageframe1.active = page;
    print_export_click(r.w());
  }
  EXPECT_EQ(r.run.browser.previews(), 8);
  EXPECT_TRUE(r.run.ui.dialogs_run().empty());
  EXPECT_EQ(r.previewer.tab_count(), 0u);
}

// Each case names the dialog's answer and what must follow from it: a browser preview, report
// forms in one previewer tab, or a written export file. An empty in_file means that no file may be
// written.
TEST(PrintExportButton, DecisionTable) {
  struct Case {
    const char* name;
    std::function<void(platform::Dialog&)> user;
    int browser_previews;
    std::vector<std::string> forms;  // of the previewer's one tab; empty: no tab
    bool save_asked;
    std::vector<std::string> in_file, not_in_file;  // the written export file
  } cases[] = {
      {"window, printer", choose(1, 1), 1, {}, false, {}, {}},
      {"writing, printer", choose(2, 1), 0, {"lstprevtoc", "lstprevdet"}, false, {}, {}},
      {"chapter, printer", choose(3, 1), 0, {"lstprevdet"}, false, {}, {}},
      {"window, PDA", choose(1, 2), 0, {}, true, {"Of my boyhood."}, {}},
      {"writing, PDA", choose(2, 2), 0, {}, true, {"Book I", "Book II", "Book III", "Great art thou", "To Carthage"}, {"lnkx:"}},
      {"chapter, PDA", choose(3, 2), 0, {}, true, {"Book II", "Of my boyhood."}, {"Book III", "Great art thou", "lnkx:"}},
      {"cancel", [](platform::Dialog& d) { dynamic_cast<PrintDialog&>(d).cancel_click(); }, 0, {}, false, {}, {}},
      // Closing the window is Cancel, not "window to the printer".
      {"closed", [](platform::Dialog& d) { d.release(); }, 0, {}, false, {}, {}},
  };
  for (const Case& c : cases) {
    // A new PrintRun for each case starts the counts of previews, tabs and dialogs afresh.
    PrintRun r;
    const fs::path out = r.folder() / "export" / "chosen.htm";
    // The answer is scripted for every case, so a save dialog that should not open would show up
    // in the count of saves below.
    r.run.ui.save_answer(out);
    r.run.ui.on_dialog("printprev", c.user);
    // Counted after PrintRun has already shown its page, so a difference later comes from the
    // click alone.
    const std::size_t navigations = r.run.browser.navigations().size();
    print_export_click(r.w());
    EXPECT_EQ(r.run.browser.previews(), c.browser_previews) << c.name;
    // This has to stop the test on a wrong count, because the lines below index the first tab.
    ASSERT_EQ(r.previewer.tab_count(), c.forms.empty() ? 0u : 1u) << c.name;
    if (!c.forms.empty()) {
      EXPECT_EQ(r.previewer.tabs()[0].document.forms, c.forms) << c.name;
      EXPECT_EQ(r.previewer.tabs()[0].caption, "Print Preview") << c.name;
    }
    auto saves = r.run.ui.shown(Shown::Kind::SaveFile);
    ASSERT_EQ(saves.size(), c.save_asked ? 1u : 0u) << c.name;
    if (c.save_asked) {
      EXPECT_EQ(saves[0]->text, "PDA File Name:");
      // The proposed name comes from the writing's title, for a window or chapter export too; the
      // file is written under the name the user answers with.
      EXPECT_EQ(saves[0]->default_path, r.folder() / "export" / "Confessions.HTM");
      EXPECT_EQ(saves[0]->type, "HTM");
    }
    // The export folder is expected after every click, even one that was cancelled.
    EXPECT_TRUE(fs::is_directory(r.folder() / "export")) << c.name;
    EXPECT_EQ(fs::exists(out), !c.in_file.empty()) << c.name;
    // Cases that write no file have both lists empty, so the text of a file that does not exist is
    // not searched.
    std::string text = read_file(out);
    for (const auto& s : c.in_file) EXPECT_NE(text.find(s), std::string::npos) << c.name << ": " << s;
    for (const auto& s : c.not_in_file) EXPECT_EQ(text.find(s), std::string::npos) << c.name << ": " << s;
    // name is a plain character pointer, so one side is made a string to compare the text and not
    // the addresses.
    if (c.name == std::string("window, PDA")) {
      EXPECT_EQ(r.run.ui.transient_text(), out.string() + " created");
      EXPECT_EQ(r.run.browser.navigations().size(), navigations);  // the browser stays
    }
    // Unlike the window's copy, these two exports open the written file in the browser and record
    // it as a visited page.
    if (c.name == std::string("writing, PDA") || c.name == std::string("chapter, PDA")) {
      EXPECT_EQ(r.run.last_navigation(), out.string()) << c.name;
      EXPECT_EQ(r.run.history_urls().back(), out.string()) << c.name;
    }
  }
}

// The dialog's user changes the options to 3 and 2 and then cancels. The second click must still
// open with 1 and 1, and the window's fields must be back at their defaults by then, although the
// first click left printto at Cancel.
TEST(PrintExportButton, EveryClickStartsFromTheDefaults) {
  PrintRun r;
  std::vector<std::pair<int, int>> seen;
  r.run.ui.on_dialog("printprev", [&](platform::Dialog& d) {
    auto& p = dynamic_cast<PrintDialog&>(d);
    seen.push_back({p.Optiongroup1.value, p.Optiongroup2.value});
    EXPECT_EQ(r.w().printwhat, "Window");
    EXPECT_EQ(r.w().printto, "Printer");
    EXPECT_FALSE(r.w().exportbook);
    EXPECT_EQ(p.Text1.text, "Augustine");
    EXPECT_EQ(p.Text2.text, "Confessions");
    EXPECT_EQ(p.Text3.text, "Book II");
    EXPECT_EQ(p.Optiongroup1.options[0], "Current Window Contents (Print only)");
    p.Optiongroup1.value = 3;
    p.Optiongroup2.value = 2;
    p.cancel_click();
  });
  print_export_click(r.w());
  print_export_click(r.w());
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 1}, {1, 1}}));
  EXPECT_EQ(r.w().printto, "Cancel");
  EXPECT_TRUE(r.run.ui.shown(Shown::Kind::SaveFile).empty());
}

TEST(PrintPreview, WritingHasContentsThenParagraphsInOrderChapterHasNoContents) {
  PrintRun r;
  r.run.ui.on_dialog("printprev", choose(2, 1));
  print_export_click(r.w());
  ASSERT_EQ(r.previewer.tab_count(), 1u);
  // This refers into the first tab's document and is last used before the second tab is added.
  const std::string& html = r.previewer.tabs()[0].document.html;
  // The contents first, then every paragraph of the writing in paragraph order.
  std::size_t at = 0;
  for (const char* s : {"Contents", "Book I", "Book II", "Book III", "Great art thou", "And man desires", "Of my boyhood",
                        "To Carthage"}) {
    // The search starts from the previous match, so a text that stands only before it is not found
    // and the order is checked along with the presence.
    std::size_t found = html.find(s, at);
    ASSERT_NE(found, std::string::npos) << s;
    at = found;
  }
  // This paragraph belongs to Summa, another writing.
  EXPECT_EQ(html.find("Whether God exists"), std::string::npos);
  EXPECT_TRUE(r.w().previewinit);
  EXPECT_TRUE(r.run.state.vars.logical("mnewtab"));
  EXPECT_EQ(r.previewer.toolbar_mode(), 2);
  EXPECT_EQ(r.previewer.new_tab_flags(), std::vector<bool>{true});
  EXPECT_EQ(r.previewer.modal_shows(), 1);

  // The chapter: its own paragraphs, without contents; a window already on show is not shown
  // modally again, and the document goes into a new tab.
  r.previewer.set_visible(true);
  // Called without the button or its dialog; the chapter is Book II, which PrintRun put on show.
  printchapter(r.w());
  ASSERT_EQ(r.previewer.tab_count(), 2u);
  const std::string& chapter = r.previewer.tabs()[1].document.html;
  EXPECT_EQ(r.previewer.tabs()[1].document.forms, std::vector<std::string>{"lstprevdet"});
  EXPECT_NE(chapter.find("Of my boyhood"), std::string::npos);
  EXPECT_EQ(chapter.find("Great art thou"), std::string::npos);
  EXPECT_EQ(chapter.find("Contents"), std::string::npos);
  EXPECT_EQ(r.previewer.modal_shows(), 1);
}

TEST(PrintPreview, OneSectionWritingAndMissingPreferencesRow) {
  {
    // The inner blocks end the first PrintRun before the second one replaces the library it refers
    // to.
    PrintRun r;
    r.w().showinvoiceform("200");  // Summa: one section
    printpreview(r.w());
    ASSERT_EQ(r.previewer.tab_count(), 1u);
    // A writing with a single section gets the paragraphs' report alone, as a chapter does.
    EXPECT_EQ(r.previewer.tabs()[0].document.forms, std::vector<std::string>{"lstprevdet"});
    EXPECT_NE(r.previewer.tabs()[0].document.html.find("Whether God exists"), std::string::npos);
  }
  {
    PrintRun r(false);  // no prefs row: the paragraphs' cursor is empty
    printpreview(r.w());
    ASSERT_EQ(r.previewer.tab_count(), 1u);
    EXPECT_EQ(r.run.session.area("parliste").reccount(), 0u);
    const std::string& html = r.previewer.tabs()[0].document.html;
    // Section titles still appear through the contents, while the paragraph text is gone with the
    // empty cursor.
    EXPECT_NE(html.find("Book III"), std::string::npos);
    EXPECT_EQ(html.find("Great art thou"), std::string::npos);
  }
}

TEST(PdaExport, WindowPageIsThePageOnShowAndAWebPageHasNothingToCopy) {
  PrintRun r;
  r.w().showinvoiceform("102");
  r.w().back();  // Book II on show again; Book III is the last recorded page
  // Only the path part of the browser's location names a file that read_file can open.
  const std::string on_show = platform::split_file_target(r.run.browser.location()).path;
  const fs::path out = r.folder() / "export" / "page.htm";
  r.run.ui.on_dialog("printprev", choose(1, 2));
  r.run.ui.save_answer(out);
  // The copy must equal the page on show byte for byte, not Book III's page, which was recorded
  // later.
  print_export_click(r.w());
  EXPECT_EQ(read_file(out), read_file(on_show));
  EXPECT_NE(read_file(out).find("Of my boyhood"), std::string::npos);

  // A web address on show: the user is told, nothing is written.
  r.run.browser.navigate("https://example.org/page");
  const fs::path out2 = r.folder() / "export" / "web.htm";
  // The dialog's user set above serves this second click too; only the file name is answered anew.
  r.run.ui.save_answer(out2);
  print_export_click(r.w());
  EXPECT_FALSE(fs::exists(out2));
  ASSERT_FALSE(r.run.ui.messages().empty());
  EXPECT_EQ(r.run.ui.messages().back(), "The page on show is not a file of the library, so there is nothing to copy.");
}

// An empty answer is the user cancelling the save dialog. That is no error, so no message appears,
// and the browser stays where it was.
TEST(PdaExport, CancelledSaveDialogWritesNothing) {
  for (int what : {1, 2, 3}) {
    PrintRun r;
    r.run.ui.on_dialog("printprev", choose(what, 2));
    r.run.ui.save_answer(std::nullopt);
    const std::size_t navigations = r.run.browser.navigations().size();
    print_export_click(r.w());
    EXPECT_EQ(r.run.browser.navigations().size(), navigations) << what;
    EXPECT_TRUE(r.run.ui.messages().empty()) << what;
    // is_empty throws for a folder that does not exist, so this also requires the export folder to
    // have been made.
    EXPECT_TRUE(fs::is_empty(r.folder() / "export")) << what;
  }
}

TEST(PdaExport, ExportsTheWritingOnShowNotTheWritingsListRow) {
  PrintRun r;
  // The Encyclopedia tab on Summa's section (as its own pages leave the window) while the
  // Writings tab's list still stands on Confessions.
  r.w().Pageframe1.active = 3;
  r.w().currentwritingid = 20;
  r.w().currentsectionid = 200;
  // The test proves something only while the list stands on a different writing than the window,
  // here 10 against 20.
  ASSERT_EQ(r.run.session.area("lstwritings").id("writingid"), 10);
  const fs::path out = r.folder() / "export" / "summa.htm";
  r.run.ui.on_dialog("printprev", choose(2, 2));
  r.run.ui.save_answer(out);
  print_export_click(r.w());
  std::string text = read_file(out);
  EXPECT_NE(text.find("Whether God exists"), std::string::npos);
  EXPECT_EQ(r.run.ui.shown(Shown::Kind::SaveFile)[0]->default_path, r.folder() / "export" / "Summa.HTM");
  // The export must leave the window on Summa and its section. The test sets no person itself, but
  // expects 2 afterwards.
  EXPECT_EQ(r.w().currentwritingid, 20);
  EXPECT_EQ(r.w().currentpersonid, 2);
  EXPECT_EQ(r.w().currentsectionid, 200);
}

// Blanks at the end of the book name are dropped and those inside become underscores, while the
// label keeps its blanks. The whole name is cut at 50 characters, extension included: the last
// case would be 36 + 1 + 15 + 4 = 56 long, so it loses its final six, on.htm.
TEST(PdaExport, BookFileNamesAndLabels) {
  struct Case {
    const char* label;
    const char* book;
    const char* file;
  } cases[] = {
      {"KJV", "Genesis", "KJV_Genesis.htm"},
      {"KJV", "1 Samuel  ", "KJV_1_Samuel.htm"},
      {"KJV", "Song of Solomon", "KJV_Song_of_Solomon.htm"},
      {"A Very Long Translation Label Indeed", "Song of Solomon", "A Very Long Translation Label Indeed_Song_of_Solom"},
  };
  for (const Case& c : cases) EXPECT_EQ(book_file_name(c.label, c.book), c.file) << c.book;
  EXPECT_EQ(translation_label("Bible - KJV    "), "KJV");
  // A title shorter than nine characters gives an empty label.
  EXPECT_EQ(translation_label("Bible"), "");
}

TEST(PdaExport, BibleTranslationWritesContentsAndOneFilePerBook) {
  BibleLibrary lib;
  // Translation labels come from titleshort's ninth character on.
  lib.lib.table("writings",
                {{"writingid", 'N', 10}, {"personid", 'N', 10}, {"titleshort", 'C', 60}, {"titlelong", 'C', 150},
                 {"rectype", 'C', 20}, {"web", 'C', 1}},
                {{Value(10), Value(1), Value("Essays"), Value("Essays on Reading"), Value("Essay"), Value("")},
                 {Value(811), Value(2), Value("Bible - KJV"), Value("The Holy Bible: King James Version"),
                  Value("Bible"), Value("")},
                 {Value(814), Value(3), Value("Bible - WEB"), Value("Modern English Bible"), Value("Bible"), Value("")}});
  // A book the translation lists without any chapter.
  lib.lib.table("books", {{"book", 'C', 20}, {"bookseq", 'N', 10}, {"otnt", 'C', 2}},
                {{Value("Genesis"), Value(1), Value("OT")}, {Value("Judges"), Value(7), Value("OT")},
                 {Value("1 Samuel"), Value(9), Value("OT")}, {Value("John"), Value(50), Value("NT")},
                 {Value("Jude"), Value(72), Value("NT")}});
  // The books are stored out of order on purpose for the check of the contents: their order has to
  // come from bookseq, 1, 7, 9, 50 and 72. The row of 814 belongs to the other translation and
  // must add no file.
  lib.lib.table("bbooks", {{"writingid", 'N', 10}, {"book", 'C', 20}},
                {{Value(811), Value("Jude")}, {Value(811), Value("Genesis")}, {Value(811), Value("John")},
                 {Value(811), Value("Judges")}, {Value(811), Value("1 Samuel")}, {Value(814), Value("John")}});
  add_print_files(lib.lib);
  // The reader is opened after the tables and templates above are in the folder.
  Reader r(lib.lib.folder());
  support::ScriptedPreviewer previewer;
  r.env.previewer = &previewer;
  MainWindow& w = *r.window;
  w.Pageframe1.active = 2;
  w.bible.showbibleform(w, "1004");  // KJV John 3
  ASSERT_EQ(w.currentwritingid, 811);

  const fs::path folder = lib.lib.folder() / "handheld";
  fs::create_directories(folder);
  const fs::path contents = folder / "kjv.htm";
  // From tab 2 the button opens a dialog of another name, but still a PrintDialog, so the same
  // option values apply.
  r.ui.on_dialog("bibleprev", [](platform::Dialog& d) {
    auto& p = dynamic_cast<PrintDialog&>(d);
    EXPECT_EQ(p.Optiongroup1.options[0], "Current Window Contents (Print Only)");
    p.Optiongroup1.value = 2;
    p.Optiongroup2.value = 2;
    p.continue_click();
  });
  // The answer names the contents file; the books' files are expected beside it, in a folder other
  // than export.
  r.ui.save_answer(contents);
  print_export_click(w);

  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().filename().string());
  // A directory is listed in no fixed order, hence the sort. It compares character codes, which
  // puts kjv.htm after the names in capitals.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"KJV_1_Samuel.htm", "KJV_Genesis.htm", "KJV_John.htm", "KJV_Jude.htm",
                                             "KJV_Judges.htm", "kjv.htm"}));
  // The contents leads to every book in canon order.
  std::string toc = read_file(contents);
  std::size_t at = 0;
  for (const char* f : {"KJV_Genesis.htm", "KJV_Judges.htm", "KJV_1_Samuel.htm", "KJV_John.htm", "KJV_Jude.htm"}) {
    // Each link must stand at or after the one before it, and the closing quote makes the whole
    // file name match.
    std::size_t found = toc.find(std::string("href=\"") + f + "\"", at);
    ASSERT_NE(found, std::string::npos) << f;
    at = found;
  }
  std::string jude = read_file(folder / "KJV_Jude.htm");
  EXPECT_NE(jude.find("Jude, the servant"), std::string::npos);
  EXPECT_EQ(jude.find("death of Joshua"), std::string::npos);  // Judges is not Jude
  // The link back is a bare file name, so it works as long as the books stay in the same folder as
  // the contents.
  EXPECT_NE(jude.find("href=\"kjv.htm\""), std::string::npos);
  std::string genesis = read_file(folder / "KJV_Genesis.htm");
  for (const char* s : {"Genesis 1", "In the beginning God", "Genesis 2", "heavens and the earth were finished"})
    EXPECT_NE(genesis.find(s), std::string::npos) << s;
  EXPECT_EQ(genesis.find("In the beginning, God created the heavens."), std::string::npos);  // WEB's verse
  // 1 Samuel is listed without a chapter: its file is still written, but holds no chapter heading.
  EXPECT_EQ(read_file(folder / "KJV_1_Samuel.htm").find("<h2>"), std::string::npos);
  // The last book was Jude; the browser shows it and the window stays on the translation.
  EXPECT_EQ(r.browser.location(), (folder / "KJV_Jude.htm").string());
  // The path kept is that of the last book written, not of the contents file the user named.
  EXPECT_EQ(w.exportfilepath, (folder / "KJV_Jude.htm").string());
  EXPECT_EQ(w.currentwritingid, 811);
  EXPECT_EQ(w.currentpersonid, 2);
  // Writing every book must not move the window off John 3, the section shown before the click.
  EXPECT_EQ(w.currentsectionid, 1004);
}

}  // namespace
}  // namespace tessarine::reader::testing
