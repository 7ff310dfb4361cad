// The Saints tab: letter ranges, the cards and their links, one saint's card, the two-word
// search and the saint's pictures page.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "reader_fixture.h"
#include "support/page_text.h"
#include "xbase/text.h"

namespace tessarine::reader::testing {
namespace {

using Strings = std::vector<std::string>;

using support::has;
using support::count_of;
using support::library_file;

// Saints, in name order under each range:
//   A: Agnes (key 701, writer without writings), Ambrose (everything), Anthony (no person)
//   B: Basil (0), Basilides (0), Bede (712), Benedict (710), Bernard of Clairvaux (710),
//      Blaise (712), Bruno (711)
// Pictures: 7, 8 (portraits) and 9 (an altar) of Ambrose (key 700); 10 of no key.
struct SaintsLibrary : ReaderLibrary {
  SaintsLibrary() {
    saint_pictures = {{7, "GIF89a-7", "Ambrose preaching", "gif", "Unknown", 1480, 700, "Portrait"},
                {8, "GIF89a-8", "Ambrose at Milan", "gif", "Painter", 1500, 700, "Portrait"},
                {9, "GIF89a-9", "The altar of Ambrose", "gif", "Carver", 1400, 700, "Altar"},
                {10, "GIF89a-10", "A picture of no saint", "gif", "Unknown", 1300, 0, "Other"}};
  }
  support::Rows saint_pictures;
  void write_all() {
    write();
    lib.table("images",
              {{"imageid", 'I', 4}, {"bimage", 'G', 10}, {"bcaption", 'M', 10}, {"ftype", 'C', 3}, {"artist", 'C', 40},
               {"year", 'N', 4}, {"sectionid", 'N', 10}, {"subject", 'C', 30}},
              saint_pictures);
    lib.table("lstsainti", {{"arange", 'C', 30}, {"minletter", 'C', 1}, {"maxletter", 'C', 1}},
              {{"A - A", "A", "A"}, {"B - D", "B", "D"}, {"Q - Z", "Q", "Z"}});
    lib.table("lstsaints1",
              {{"saintname", 'C', 60}, {"summary", 'M', 10}, {"image1", 'N', 10}, {"sectionid", 'N', 10},
               {"esectionid", 'N', 10}, {"bsectionid", 'N', 10}, {"personid", 'N', 10}},
              {{"Bruno", "A monk.", 0, 711, 0, 0, 0},
               {"Ambrose", "Bishop of Milan & teacher.", 7, 700, 100, 101, 1},
               {"Agnes", "A martyr.", 0, 701, 0, 0, 3},
               {"Anthony", "A hermit.", 0, 702, 0, 0, 0},
               {"Basil", "A bishop.", 8, 0, 0, 0, 0},
               {"Basilides", "A martyr of Alexandria.", 0, 0, 0, 0, 0},
               {"Bede", "A historian.", 0, 712, 0, 0, 0},
               {"Benedict", "Father of monks.", 0, 710, 0, 0, 0},
               {"Bernard of Clairvaux", "An abbot.", 0, 710, 0, 0, 0},
               {"Blaise", "A physician.", 0, 712, 0, 0, 0}});
    lib.table("lstSaintIndex2", {{"saintname", 'C', 60}});
    for (const char* name : {"saints.pgt", "simage.pgt"}) lib.file(name, library_file(name));
  }
};

std::vector<std::string> shown(ReaderRun& run, const ListBox& list) {
  std::vector<std::string> out;
  for (const auto& r : list_rows(run.session, list)) out.push_back(r.text);
  return out;
}

std::size_t row_named(ReaderRun& run, const ListBox& list, const std::string& name) {
  for (const auto& r : list_rows(run.session, list))
    if (r.text == name) return r.recno;
  return 0;
}

// The saints' names in the order their cards stand on a page.
Strings cards(const std::string& page) {
  Strings out;
  const std::string open = "<font color=\"#FFFFFF\" size=\"2\">";
  for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
    const std::size_t from = at + open.size();
    out.push_back(page.substr(from, page.find('<', from) - from));
  }
  return out;
}

TEST(SaintsTab, RangesListTheirSaintsInNameOrder) {
  SaintsLibrary lib;
  lib.write_all();
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  SaintsTab& t = w.saints;

  w.tab_click(7);
  EXPECT_EQ(shown(run, t.lstSaintsi), (Strings{"A - A", "B - D", "Q - Z"}));
  EXPECT_EQ(shown(run, t.lstSaints), (Strings{"Agnes", "Ambrose", "Anthony"}));
  EXPECT_EQ(t.lblWriter.caption, "Saint Index");
  EXPECT_EQ(t.lblTitle.caption, "A - A");
  EXPECT_EQ(run.history_titles().back(), "Saints");
  EXPECT_EQ(cards(run.read(run.last_navigation())), (Strings{"Agnes", "Ambrose", "Anthony"}));

  t.index_click(w, list_rows(run.session, t.lstSaintsi)[1].recno);
  EXPECT_EQ(t.lblTitle.caption, "B - D");
  EXPECT_EQ(shown(run, t.lstSaints),
            (Strings{"Basil", "Basilides", "Bede", "Benedict", "Bernard of Clairvaux", "Blaise", "Bruno"}));

  // A range without saints: an empty list and a page without cards, and no message.
  t.index_click(w, list_rows(run.session, t.lstSaintsi)[2].recno);
  EXPECT_TRUE(shown(run, t.lstSaints).empty());
  EXPECT_TRUE(cards(run.read(run.last_navigation())).empty());
  EXPECT_TRUE(run.ui.messages().empty());
  EXPECT_TRUE(run.ui.transients().empty());
}

TEST(SaintsTab, CardLinksInTheirOrder) {
  SaintsLibrary lib;
  lib.write_all();
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  w.tab_click(7);
  const std::string page = run.read(run.last_navigation());

  const std::string ambrose = page.substr(page.find(">Ambrose<"), page.find(">Anthony<") - page.find(">Ambrose<"));
  std::size_t at = 0;
  for (const char* link : {"lnkx://ImageID/7", "lnkx://SImages/700\">Images", "lnkx://SectionID/100\">Encyclopedia",
                           "lnkx://SectionID/101\">Quessaly", "lnkx://ReadList/1\">Read", "lnkx://QuoteID/1\">Quotes By"}) {
    const std::size_t next = ambrose.find(link, at);
    ASSERT_NE(next, std::string::npos) << link;
    at = next;
  }
  EXPECT_TRUE(has(ambrose, "width=\"80\""));
  EXPECT_TRUE(has(ambrose, "Bishop of Milan &amp; teacher."));
  // A writer without writings, and no person: neither "Read" nor "Quotes By".
  for (const char* saint : {">Agnes<", ">Anthony<"}) {
    std::size_t from = page.find(saint);
    std::string c = page.substr(from, page.find("</tr>\n<tr><td colspan=\"3\"", from + 1) - from);
    EXPECT_FALSE(has(c, "ReadList") || has(c, "QuoteID") || has(c, "ImageID")) << saint;
  }
}

TEST(SaintsTab, OneSaintsCard) {
  SaintsLibrary lib;
  lib.write_all();
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  SaintsTab& t = w.saints;
  w.tab_click(7);
  t.index_click(w, list_rows(run.session, t.lstSaintsi)[1].recno);

  struct Case {
    const char* clicked;
    Strings shown;
  } cases[] = {
      {"Benedict", {"Benedict", "Bernard of Clairvaux"}},  // the next saint shares the key
      {"Bernard of Clairvaux", {"Bernard of Clairvaux"}},
      {"Blaise", {"Blaise"}},  // an earlier saint (Bede) has the same key: the clicked one is shown
      {"Basil", {"Basil"}},    // saints without a key share nothing
      {"Bruno", {"Bruno"}},
  };
  for (const Case& c : cases) {
    t.saints_click(w, row_named(run, t.lstSaints, c.clicked));
    EXPECT_EQ(cards(run.read(run.last_navigation())), c.shown) << c.clicked;
    EXPECT_EQ(t.lblWriter.caption, "Saints");
    EXPECT_EQ(t.lblTitle.caption, c.clicked);
    EXPECT_EQ(run.history_titles().back(), "Saint");
  }
  // A picture of a saint without a key: no "Images" link, which would name every picture that
  // belongs to no saint.
  t.saints_click(w, row_named(run, t.lstSaints, "Basil"));
  const std::string basil = run.read(run.last_navigation());
  EXPECT_TRUE(has(basil, "lnkx://ImageID/8"));
  EXPECT_FALSE(has(basil, "SImages"));
}

TEST(SaintsTab, SearchByOneOrTwoWords) {
  SaintsLibrary lib;
  lib.write_all();
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  SaintsTab& t = w.saints;
  w.tab_click(7);

  t.txtWordtoSearch.text = "  ";
  t.search_go_click(w);
  EXPECT_EQ(run.ui.messages(), (Strings{"You must enter a word to search"}));
  EXPECT_EQ(shown(run, t.lstSaints), (Strings{"Agnes", "Ambrose", "Anthony"}));

  struct Case {
    const char* first;
    const char* second;
    Strings found;
  } cases[] = {
      {"BAS", "", {"Basil", "Basilides"}},
      {" ber", "CLAIR ", {"Bernard of Clairvaux"}},
      {"a", "ES", {"Agnes", "Basilides"}},
      {"zzz", "", {}},
  };
  for (const Case& c : cases) {
    t.txtWordtoSearch.text = c.first;
    t.txtWordtoSearch2.text = c.second;
    t.search_go_click(w);
    EXPECT_EQ(shown(run, t.lstSaints), c.found) << c.first;
    EXPECT_EQ(cards(run.read(run.last_navigation())), c.found) << c.first;
    EXPECT_EQ(run.ui.transients().back(), std::to_string(c.found.size()) + " matches found in 1 seconds");
  }
  EXPECT_EQ(run.ui.messages().size(), 1u);
  EXPECT_EQ(t.lblTitle.caption, "A - A");  // the labels keep their captions
}

TEST(SaintsTab, PicturesPageOfASaint) {
  SaintsLibrary lib;
  lib.write_all();
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  SaintsTab& t = w.saints;
  w.tab_click(7);

  ASSERT_FALSE(run.browser.follow("lnkx://SImages/700"));
  EXPECT_EQ(t.lblTitle.caption, "Ambrose");
  EXPECT_EQ(run.history_titles().back(), "Images - Ambrose");
  std::string page = run.read(run.last_navigation());
  // Subject, then year, both descending.
  EXPECT_LT(page.find("Ambrose at Milan"), page.find("Ambrose preaching"));
  EXPECT_LT(page.find("Ambrose preaching"), page.find("The altar of Ambrose"));
  EXPECT_FALSE(has(page, "A picture of no saint"));

  // The link of a page of another range (reached by Back): the saint is still found.
  t.index_click(w, list_rows(run.session, t.lstSaintsi)[1].recno);
  ASSERT_FALSE(run.browser.follow("lnkx://SImages/700"));
  EXPECT_EQ(t.lblTitle.caption, "Ambrose");
  page = run.read(run.last_navigation());
  EXPECT_EQ(count_of(page, "<img "), 3u);

  // No key: no pictures.
  ASSERT_FALSE(run.browser.follow("lnkx://SImages/0"));
  EXPECT_FALSE(has(run.read(run.last_navigation()), "A picture of no saint"));
}

}  // namespace
}  // namespace tessarine::reader::testing
