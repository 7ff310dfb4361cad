/*
 * Fills three linked lists, translations to books to chapters, and shows the page of the chapter
 * they end on. A change in one list rebuilds the scratch tables of the lists below it, puts each
 * on its first row and ends in showbiblechapter, so the page follows the lists. showbibleform
 * gathers the page variables for "section.pgt" and records the section, writing and person now
 * shown in the window; step_chapter later starts from that recorded section. buildbiblelist stands
 * apart: it writes the HTML blocks for the verse that linkpar stands on, finding the verse's
 * copies through the search cache or the verse index kept here.
 */
#include "reader/bible_tab.h"

#include <algorithm>
#include <sstream>

#include "platform/page_engine.h"
#include "reader/link_dispatch.h"
#include "reader/main_window.h"
#include "reader/page_lookups.h"
#include "reader/search_tabs.h"
#include "xbase/query.h"
#include "xbase/table_walks.h"
#include "xbase/text.h"

namespace tessarine::reader {

namespace {

using xbase::Column;
using xbase::Query;
using xbase::Row;
using xbase::Value;
using platform::html_escape;
using platform::url_encode;

std::string digits(long long n) { return std::to_string(n); }

// Puts an area back on a row it stood on before (or past its end, where it stood there).
class KeepRow {
 public:
  // An area with no rows counts as past its end, and recno is not asked for there; 0 marks that no
  // row was kept.
  explicit KeepRow(xbase::WorkArea& a) : a_(a), eof_(a.eof() || a.reccount() == 0), recno_(eof_ ? 0 : a.recno()) {}
  ~KeepRow() { restore(); }
  // A kept row number that is now beyond the last record is treated like a position past the end.
  // An area without rows is left alone, since there is nothing to move to.
  void restore() {
    if (!eof_ && recno_ >= 1 && recno_ <= a_.reccount()) {
      a_.go(recno_);
    } else if (a_.reccount() > 0) {
      // The end position is reached by stepping once beyond the last row.
      a_.go_bottom();
      a_.skip(1);
    }
  }
  KeepRow(const KeepRow&) = delete;
  KeepRow& operator=(const KeepRow&) = delete;

 private:
  xbase::WorkArea& a_;
  // Must stay declared before recno_: members are initialised in declaration order, and recno_ is
  // worked out from this flag.
  bool eof_;
  std::size_t recno_;
};

// A verse's place as the verse index keys it: the book as stored, the chapter and the verse.
std::string verse_key(std::string_view book, double chapter, double verse) {
  // The separator keeps neighbouring numbers apart: without it chapter 1 verse 23 and chapter 12
  // verse 3 would both end in "123". The book is not trimmed or changed in case here, so both
  // sides of a look-up must pass it as the table stores it.
  std::string k(book);
  k += '\x1f';
  k += platform::number_text(chapter);
  k += '\x1f';
  k += platform::number_text(verse);
  return k;
}

// The opening of a block: a borderless table whose first row is the purple heading cell.
void block_head(std::ostringstream& out, const std::string& heading) {
  // Leaves the table open: the caller adds the two-column rows and writes the closing tag.
  out << "<table border=\"0\" class=\"body\">\n"
      << "<tr><td colspan=\"2\" align=\"center\" bgcolor=\"#640073\"><font color=\"#FFFFFF\" size=\"2\">"
      << heading << "</font></td></tr>\n";
}

// The writers' names by id (the version name of a parallel row).
std::string version_name(xbase::WorkArea& person, long long personid) {
  // The look-up moves the person area, so its row is put back on every return.
  KeepRow keep(person);
  if (!goto_id(person, "personid", personid)) return {};
  // Translation owners are named "Bible - " and the version's short name.
  std::string name = person.str("name");
  // The prefix is 8 characters long, so "Bible - KJV" gives "KJV". A name of 8 characters or fewer
  // has nothing after the prefix and gives an empty text.
  return xbase::trim(name.size() > 8 ? std::string_view(name).substr(8) : std::string_view());
}

}  // namespace

// Tells whether a chapter's title belongs to a book: the title must be the book's name alone, or
// the name followed by a blank. "John 3" belongs to "John", but "1 John 3" does not, as it starts
// otherwise, and a longer word that merely begins with "John" fails on the blank. Case matters,
// and an empty book name matches nothing.
bool chapter_of_book(std::string_view subtitle1, std::string_view book) {
  std::string_view title = xbase::trim_view(subtitle1);
  std::string_view name = xbase::trim_view(book);
  if (name.empty() || !title.starts_with(name)) return false;
  return title.size() == name.size() || title[name.size()] == ' ';
}

BibleTab::BibleTab() {
  lstTranslations.point("lsttranslations", "titleshort");
  lstBooks.point("lstbooks", "book");
  lstChapters.point("lstchapters", "subtitles");
}

std::array<TranslationBox*, 15> BibleTab::translation_boxes() {
  return {&chkNIV,   &chkNASB,  &chkKJV,   &chkESV,  &chkNRSV,  &chkWEB,  &chkYOUNG,  &chkNAB,
          &chkDOUAY, &chkRSV,   &chkGreek, &chkNKJV, &chkDarby, &chkASV,  &chkVulgate};
}

// Boxes are matched to kTranslations by writing id, not by position, so the order of
// translation_boxes() need not follow that table. A translation without a box of the same id keeps
// the default of its tick.
BibleBoxes BibleTab::search_boxes(long long current_writingid) {
  BibleBoxes b;
  for (std::size_t i = 0; i < 15; ++i)
    for (TranslationBox* t : translation_boxes())
      if (t->writingid == kTranslations[i].writingid) b.ticked[i] = t->box.value;
  b.search_translation = optSearch != 2;
  b.current_writingid = current_writingid;
  return b;
}

// --- events

void BibleTab::click(MainWindow& window) { gettranslations(window); }

// Ticks every translation and clears both testament boxes, which build_books reads as no limit by
// testament. The lists are not refilled here.
void BibleTab::reset_boxes(MainWindow&) {
  for (TranslationBox* t : translation_boxes()) t->box.value = true;
  chkOld.value = chkNew.value = false;
}

void BibleTab::translation_box_click(MainWindow& window) { gettranslations(window); }
void BibleTab::testament_click(MainWindow& window) { getbooks(window); }

void BibleTab::select_all_click(MainWindow& window) {
  for (TranslationBox* t : translation_boxes()) t->box.value = true;
  gettranslations(window);
}

// With nothing ticked gettranslations applies no limit, so this lists every Bible rather than
// none.
void BibleTab::clear_all_click(MainWindow& window) {
  for (TranslationBox* t : translation_boxes()) t->box.value = false;
  gettranslations(window);
}

// A row number out of range, or a list that is not open, leaves the list where it stands; the
// books are still refilled from that row.
void BibleTab::translations_click(MainWindow& window, std::size_t recno) {
  if (xbase::WorkArea* a = window.session().find(lstTranslations.alias); a && recno >= 1 && recno <= a->reccount())
    a->go(recno);
  getbooks(window);
}

void BibleTab::books_click(MainWindow& window, std::size_t recno) {
  if (xbase::WorkArea* a = window.session().find(lstBooks.alias); a && recno >= 1 && recno <= a->reccount())
    a->go(recno);
  getchapters(window);
}

// Unlike the two lists above, a bad row number ends the click with the page unchanged. The list
// must be moved before showbiblechapter runs, because that reads the section id from the list's
// current row.
void BibleTab::chapters_click(MainWindow& window, std::size_t recno) {
  auto& s = window.session();
  xbase::WorkArea* chapters = s.find(lstChapters.alias);
  if (!chapters || recno < 1 || recno > chapters->reccount()) return;
  chapters->go(recno);
  window.currentsectionid = chapters->id("sectionid");
  goto_id(open_area(s, "sections"), "sectionid", window.currentsectionid);
  showbiblechapter(window);
}

void BibleTab::next_chapter_click(MainWindow& window) { step_chapter(window, 1); }
void BibleTab::previous_chapter_click(MainWindow& window) { step_chapter(window, -1); }

void BibleTab::search_go_click(MainWindow& window) {
  bible_search_go(window);
}

// --- the lists

void BibleTab::gettranslations(MainWindow& window) {
  // Nothing is filled while the window is starting, so callers cannot count on the list tables
  // being open after this returns.
  if (window.test.starting()) return;
  auto& s = window.session();
  xbase::WorkArea& writings = open_area(s, "writings");
  open_area(s, "books");
  // The list controls are pointed at the permanent tables first, so they do not name a scratch
  // table while it is closed and rebuilt.
  lstTranslations.point("writings", "titleshort");
  lstBooks.point("books", "book");
  close_if_open(s, "lsttranslations");
  close_if_open(s, "lstbooks");

  std::vector<long long> ticked;
  for (TranslationBox* t : translation_boxes())
    if (t->box.value) ticked.push_back(t->writingid);
  {
    xbase::Session::SelectGuard keep(s);
    Query::from(writings)
        .where([&](const Row& r) {
          // The writings table holds more than Bibles, so the record type is tested before the
          // ticks.
          if (!xbase::search_equal(r.str("rectype"), "Bible")) return false;
          return ticked.empty() || std::find(ticked.begin(), ticked.end(), r.id("writingid")) != ticked.end();
        })
        .order_by({"titleshort"})
        .into_table(s, "lstTranslations", xbase::Durability::Scratch);
  }
  lstTranslations.point("lsttranslations", "titleshort");
  xbase::WorkArea& translations = s.area("lsttranslations");
  translations.go_top();
  // An empty list gives id 0, which is passed down so that the books and chapters are rebuilt too
  // instead of keeping the previous translation's rows.
  const long long writingid = translations.eof() ? 0 : translations.id("writingid");

  build_books(window, writingid);
  xbase::WorkArea& books = s.area("lstbooks");
  books.go_top();
  build_chapters(window, writingid, books.eof() ? std::string() : xbase::trim(books.str("book")));
  showbiblechapter(window);
  if (window.view.resize) window.view.resize();
}

// Refills from the translation lsttranslations stands on, without rebuilding that list, so the
// user's choice there is kept. A missing or finished list counts as writing id 0.
void BibleTab::getbooks(MainWindow& window) {
  auto& s = window.session();
  xbase::WorkArea& writings = open_area(s, "writings");
  open_area(s, "books");
  xbase::WorkArea& person = open_area(s, "person");
  lstBooks.point("books", "book");
  close_if_open(s, "lstbooks");

  xbase::WorkArea* translations = s.find("lsttranslations");
  const long long writingid = translations && !translations->eof() ? translations->id("writingid") : 0;
  goto_id(writings, "writingid", writingid);
  goto_id(person, "personid", writings.id("personid"));
  window.currentwritingid = writingid;
  window.currentpersonid = person.id("personid");

  build_books(window, writingid);
  xbase::WorkArea& books = s.area("lstbooks");
  books.go_top();
  build_chapters(window, writingid, books.eof() ? std::string() : xbase::trim(books.str("book")));
  showbiblechapter(window);
  if (window.view.resize) window.view.resize();
}

// Only the chapters are rebuilt; the translation and the book are read from the rows their lists
// stand on. With no book the name is empty and the chapter list comes out empty.
void BibleTab::getchapters(MainWindow& window) {
  auto& s = window.session();
  xbase::WorkArea* translations = s.find("lsttranslations");
  xbase::WorkArea* books = s.find("lstbooks");
  const long long writingid = translations && !translations->eof() ? translations->id("writingid") : 0;
  const std::string book = books && !books->eof() ? xbase::trim(books->str("book")) : std::string();
  build_chapters(window, writingid, book);
  showbiblechapter(window);
  if (window.view.resize) window.view.resize();
}

// Joins the translation's rows in bbooks to books by the book name, so a book is listed only where
// both tables have it. The order comes from bookseq, not from the alphabet.
void BibleTab::build_books(MainWindow& window, long long writingid) {
  auto& s = window.session();
  xbase::WorkArea& bbooks = open_area(s, "bbooks");
  xbase::WorkArea& books = open_area(s, "books");
  close_if_open(s, "lstbooks");
  // One testament box alone keeps to its testament; both, or neither, keep every book.
  const bool only_old = chkOld.value && !chkNew.value;
  // Old alone gives "OT" and New alone "NT"; with both ticked both flags are false, the same as
  // with neither.
  const bool only_new = chkNew.value && !chkOld.value;
  std::vector<Column> cols{xbase::as("bbooks.writingid", "writingid")};
  // The id is already taken from bbooks, so a field of that name in books is left out; otherwise
  // the result would have two columns called writingid.
  for (const auto& f : books.table().fields())
    if (!xbase::iequal(f.name, "writingid")) cols.push_back(xbase::as("books." + f.name, f.name));
  {
    xbase::Session::SelectGuard keep(s);
    Query::from(bbooks)
        .where([&](const Row& r) { return r.id("bbooks.writingid") == writingid; })
        .join(books, "book")
        .where([&](const Row& r) {
          if (only_old) return xbase::query_equal(r.str("books.otnt"), "OT");
          if (only_new) return xbase::query_equal(r.str("books.otnt"), "NT");
          return true;
        })
        .select(cols)
        .order_by({"bookseq"})
        .into_table(s, "lstBooks", xbase::Durability::Scratch);
  }
  lstBooks.point("lstbooks", "book");
  s.area("lstbooks").go_top();
}

void BibleTab::build_chapters(MainWindow& window, long long writingid, const std::string& book) {
  auto& s = window.session();
  if (!s.is_open("lstchapters")) open_area(s, "lstchapters2");
  xbase::WorkArea& sections = open_area(s, "sections");
  // The chapter list rests on lstchapters2 while lstchapters is closed and filled again.
  lstChapters.point("lstchapters2", "subtitles");
  close_if_open(s, "lstchapters");

  std::vector<Column> cols;
  for (const auto& f : sections.table().fields()) cols.emplace_back(f.name);
  cols.push_back(xbase::computed("subtitles", xbase::FieldDef{"subtitles", xbase::FieldType::Character, 100, 0},
                                 [](const Row& r) {
                                   std::string l = r.str("longsub");
                                   // Cut to the 100 characters of the column declared above.
                                   if (l.size() > 100) l.resize(100);
                                   return Value(l);
                                 }));
  {
    xbase::Session::SelectGuard keep(s);
    // Only the rows that the kept writing-id column puts near the translation are judged: a
    // click costs the same in a library of any size.
    std::vector<std::size_t> candidates;
    if (!book.empty()) candidates = xbase::rows_near(sections.shared_table(), "writingid", writingid);
    Query::from(sections, std::move(candidates))
        .where([&](const Row& r) {
          // The candidates are only rows near the wanted id, so the exact id is tested again here
          // along with the book.
          return !book.empty() && r.id("writingid") == writingid && chapter_of_book(r.str("subtitle1"), book);
        })
        .select(cols)
        .into_table(s, "lstChapters", xbase::Durability::Scratch);
  }
  lstChapters.point("lstchapters", "subtitles");
  s.area("lstchapters").go_top();
}

// --- the chapter page

void BibleTab::showbiblechapter(MainWindow& window) {
  auto& s = window.session();
  xbase::WorkArea* chapters = s.find("lstchapters");
  // An empty chapter list (a translation or book without chapters) shows the page of no
  // section: the template's frame without verses, rather than the last translation's chapter.
  const long long sectionid = chapters && !chapters->eof() ? chapters->id("sectionid") : 0;
  goto_id(open_area(s, "sections"), "sectionid", sectionid);
  showbibleform(window, digits(sectionid));
}

// Takes the section id as text, as links carry it. Everything shown is read from the section's row
// and the writing and person it leads to, so a chapter reached without the lists also updates the
// window's current ids.
void BibleTab::showbibleform(MainWindow& window, const std::string& plcSectionid) {
  auto& s = window.session();
  const long long id = link_number(plcSectionid);
  platform::Variables& vars = window.page_vars();
  // Cleared first so that an mnext left by an earlier page cannot survive when this chapter has no
  // neighbour in its translation.
  vars.clear();
  vars.set("lcSectionid", Value(id));
  window.currentsectionid = id;

  xbase::WorkArea& sections = open_area(s, "sections");
  xbase::WorkArea& writings = open_area(s, "writings");
  xbase::WorkArea& person = open_area(s, "person");
  const bool found = goto_id(sections, "sectionid", id);
  bool first_chapter = false, toc = false;
  const long long writingid = sections.id("writingid");
  window.currentwritingid = writingid;
  goto_id(writings, "writingid", writingid);
  vars.set("mweb", Value(writings.str("web")));
  goto_id(person, "personid", writings.id("personid"));
  window.currentpersonid = person.id("personid");
  vars.set("mwritingid", Value(writingid));
  vars.set("mpersonid", Value(window.currentpersonid));
  // The section template shows imgpath as the page's picture: a chapter shows its translation's
  // own, or none, never the portrait of the writer whose page came before.
  window.vars().set("imgpath", Value(portrait(s, person)));

  lblWriter.caption = xbase::trim(writings.str("titlelong"));
  lblTitle.caption = xbase::trim(sections.str("subtitle1"));

  if (found) {
    // The neighbours are found by stepping the sections area itself, so the chapter's record
    // number is kept to return to.
    const std::size_t chapter = sections.recno();
    sections.skip(1);
    if (!sections.eof() && sections.id("writingid") == writingid) {
      vars.set("mnext", Value(digits(sections.id("sectionid"))));
      toc = true;
    }
    // The step back must start from the chapter, not from the following row or the end of the
    // table.
    sections.go(chapter);
    sections.skip(-1);
    if (!sections.bof()) {
      // For sections 41, 42 and 43 of one translation, opening 42 sets mnext to "43" above and
      // then to "41" here. When the row before belongs to another writing, mnext stays "43" and
      // the first-chapter flag is set instead.
      if (sections.id("writingid") == writingid) {
        // The previous chapter wins over the next one when both are there.
        vars.set("mnext", Value(digits(sections.id("sectionid"))));
        toc = true;
      } else {
        first_chapter = true;
      }
    }
    // Back on the chapter, as the title below is read from the current row.
    sections.go(chapter);
  }
  vars.set("mFIRSTCHAP", Value(first_chapter));
  vars.set("mTOC", Value(toc));

  const std::string title = xbase::trim(sections.str("subtitle1"));
  // When the script gives no page, the browser keeps what it shows.
  if (std::optional<std::string> page = window.script_page("section.pgt", title)) window.navigate(*page);
}

void BibleTab::step_chapter(MainWindow& window, long direction) {
  auto& s = window.session();
  xbase::WorkArea& sections = open_area(s, "sections");
  // Starts from the recorded section rather than the area's current row, which other look-ups
  // move.
  if (!goto_id(sections, "sectionid", window.currentsectionid)) return;
  const long long writingid = sections.id("writingid");
  window.currentwritingid = writingid;
  sections.skip(direction);
  // Stepping stops at either end of the table and at the border of the translation. The page stays
  // as it was, and since currentsectionid is unchanged the next click starts from the same
  // chapter.
  if (sections.eof() || sections.bof() || sections.id("writingid") != writingid) return;
  const std::string id = digits(sections.id("sectionid"));
  window.page_vars().set("mnext", Value(id));
  window.page_vars().set("mTOC", Value(true));
  window.showinvoiceform(id);
}

// --- the blocks of the references page

const std::vector<std::size_t>& BibleTab::verse_copies(xbase::WorkArea& linkpar, const std::string& key) {
  // Gives the record numbers of a verse in ascending order, from an index built by one pass over
  // the table and kept between calls. The reference points into that index or at a shared empty
  // list, so it holds only until the index is next rebuilt.
  const xbase::Table& t = linkpar.table();
  const bool hide = linkpar.session().hide_deleted();
  // The index is good for one table, one generation of its contents and one setting for deleted
  // rows; a change in any of them rebuilds it.
  if (verses_.table != &t || verses_.generation != t.generation() || verses_.hide_deleted != hide) {
    verses_.rows.clear();
    const int book = t.field_index("book"), chapter = t.field_index("chapter"), verse = t.field_index("verse");
    if (book >= 0 && chapter >= 0 && verse >= 0) {
      for (std::size_t r = 1; r <= t.record_count(); ++r) {
        if (hide && t.deleted(r)) continue;
        std::string b = t.get(r, book).text();
        if (xbase::trim_view(b).empty()) continue;  // not a verse
        verses_.rows[verse_key(b, t.get(r, chapter).number(), t.get(r, verse).number())].push_back(r);
      }
    }
    // Recorded even when a column is missing, so a table without verses is not examined again on
    // each call.
    verses_.table = &t;
    verses_.generation = t.generation();
    verses_.hide_deleted = hide;
  }
  static const std::vector<std::size_t> none;
  auto it = verses_.rows.find(key);
  return it == verses_.rows.end() ? none : it->second;
}

std::string BibleTab::buildbiblelist(MainWindow& window) {
  auto& s = window.session();
  xbase::WorkArea& linkpar = open_area(s, "linkpar");
  xbase::WorkArea& person = open_area(s, "person");
  // The cross-reference look-ups below move linkpar, and the page needs it back on its verse; the
  // row is restored on every return.
  KeepRow keep(linkpar);
  if (linkpar.eof()) return {};
  // Copied now, because the area will stand on other verses before these values are used for the
  // last time.
  const std::string book = linkpar.str("book");
  const double chapter = linkpar.num("chapter"), verse = linkpar.num("verse");

  std::ostringstream out;
  block_head(out, "Parallel");
  const xbase::Table& t = linkpar.table();
  const int f_id = t.field_index("linkparid"), f_person = t.field_index("personid"), f_text = t.field_index("partext");
  // The search cache, once built, holds every row's verse: a look-up there spares reading the
  // whole table into the verse index.
  const std::string key = verse_key(book, chapter, verse);
  std::vector<std::size_t> copies;
  // The cache's hits are only candidates: each is compared by the full key, so this path picks
  // rows by the same test as the verse index.
  if (auto candidates = window.search_cache.verse_candidates(t, book, chapter, verse)) {
    const int f_book = t.field_index("book"), f_chapter = t.field_index("chapter"), f_verse = t.field_index("verse");
    const bool hide = s.hide_deleted();
    for (std::size_t r : *candidates)
      if (!(hide && t.deleted(r)) &&
          verse_key(t.get(r, f_book).text(), t.get(r, f_chapter).number(), t.get(r, f_verse).number()) == key)
        copies.push_back(r);
  } else {
    copies = verse_copies(linkpar, key);
  }
  for (std::size_t r : copies) {
    // Applies to rows from both paths. The verse on the page is not left out, so its own
    // translation appears among the parallels.
    if (!linkpar.visible(r)) continue;
    const long long id = t.get(r, f_id).integer();
    out << "<tr><td><font size=\"2\"><a href=\"lnkx://LinkParID/" << url_encode(digits(id)) << "\">"
        << html_escape(version_name(person, t.get(r, f_person).integer()))
        << "</a></font></td><td><font size=\"2\">" << html_escape(t.get(r, f_text).text()) << "</font></td></tr>\n";
  }
  out << "</table>\n";

  xbase::WorkArea& crossref = open_area(s, "crossref");
  std::vector<std::pair<long long, std::size_t>> related;  // linkparid2, record
  {
    const xbase::Table& c = crossref.table();
    const int cb = c.field_index("book"), cc = c.field_index("chapter"), cv = c.field_index("verse"),
              ci = c.field_index("linkparid2");
    // A library whose crossref table lacks one of these columns simply gets no related passages.
    if (cb >= 0 && cc >= 0 && cv >= 0 && ci >= 0)
      for (std::size_t r = 1; r <= c.record_count(); ++r) {
        if (!crossref.visible(r)) continue;
        // The same book as stored in fields of one width: an exact comparison.
        if (xbase::trim_view(c.get(r, cb).text()) != xbase::trim_view(book)) continue;
        if (c.get(r, cc).number() != chapter || c.get(r, cv).number() != verse) continue;
        // The record number is kept with the target so that the row's own book2 and chapter2 can
        // be read if the target is not found.
        related.push_back({c.get(r, ci).integer(), r});
      }
    // Sorted by target id; a stable sort leaves rows with the same target in table order, and such
    // repeats are all shown.
    std::stable_sort(related.begin(), related.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  // The heading is written only when there are rows, whereas the parallel block above always has
  // its heading.
  if (!related.empty()) {
    block_head(out, "Other Related Passages");
    const xbase::Table& c = crossref.table();
    for (const auto& [target, r] : related) {
      if (goto_id(linkpar, "linkparid", target)) {
        out << "<tr><td><font size=\"2\"><a href=\"lnkx://LinkParID/" << url_encode(digits(linkpar.id("linkparid")))
            << "\">" << html_escape(xbase::trim(linkpar.str("book"))) << ' '
            << platform::number_text(linkpar.num("chapter")) << "</a></font></td><td><font size=\"2\">"
            << html_escape(linkpar.str("partext")) << "</font></td></tr>\n";
      } else {
        // The passage is not in this library: its place as the cross-reference names it, without
        // a link that would lead nowhere.
        out << "<tr><td><font size=\"2\">" << html_escape(xbase::trim(c.get(r, "book2").text())) << ' '
            << platform::number_text(c.get(r, "chapter2").number()) << "</font></td><td></td></tr>\n";
      }
    }
    out << "</table>\n";
  }
  return out.str();
}

}  // namespace tessarine::reader
