// The classic-book import against a loopback classic-book site serving a small contents page and
// chapter pages, over a library that holds the writer's other book.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/end_program.h"
#include "import/classic_book.h"
#include "import/page_processors.h"
#include "import/paragraph_merge.h"
#include "import_fixture.h"
#include "platform/sites.h"
#include "support/loopback_server.h"
#include "xbase/text.h"

namespace tessarine::import {
namespace {

namespace fs = std::filesystem;
using testing::document_page;
using testing::ImportLibrary;
using xbase::Value;

// ---------------------------------------------------------------------------------------------
// The trims per chapter, on ff rows as the page processor leaves them.

struct TrimCase {
  // The key of the trim: the test hands it to chapter_trim, which gives null for a name that has
  // no trim.
  const char* file;
  std::vector<std::string> paragraphs;
  // The rows left after the trim and the pack, in order. An empty list means no row is left, while
  // an empty string is a row that stays without text, as for "short" under part2c3.htm.
  std::vector<std::string> kept;
};

// Gives exactly k characters, k - 1 letters and a closing blank, so that a trim which drops k
// characters leaves just what the caller appends. For k = 49 that is 48 letters and one blank. k
// must be at least 1, since k - 1 is unsigned and would wrap for 0.
std::string furniture(std::size_t k) { return std::string(k - 1, 'n') + " "; }

class ClassicBookTrims : public ::testing::TestWithParam<TrimCase> {};

// Builds ff row by row without any page or server, so a failure here lies in the trim itself and
// not in the download or the page processor.
TEST_P(ClassicBookTrims, KeepTheChaptersText) {
  const TrimCase& c = GetParam();
  ImportLibrary f;
  f.createff();
  // The table is opened for exclusive use because the pack below rewrites it to remove deleted
  // rows.
  xbase::Table& ff = open_ff_exclusive(f.env).table();
  for (const std::string& p : c.paragraphs) rewrite(ff, ff.append_blank(), p);
  // A null trim leaves the rows as they are; part1c1.htmx and preface.htm take this path and keep
  // all their paragraphs.
  if (const ChapterTrim* t = chapter_trim(c.file)) apply_chapter_trim(ff, *t);
  // The trim takes whole paragraphs away by deleting their rows, so the pack has to come before
  // the texts and record numbers are compared.
  ff.pack();
  EXPECT_EQ(testing::texts(ff), c.kept);
  for (std::size_t r = 1; r <= ff.record_count(); ++r)
    EXPECT_EQ(xbase::trim(ff.get(r, "f1").text()), c.kept[r - 1]);  // f1 follows the trimmed text
}

// In a trim the first paragraph is deleted, shortened by a fixed count, or cut after its first two
// adjacent blanks; then the row that matches the cut text goes, with all rows after it. For
// part1c2.htm, 49 characters leave "Real one", "Part 1 Chapter 10" stays because the key is longer
// than "Part 1 Chapter 1", and "Part 1 Chapter 1" and "x" go. For part2c1.htm "Partial" is cut, so
// there the key matches as a mere beginning. appenb.htm loses its first paragraph and the opening
// of its second.
INSTANTIATE_TEST_SUITE_P(
    Chapters, ClassicBookTrims,
    ::testing::Values(
        // The cut text's closing blanks make it a test of the whole first slice.
        TrimCase{"intro.htm", {"Nav", "Body", "List of Books and more", "List of Books", "Tail"},
                 {"Body", "List of Books and more"}},
        TrimCase{"part1c1.htm", {"Nav", "Body", "List of Books"}, {"Body"}},
        TrimCase{"part1c2.htm", {furniture(49) + "Real one", "Part 1 Chapter 10", "Part 1 Chapter 1", "x"},
                 {"Real one", "Part 1 Chapter 10"}},
        TrimCase{"part1c3.htm", {furniture(48) + "Real", "Part 1 Chapter 2B"}, {"Real"}},
        TrimCase{"part1c4.htm", {furniture(47) + "Real", "Body", "Part 1 Chapter 5"}, {"Real", "Body"}},
        TrimCase{"part1c5a.htm", {furniture(39) + "Real", "Part 1 Chapter 6"}, {"Real"}},
        TrimCase{"part1c6.htm", {furniture(46) + "Real", "Part 1 Chapter 7"}, {"Real"}},
        TrimCase{"part1c7.htm", {"Nav  Real text", "Part 1 Chapter 8"}, {"Real text"}},
        // No two adjacent blanks: only the first character goes.
        TrimCase{"part1c8.htm", {"XReal text", "Part 1 Chapter 9"}, {"Real text"}},
        TrimCase{"part2c1.htm", {"Nav  Real", "Body", "Partial"}, {"Real", "Body"}},
        TrimCase{"part2c3.htm", {furniture(50) + "Real", "Part 2"}, {"Real"}},
        TrimCase{"conclusion.htm", {furniture(30) + "End", "List of Books"}, {"End"}},
        TrimCase{"appen.htm", {furniture(30) + "Appendix", "List of Books"}, {"Appendix"}},
        TrimCase{"appenb.htm", {"Nav", "Appendix nav. Real appendix", "List of Books"}, {"Real appendix"}},
        // File names are compared without regard to case.
        TrimCase{"PART1C7.HTM", {"Nav  Real", "Part 1 x"}, {"Real"}},
        // Without the cut text every paragraph after the first one's trim stays.
        TrimCase{"part1c2.htm", {furniture(49) + "Real", "Body", "Tail"}, {"Real", "Body", "Tail"}},
        // A first paragraph shorter than its drop becomes empty rather than failing.
        TrimCase{"part2c3.htm", {"short", "Body"}, {"", "Body"}},
        TrimCase{"appenb.htm", {"Nav only"}, {}},
        // The closing blanks of a key: a longer name passes no test and keeps everything.
        TrimCase{"part1c1.htmx", {"Nav", "Body", "List of Books"}, {"Nav", "Body", "List of Books"}},
        TrimCase{"preface.htm", {"Nav", "Body"}, {"Nav", "Body"}}));

// A chapter's name becomes both the end of the address that is requested and the name of the file
// under download/Everlast, so a name with a folder, a scheme, a query or a quote in it must be
// refused before either is built.
TEST(ClassicBookNames, OnlyPlainNamesOfTheBooksFolderArePages) {
  for (const char* ok : {"intro.htm", "part1c5a.htm", "a_b-c.html"}) EXPECT_TRUE(is_plain_chapter_name(ok)) << ok;
  for (const char* bad : {"", "..", "../../prefs.dbf", ".hidden", "sub/page.htm", "http://elsewhere.test/x.htm",
                          "page.htm?x=1", "a b.htm", "part1c2.htm\" class=\"x", "c:\\x.htm"})
    EXPECT_FALSE(is_plain_chapter_name(bad)) << bad;
  // The folder address keeps its closing slash, so a chapter's address is this text with the plain
  // name appended.
  EXPECT_EQ(chapter_folder_address("https://classics.example/everlast/tc-index.htm"),
            "https://classics.example/everlast/");
}

// ---------------------------------------------------------------------------------------------
// The whole routine.

struct Link {
  // Written into the page between double quotes with no escaping, so a quote in it ends the
  // attribute early; the test of left-out links relies on that.
  std::string href;
  // Written as raw HTML, so it may hold tags, which the import has to take out of the title.
  std::string text;
};

// A library with two writings, where Other Classic is the template that the new writing is copied
// from. The largest ids are 40 for writings, 700 for sections and 5000 for paragraphs, and each
// stands in the first row of its table. An import that took the last row's id plus one would
// therefore give 11, 651 and 4001 instead of 41, 701 and 5001.
class ClassicBook : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings are one object shared by the whole process, so they are kept here and put back
    // in TearDown; otherwise a later test would import Test Classic.
    saved = classic_book_settings();
    classic_book_settings() = ClassicBookSettings{"Test Classic", "Other Classic",
                                                  "https://classics.example/everlast/tc-index.htm"};
    // Sends the requests for the classics site to the loopback server. The addresses stored in
    // toc1 and sections still show the public form, which the tests check.
    platform::write_sites(f.lib.folder(), {{"classics", server.prefix()}});
    // The template's row differs from the new writing's in its titles and in web, so a plain copy
    // of the row would be noticed.
    f.lib.table("writings",
                {{"writingid", 'N', 10}, {"personid", 'N', 10}, {"titleshort", 'C', 60}, {"titlelong", 'C', 150},
                 {"rectype", 'C', 20}, {"web", 'C', 1}, {"routine", 'C', 30}, {"link", 'C', 200}, {"year", 'N', 6}},
                {{40, 1, "Zeta", "Zeta long", "Bible", "", "", "", 1},
                 {10, 553, "Other Classic", "Other Classic, the long title", "Classic", "Y", "tsother",
                  "https://classics.example/other.htm", 1925}});
    f.lib.table("sections",
                {{"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"subtitle1", 'C', 100}, {"longsub", 'C', 200},
                 {"sublink1", 'C', 200}, {"rectype", 'C', 20}, {"minid", 'N', 10}},
                {{700, 10, "Old chapter"}, {650, 40, "Genesis"}});
    f.linkpar({{5000, 700, 10, 553, "old text", 1, ""}, {4000, 650, 40, 1, "In the beginning", 1, ""}});
    // The link ../../prefs.dbf, taken from download/Everlast, would lead to this very file.
    f.lib.table("prefs", {{"newtab", 'C', 1}}, {{"Y"}});
    // Writer 553 has to be in this table: the import refuses a template whose writer is not found
    // here.
    f.lib.table("person", {{"personid", 'N', 10}, {"father1", 'C', 60}}, {{1, "Bible - Test"}, {553, "A Classic Writer"}});
  }
  void TearDown() override { classic_book_settings() = saved; }

  // The footer links come after the "List of Books" line, as links that belong to the site and not
  // to the book.
  void contents(const std::vector<Link>& links, const std::vector<Link>& footer = {}) {
    std::string html = "<html>\n<head><title>Contents</title></head>\n<body>\n<h1>The Test Classic</h1>\n";
    for (const Link& l : links) html += "<a href=\"" + l.href + "\">" + l.text + "</a><br>\n";
    html += "<p>List of Books</p>\n";
    for (const Link& l : footer) html += "<a href=\"" + l.href + "\">" + l.text + "</a><br>\n";
    server.page("/everlast/tc-index.htm", html + "</body>\n</html>\n");
  }
  void chapter(const std::string& file, const std::vector<std::string>& paragraphs) {
    server.page("/everlast/" + file, document_page("Chapter " + file, paragraphs));
  }
  std::size_t count(const char* table) { return f.session.use(table).table().record_count(); }
  // The rows of a table with a field holding the id, as (recno list).
  std::vector<std::size_t> rows_of(const char* table, const char* field, long long id) {
    // Goes through the table in record order, counting from 1, so front() and back() of the result
    // are the first and last rows that were added.
    xbase::Table& t = f.session.use(table).table();
    std::vector<std::size_t> out;
    for (std::size_t r = 1; r <= t.record_count(); ++r)
      if (t.get(r, field).integer() == id) out.push_back(r);
    return out;
  }

  ClassicBookSettings saved;
  // Declared before the library, so it is destroyed after it and the server outlives the session
  // that the import used.
  support::LoopbackServer server;
  ImportLibrary f;
};

// The full run over the twenty chapters that have a trim, from the registry lookup to the stored
// rows. Each page is built from its own trim, so the expected texts follow the trim table and need
// no numbers repeated here.
TEST_F(ClassicBook, TwentyChaptersBecomeSectionsAndTheirParagraphsANewWriting) {
  const std::vector<std::string> files = {
      "intro.htm",   "part1c1.htm", "part1c2.htm", "part1c3.htm", "part1c4.htm",    "part1c5a.htm", "part1c6.htm",
      "part1c7.htm", "part1c8.htm", "part2c1.htm", "part2c2.htm", "part2c3.htm",    "part2c4.htm",  "part2c5.htm",
      "part2c6.htm", "part2c7.htm", "part2c8.htm", "conclusion.htm", "appen.htm", "appenb.htm"};
  std::vector<Link> links;
  // The number stands in bold tags, so the title "Chapter 3" is found later only if the tags were
  // removed.
  for (std::size_t i = 0; i < files.size(); ++i) links.push_back({files[i], "Chapter <b>" + std::to_string(i + 1) + "</b>"});
  // other.htm is a plain name that would pass the name check; what keeps it from being fetched is
  // its place after appenb.htm. ../index.htm would cause a message if it were looked at, and the
  // run must end with none.
  contents(links, {{"../index.htm", "Home"}, {"other.htm", "Other books"}});
  for (const std::string& file : files) {
    const ChapterTrim* trim = chapter_trim(file);
    ASSERT_NE(trim, nullptr) << file;
    // Makes an opening that suits the kind of trim: exactly the dropped count of characters, or
    // two hard blanks that the page processor turns into the double blank, or a paragraph that is
    // deleted whole.
    std::string first = trim->first == ChapterTrim::First::Drop ? furniture(trim->drop) + file + " opens"
                        : trim->first == ChapterTrim::First::AfterDoubleBlank ? "Nav&nbsp;&nbsp;" + file + " opens"
                                                                              : "Navigation";
    std::vector<std::string> paragraphs = {first};
    // This trim deletes the first paragraph and shortens the second, so the text to be kept has to
    // stand behind "Appendix nav. " in the second.
    if (file == "appenb.htm") paragraphs.push_back("Appendix nav. appenb.htm opens");
    paragraphs.push_back(file + " body");
    // The page carries the cut text without its closing blanks; the fixed width of the ff field
    // supplies them again when the row is compared.
    paragraphs.push_back(xbase::trim(trim->cut));
    // Must not reach linkpar, since the cut takes the rows after the matching one as well.
    paragraphs.push_back("after the footer");
    chapter(file, paragraphs);
  }

  // Asked for in capitals and then found in small letters, because the registry's names are
  // compared without regard to case.
  ASSERT_TRUE(RoutineRegistry::global().has("TCEVERLAST"));
  EXPECT_TRUE((*RoutineRegistry::global().find("tceverlast"))(f.env));
  EXPECT_TRUE(f.ui.messages().empty());

  // The contents page, then each chapter in page order; nothing after the last appendix.
  std::vector<std::string> expected_requests = {"/everlast/tc-index.htm"};
  for (const std::string& file : files) expected_requests.push_back("/everlast/" + file);
  // Compares the whole list, so a page fetched twice, out of order or beyond the book fails as
  // well as a missing one.
  EXPECT_EQ(server.requests(), expected_requests);
  xbase::Table& toc1 = f.session.use("toc1").table();
  ASSERT_EQ(toc1.record_count(), 20u);
  // Row 3 belongs to files[2], since records count from 1 and the list from 0.
  EXPECT_EQ(xbase::trim(toc1.get(3, "link1").text()), "https://classics.example/everlast/part1c2.htm");
  EXPECT_EQ(xbase::trim(toc1.get(3, "subtitle1").text()), "Chapter 3");
  EXPECT_EQ(xbase::trim(toc1.get(3, "title1").text()), "part1c2.htm");
  EXPECT_TRUE(fs::exists(f.lib.folder() / "download" / "Everlast" / "tc.htm"));
  EXPECT_TRUE(fs::exists(f.lib.folder() / "download" / "Everlast" / "part2c8.htm"));

  // The writing: the template's row under the new id and titles, its text held locally.
  xbase::WorkArea& w = f.session.use("writings");
  ASSERT_EQ(w.reccount(), 3u);
  w.go(3);
  // One more than the largest id, 40, which is in row 1 and not in the last row.
  EXPECT_EQ(w.id("writingid"), 41);
  EXPECT_EQ(xbase::trim(w.str("titleshort")), "Test Classic");
  // The long title is replaced too; the template's own "Other Classic, the long title" must not
  // survive the copy.
  EXPECT_EQ(xbase::trim(w.str("titlelong")), "Test Classic");
  EXPECT_EQ(w.id("personid"), 553);
  EXPECT_EQ(xbase::trim(w.str("rectype")), "Classic");
  EXPECT_EQ(w.id("year"), 1925);
  // Still the template's link: the copy replaces the titles and the id but leaves this field.
  EXPECT_EQ(xbase::trim(w.str("link")), "https://classics.example/other.htm");
  // Compared untrimmed: the field is one character wide, so the template's "Y" has become a blank.
  EXPECT_EQ(w.str("web"), " ");

  // One section per chapter, after the largest section id.
  xbase::Table& sections = f.session.use("sections").table();
  // The two rows of the fixture and twenty new ones, so chapter r is found in row r + 2.
  ASSERT_EQ(sections.record_count(), 22u);
  for (std::size_t r = 1; r <= 20; ++r) {
    EXPECT_EQ(sections.get(r + 2, "sectionid").integer(), 700 + static_cast<long long>(r));
    EXPECT_EQ(sections.get(r + 2, "writingid").integer(), 41);
    EXPECT_EQ(xbase::trim(sections.get(r + 2, "subtitle1").text()), "Chapter " + std::to_string(r));
    EXPECT_EQ(xbase::trim(sections.get(r + 2, "longsub").text()), "Chapter " + std::to_string(r));
    EXPECT_EQ(xbase::trim(sections.get(r + 2, "sublink1").text()), "https://classics.example/everlast/" + files[r - 1]);
    EXPECT_EQ(xbase::trim(sections.get(r + 2, "rectype").text()), "Source");
  }

  // The paragraphs, trimmed of each page's furniture, numbered through the book.
  std::vector<std::string> expected_texts;
  // Chapters whose first paragraph is merely deleted give one text, their body; the other kinds
  // give the shortened opening before it.
  for (const std::string& file : files) {
    const ChapterTrim* trim = chapter_trim(file);
    if (trim->first == ChapterTrim::First::Drop || trim->first == ChapterTrim::First::AfterDoubleBlank ||
        trim->first == ChapterTrim::First::DeleteAndDropSecond)
      expected_texts.push_back(file + " opens");
    expected_texts.push_back(file + " body");
  }
  xbase::Table& lp = f.session.use("linkpar").table();
  std::vector<std::string> got;
  for (std::size_t r : rows_of("linkpar", "writingid", 41)) {
    got.push_back(xbase::trim(lp.get(r, "partext").text()));
    long long par = lp.get(r, "par").integer();
    // The text was added to got just before, so its size is the number this row should have: the
    // first row has par 1 and linkparid 5001. The number does not start again with a new chapter.
    EXPECT_EQ(par, static_cast<long long>(got.size()));
    EXPECT_EQ(lp.get(r, "linkparid").integer(), 5000 + par);
    EXPECT_EQ(xbase::trim(lp.get(r, "book").text()), "CL");
    // The year of the writing, copied from the template, serves as the sequence of its paragraphs.
    EXPECT_EQ(lp.get(r, "bookseq").integer(), 1925);
    EXPECT_EQ(lp.get(r, "personid").integer(), 553);
  }
  EXPECT_EQ(got, expected_texts);
  // intro.htm's body lies in the first new section, appenb.htm's in the last.
  EXPECT_EQ(lp.get(rows_of("linkpar", "writingid", 41).front(), "sectionid").integer(), 701);
  // The twentieth section, 700 + 20.
  EXPECT_EQ(lp.get(rows_of("linkpar", "writingid", 41).back(), "sectionid").integer(), 720);

  // The progress of each chapter, three times, and the closing phase.
  std::vector<std::string> transients = f.ui.transients();
  // Exactly three, so a step that is skipped or shown once more is noticed.
  EXPECT_EQ(std::count(transients.begin(), transients.end(), "3 of 20--Chapter 3"), 3);
  EXPECT_NE(std::find(transients.begin(), transients.end(), "Final Phase Adding Test Classic"), transients.end());
  EXPECT_EQ(f.ui.transient_text(), "Done");
}

TEST_F(ClassicBook, ParagraphsAreNumberedThroughTheBookAndASecondRunAddsNothing) {
  contents({{"one.htm", "Chapter One"}, {"two.htm", "Chapter Two"}, {"appenb.htm", "Appendix"}});
  // one.htm and two.htm have no trim of their own, so all their labels arrive: 30 numbered from 1
  // and 40 numbered from 31.
  chapter("one.htm", testing::labels(30, 1));
  chapter("two.htm", testing::labels(40, 31));
  chapter("appenb.htm", {"Nav", "Appendix nav. Real appendix", "List of Books"});
  ASSERT_TRUE(tceverlast(f.env));

  std::vector<std::size_t> rows = rows_of("linkpar", "writingid", 41);
  // 30 + 40 + 1: of the appendix's three paragraphs only the second is left, in shortened form.
  ASSERT_EQ(rows.size(), 71u);
  xbase::Table& lp = f.session.use("linkpar").table();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(lp.get(rows[i], "linkparid").integer(), 5001 + static_cast<long long>(i));
    // Rows 0 to 29 belong to the first chapter, 30 to 69 to the second and row 70 to the appendix,
    // while linkparid runs on across these borders.
    EXPECT_EQ(lp.get(rows[i], "sectionid").integer(), i < 30 ? 701 : i < 70 ? 702 : 703) << i;
  }
  EXPECT_EQ(xbase::trim(lp.get(rows[69], "partext").text()), "R0070 alpha");
  EXPECT_EQ(xbase::trim(lp.get(rows[70], "partext").text()), "Real appendix");

  // A second run fetches and processes every page again and stops at the book already there.
  const std::size_t requests = server.requests().size(), writings = count("writings"), sections = count("sections"),
                    paragraphs = count("linkpar");
  // Clears what the first run showed, so the check for messages below concerns the second run
  // alone.
  f.ui.clear_record();
  EXPECT_TRUE(tceverlast(f.env));
  // The server's log goes on from the first run; twice the count means that no page was taken from
  // the copies on disk.
  EXPECT_EQ(server.requests().size(), 2 * requests);
  EXPECT_TRUE(f.ui.messages().empty());
  EXPECT_EQ(count("writings"), writings);
  EXPECT_EQ(count("sections"), sections);
  EXPECT_EQ(count("linkpar"), paragraphs);
  // 71 and not 142, so the second run empties ff before it fills it.
  EXPECT_EQ(count("ff"), 71u);  // the whole book stays in ff
}

TEST_F(ClassicBook, ParagraphsGoToTheFirstSectionWhoseTitleBeginsWithTheirChapters) {
  // "Chapter One" begins the earlier "Chapter One Again"; an empty title begins every title.
  contents({{"one.htm", "Chapter One Again"}, {"two.htm", "Chapter One"}, {"three.htm", ""},
            {"appenb.htm", "Appendix"}});
  chapter("one.htm", {"first"});
  chapter("two.htm", {"second"});
  chapter("three.htm", {"third"});
  chapter("appenb.htm", {"Nav", "Appendix nav. Real appendix"});
  ASSERT_TRUE(tceverlast(f.env));
  xbase::Table& lp = f.session.use("linkpar").table();
  std::vector<long long> got;
  for (std::size_t r : rows_of("linkpar", "writingid", 41)) got.push_back(lp.get(r, "sectionid").integer());
  // "first" goes to 701 by its own title, "second" because "Chapter One" begins "Chapter One
  // Again", and "third" because the empty title matches the first section. "Appendix" begins no
  // earlier title and reaches its own section, 704. Sections 702 and 703 stay without paragraphs.
  EXPECT_EQ(got, (std::vector<long long>{701, 701, 701, 704}));
  EXPECT_EQ(rows_of("sections", "writingid", 41).size(), 4u);  // every chapter keeps its section
}

TEST_F(ClassicBook, ABookAlreadyInTheLibraryIsFetchedButNotAddedAgain) {
  // Replaces the fixture's table with one that already holds Test Classic under the same writer,
  // as writing 12.
  f.lib.table("writings", {{"writingid", 'N', 10}, {"personid", 'N', 10}, {"titleshort", 'C', 60}},
              {{10, 553, "Other Classic"}, {12, 553, "Test Classic"}});
  contents({{"one.htm", "One"}, {"appenb.htm", "Appendix"}});
  chapter("one.htm", {"first"});
  chapter("appenb.htm", {"Nav", "Appendix nav. Real appendix"});
  EXPECT_TRUE(tceverlast(f.env));
  // The contents page and two chapters: whether the book is already there is decided after the
  // pages are fetched. Finding it counts as success and gives no message.
  EXPECT_EQ(server.requests().size(), 3u);
  EXPECT_TRUE(f.ui.messages().empty());
  EXPECT_EQ(count("writings"), 2u);
  EXPECT_EQ(count("sections"), 2u);
  EXPECT_EQ(count("linkpar"), 2u);
}

// A writing copied from no template, or from one without a writer, would be listed under nobody.
TEST_F(ClassicBook, WithoutTheTemplateOrItsWriterNothingIsFetchedOrAdded) {
  struct Case {
    const char* what;
    std::string template_title;
    long long template_writer;
    const char* message_ends;
  };
  // The first case finds no row with the title. The second finds the row but with writer 0, and
  // the third finds a writer number that the person table lacks, which gives the same message as
  // no writer.
  const Case cases[] = {
      {"no such writing", "No Such Book", 553, "at all."},
      {"the template's writer cleared", "Other Classic", 0, "with a writer."},
      {"the template's writer not in the library", "Other Classic", 999, "with a writer."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    classic_book_settings().template_title = c.template_title;
    f.lib.table("writings", {{"writingid", 'N', 10}, {"personid", 'N', 10}, {"titleshort", 'C', 60}},
                {{10, c.template_writer, "Other Classic"}});
    contents({{"one.htm", "One"}, {"appenb.htm", "Appendix"}});
    chapter("one.htm", {"first"});
    chapter("appenb.htm", {"Nav", "Appendix nav. Real appendix"});
    // The messages pile up over the rounds, so each round is measured against the count before it.
    const std::size_t before = f.ui.messages().size();
    EXPECT_FALSE(tceverlast(f.env));
    ASSERT_EQ(f.ui.messages().size(), before + 1);
    const std::string m = f.ui.messages().back();
    EXPECT_NE(m.find("Test Classic was not imported"), std::string::npos) << m;
    EXPECT_NE(m.find("\"" + c.template_title + "\""), std::string::npos) << m;
    EXPECT_TRUE(m.ends_with(c.message_ends)) << m;
    // The log is never cleared between the rounds, so an empty list shows that the template is
    // checked before the contents page is requested in all three cases.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(count("writings"), 1u);
    EXPECT_EQ(count("sections"), 2u);
    EXPECT_EQ(count("linkpar"), 2u);
    // Closes the tables so that the next round can write a new writings table in their place.
    f.session.close_all();
  }
}

// A contents page that did not arrive, or is not the book's, stops before any chapter is fetched.
struct ContentsStop {
  // Used as the test's name by the generator below, so it may hold only letters, digits and
  // underscores.
  const char* name;
  // If false, the server answers 404 for the contents page and links is not used.
  bool served;
  std::vector<Link> links;
  const char* message_holds;
};

// The fixture already derives from Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in Test a second time.
class ClassicBookContents : public ClassicBook, public ::testing::WithParamInterface<ContentsStop> {};

TEST_P(ClassicBookContents, StopsWithAMessageAndAddsNothing) {
  const ContentsStop& c = GetParam();
  if (c.served)
    contents(c.links);
  else
    server.status("/everlast/tc-index.htm", 404);
  // An earlier run's contents page must not pass for this one.
  f.lib.file("download/Everlast/tc.htm", "<a href=\"one.htm\">One</a>\n<a href=\"appenb.htm\">A</a>\n");
  // Both chapters are served, so a run that went on from the stale contents page would succeed in
  // fetching them and show up in the list of requests.
  chapter("one.htm", {"first"});
  chapter("appenb.htm", {"Nav", "Second"});

  EXPECT_FALSE(tceverlast(f.env));
  ASSERT_FALSE(f.ui.messages().empty());
  // The last message is the one that gives the reason; others, such as one about left-out links,
  // may come before it.
  const std::string last = f.ui.messages().back();
  EXPECT_NE(last.find(c.message_holds), std::string::npos) << last;
  EXPECT_NE(last.find("Nothing was imported"), std::string::npos) << last;
  EXPECT_EQ(server.requests(), std::vector<std::string>{"/everlast/tc-index.htm"});
  EXPECT_EQ(count("writings"), 2u);
  EXPECT_EQ(count("sections"), 2u);
  EXPECT_EQ(count("linkpar"), 2u);
}

// appenb.htm marks the end of the book's links, so a list without it is refused even when its
// names are plain. In the third case the one link has a query and is left out, which leaves no
// chapter.
INSTANTIATE_TEST_SUITE_P(
    Pages, ClassicBookContents,
    ::testing::Values(ContentsStop{"Missing", false, {}, "could not be downloaded: 404 Not Found"},
                      ContentsStop{"NoLastAppendix", true, {{"one.htm", "One"}, {"two.htm", "Two"}}, "appenb"},
                      ContentsStop{"OnlyUnsafeLinks", true, {{"appenb.htm?x=1", "Appendix"}}, "lists no chapter"}),
    [](const ::testing::TestParamInfo<ContentsStop>& i) { return std::string(i.param.name); });

TEST_F(ClassicBook, LinksOutsideTheBooksFolderAreLeftOutWithAMessage) {
  contents({{"../../prefs.dbf", "Trap"},
            {"one.htm", "One"},
            {"http://elsewhere.test/x.htm", "Elsewhere"},
            {"sub/page.htm", "Deeper"},
            {"two.htm\" class=\"x", "With attributes"},
            {"appenb.htm", "Appendix"}});
  chapter("one.htm", {"first"});
  chapter("appenb.htm", {"Nav", "Appendix nav. Real appendix"});
  // Taken before the run, so that a page saved over this file through the first link would change
  // the size.
  const auto prefs_before = fs::file_size(f.lib.path("prefs.dbf"));

  ASSERT_TRUE(tceverlast(f.env));
  // One message names all the left-out links together, and the run still succeeds with the other
  // two.
  ASSERT_EQ(f.ui.messages().size(), 1u);
  // Each link as the page wrote it, without the quote that closed it.
  EXPECT_TRUE(f.ui.messages()[0].ends_with(
      " were left out: ../../prefs.dbf, http://elsewhere.test/x.htm, sub/page.htm, two.htm\" class=\"x"))
      << f.ui.messages()[0];
  EXPECT_EQ(server.requests(),
            (std::vector<std::string>{"/everlast/tc-index.htm", "/everlast/one.htm", "/everlast/appenb.htm"}));
  EXPECT_EQ(fs::file_size(f.lib.path("prefs.dbf")), prefs_before);
  // The left-out links get no row in toc1, and so no section either.
  EXPECT_EQ(count("toc1"), 2u);
  EXPECT_EQ(rows_of("sections", "writingid", 41).size(), 2u);
}

TEST_F(ClassicBook, AChapterPageThatDidNotArriveEndsTheRunBeforeAnythingIsAdded) {
  contents({{"one.htm", "One"}, {"two.htm", "Two"}, {"appenb.htm", "Appendix"}});
  chapter("one.htm", {"first"});
  server.status("/everlast/two.htm", 404);
  chapter("appenb.htm", {"Nav", "Second"});
  // An earlier run's copy of the page is not read in its place.
  f.lib.file("download/Everlast/two.htm", "<p>stale</p>\n");
  // Unlike a bad contents page, which makes the routine return false, a missing chapter ends the
  // program by an exception, after its message.
  EXPECT_THROW(tceverlast(f.env), common::EndProgram);
  ASSERT_EQ(f.ui.messages().size(), 1u);
  EXPECT_NE(f.ui.messages()[0].find("two.htm not found"), std::string::npos);
  // one.htm had already arrived, yet the tables hold just the fixture's rows, because the
  // additions wait until the chapters have been read.
  EXPECT_EQ(count("writings"), 2u);
  EXPECT_EQ(count("sections"), 2u);
  EXPECT_EQ(count("linkpar"), 2u);
}

}  // namespace
}  // namespace tessarine::import
