// The Art and Images tab: kinds and subjects, a subject's pictures, the caption search and its
// result links, and the pages of one picture and of a section's pictures.
#include <gtest/gtest.h>

#include "massimages_fixture.h"
#include "platform/browser.h"
#include "support/page_text.h"
#include "xbase/text.h"

namespace tessarine::reader::testing {
namespace {

using Strings = std::vector<std::string>;
using Ids = std::vector<long long>;

using support::has;

// One window is driven through all the steps, so each click starts from the lists the step before
// it left. The kind fills the subjects, the first subject fills lstImages, and the page is built
// for that subject. A step moved or removed changes what the later row numbers stand on.
TEST(ImagesTab, KindShowsItsSubjectsInOrderAndTheFirstSubjectsPicturesNewestFirst) {
  MassImagesLibrary lib;
  lib.write_all();
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  ImagesTab& t = w.images;

  w.tab_click(8);
  EXPECT_EQ(list_texts(run, t.lstImageRecType), (Strings{"Art", "Church", "Map"}));
  // Selections are compared as record numbers, not row positions, so list_recno turns the
  // zero-based row into the record behind it.
  EXPECT_EQ(list_selection(run.session, t.lstImageRecType), list_recno(run, t.lstImageRecType, 0));
  EXPECT_EQ(list_texts(run, t.lstImageSubject), (Strings{"Life of Christ", "Mary", "Mary Magdalene", "Mass", "Writers"}));
  EXPECT_EQ(list_selection(run.session, t.lstImageSubject), list_recno(run, t.lstImageSubject, 0));
  EXPECT_EQ(table_ids(run, "lstImages", "imageid"), (Ids{35, 34}));
  EXPECT_EQ(run.history_titles().back(), "Images - Life of Christ");
  std::string page = run.read(run.last_navigation());
  EXPECT_TRUE(has(page, "<h1>Life of Christ</h1>"));
  // The page keeps the table's order: the link to 35 stands before the link to 34.
  EXPECT_LT(page.find("lnkx://ImageID/35"), page.find("lnkx://ImageID/34"));
  EXPECT_TRUE(has(page, "The cross at Calvary [Library Studio 1450]"));
  EXPECT_TRUE(has(page, (lib.lib.folder() / "images" / "p34.gif").string()));

  // A subject is the whole subject: "Mary" shows neither "Mary Magdalene" nor another kind's.
  t.subject_click(w, list_recno(run, t.lstImageSubject, 1));
  EXPECT_EQ(table_ids(run, "lstImages", "imageid"), (Ids{32, 30}));
  EXPECT_EQ(run.history_titles().back(), "Images - Mary");

  // Changing the kind also picks the new kind's first subject: Chapels is listed and its pictures
  // 36 and 33 are loaded without a subject click.
  t.rectype_click(w, list_recno(run, t.lstImageRecType, 1));
  EXPECT_EQ(list_texts(run, t.lstImageSubject), (Strings{"Chapels"}));
  EXPECT_EQ(table_ids(run, "lstImages", "imageid"), (Ids{36, 33}));

  // A kind without pictures: no subjects, and an empty page instead of every picture.
  t.rectype_click(w, list_recno(run, t.lstImageRecType, 2));
  EXPECT_TRUE(list_texts(run, t.lstImageSubject).empty());
  EXPECT_TRUE(table_ids(run, "lstImages", "imageid").empty());
  EXPECT_EQ(run.history_titles().back(), "Images -");
  // The empty kind still navigates to a page, so the absence of picture links is checked there and
  // not only in the table.
  EXPECT_FALSE(has(run.read(run.last_navigation()), "lnkx://ImageID/"));
  EXPECT_TRUE(run.ui.messages().empty());

  // The tab's click starts again at the first kind.
  w.tab_click(8);
  EXPECT_EQ(list_selection(run.session, t.lstImageRecType), list_recno(run, t.lstImageRecType, 0));
  EXPECT_EQ(table_ids(run, "lstImages", "imageid"), (Ids{35, 34}));
}

// Both words must be in the caption when a second is given: "cross" finds 36, 34 and 35, adding
// "chapel" leaves 36, and "cross" with "mary" leaves none. The page title takes the subject of the
// first picture found, so "cross" is titled Chapels after picture 36, and a search without a match
// has a title with no subject.
TEST(ImagesTab, CaptionSearchFindsEveryWordInAnyCaseInStoredOrder) {
  struct Case {
    const char* word1;
    const char* word2;
    Ids ids;
    const char* title;
  } cases[] = {{"cross", "", {36, 34, 35}, "Images - Chapels"},
               {" Cross ", "chapel", {36}, "Images - Chapels"},
               {"mary", "", {30, 31, 32}, "Images - Mary"},
               {"cross", "mary", {}, "Images -"},
               {"nothing", "", {}, "Images -"}};
  // Each case gets its own library and window, so no search variables or result rows carry over
  // from the case before.
  for (const Case& c : cases) {
    MassImagesLibrary lib;
    lib.write_all();
    ReaderRun run(lib);
    MainWindow& w = *run.window;
    ImagesTab& t = w.images;
    w.tab_click(8);
    // Drops what the opening and the tab click recorded, so the transients checked below come from
    // the search alone.
    run.ui.clear_record();
    t.txtWordtoSearch.text = c.word1;
    t.txtWordtoSearch2.text = c.word2;
    t.search_go_click(w);
    SCOPED_TRACE(std::string(c.word1) + "/" + c.word2);
    EXPECT_EQ(table_ids(run, "lstImages", "imageid"), c.ids);
    // The count is reported for an empty result too, as "0 matches found in 1 seconds".
    EXPECT_EQ(run.ui.transients(), (Strings{std::to_string(c.ids.size()) + " matches found in 1 seconds"}));
    EXPECT_EQ(run.history_titles().back(), c.title);
    const std::string page = run.read(run.last_navigation());
    // Each result row has one subject cell, so this count catches extra rows that the link checks
    // below would let through.
    EXPECT_EQ(occurrences(page, "<td class=\"subject\""), c.ids.size());
    for (long long id : c.ids) EXPECT_TRUE(has(page, "lnkx://ImageID/" + std::to_string(id))) << id;
    EXPECT_EQ(xbase::trim(w.vars().str("msearch1")), xbase::trim(c.word1));
    // The second word narrows the result but is not kept: msearch2 is empty even for the "chapel"
    // and "mary" cases, and wsearch2 in the result rows holds a single blank.
    EXPECT_EQ(w.vars().str("msearch2"), "");
    EXPECT_EQ(w.vars().str("mlsearch1"), spell_out(xbase::trim(c.word1)));
    EXPECT_TRUE(run.ui.messages().empty());
    // Row 1 exists only when something was found, so the stored words are read only then.
    if (!c.ids.empty()) {
      const xbase::Table& results = run.session.area("lstImages").table();
      EXPECT_EQ(xbase::trim(results.get(1, "wsearch1").text()), xbase::trim(c.word1));
      EXPECT_EQ(results.get(1, "wsearch2").text(), " ");
    }
  }
}

// A first word of blanks counts as missing, and a second word alone does not make a search. Both
// passes must leave the page and the table as the tab click left them.
TEST(ImagesTab, CaptionSearchWithoutAFirstWordAsksForOne) {
  MassImagesLibrary lib;
  lib.write_all();
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  w.tab_click(8);
  const std::size_t shown = run.browser.navigations().size();
  for (const char* second : {"", "cross"}) {
    run.ui.clear_record();
    w.images.txtWordtoSearch.text = "  ";
    w.images.txtWordtoSearch2.text = second;
    w.images.search_go_click(w);
    EXPECT_EQ(run.ui.messages(), (Strings{"You must enter a word to search"}));
    EXPECT_TRUE(run.ui.transients().empty());
  }
  // Compared with the count taken after the tab click: neither pass went to a new page, and the
  // table still holds the first subject's pictures.
  EXPECT_EQ(run.browser.navigations().size(), shown);
  EXPECT_EQ(table_ids(run, "lstImages", "imageid"), (Ids{35, 34}));
}

// The search runs here without a tab click before it, and its page is read from the pcHistoryList
// variable instead of from the page file.
TEST(ImagesTab, SearchResultsLinkTheirVerseAndSection) {
  MassImagesLibrary lib;
  lib.write_all();
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  w.images.txtWordtoSearch.text = "c";  // most captions hold a c
  w.images.search_go_click(w);
  const std::string html = w.vars().str("pcHistoryList");
  ASSERT_TRUE(has(html, "<form method=\"post\" action=\"imagesearch.pgt\">"));

  // The links cell of each picture's row.
  auto links_of = [&](long long id) {
    // The closing quote is part of the text looked for, so an id cannot match a longer one that
    // begins with the same digits.
    std::size_t at = html.find("lnkx://ImageID/" + std::to_string(id) + "\"");
    if (at == std::string::npos) return std::string("(missing)");
    std::size_t cell = html.find("<td align=\"center\">", at);
    std::size_t end = html.find("</td>", cell);
    // 19 is the length of the opening tag <td align="center">, so what is returned is the cell's
    // content alone.
    return html.substr(cell + 19, end - cell - 19);
  };
  struct Case {
    long long id;
    const char* links;
  } cases[] = {
      // The verse in the scripture translation (729), not in another translation that has it.
      {34, "<a href=\"lnkx://LinkparID/7316\">John 3:16</a><br>"},
      // A verse that translation lacks gets no link.
      {35, ""},
      {36, "<a href=\"lnkx://SectionID/101\">Reference</a><br>"},
      {25, ""}};
  // The whole cell is compared, so an additional link fails the case as much as a missing one.
  for (const Case& c : cases) EXPECT_EQ(links_of(c.id), c.links) << c.id;
  EXPECT_TRUE(has(html, "<img src=\"" + (lib.lib.folder() / "images" / "p34.gif").string() + "\" width=\"80\""));

  // The links lead to their pages.
  EXPECT_FALSE(run.browser.follow("lnkx://LinkparID/7316"));
  EXPECT_EQ(w.currentlinkparid, 7316);
  EXPECT_FALSE(run.browser.follow("lnkx://SectionID/101"));
  EXPECT_EQ(w.currentsectionid, 101);
}

TEST(ImagesTab, ImageLinkShowsOnePictureOrNoneForAnUnknownId) {
  MassImagesLibrary lib;
  lib.write_all();
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  // A section is opened first because the picture's page takes its history title from the section
  // on show.
  run.browser.follow("lnkx://SectionID/101");

  // The id is percent-encoded: %33%33 is "33", so the link must be decoded before the picture is
  // looked up.
  EXPECT_FALSE(run.browser.follow("lnkx://ImageID/%33%33"));
  EXPECT_EQ(w.vars().str("imgpath"), (lib.lib.folder() / "images" / "p33.gif").string());
  EXPECT_EQ(run.session.area("images").id("imageid"), 33);
  // Titled by the section on show, not by the picture.
  EXPECT_EQ(run.history_titles().back(), "Book II");
  std::string page = run.read(run.last_navigation());
  EXPECT_TRUE(has(page, "<h1>A village chapel</h1>"));
  EXPECT_TRUE(has(page, "lnkx://MultiImageID/101"));

  // An unknown number and an empty value end alike. Picture 33 was shown just before, so the empty
  // imgpath and the images area at its end prove that the earlier picture was cleared.
  for (const char* link : {"lnkx://ImageID/999", "lnkx://ImageID/"}) {
    EXPECT_FALSE(run.browser.follow(link));
    EXPECT_EQ(w.vars().str("imgpath"), "") << link;
    EXPECT_TRUE(run.session.area("images").eof()) << link;
    EXPECT_TRUE(has(run.read(run.last_navigation()), "This picture is not in the library.")) << link;
  }
  EXPECT_TRUE(run.ui.messages().empty());
  EXPECT_TRUE(run.ui.transients().empty());
}

// The neighbour is looked for within the section's own writing. Section 101 has one before it and
// takes 100; 110 is the first of its writing and takes 111; 200 stands alone, so mnext stays unset
// and mTOC is false.
TEST(ImagesTab, SectionPicturesPageKnowsTheSectionsNeighbours) {
  struct Case {
    long long section;
    const char* mnext;  // "" not set
    bool mTOC, mFIRSTCHAP;
    long long writing, person;
    const char* title;
  } cases[] = {
      {100, "101", true, false, 10, 1, "Images - Book I"},      // the table's first row, a next section
      {101, "100", true, false, 10, 1, "Images - Book II"},     // the previous section wins
      {110, "111", true, true, 11, 1, "Images - Part 1"},       // first of its writing
      {200, "", false, true, 20, 2, "Images - Question 1"},     // alone in its writing
      {999, "", false, false, 0, 0, "Images -"}};               // no such section
  for (const Case& c : cases) {
    MassImagesLibrary lib;
    lib.write_all();
    ReaderRun run(lib);
    MainWindow& w = *run.window;
    SCOPED_TRACE(c.section);
    EXPECT_FALSE(run.browser.follow("lnkx://MultiImageID/" + std::to_string(c.section)));
    const platform::Variables& v = w.page_vars();
    // Reading the text alone would not tell an unset variable from an empty one, so its presence
    // is checked separately.
    EXPECT_EQ(v.has("mnext"), *c.mnext != 0);
    EXPECT_EQ(v.str("mnext"), c.mnext);
    EXPECT_EQ(v.logical("mTOC"), c.mTOC);
    EXPECT_EQ(v.logical("mFIRSTCHAP"), c.mFIRSTCHAP);
    EXPECT_EQ(v.num("lcSectionid"), c.section);
    // The id asked for becomes the current section even when no row has it: for 999 the section is
    // 999 while writing and person are 0.
    EXPECT_EQ(w.currentsectionid, c.section);
    EXPECT_EQ(w.currentwritingid, c.writing);
    EXPECT_EQ(w.currentpersonid, c.person);
    EXPECT_EQ(run.history_titles().back(), c.title);
    const std::string page = run.read(run.last_navigation());
    // Among these cases only section 101 has pictures; the count of two links rules out pictures
    // of other sections.
    if (c.section == 101) {
      EXPECT_TRUE(has(page, "lnkx://ImageID/36"));
      EXPECT_TRUE(has(page, "lnkx://ImageID/33"));
      EXPECT_EQ(occurrences(page, "lnkx://ImageID/"), 2u);
    } else {
      EXPECT_TRUE(has(page, "This section has no pictures."));
    }
    EXPECT_TRUE(run.ui.messages().empty());
    EXPECT_TRUE(run.ui.transients().empty()) << (run.ui.transients().empty() ? "" : run.ui.transients()[0]);
  }
}

}  // namespace
}  // namespace tessarine::reader::testing
