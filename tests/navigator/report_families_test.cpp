// Each code's query on the small library: which rows its cursor holds, in which order, which
// forms it renders and under which caption.
#include <gtest/gtest.h>

#include "navigator_fixture.h"

namespace tessarine::navigator {
namespace {

using testing::NavigatorLibrary;
using Strings = std::vector<std::string>;

struct Case {
  int code;
  const char* key;
  const char* cursor;
  const char* field;
  Strings values;
  Strings forms;
  const char* caption;
};

void check(const Case& c) {
  NavigatorLibrary n;
  const auto& tab = n.run(c.code, c.key);
  SCOPED_TRACE("code " + std::to_string(c.code) + " key '" + c.key + "'");
  EXPECT_EQ(n.column(c.cursor, c.field), c.values);
  EXPECT_EQ(tab.document.forms, c.forms);
  EXPECT_EQ(tab.caption, c.caption);
  EXPECT_TRUE(n.ui.messages().empty()) << n.ui.messages()[0];
}

TEST(CatalogueReports, EachCodeListsItsWritingsInItsOrderUnderItsCaption) {
  const Case cases[] = {
      // Every writer with the number of writings; the master row is always 24.
      {24, "", "personindex", "tcount", {"1", "4", "2", "1", "1"}, {"writer1"}, "Writers-Alpha"},
      {26, "26", "writer1", "writingid", {"16", "17", "11", "10", "12", "13"}, {"writer1"}, "Early Church Fathers"},
      // "Encyclical" is a prefix: "Encyclicals" counts too.
      {28, "28", "writer2", "writingid", {"12", "13"}, {"writer1"}, "Encyclicals"},
      // A master row that does not exist: no writer2 rows, so no caption.
      {28, "999", "personindex", "name", {}, {"writer1"}, ""},
      {29, "26", "personindex", "name", {"Augustine of Hippo"}, {"writer1"}, "Early Church Fathers"},
      {27, "24", "writerlist", "writingid", {"14"}, {"personindex", "writerlist"}, "Councils"},
      {30, "30", "books1", "writingid", {"15"}, {"books1"}, "Apocrypha"},
      {91, "2", "books1", "titleshort", {"Letter", "Letters"}, {"books1"}, "Clement"},
      {91, "404", "books1", "titleshort", {}, {"books1"}, ""},
      {91, "abc", "books1", "titleshort", {}, {"books1"}, ""},
      {805, "24", "personindex", "personid", {"2", "1", "8"}, {"personindex2", "writerlist2"}, "Writers-Year"},
      {805, "24", "writerlist2", "writingid", {"15", "12", "13", "16", "17", "11", "10", "14", "18"},
       {"personindex2", "writerlist2"}, "Writers-Year"},
      {1006, "24", "writerlist", "writingid", {"16", "17", "11", "10", "12", "13"}, {"personindex", "writerlist"}, "Fathers"},
      {25, "1", "bookindex", "writingid", {"16", "17"}, {"bibleindex"}, "Bibles"},
      {25, "1", "bookindex", "menuname", {"Bible Translations", "Bible Translations"}, {"bibleindex"}, "Bibles"},
      {339, "1", "bookindex", "writingid", {"14"}, {"bookindex"}, "Councils"},
      // A literal as long as the field matches the whole field; the writer must be a person.
      {322, "1", "bookindex", "writingid", {"11", "10"}, {"bookindex2"}, "Fathers"},
      {323, "1", "bookindex", "writingid", {"12"}, {"bookindex"}, "Encyclicals"},
      {324, "1", "bookindex", "writingid", {"12"}, {"bookindex2"}, "Encyclicals"},
      {337, "1", "bookindex", "writingid", {}, {"bookindex"}, "Apocrypha"},
      {42, "", "religindex", "popeid", {"2"}, {"chistory"}, "Popes"},
      {43, "", "councils", "person1", {"3"}, {"council"}, "Councils"},
      {4199, "1", "religindex", "religion", {"Large", "Small"}, {"religions"}, "Faiths"},
      {567, "", "tutorlist", "tutorid", {}, {"tutorlist"}, "Video Tutorials"},
  };
  for (const auto& c : cases) check(c);
}

TEST(WritingReports, EachCodeShowsItsParagraphsOrContentsUnderItsCaption) {
  Strings run110;
  for (int i = 1010; i <= 1055; ++i) run110.push_back(std::to_string(i));
  const Case cases[] = {
      // More than one section: the contents; one section: its paragraphs.
      {100, "10", "booklist", "sectionid", {"100", "101", "102", "103", "104"}, {"sectionlist"}, "Confessions"},
      {100, "11", "parlist", "linkparid", {"1100"}, {"parlist"}, "City of God"},
      {170, "11", "parliste", "linkparid", {"1100"}, {"parliste"}, "11"},
      {180, "12", "parlistp", "linkparid", {"1200"}, {"parlistp"}, "Print Preview"},
      // From the key on, at most 60 further paragraphs of the same writing, at most 3 sections on.
      {110, "1010", "parlist3", "linkparid", run110, {"parlist3"}, "Book One"},
      {110, "1068", "parlist3", "linkparid", {"1068", "1069"}, {"parlist3"}, "Book Five"},
      {110, "77", "parlist3", "linkparid", {}, {"parlist3"}, "Text"},
      {120, "1200", "parlist4", "childid", {"1000", "1100"}, {"parlist4"}, " Ref"},
      {120, "1200", "parlist4", "rsubtitle1", {"Augustine Confessions Book One", "Augustine City of God Whole City"},
       {"parlist4"}, " Ref"},
      {120, "1100", "parlist4", "childid", {}, {"parlist4"}, " Ref"},
      // The verse in the same translation; a target verse the translation lacks drops out.
      {122, "1600", "parlist6", "childid", {"1601"}, {"parlist6"}, "Matthew 1"},
      {122, "1700", "parlist6", "childid", {"1701"}, {"parlist6"}, "Matthew 1"},
      {200, "101", "parlist", "linkparid", {"1014", "1015", "1016", "1017", "1018", "1019", "1020", "1021", "1022",
                                             "1023", "1024", "1025", "1026", "1027"}, {"parlist"}, "Book Two"},
      {200, "120", "parlist", "linkparid", {"1200"}, {"parlist"}, ""},
      {201, "110", "parlist", "linkparid", {"1100"}, {"parconv"}, "Whole City"},
      {210, "2", "writingslist", "writingid", {"12", "13"}, {"writings"}, "Clement of Rome"},
      {210, "8", "parlist", "linkparid", {}, {"parlist"}, "Nobody Writes"},
      {210, "3", "parlist", "linkparid", {}, {"parlist"}, "Council of Trent"},
      {210, "404", "writingslist", "writingid", {}, {"writings"}, "List"},
      {220, "110", "enclistp", "linkparid", {"1100"}, {"enclistp"}, "Whole City"},
      {229, "2", "enclistp", "linkparid", {"3100"}, {"enclistp"}, "Clement"},
      {229, "1", "enclistp", "linkparid", {"2229"}, {"enclistp"}, "Encyclopedia"},
  };
  for (const auto& c : cases) check(c);
}

TEST(WritingReports, ReferencesAreCountedInTheMessage) {
  NavigatorLibrary n;
  n.run(120, "1200");
  n.run(120, "1100");
  EXPECT_EQ(n.ui.transients(), (Strings{"Found 2 references", "Found 0 references"}));
}

TEST(WritingReports, ParagraphReportsRenderTheirTextAndLinks) {
  NavigatorLibrary n;
  const auto& tab = n.run(122, "1600");
  EXPECT_NE(tab.document.html.find("Verse two in A."), std::string::npos);
  EXPECT_NE(tab.document.html.find("lnkx://report/110/1601"), std::string::npos);
  const auto& par = n.run(200, "160");
  // The verse has cross-references, so its row offers them.
  EXPECT_NE(par.document.html.find("Bible References"), std::string::npos);
}

}  // namespace
}  // namespace tessarine::navigator
