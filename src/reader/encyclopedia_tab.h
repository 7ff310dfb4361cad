// The Encyclopedia tab (page 3): the library's encyclopedia (writing 3663), whose sections are
// its articles. An index of letter ranges (ency2), the articles of the chosen letter
// (lsttopics), an article's page, the contents page of a letter, Next and Previous, and a search
// that either finds articles by title ("Search Topics") or searches the articles' text
// ("Search Text").
#pragma once

#include <cstddef>
#include <string>

#include "reader/controls.h"

namespace tessarine::reader {

class MainWindow;

struct EncyclopediaTab : TabLabels, SearchControls {
  // The option group's values.
  static constexpr int kSearchTopics = 1;
  static constexpr int kSearchText = 2;
  static constexpr const char* kSearchTopicsCaption = "Search Topics";
  static constexpr const char* kSearchTextCaption = "Search Text";

  ListBox lstEncy;    // ency2's arange
  ListBox lstTopics;  // lsttopics' subtitle1
  Label lblEncy{"A to Z Index"};
  Label lblTopics{"Topics"};

  Button cmdNextChapter{"Next"};
  Button cmdPreviousChapter{"Previous"};
  Button cmdTableofContents{"Table of Contents"};

  int Optiongroup1 = kSearchTopics;

  // --- events
  // The tab's Click: the letter list, its first range and that range's first article.
  void click(MainWindow& window);
  void ency_click(MainWindow& window, std::size_t recno);    // a row chosen in lstEncy
  void topics_click(MainWindow& window, std::size_t recno);  // a row chosen in lstTopics
  void next_chapter_click(MainWindow& window);               // cmdNextChapter
  void previous_chapter_click(MainWindow& window);           // cmdPreviousChapter
  void table_of_contents_click(MainWindow& window);          // cmdTableofContents
  // A button of the option group: the value is the choice; the click only moves the focus.
  void option_click(MainWindow& window, int value);
  void search_go_click(MainWindow& window);                  // cmdSearchGo

  // --- the lists and pages
  // The articles of the letter range ency2 stands on, and the first of them.
  void showencrecord2(MainWindow& window);
  // The article lsttopics stands on.
  void showtopic(MainWindow& window);
  // The page of an article, or of any section by this road: section.pgt for a writing held
  // here, the first paragraph's own address for a writing read online.
  void showsection(MainWindow& window, long long sectionid);
  // The contents page of the current article's letter.
  void showenctoc(MainWindow& window);
  // The contents table (HTML) of the articles whose titles begin with the letter's first
  // character, as stored (case counts).
  std::string showenclist(MainWindow& window, const std::string& letter);
  // The results page of the text search, over linkpar2.
  void showencresults(MainWindow& window);
};

}  // namespace tessarine::reader
