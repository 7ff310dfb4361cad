// The Bible tab (page 2): the fifteen translation boxes and the two testament boxes narrow the
// translations and books; the three lists (translations, books, chapters) always hang together
// and every rebuild ends by showing the selected chapter through the section template. Also the
// "Parallel" and "Other Related Passages" blocks of a verse's references page.
//
// The tab's search controls are models here; the text search reads the boxes through
// search_boxes().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "reader/controls.h"
#include "reader/search_filter.h"

namespace tessarine::xbase {
class Table;
class WorkArea;
}  // namespace tessarine::xbase

namespace tessarine::reader {

class MainWindow;

// A translation box with the writing it stands for.
struct TranslationBox {
  CheckBox box;
  long long writingid = 0;
};

struct BibleTab : TabLabels, SearchControls {
  BibleTab();

  ListBox lstTranslations;  // lstTranslations' titleshort
  ListBox lstBooks;         // lstBooks' book
  ListBox lstChapters;      // lstChapters' subtitles, unsorted (reading order)
  Label lblTranslations{"Translations"};
  Label lblBooks{"Books"};
  Label lblChapters{"Chapters"};

  CheckBox chkOld{"Old Testament"};
  CheckBox chkNew{"New Testament"};

  // The fifteen translation boxes, in the order the tab shows them.
  TranslationBox chkNIV{{"NIV"}, 807};
  TranslationBox chkNASB{{"NASB"}, 809};
  TranslationBox chkKJV{{"KJV"}, 811};
  TranslationBox chkESV{{"ESV"}, 812};
  TranslationBox chkNRSV{{"NRSV"}, 813};
  TranslationBox chkWEB{{"WEB"}, 814};
  TranslationBox chkYOUNG{{"Young's"}, 815};
  TranslationBox chkNAB{{"NAB"}, 3649};
  TranslationBox chkDOUAY{{"Douay"}, 3650};
  TranslationBox chkRSV{{"RSV"}, 729};
  TranslationBox chkGreek{{"Greek"}, 3758};
  TranslationBox chkNKJV{{"NKJV"}, 3792};
  TranslationBox chkDarby{{"Darby"}, 3761};
  TranslationBox chkASV{{"ASV"}, 3760};
  TranslationBox chkVulgate{{"Vulgate"}, 3759};

  Button Command2{"Select All"};
  Button Command3{"Clear All"};
  Button cmdNextChapter{"Next Chapter"};
  Button cmdPreviousChapter{"Previous Chapter"};

  // The option group under the boxes: 1 "Search Translation" (the choice when the window
  // opens), 2 "Search All Selected".
  static constexpr const char* kSearchTranslation = "Search Translation";
  static constexpr const char* kSearchAllSelected = "Search All Selected";
  int optSearch = 1;

  std::array<TranslationBox*, 15> translation_boxes();
  // The boxes as the text search takes them; "Search Translation" keeps to the window's
  // current translation.
  BibleBoxes search_boxes(long long current_writingid);

  // --- events
  // The tab's Click.
  void click(MainWindow& window);
  // The window's start-up: all fifteen translation boxes ticked, both testaments clear.
  void reset_boxes(MainWindow& window);
  void translation_box_click(MainWindow& window);  // any translation box, after its value changed
  void testament_click(MainWindow& window);        // chkOld or chkNew, after its value changed
  void select_all_click(MainWindow& window);       // Command2
  void clear_all_click(MainWindow& window);        // Command3
  void translations_click(MainWindow& window, std::size_t recno);
  void books_click(MainWindow& window, std::size_t recno);
  void chapters_click(MainWindow& window, std::size_t recno);
  void next_chapter_click(MainWindow& window);      // cmdNextChapter
  void previous_chapter_click(MainWindow& window);  // cmdPreviousChapter
  void search_go_click(MainWindow& window);         // cmdSearchGo

  // --- the lists and the chapter page
  void gettranslations(MainWindow& window);
  void getbooks(MainWindow& window);
  void getchapters(MainWindow& window);
  void showbiblechapter(MainWindow& window);
  // The chapter page of a section (its id as URL-encoded text).
  void showbibleform(MainWindow& window, const std::string& plcSectionid);

  // The verse on which linkpar stands in every translation, with its related passages (HTML);
  // leaves linkpar on the same paragraph.
  std::string buildbiblelist(MainWindow& window);

 private:
  void build_books(MainWindow& window, long long writingid);
  void build_chapters(MainWindow& window, long long writingid, const std::string& book);
  void step_chapter(MainWindow& window, long direction);

  // The copies of every verse by book, chapter and verse, built once per state of linkpar.
  struct VerseIndex {
    const xbase::Table* table = nullptr;
    std::uint64_t generation = 0;
    bool hide_deleted = false;
    std::unordered_map<std::string, std::vector<std::size_t>> rows;
  };
  const std::vector<std::size_t>& verse_copies(xbase::WorkArea& linkpar, const std::string& key);
  VerseIndex verses_;
};

// Whether a section's title names a chapter of the book: the title is the book's name alone or
// the name followed by a blank ("Jude 1" belongs to "Jude", "Judges 1" does not).
bool chapter_of_book(std::string_view subtitle1, std::string_view book);

}  // namespace tessarine::reader
