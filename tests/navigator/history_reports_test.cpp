// The history, doctrine, image, Mass and Top 50 codes on the navigator's small library with a
// few periods, events, doctrines with their quotations, and pictures.
#include <gtest/gtest.h>

#include "navigator_fixture.h"

namespace tessarine::navigator {
namespace {

using testing::NavigatorLibrary;
using Strings = std::vector<std::string>;

// Adds to the navigator's library the tables these reports read, tied together by ids: linkpar
// rows carry a section, writing and person, docref, doclink and eventref rows lead to linkpar, and
// eventim pairs events with images. One paragraph can serve several codes, so changing a row here
// can shift the expected values of cases that look unrelated.
struct HistoryLibrary : NavigatorLibrary {
  // The base part is constructed first, so lib is ready when these tables go into it. Several
  // tables hold their rows out of the order the cases expect, so a report that merely kept table
  // order would fail. A row may stop before the last field.
  HistoryLibrary() {
    // The menuname of row 40 is the text expected as the caption of code 40.
    lib.table("master", {{"masterid", 'N', 10}, {"group", 'C', 30}, {"menuname", 'C', 60}}, {{40, "Apologetics", "Doctrines"}});
    // Person 1 has writings 10, 16 and 3711, person 2 has writing 12. Code 136 with key 1 depends
    // on this split: paragraph 1300 is quoted for Baptism too, but belongs to person 2 and stays
    // out.
    lib.table("writings",
              {{"writingid", 'N', 10}, {"personid", 'N', 10}, {"titleshort", 'C', 60}, {"titlelong", 'C', 150},
               {"rectype", 'C', 20}, {"web", 'C', 1}, {"year", 'N', 6}, {"note", 'C', 100}},
              {{10, 1, "Confessions", "Confessions", "Early Church", "", 400, ""},
               {12, 2, "Letter", "Letter to the Corinthians", "Encyclical", "", 96, "A letter"},
               {16, 1, "Bible A", "Bible Version A", "Bible", "", 1, ""},
               {3711, 1, "Mass", "The Mass", "Liturgy", "", 1570, ""}});
    lib.table("sections", {{"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"subtitle1", 'C', 100}},
              {{100, 10, "Book One"}, {120, 12, "Chapter 5"}, {160, 16, "Matthew 1"}, {900, 3711, "Kyrie"},
               {901, 3711, "Gloria"}, {130, 12, "CCC 1213"}});
    // Paragraph 9001 is stored before 9000, yet code 47 must list 9000 first.
    lib.table("linkpar",
              {{"linkparid", 'N', 10}, {"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"personid", 'N', 10},
               {"partext", 'M'}, {"book", 'C', 20}, {"chapter", 'N', 5}, {"verse", 'N', 5}, {"abbrev", 'C', 10},
               {"link1", 'C', 200}, {"refind", 'C', 1}},
              {{1000, 100, 10, 1, "Our heart is restless.", "EA"},
               {1200, 120, 12, 2, "Faith is a gift.", "POPE"},
               {1300, 130, 12, 2, "Baptism is the door.", "CCC"},
               {1600, 160, 16, 1, "Verse one.", "Matthew", 1, 1, "Mt"},
               {9001, 901, 3711, 1, "Glory to God.", ""},
               {9000, 900, 3711, 1, "Lord, have mercy.", ""}});
    // The neighbours of a period follow from this table: 462 turns "1st Century" into "2nd
    // Century", and 463 turns it back. There is no "3rd Century" row, which the second test uses
    // for a period without events.
    lib.table("yearsort", {{"yearsort", 'C', 30}, {"sorty1", 'N', 5}},
              {{"ALL", 0}, {"1st Century", 1}, {"2nd Century", 2}, {"4th Century", 4}});
    // Events 1, 4 and 2 of the first century have the years 33, 50 and 96, so year order differs
    // from id order. The refkey 7 of event 1 is the number its eventref rows carry as eventid.
    lib.table("events1",
              {{"eventid", 'N', 10}, {"title", 'C', 100}, {"years", 'C', 30}, {"year", 'N', 6}, {"yearsort", 'C', 30},
               {"summary", 'M'}, {"refkey", 'N', 10}},
              {{1, "Pentecost", "33", 33, "1st Century", "", 7}, {2, "Clement writes", "96", 96, "1st Century"},
               {3, "Ignatius martyred", "107", 107, "2nd Century"}, {4, "Earlier entry", "50", 50, "1st Century"},
               {5, "Nicaea", "325", 325, "4th Century"}});
    // Key 7 has two paragraphs; code 135 must give 1600 before 1200, although linkpar stores them
    // the other way round.
    lib.table("eventref", {{"eventid", 'N', 10}, {"linkparid", 'N', 10}, {"text1", 'C', 100}},
              {{7, 1600, "the promise"}, {12, 1000, "cited"}, {7, 1200, "the gift"}});
    // Doctrine 3 has catsort 1 and so leads the index, before doctrines 1 and 2, which share
    // catsort 2 and differ in weeksort.
    lib.table("doctrine",
              {{"docid", 'N', 10}, {"descr", 'C', 100}, {"category", 'C', 40}, {"subcat", 'C', 40}, {"catsort", 'N', 5},
               {"intro", 'M'}, {"week", 'N', 5}, {"weeksort", 'N', 5}},
              {{1, "Baptism", "Sacraments", "Initiation", 2, "", 6, 1},
               {2, "Baptism of desire", "Sacraments", "Initiation", 2, "", 6, 2},
               {3, "Creation out of nothing", "God", "Creator", 1, "", 9, 1}});
    // Rows 1, 4 and 5 have qseq 1: codes 52 and 53 list the two Bible rows, code 54 the Early one.
    // Code 92 with "Baptism" also takes row 5, because "Baptism of desire" begins with the key.
    // The partext of row 2 differs from that of paragraph 1000, which shows that code 146 prints
    // the quotation's own text.
    lib.table("docref",
              {{"docrefid", 'N', 10}, {"docid", 'N', 10}, {"linkparid", 'N', 10}, {"rectype", 'C', 20},
               {"linktype", 'C', 10}, {"ref1", 'C', 40}, {"verse2", 'N', 5}, {"partext", 'M'}, {"text1", 'C', 100},
               {"f1", 'C', 250}, {"descr", 'C', 100}, {"qseq", 'N', 5}, {"sortno", 'N', 5}},
              {{1, 1, 1600, "Bible", "Explicit", "Mt 1:1", 1, "", "Matthew 1:1", "", "Baptism", 1, 1},
               {2, 1, 1000, "Early", "Quote", "", 0, "Restless.", "Augustine", "", "Baptism", 2, 2},
               {3, 1, 1300, "Magisterial", "Quote", "", 0, "", "CCC 1213", "", "Baptism", 3, 3},
               {4, 3, 1000, "Early", "Quote", "", 0, "Made.", "Augustine", "", "Creation out of nothing", 1, 1},
               {5, 2, 1600, "Bible", "Implicit", "Mt 1:1", 1, "", "Implied", "", "Baptism of desire", 1, 1}});
    // Paragraph 1601 has no row in linkpar, yet code 95 must still list it.
    lib.table("doclink", {{"docrefid", 'N', 10}, {"linkparid", 'N', 10}, {"book", 'C', 20}, {"chap", 'C', 10}, {"partext", 'M'}},
              {{1, 1600, "Matthew", "1", "Verse one."}, {1, 1601, "Matthew", "1", "Verse two."}});
    // The mapkey is text, where "10" sorts before "2"; code 39 expects map 2 first, so the keys
    // must be ordered as numbers. The two Exodus pictures give one subject under code 38, and
    // under code 55 the one from 1500 precedes the one from 1600.
    lib.table("images",
              {{"imageid", 'I'}, {"bcaption", 'M'}, {"rectype", 'C', 10}, {"linkparid", 'N', 10}, {"year", 'N', 4},
               {"mapkey", 'C', 5}, {"subject", 'C', 30}, {"artist", 'C', 40}},
              {{1, "Map ten", "Map", 0, 0, "10", ""}, {2, "Map two", "Map", 0, 0, "2", ""},
               {3, "Moses", "Art", 0, 1600, "", "Exodus"}, {4, "Red Sea", "Art", 0, 1500, "", "Exodus"},
               {5, "Creation", "Art", 0, 1400, "", "Genesis"}});
    // Event 1 has images 3 and 5, from 1600 and 1400; code 252 expects 5 first, the earlier year.
    lib.table("eventim", {{"eventid", 'N', 10}, {"imageid", 'N', 10}}, {{1, 3}, {1, 5}, {2, 4}});
    // key1 is not unique: code 413 with key 2 must return both of its rows, and code 41 must put
    // key 1 ahead of them.
    lib.table("t50", {{"key1", 'N', 10}, {"title", 'C', 100}, {"writingid", 'N', 10}, {"sectionid", 'N', 10}, {"linkparid", 'N', 10}},
              {{2, "Second", 0, 0, 0}, {1, "First", 0, 0, 1000}, {2, "Second again", 0, 0, 0}});
  }
};

// One report run and what it must leave behind. The cursor and the form are separate because they
// often differ: code 452 fills ev2 but prints events1.
struct Case {
  int code;
  const char* key;
  const char* cursor;
  const char* field;
  // Expected column from first row to last, compared as text even for numeric fields, so order and
  // duplicates count.
  Strings values;
  const char* form;
  // An absent caption is compared as an empty one, so nullopt and "" demand the same result.
  std::optional<std::string> caption;
};

TEST(HistoryReports, EachCodeListsItsRowsUnderItsCaption) {
  const Case cases[] = {
      {44, "", "yearsort1", "yearsort", {"ALL", "1st Century", "2nd Century", "4th Century"}, "yearsort", "Christian History"},
      {45, " 1st Century ", "ev1", "eventid", {"1", "4", "2"}, "events1", "1st Century"},
      // An empty period is a prefix of every period: every event, under an empty caption.
      {45, "", "ev1", "eventid", {"1", "4", "2", "3", "5"}, "events1", ""},
      {451, "2nd Century", "ev2", "title", {"Ignatius martyred"}, "events2", "History Summary"},
      // From the event on, in its period and not before its year (event 4 is earlier than event 2).
      {452, "1", "ev2", "eventid", {"1", "4", "2"}, "events1", "Pentecost"},
      {452, "2", "ev2", "eventid", {"2"}, "events1", "Clement writes"},
      {462, "1st Century", "ev2", "eventid", {"3"}, "events1", "2nd Century"},
      // The last period shows itself again; the period after "ALL" too; an unknown one as given.
      {462, "4th Century", "ev2", "eventid", {"5"}, "events1", "4th Century"},
      {463, "1st Century", "ev2", "eventid", {"1", "4", "2"}, "events1", "1st Century"},
      {463, "2nd Century", "ev2", "eventid", {"1", "4", "2"}, "events1", "1st Century"},
      {462, "9th Century", "ev2", "eventid", {}, "events1", "9th Century"},
      {130, "12", "parlist8", "rsubtitle1", {"Augustine"}, "parlist8", "References"},
      {130, "12", "parlist8", "popeyear", {"96"}, "parlist8", "References"},
      {135, "7", "parlistr", "linkparid", {"1600", "1200"}, "parlistr", "References"},
      {40, "", "doctrineindex", "docid", {"3", "1", "2"}, "doctrineindex", "Doctrines"},
      {92, "Baptism", "doctlist", "docrefid", {"1", "2", "3", "5"}, "doctlist", "DocLinks"},
      {95, "1", "doctdetail", "linkparid", {"1600", "1601"}, "doctdetail", std::nullopt},
      // Augustine's quotations (his writing and his Bible), without the one on "Creation ...".
      {136, "1", "docquotes", "linkparid", {"1000", "1600", "1600"}, "parlist12", "Key Quotes"},
      {140, "1", "parlist9", "linkparid", {"1600"}, "parlist9", "Doctrine Ref"},
      {142, "2", "parlist9", "linkparid", {"1600"}, "parlist9", "Doctrine Ref"},
      {144, "1", "parlist10", "rsubtitle1", {"CCC: CCC 1213"}, "parlist10", "Magisterial: Baptism"},
      {144, "2", "parlist10", "rsubtitle1", {}, "parlist10", "Magisterial: "},
      {146, "1", "parlist11", "rsubtitle1", {"Augustine Book One"}, "parlist11", "Doctrine Ref"},
      {146, "1", "parlist11", "partext", {"Restless."}, "parlist11", "Doctrine Ref"},
      {52, "", "answers", "docrefid", {"1", "5"}, "answers", "Answers"},
      {53, "", "answers", "docrefid", {"1", "5"}, "quest", "Questions"},
      {54, "", "father", "docrefid", {"4"}, "father", "Father"},
      {38, "", "bibleart1", "subject", {"Exodus", "Genesis"}, "bibleart1", "Bible Art"},
      {39, "", "biblemap1", "imageid", {"2", "1"}, "biblemaps1", "Bible Maps"},
      {55, "Exodus ", "ev1", "imageid", {"4", "3"}, "image2", "Exodus"},
      {250, "5", "imagep", "bcaption", {"Creation"}, "image1", "Image"},
      {252, "1", "imagep", "imageid", {"5", "3"}, "image2", "Images"},
      {47, "", "parlist3", "linkparid", {"9000", "9001"}, "themass", "The Mass"},
      {41, "", "t50a", "title", {"First", "Second", "Second again"}, "t50index", "Top 50"},
      {413, "2", "t50a", "title", {"Second", "Second again"}, "t50", "Top 50 #2"},
  };
  for (const Case& c : cases) {
    // A new library for every case, so that cursors and tabs left by one report cannot satisfy the
    // next.
    HistoryLibrary n;
    runreport(*n.nav, c.code, c.key, &n.previewer);
    const auto& tab = n.previewer.tabs().back();
    SCOPED_TRACE("code " + std::to_string(c.code) + " key '" + c.key + "'");
    // Some cases expect no rows; an empty column alone would not tell such a result from a report
    // that recorded an error.
    EXPECT_EQ(n.nav->last_error, "");
    EXPECT_EQ(n.column(c.cursor, c.field), c.values);
    // Exactly one form must be printed; a second one would fail even if the right one were among
    // them.
    EXPECT_EQ(tab.document.forms, Strings{c.form});
    EXPECT_EQ(tab.caption, c.caption.value_or(""));
  }
}

TEST(HistoryReports, FormsPrintTheirRowsWithLinks) {
  HistoryLibrary n;
  // This reference is read before the next run adds its own result, and the HTML of that run is
  // copied into a string.
  const auto& tab = n.run(45, "1st Century");
  EXPECT_NE(tab.document.html.find("Pentecost"), std::string::npos);
  // The link carries the period shown, not the one it leads to: report 462 works out the following
  // period when it runs. The space must be encoded as %20.
  EXPECT_NE(tab.document.html.find("lnkx://report/462/1st%20Century"), std::string::npos);
  EXPECT_EQ(tab.document.html.find("No events are recorded"), std::string::npos);
  // A period without events keeps its bar and says so.
  const std::string empty = n.run(45, "3rd Century").document.html;
  EXPECT_NE(empty.find("No events are recorded for this period."), std::string::npos);
  // The name goes into the link as given, even though yearsort has no such period.
  EXPECT_NE(empty.find("lnkx://report/463/3rd%20Century"), std::string::npos);
  const auto& doc = n.run(40);
  // The key is the doctrine's descr rather than its docid, since code 92 looks up its quotations
  // by that text.
  EXPECT_NE(doc.document.html.find("lnkx://report/92/Baptism%20of%20desire"), std::string::npos);
}

}  // namespace
}  // namespace tessarine::navigator
