// The Apologetics tab (page 5): doctrines with their quotations, and convert stories.
//
// Two modes, chosen by the option group and kept in the window's `doctrines` property. In the
// doctrines mode a category (lstdoccats) and a doctrine (lstdocs) give the doctrine page
// ("doctrine.pgt") with three blocks: the magisterial quotations, the supporting Bible passages
// and the early writers' quotations. In the convert-stories mode a former faith tradition
// (lsttrad) gives the convert page ("convert.pgt") with an excerpt and a link per story.
#pragma once

#include <cstddef>
#include <string>

#include "reader/controls.h"
#include "reader/page_road.h"

namespace tessarine::reader {

class MainWindow;

// The transient messages of the two pages.
inline const MergeMessages kDoctrineMessages{"Error loading writings...", "writings Load Failed..."};
inline const MergeMessages kConvertMessages{"Loading stories...", "StoriesLoad ..."};

// The longest excerpt of a story, and how many paragraphs after the first may add to it.
inline constexpr std::size_t kExcerptLength = 500;
inline constexpr int kExcerptMorePars = 3;

struct ApologeticsTab : TabLabels {
  // The option group's values.
  static constexpr int kDoctrines = 1;
  static constexpr int kConverts = 2;
  static constexpr const char* kDoctrinesCaption = "Catholic Doctrines in Scripture and History";
  static constexpr const char* kConvertsCaption = "Why These Folks Became Catholic";

  // The person whose writings hold the convert stories (data of the library).
  long long convert_writer = 525;

  int Optiongroup1 = kDoctrines;
  ListBox lstDoccats{"lstdoccats", "category"};
  ListBox lstdocs{"lstdocs", "descr"};
  ListBox lstConverts{"lsttrad", "faithtrad", false};
  Label lblCats{"Categories"};
  Label lblDocs{"Doctrines"};
  Label lblConverts{"Converts From...", false};

  // --- events
  // The tab's Click: the first category, then the doctrines or the convert stories.
  void click(MainWindow& window);
  // A button of the option group (1 doctrines, 2 convert stories).
  void option_click(MainWindow& window, int value);
  void doccats_click(MainWindow& window, std::size_t recno);   // a row chosen in lstDoccats
  void docs_click(MainWindow& window, std::size_t recno);      // a row chosen in lstdocs
  void converts_click(MainWindow& window, std::size_t recno);  // a row chosen in lstConverts

  // --- the lists and pages
  // The doctrines of the category lstdoccats stands on, and the first of them.
  void showdocs(MainWindow& window);
  // The doctrine page of the doctrine lstdocs stands on.
  void showdoctrine(MainWindow& window);
  // The three blocks of a doctrine page (HTML).
  std::string builddocmagq(MainWindow& window, long long docid);
  std::string builddocbible(MainWindow& window, long long docid);
  std::string builddocearly(MainWindow& window, long long docid);
  // The tradition list, and the first tradition's stories.
  void getconverts(MainWindow& window);
  // The convert page of the tradition lsttrad stands on.
  void showconvertform(MainWindow& window);
  // The story rows of lstConverts1 (HTML).
  std::string buildconvert(MainWindow& window);

 private:
  void show_doctrine_controls(bool doctrines_mode);
  void show_converts(MainWindow& window, const std::string& tradition);
};

// A story's excerpt from its section's paragraphs: the first paragraph's first 500 characters,
// joined by two blanks with up to three following paragraphs of the same section while shorter
// than 500, cut to 500, cut after the last "." and ended with "..". Also gives the first
// paragraph's id and address (0 and "" when the section has none).
struct StoryExcerpt {
  std::string text;
  long long linkparid = 0;
  std::string link1;
};
StoryExcerpt story_excerpt(MainWindow& window, long long sectionid);

}  // namespace tessarine::reader
