// Which paragraphs a text search looks at, worked out from the tabs' boxes.
//
// Each search keeps two forms of its filter: the condition text `msearch2`, which the results
// templates read and which is spelled exactly as the library's pages expect it, and a typed
// predicate that decides which rows qualify. The predicate is computed from the same boxes,
// never by reading the text back, and the search words never enter either form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessarine::platform {
class Variables;
}

namespace tessarine::reader {

// Book-code categories of a paragraph: one bit per category box whose code condition admits the
// paragraph's `book` ("Saints" shares the "Classics" codes).
enum BookCategory : std::uint16_t {
  kCatCatechism = 1u << 0,
  kCatCanon = 1u << 1,
  kCatCouncils = 1u << 2,
  kCatDoctors = 1u << 3,
  kCatEarly = 1u << 4,
  kCatNonChristian = 1u << 5,
  kCatOther = 1u << 6,
  kCatPopes = 1u << 7,
  kCatClassics = 1u << 8,
};

// The categories a stored `book` value (padded as the field holds it) belongs to. Codes compare
// as a query does: as far as the shorter side reaches, case-sensitively, by code value; so a
// Bible verse's mixed-case book name belongs to none.
std::uint16_t book_categories(std::string_view book);

// The Writings tab's category boxes (the Bookmarks tab's search reads the same boxes).
struct WritingsBoxes {
  bool ccc = false;           // chkCCC "Catechism"
  bool canon = false;         // chkCanon "Canon Law"
  bool councils = false;      // chkCouncils "Councils"
  bool doctors = false;       // chkDoctors "Doctors"
  bool fathers = false;       // chkFathers "Early"
  bool nonchristian = false;  // chkNonChristian "Non-Christian"
  bool other = false;         // chkOther "Other Christian"
  bool popes = false;         // chkPopes "Popes"
  bool classics = false;      // chkClassics "Classics"
  bool saints = false;        // chkSaints "Saints"
  bool dravik = false;        // chkDravik "Dravik"
  bool velmorant = false;     // chkVelmorant "Velmorant"
  // Whether the four search-all boxes ("Catechism", "Canon Law", "Dravik", "Velmorant") are
  // shown. They count only while shown: "Select All" ticks them in browse mode too, where the
  // user cannot see them, and they must not widen a browse search.
  bool extra_shown = false;
};

// The Bible tab's fifteen translation boxes, in the order their conditions are appended.
struct Translation {
  const char* box;  // control name
  const char* caption;
  long long writingid;
};
extern const Translation kTranslations[15];

struct BibleBoxes {
  bool ticked[15] = {};         // by the index of kTranslations
  bool search_translation = true;  // option "Search Translation" (else "Search All Selected")
  long long current_writingid = 0;  // the translation "Search Translation" keeps to
};

// The typed filter: a row qualifies when the group admits it and every restriction holds.
struct ParagraphFilter {
  bool group_all = true;                  // the group admits every row
  std::uint16_t group_books = 0;          // ...or a row of one of these categories
  std::vector<long long> group_personids;  // ...or a row of one of these writers
  std::vector<long long> group_writingids; // ...or a row of one of these writings
  std::optional<long long> personid;      // restriction to one writer
  std::optional<long long> writingid;     // restriction to one writing

  bool admits(std::uint16_t book_cats, long long row_personid, long long row_writingid) const;
  bool admits_everything() const { return group_all && !personid && !writingid; }
};

struct SearchFilter {
  std::string text;  // msearch2
  ParagraphFilter filter;
};

// The Writings tab's search: mode 'B' (browsing: keep to the writer, and to the writing when
// "Writing" is ticked) or 'S' (search-all).
SearchFilter writings_filter(const WritingsBoxes& boxes, char mode, long long current_personid,
                             long long current_writingid, bool this_writing);
// The Bookmarks tab's search: the Writings tab's boxes, no restriction to writer or writing.
SearchFilter bookmarks_filter(const WritingsBoxes& boxes);
SearchFilter bible_filter(const BibleBoxes& boxes);
// The encyclopedia's text search: its own writing only; the text stays "AND (".
SearchFilter encyclopedia_filter();

// A word spelled out for the templates: every character followed by a blank, in upper case.
std::string spell_out(std::string_view word);

// The five public search variables.
struct SearchWords {
  std::string msearch1, msearch3;  // the trimmed words
  std::string mlsearch1, mlsearch3;
};
SearchWords search_words(std::string_view search_for, std::string_view and_word);
// Declares the five variables, empties them, then fills them with the words and filter text.
void publish(platform::Variables& vars, const SearchWords& words, const std::string& msearch2);

}  // namespace tessarine::reader
