/*
 * Turns tick boxes and typed words into what a search needs, in two forms built side by side. The
 * condition text is for the public variable msearch2, while ParagraphFilter does the actual
 * selecting and never reads the text. Book codes become category bits: book_categories gives a
 * paragraph's bits, the ticked boxes gather theirs in group_books, and admits looks for a common
 * bit. A changed condition therefore has to be changed in the text, in the filter and, for books,
 * in book_categories.
 */
#include "reader/search_filter.h"

#include <algorithm>

#include "common/library_ids.h"
#include "platform/variables.h"
#include "xbase/text.h"

namespace tessarine::reader {
namespace {

namespace ids = common::ids;

// A query's ordering of two texts: compared only as far as the shorter one reaches, by code value.
int query_compare(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so that characters above 127 sort after plain letters whether or not
    // the platform's char is signed.
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Since only the shared length counts, "EDX" equals "ED" and still lies between "EA" and "ED". An
// empty code equals everything and falls in every range.
bool eq(std::string_view book, std::string_view code) { return xbase::query_equal(book, code); }
bool between(std::string_view book, std::string_view low, std::string_view high) {
  return query_compare(book, low) >= 0 && query_compare(book, high) <= 0;
}

// The single-writer boxes' writers.
constexpr long long kDravik = 467;
// Both writers' numbers also stand in the condition texts of category_group and must be kept the
// same there.
constexpr long long kVelmorant = 83;

// Joins the condition texts: "AND (", each ticked box's text, ")"; the first condition then
// loses its "OR".
std::string group_text(const std::vector<const char*>& conditions) {
  // Each condition brings its own leading " OR". For " OR a" and " OR b" the joined text is "AND (
  // OR a OR b)", and the replacement makes it "AND ( a OR b)". With no condition the result is
  // "AND ()", which remove_empty_group takes out later.
  std::string t = "AND (";
  for (const char* c : conditions) t += c;
  t += ")";
  if (t.starts_with("AND ( OR")) t.replace(0, 8, "AND (");
  return t;
}

void remove_empty_group(std::string& t) {
  std::size_t at = t.find("AND ()");
  if (at != std::string::npos) t.erase(at, 6);
}

// Each entry states one condition twice, as text and as filter values. A personid of 0 means the
// box names no writer, and all marks a box that lifts the group's limits.
SearchFilter category_group(const WritingsBoxes& b) {
  struct Box {
    bool ticked;
    const char* text;
    std::uint16_t books;
    long long personid;
    bool all;
  };
  // These boxes count only while they are shown; a tick left in a hidden one is ignored.
  const bool extra = b.extra_shown;
  const Box boxes[] = {
      {extra && b.ccc, " OR (linkpar.book='CCC') ", kCatCatechism, 0, false},
      {extra && b.canon, " OR (linkpar.book='CODE') ", kCatCanon, 0, false},
      {b.councils, " OR (linkpar.book='EC' OR linkpar.book='CN')", kCatCouncils, 0, false},
      {b.doctors, " OR (linkpar.book='ED' OR linkpar.book='CD') ", kCatDoctors, 0, false},
      {b.fathers, " OR (linkpar.book>='EA' AND linkpar.book<='ED') ", kCatEarly, 0, false},
      {b.nonchristian, " OR (linkpar.book='OT') OR (linkpar.book='AP')", kCatNonChristian, 0, false},
      {b.other, " OR (linkpar.book='PR') ", kCatOther, 0, false},
      {b.popes, " OR (linkpar.book='POPE') ", kCatPopes, 0, false},
      {b.classics, " OR (linkpar.book='CV') OR (linkpar.book<='CL' AND linkpar.book>='CD') ", kCatClassics,
       0, false},
      // The "Saints" condition ends in a term that is always true (a variable compared with
      // itself): a ticked "Saints" box admits every paragraph.
      {b.saints,
       " OR (linkpar.book='CV') OR (linkpar.book<='CL' AND linkpar.book>='CD') OR mSaint=mSaint ",
       kCatClassics, 0, true},
      {extra && b.dravik, " OR linkpar.personid=467  ", 0, kDravik, false},
      {extra && b.velmorant, " OR linkpar.personid=83 ", 0, kVelmorant, false},
  };
  SearchFilter f;
  std::vector<const char*> texts;
  bool any = false, all = false;
  for (const Box& box : boxes) {
    if (!box.ticked) continue;
    any = true;
    texts.push_back(box.text);
    // Ticked boxes widen the choice: their bits are joined, and one common bit is enough in
    // admits.
    f.filter.group_books |= box.books;
    if (box.personid) f.filter.group_personids.push_back(box.personid);
    all = all || box.all;
  }
  // No tick at all means no limit, not an empty result.
  f.filter.group_all = !any || all;
  f.text = group_text(texts);
  return f;
}

}  // namespace

// The order is binding: bible_filter uses one index for the tick boxes, this table and its own
// condition texts. A row moved here without the other two would search the wrong translation.
const Translation kTranslations[15] = {
    {"chkNIV", "NIV", ids::kNiv},          {"chkNASB", "NASB", ids::kNasb},
    {"chkKJV", "KJV", ids::kKjv},          {"chkESV", "ESV", ids::kEsv},
    {"chkNRSV", "NRSV", ids::kNrsv},       {"chkWEB", "WEB", ids::kWeb},
    {"chkYOUNG", "Young's", ids::kYoungs}, {"chkNAB", "NAB", ids::kNab},
    {"chkDOUAY", "Douay", ids::kDouay},    {"chkRSV", "RSV", ids::kRsv},
    {"chkNKJV", "NKJV", ids::kNkjv},       {"chkDarby", "Darby", ids::kDarby},
    {"chkASV", "ASV", ids::kAsv},          {"chkVulgate", "Vulgate", ids::kVulgate},
    {"chkGreek", "Greek", ids::kGreek},
};

// One code can carry several bits. "ED" is in both Doctors and Early, because the range EA to ED
// includes its ends, and "CD" is in both Doctors and Classics.
std::uint16_t book_categories(std::string_view book) {
  std::uint16_t c = 0;
  if (eq(book, "CCC")) c |= kCatCatechism;
  if (eq(book, "CODE")) c |= kCatCanon;
  if (eq(book, "EC") || eq(book, "CN")) c |= kCatCouncils;
  if (eq(book, "ED") || eq(book, "CD")) c |= kCatDoctors;
  if (between(book, "EA", "ED")) c |= kCatEarly;
  if (eq(book, "OT") || eq(book, "AP")) c |= kCatNonChristian;
  if (eq(book, "PR")) c |= kCatOther;
  if (eq(book, "POPE")) c |= kCatPopes;
  if (eq(book, "CV") || between(book, "CD", "CL")) c |= kCatClassics;
  return c;
}

bool ParagraphFilter::admits(std::uint16_t book_cats, long long row_personid, long long row_writingid) const {
  // Writer and writing, when set, must match whatever the group says. Within the group a single
  // match is enough: a category bit, a listed writer or a listed writing.
  if (personid && row_personid != *personid) return false;
  if (writingid && row_writingid != *writingid) return false;
  if (group_all || (book_cats & group_books) != 0) return true;
  return std::find(group_personids.begin(), group_personids.end(), row_personid) != group_personids.end() ||
         std::find(group_writingids.begin(), group_writingids.end(), row_writingid) != group_writingids.end();
}

SearchFilter writings_filter(const WritingsBoxes& boxes, char mode, long long current_personid,
                             long long current_writingid, bool this_writing) {
  SearchFilter f = category_group(boxes);
  // With only the popes box ticked, writer 12 and writing 40, the text ends up as "AND (
  // (linkpar.book='POPE') ) AND personid=12 AND writingid=40". The this_writing flag has no effect
  // in other modes.
  if (mode == 'B') {
    f.text = xbase::trim(f.text) + " AND personid=" + std::to_string(current_personid);
    f.filter.personid = current_personid;
    if (this_writing) {
      f.text += " AND writingid=" + std::to_string(current_writingid);
      f.filter.writingid = current_writingid;
    }
  }
  // Done last, so it also works with the conditions added above: "AND () AND personid=12" becomes
  // " AND personid=12".
  remove_empty_group(f.text);
  return f;
}

SearchFilter bookmarks_filter(const WritingsBoxes& boxes) {
  SearchFilter f = category_group(boxes);
  remove_empty_group(f.text);
  return f;
}

SearchFilter bible_filter(const BibleBoxes& boxes) {
  SearchFilter f;
  // Entry i must name the same writing number as kTranslations[i], since the text comes from here
  // and the filter's id from there.
  static const char* const texts[15] = {
      " OR writingid=807 ",  " OR writingid=809 ",  " OR writingid=811 ",  " OR writingid=812 ",
      " OR writingid=813 ",  " OR writingid=814 ",  " OR writingid=815 ",  " OR writingid=3649 ",
      " OR writingid=3650 ", " OR writingid=729 ",  " OR writingid=3792 ", " OR writingid=3761 ",
      " OR writingid=3760 ", " OR writingid=3759 ", " OR writingid=3758 ",
  };
  std::vector<const char*> ticked;
  for (int i = 0; i < 15; ++i) {
    if (!boxes.ticked[i]) continue;
    ticked.push_back(texts[i]);
    f.filter.group_writingids.push_back(kTranslations[i].writingid);
  }
  f.filter.group_all = ticked.empty();
  f.text = group_text(ticked);
  if (boxes.search_translation) {
    // The current translation alone: the boxes are ignored.
    f.text = " AND writingid = " + std::to_string(boxes.current_writingid);
    // A fresh filter drops the translations gathered from the boxes above, so only the current
    // writing's id is set.
    f.filter = ParagraphFilter{};
    f.filter.writingid = boxes.current_writingid;
  }
  remove_empty_group(f.text);
  return f;
}

SearchFilter encyclopedia_filter() {
  SearchFilter f;
  f.text = "AND (";
  // The limit to the one writing is set in the filter alone; the text does not name it.
  f.filter.writingid = ids::kEncyclopedia;
  return f;
}

std::string spell_out(std::string_view word) {
  // Puts a blank after each letter, the last one included: "Abc" becomes "A B C ". That makes the
  // result twice as long as the word, hence the reserve. An empty word stays empty.
  std::string out;
  out.reserve(word.size() * 2);
  for (char c : word) {
    out += xbase::upper_char(c);
    out += ' ';
  }
  return out;
}

SearchWords search_words(std::string_view search_for, std::string_view and_word) {
  SearchWords w;
  // Trimming turns a word of blanks into an empty one, which the searches then refuse or, for the
  // second word, treat as not given.
  w.msearch1 = xbase::trim(search_for);
  w.msearch3 = xbase::trim(and_word);
  w.mlsearch1 = spell_out(w.msearch1);
  w.mlsearch3 = spell_out(w.msearch3);
  return w;
}

void publish(platform::Variables& vars, const SearchWords& words, const std::string& msearch2) {
  // All five variables are set on each call, so no word or filter text of an earlier search
  // survives, even when the new one is empty.
  for (const char* name : {"msearch1", "msearch2", "msearch3", "mlsearch1", "mlsearch3"})
    vars.set(name, xbase::Value(std::string()));
  vars.set("msearch1", xbase::Value(words.msearch1));
  vars.set("msearch3", xbase::Value(words.msearch3));
  vars.set("msearch2", xbase::Value(msearch2));
  vars.set("mlsearch1", xbase::Value(words.mlsearch1));
  vars.set("mlsearch3", xbase::Value(words.mlsearch3));
}

}  // namespace tessarine::reader
