// The search filter: the condition text the templates read, the rows the typed filter admits,
// and the spelled-out words.
#include <gtest/gtest.h>

#include <string>

#include "platform/variables.h"
#include "reader/search_filter.h"

namespace tessarine::reader {
namespace {

// Sets each named box through its member pointer. The boxes are flags, so the order they are
// listed in cannot affect the filter.
WritingsBoxes ticked(std::initializer_list<bool WritingsBoxes::*> boxes, bool extra_shown) {
  WritingsBoxes b;
  for (auto m : boxes) b.*m = true;
  b.extra_shown = extra_shown;
  return b;
}

// The texts are compared exactly, double and leading blanks included. Ticked categories form one
// "AND ( ... )" group joined by OR; browse mode then adds the writer, and the writing too when
// this_writing is set.
TEST(SearchFilter, WritingsFilterTexts) {
  using B = WritingsBoxes;
  struct Case {
    const char* name;
    WritingsBoxes boxes;
    char mode;
    // Matters in browse mode only: the first search-all case sets it and still gets no writer or
    // writing condition.
    bool this_writing;
    std::string text;
  };
  // The Saints text ends in mSaint=mSaint, which is true for every row, so ticking Saints lifts
  // the category limit.
  const Case cases[] = {
      {"search-all, Catechism and Popes", ticked({&B::ccc, &B::popes}, true), 'S', true,
       "AND ( (linkpar.book='CCC')  OR (linkpar.book='POPE') )"},
      {"search-all, nothing ticked", ticked({}, true), 'S', true, ""},
      {"browse, nothing ticked, Writing ticked", ticked({}, false), 'B', true, " AND personid=83 AND writingid=100"},
      {"browse, nothing ticked, Author ticked", ticked({}, false), 'B', false, " AND personid=83"},
      {"browse, Councils", ticked({&B::councils}, false), 'B', true,
       "AND ( (linkpar.book='EC' OR linkpar.book='CN')) AND personid=83 AND writingid=100"},
      // "Select All" ticks the hidden boxes too; while hidden they must not count.
      {"browse, hidden boxes ticked", ticked({&B::ccc, &B::canon, &B::dravik, &B::velmorant}, false), 'B', true,
       " AND personid=83 AND writingid=100"},
      {"search-all, Saints", ticked({&B::saints}, true), 'S', false,
       "AND ( (linkpar.book='CV') OR (linkpar.book<='CL' AND linkpar.book>='CD') OR mSaint=mSaint )"},
      {"search-all, Dravik and Velmorant", ticked({&B::dravik, &B::velmorant}, true), 'S', false,
       "AND ( linkpar.personid=467   OR linkpar.personid=83 )"},
      {"search-all, Early and Classics", ticked({&B::fathers, &B::classics}, true), 'S', false,
       "AND ( (linkpar.book>='EA' AND linkpar.book<='ED')  OR (linkpar.book='CV') OR (linkpar.book<='CL' AND "
       "linkpar.book>='CD') )"},
      {"search-all, Canon, Doctors, Non-Christian, Other", ticked({&B::canon, &B::doctors, &B::nonchristian, &B::other}, true),
       'S', false,
       "AND ( (linkpar.book='CODE')  OR (linkpar.book='ED' OR linkpar.book='CD')  OR (linkpar.book='OT') OR "
       "(linkpar.book='AP') OR (linkpar.book='PR') )"},
  };
  // The same writer, 83, and writing, 100, are passed for every case, so search-all texts also
  // show that they are left out.
  for (const Case& c : cases)
    EXPECT_EQ(writings_filter(c.boxes, c.mode, 83, 100, c.this_writing).text, c.text) << c.name;

  // Bookmarks give the same category group as search-all and take no mode, writer or writing.
  EXPECT_EQ(bookmarks_filter(ticked({&B::ccc, &B::popes}, true)).text,
            "AND ( (linkpar.book='CCC')  OR (linkpar.book='POPE') )");
  EXPECT_EQ(bookmarks_filter(ticked({}, false)).text, "");
  // The text is just this opening fragment; the limit to one writing is in the typed filter,
  // checked further down.
  EXPECT_EQ(encyclopedia_filter().text, "AND (");
}

// search_translation decides which half of the boxes counts: the current writing, or the ticked
// translations.
TEST(SearchFilter, BibleFilterTexts) {
  BibleBoxes b;
  b.ticked[0] = b.ticked[1] = true;  // NIV, NASB
  b.current_writingid = 3760;
  // It is on by default, so the two ticks are ignored and only the current writing is named.
  EXPECT_EQ(bible_filter(b).text, " AND writingid = 3760");
  b.search_translation = false;
  // Once it is off, the ticks count and the current writing does not: positions 0 and 1 give
  // writings 807 and 809.
  EXPECT_EQ(bible_filter(b).text, "AND ( writingid=807  OR writingid=809 )");
  b.ticked[0] = b.ticked[1] = false;
  // No tick gives no condition at all, not one that matches nothing.
  EXPECT_EQ(bible_filter(b).text, "");
  // Position 14 stands for writing 3758, so a writing id cannot be worked out from its position.
  b.ticked[14] = true;
  EXPECT_EQ(bible_filter(b).text, "AND ( writingid=3758 )");
}

// "CCCX" counts as CCC because the comparison stops after three characters, while "POP" is padded
// with a blank and so differs from POPE. "CLZ" is still within CD to CL, as only two characters
// are compared.
TEST(SearchFilter, BookCategoriesCompareAsFarAsTheShorterSide) {
  struct Case {
    const char* book;
    // A set of bits, since one code can belong to several categories: ED is both Doctors and
    // Early. The match is exact, so an extra bit fails too.
    std::uint16_t cats;
  };
  // Case matters: "Ec" of Ecclesiastes sorts after "ED", because lower-case letters follow
  // upper-case ones, and so falls outside EA to ED. The accented literal is split in two because a
  // hex escape would otherwise take in the C's after it.
  const Case cases[] = {
      {"CCC                 ", kCatCatechism},
      {"CCCX                ", kCatCatechism},
      {"CODE                ", kCatCanon},
      {"EC                  ", kCatCouncils | kCatEarly},
      {"ED                  ", kCatDoctors | kCatEarly},
      {"EB                  ", kCatEarly},
      {"EA                  ", kCatEarly},
      {"EE                  ", 0},
      {"CD                  ", kCatDoctors | kCatClassics},
      {"CL                  ", kCatClassics},
      {"CLZ                 ", kCatClassics},
      {"CM                  ", 0},
      {"CN                  ", kCatCouncils},
      {"CV                  ", kCatClassics},
      {"POPE                ", kCatPopes},
      {"POP                 ", 0},
      {"OT                  ", kCatNonChristian},
      {"AP                  ", kCatNonChristian},
      {"PR                  ", kCatOther},
      {"CATH                ", 0},
      {"Ecclesiastes        ", 0},
      {"Ephesians           ", 0},
      {"Colossians          ", 0},
      {"1 Corinthians       ", 0},
      {"\xC9" "CC                 ", 0},
      {"                    ", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(book_categories(c.book), c.cats) << c.book;
}

// Checks the filter applied to rows, which has to agree with the condition texts above. admits()
// takes a row's categories, writer and writing.
TEST(SearchFilter, TypedFilterFollowsTheBoxes) {
  using B = WritingsBoxes;
  // Genesis matches no category code, so such rows pass only through Saints, a writer or a
  // writing. CE lies between CD and CL, which makes it a classic.
  const std::uint16_t ccc = book_categories("CCC "), bible = book_categories("Genesis "),
                      classic = book_categories("CE  ");
  // Saints admits every row, the Bible's verses included.
  EXPECT_TRUE(writings_filter(ticked({&B::councils, &B::saints}, true), 'S', 0, 0, false).filter.admits(bible, 1, 2));
  // Browse mode keeps to the writer (and writing), whatever the category.
  ParagraphFilter browse = writings_filter(ticked({}, false), 'B', 83, 100, true).filter;
  // Writer and writing must both match; the next two checks change one at a time.
  EXPECT_TRUE(browse.admits(bible, 83, 100));
  EXPECT_FALSE(browse.admits(bible, 83, 101));
  EXPECT_FALSE(browse.admits(bible, 84, 100));
  // Browse mode on a Bible with categories ticked but not Saints finds nothing there.
  EXPECT_FALSE(writings_filter(ticked({&B::councils, &B::classics}, false), 'B', 83, 100, true)
                   .filter.admits(bible, 83, 100));
  // Hidden boxes do not widen a browse search.
  EXPECT_FALSE(writings_filter(ticked({&B::ccc, &B::popes}, false), 'B', 83, 100, false).filter.admits(ccc, 83, 7));
  // The same two boxes now count because they are shown. The zero writer and writing set no limit
  // in search-all mode.
  EXPECT_TRUE(writings_filter(ticked({&B::ccc, &B::popes}, true), 'S', 0, 0, false).filter.admits(ccc, 5, 7));
  // The single-writer boxes admit their writer's rows of any book.
  ParagraphFilter dravik = writings_filter(ticked({&B::dravik, &B::classics}, true), 'S', 0, 0, false).filter;
  // The boxes are joined by OR: the first row passes by its writer, the second by its category,
  // and the third has neither.
  EXPECT_TRUE(dravik.admits(bible, 467, 1));
  EXPECT_TRUE(dravik.admits(classic, 5, 1));
  EXPECT_FALSE(dravik.admits(ccc, 5, 1));

  BibleBoxes b;
  b.ticked[2] = true;  // KJV
  b.current_writingid = 814;
  // The current writing, 814, is admitted and the ticked one, 811, is not; turning
  // search_translation off swaps the two results.
  EXPECT_TRUE(bible_filter(b).filter.admits(bible, 1, 814));
  EXPECT_FALSE(bible_filter(b).filter.admits(bible, 1, 811));
  b.search_translation = false;
  EXPECT_TRUE(bible_filter(b).filter.admits(bible, 1, 811));
  EXPECT_FALSE(bible_filter(b).filter.admits(bible, 1, 814));
  // Only the writing decides here: a row with no category passes in 3663 and fails in 3662.
  EXPECT_TRUE(encyclopedia_filter().filter.admits(0, 1, 3663));
  EXPECT_FALSE(encyclopedia_filter().filter.admits(0, 1, 3662));
}

// Each character is upper-cased and followed by a blank. A blank in the word is treated alike, so
// three blanks part the Y and S of "holy spirit".
TEST(SearchFilter, SpelledOutWords) {
  struct Case {
    const char* word;
    const char* spelled;
  };
  const Case cases[] = {
      {"Grace", "G R A C E "},
      {"", ""},
      {"holy spirit", "H O L Y   S P I R I T "},
      {"\xE9t\xE9", "\xC9 T \xC9 "},  // accented letters upper-cased by the code page
      {"a1", "A 1 "},
  };
  for (const Case& c : cases) EXPECT_EQ(spell_out(c.word), c.spelled) << c.word;

  // Words are trimmed before they are spelled out, so a second word of blanks ends up empty in
  // both forms.
  SearchWords w = search_words("  Grace ", "   ");
  EXPECT_EQ(w.msearch1, "Grace");
  EXPECT_EQ(w.msearch3, "");
  EXPECT_EQ(w.mlsearch1, "G R A C E ");
  EXPECT_EQ(w.mlsearch3, "");

  platform::Variables vars;
  // An old value is planted to show that publish() replaces what an earlier search left behind.
  vars.set("mlsearch3", xbase::Value(std::string("OLD")));
  // The condition text goes into msearch2, between the two plain words in msearch1 and msearch3.
  publish(vars, search_words(" race", " peace "), "AND (");
  EXPECT_EQ(vars.str("msearch1"), "race");
  EXPECT_EQ(vars.str("msearch3"), "peace");
  EXPECT_EQ(vars.str("msearch2"), "AND (");
  EXPECT_EQ(vars.str("mlsearch1"), "R A C E ");
  EXPECT_EQ(vars.str("mlsearch3"), "P E A C E ");
}

}  // namespace
}  // namespace tessarine::reader
