// The Bible tab over a two-translation fixture: the lists and their boxes, the chapter page and
// what it hands the section template, Next and Previous Chapter, the references page's blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bible_fixture.h"
#include "reader/bible_tab.h"
#include "xbase/text.h"

namespace tessarine::reader::testing {
namespace {

using Strings = std::vector<std::string>;

// The member order is part of the setup: the library must be on disk before reader opens it, and w
// and tab are references into the window that reader owns. GoogleTest builds a new object for each
// test, so ticked boxes and deleted rows do not carry over.
class BibleTabTest : public ::testing::Test {
 protected:
  BibleLibrary fixture;
  Reader reader{fixture.lib.folder()};
  MainWindow& w = *reader.window;
  BibleTab& tab = w.bible;

  Strings translations() { return list_texts(reader.session, tab.lstTranslations); }
  Strings books() { return list_texts(reader.session, tab.lstBooks); }
  Strings chapters() { return list_texts(reader.session, tab.lstChapters); }
  void pick_translation(const std::string& name) { pick(tab.lstTranslations, name, &BibleTab::translations_click); }
  void pick_book(const std::string& name) { pick(tab.lstBooks, name, &BibleTab::books_click); }
  void pick_chapter(const std::string& name) { pick(tab.lstChapters, name, &BibleTab::chapters_click); }

 private:
  // The click handlers take a record number, not a position in the list, so the row is looked up
  // by its shown text first. The first match wins. FAIL leaves only this function; the test that
  // called it runs on.
  void pick(const ListBox& list, const std::string& text, void (BibleTab::*click)(MainWindow&, std::size_t)) {
    for (const ListRow& r : list_rows(reader.session, list))
      if (r.text == text) return (tab.*click)(w, r.recno);
    FAIL() << "no row " << text;
  }
};

TEST_F(BibleTabTest, TabClickFillsTheListsAndShowsTheFirstChapter) {
  // This one click sets off the whole chain: translations, then the books of the first one, then
  // the chapters of the first book, then the page of the first chapter.
  w.tab_click(2);
  EXPECT_EQ(translations(), (Strings{"King James Version", "Modern English"}));
  EXPECT_EQ(books(), (Strings{"Genesis", "Judges", "John", "Jude"}));  // in bookseq order, not bbooks order
  EXPECT_EQ(chapters(), (Strings{"Genesis 1 (long title)", "Genesis 2 (long title)"}));
  const std::string page = reader.page();
  EXPECT_NE(page.find("title=Genesis 1\n"), std::string::npos) << page;
  EXPECT_NE(page.find("verse=1 In the beginning God created"), std::string::npos);
  // The writer label carries the long title of the writing, not the name in the person table,
  // which is "Bible - KJV".
  EXPECT_EQ(tab.lblWriter.caption, "The Holy Bible: King James Version");
  EXPECT_EQ(tab.lblTitle.caption, "Genesis 1");
  EXPECT_EQ(w.currentsectionid, 1001);
  EXPECT_EQ(w.currentwritingid, 811);
  EXPECT_EQ(w.currentpersonid, 2);
}

TEST_F(BibleTabTest, TranslationBoxesSelectAllAndClearAll) {
  struct Case {
    const char* what;
    std::function<void()> act;
    Strings expected;
  };
  // The cases run in order on the same window and build on each other: ticking WEB alone gives a
  // single translation only because the case before it cleared the boxes.
  const std::vector<Case> cases{
      {"clear all: every writing whose type begins with Bible",
       [&] { tab.clear_all_click(w); },
       {"Bible Study", "King James Version", "Modern English"}},
      {"only WEB",
       [&] {
         tab.chkWEB.box.value = true;
         tab.translation_box_click(w);
       },
       {"Modern English"}},
      {"select all: the boxes' writings only", [&] { tab.select_all_click(w); }, {"King James Version", "Modern English"}},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(translations(), c.expected) << c.what;
    // The boxes themselves are checked only after the select all case, where each one must be
    // ticked.
    for (TranslationBox* b : tab.translation_boxes())
      if (std::string(c.what).starts_with("select")) EXPECT_TRUE(b->box.value) << b->box.caption;
  }
  // A new translation list selects its first translation, whose first chapter is shown.
  tab.clear_all_click(w);
  // With no box ticked the first translation is "Bible Study", writing 900, which has neither
  // books nor sections. The book list is therefore empty and the current section falls back to 0.
  EXPECT_EQ(books(), Strings{});
  EXPECT_EQ(w.currentsectionid, 0);
}

TEST_F(BibleTabTest, TestamentBoxesKeepToOneTestamentOrShowAll) {
  struct Case {
    bool old_testament, new_testament;
    Strings expected;
  };
  // No box and both boxes mean the same, the full list; only a single tick narrows it.
  const std::vector<Case> cases{{false, false, {"Genesis", "Judges", "John", "Jude"}},
                                {true, false, {"Genesis", "Judges"}},
                                {false, true, {"John", "Jude"}},
                                {true, true, {"Genesis", "Judges", "John", "Jude"}}};
  w.tab_click(2);
  for (const Case& c : cases) {
    tab.chkOld.value = c.old_testament;
    tab.chkNew.value = c.new_testament;
    tab.testament_click(w);
    EXPECT_EQ(books(), c.expected) << c.old_testament << c.new_testament;
    // The first book's first chapter is on show.
    EXPECT_TRUE(tab.lblTitle.caption.starts_with(c.expected.front() + " ")) << tab.lblTitle.caption;
  }
}

TEST_F(BibleTabTest, ABookWhoseNameBeginsAnotherBooksNameListsOnlyItsOwnChapters) {
  w.tab_click(2);
  pick_book("Jude");
  EXPECT_EQ(chapters(), Strings{"Jude 1 (long title)"});
  pick_book("Judges");
  EXPECT_EQ(chapters(), Strings{"Judges 1 (long title)"});

  struct Case {
    const char* title;
    const char* book;
    bool belongs;
  };
  // A title belongs to a book when it is the book's name alone or the name followed by a chapter.
  // Spaces around either argument do not count, a name further inside the title does not match ("1
  // John 1"), and an empty book name matches nothing.
  for (const Case& c : std::vector<Case>{{"Jude 1", "Jude", true},
                                         {"Judges 1", "Jude", false},
                                         {"Jude", "Jude", true},
                                         {"Jude 1   ", "  Jude ", true},
                                         {"1 John 1", "John", false},
                                         {"John 3", "", false}})
    EXPECT_EQ(chapter_of_book(c.title, c.book), c.belongs) << c.title << " / " << c.book;
}

TEST_F(BibleTabTest, PickingATranslationBookAndChapterShowsIt) {
  w.tab_click(2);
  pick_translation("Modern English");
  // Genesis comes first although John precedes it in both bbooks and sections for this writing.
  EXPECT_EQ(books(), (Strings{"Genesis", "John"}));
  EXPECT_EQ(w.currentwritingid, 814);
  EXPECT_EQ(w.currentpersonid, 3);
  pick_book("John");
  pick_chapter("John 3 (long title)");
  // Both translations have a "John 3 (long title)". The choice must stay within the picked one and
  // give 2001, not 1004 of the KJV.
  EXPECT_EQ(w.currentsectionid, 2001);
  EXPECT_NE(reader.page().find("verse=16 For God so loved the world, that he gave."), std::string::npos);
  // The translations list keeps its row.
  EXPECT_EQ(reader.session.area("lsttranslations").id("writingid"), 814);
}

TEST_F(BibleTabTest, ChapterPageNeighbours) {
  w.tab_click(2);
  struct Case {
    long long sectionid;
    const char* toc;
    const char* first;
    const char* next;
  };
  // Both neighbours: the previous one; the first chapter of a writing after another writing:
  // first; the first row of the table: not first.
  for (const Case& c : std::vector<Case>{{1001, "true", "true", "1002"},
                                         {1002, "true", "false", "1001"},
                                         {1004, "true", "false", "1003"},
                                         {2001, "true", "true", "2002"},
                                         {2002, "true", "false", "2001"},
                                         {100, "true", "false", "101"}}) {
    // The section id arrives as text, as it would from a link.
    tab.showbibleform(w, std::to_string(c.sectionid));
    const std::string page = reader.page();
    EXPECT_NE(page.find("section=" + std::to_string(c.sectionid) + "\n"), std::string::npos) << page;
    EXPECT_NE(page.find(std::string("toc=") + c.toc + "\n"), std::string::npos) << c.sectionid;
    EXPECT_NE(page.find(std::string("first=") + c.first + "\n"), std::string::npos) << c.sectionid;
    // The page names one neighbour: the previous section if it is in the same writing, otherwise
    // the following one. For 1002 that is 1001. Before 2001 stands 1005 of writing 811, so 2001
    // gets 2002, and 2002, the last row, gets 2001.
    EXPECT_NE(page.find(std::string("next=") + c.next + "\n"), std::string::npos) << c.sectionid;
    EXPECT_EQ(w.currentsectionid, c.sectionid);
  }
  // A writing of one chapter has no neighbour of its own.
  tab.showbibleform(w, "%31%30%31");  // URL-encoded digits
  // %31 stands for 1 and %30 for 0, so the argument has to be decoded to 101 before the section is
  // looked up.
  EXPECT_EQ(w.currentsectionid, 101);
}

TEST_F(BibleTabTest, NextAndPreviousChapterStayInTheWriting) {
  w.tab_click(2);
  tab.showbibleform(w, "1004");  // KJV John 3
  tab.next_chapter_click(w);
  EXPECT_EQ(w.currentsectionid, 1005);
  EXPECT_NE(reader.page().find("title=Jude 1\n"), std::string::npos);
  tab.previous_chapter_click(w);
  EXPECT_EQ(w.currentsectionid, 1004);

  struct Case {
    const char* what;
    long long from;
    bool next;
  };
  // After 1005 the table goes on with 2001 of writing 814, and before 1001 stands 101 of writing
  // 10, so a plain step by one row would leave the translation. After 2002 there is no row at all.
  for (const Case& c : std::vector<Case>{{"next at the translation's last chapter", 1005, true},
                                         {"previous at the translation's first chapter", 1001, false},
                                         {"next at the last chapter of the table", 2002, true}}) {
    tab.showbibleform(w, std::to_string(c.from));
    // Both counts are taken after the starting chapter is shown, so its own page is not mistaken
    // for an effect of the click.
    const std::size_t pages = reader.history_rows();
    const std::size_t navigations = reader.browser.navigations().size();
    c.next ? tab.next_chapter_click(w) : tab.previous_chapter_click(w);
    EXPECT_EQ(reader.history_rows(), pages) << c.what;
    EXPECT_EQ(reader.browser.navigations().size(), navigations) << c.what;
    EXPECT_EQ(w.currentsectionid, c.from) << c.what;
  }
  // Reaching an end does not disable the buttons; the click simply does nothing.
  EXPECT_TRUE(tab.cmdNextChapter.enabled && tab.cmdPreviousChapter.enabled);
}

// A chapter page shows its translation's picture, or none, whatever page came before it.
TEST_F(BibleTabTest, ChapterPageShowsItsTranslationsPictureOrNone) {
  // The expected file name is made of "p", the image id and the stored file type, here image 7 of
  // type gif.
  const std::string writer = (fixture.lib.folder() / "images" / "p7.gif").string();
  const std::string web = (fixture.lib.folder() / "images" / "p8.gif").string();
  w.showlinkparform("1");  // a paragraph of a writer with a portrait
  // Must hold before the rest means anything: if the writer's page showed no portrait, the later
  // checks for a leftover one would pass without proving anything.
  ASSERT_NE(reader.page().find("img=" + writer + "\n"), std::string::npos) << reader.page();
  w.tab_click(2);
  struct Case {
    long long sectionid;
    std::string img;
  };
  for (const Case& c : std::vector<Case>{{1001, ""}, {2001, web}, {1004, ""}}) {
    // Repeated for each case so that every chapter page directly follows a page with a portrait. A
    // picture kept from the page before would then appear in the img line, which has to be empty
    // for 1001 and 1004.
    w.showlinkparform("1");
    tab.showbibleform(w, std::to_string(c.sectionid));
    EXPECT_NE(reader.page().find("img=" + c.img + "\n"), std::string::npos) << c.sectionid << "\n" << reader.page();
  }
  // Previous Chapter after the writer's page shows no portrait of that writer either.
  w.showlinkparform("1");
  tab.showbibleform(w, "2002");
  tab.previous_chapter_click(w);
  EXPECT_NE(reader.page().find("section=2001\n"), std::string::npos) << reader.page();
  // Searches the whole page for the portrait's path, not just the img line.
  EXPECT_EQ(reader.page().find(writer), std::string::npos) << reader.page();
}

TEST_F(BibleTabTest, ParallelAndRelatedPassages) {
  xbase::WorkArea& linkpar = reader.session.area("linkpar");
  ASSERT_TRUE(goto_id(linkpar, "linkparid", kKjvJohn316));
  // buildbiblelist starts from the current linkpar row and visits other paragraphs for the
  // parallel verses, so it has to put the record pointer back for its caller.
  const std::size_t at = linkpar.recno();
  const std::string html = tab.buildbiblelist(w);
  EXPECT_EQ(linkpar.recno(), at);

  // Compared character by character as the beginning of the result. The verse itself is listed
  // along with its parallel, and each link carries the paragraph id of its own translation.
  const std::string parallel =
      "<table border=\"0\" class=\"body\">\n"
      "<tr><td colspan=\"2\" align=\"center\" bgcolor=\"#640073\"><font color=\"#FFFFFF\" size=\"2\">Parallel</font></td></tr>\n"
      "<tr><td><font size=\"2\"><a href=\"lnkx://LinkParID/5016\">KJV</a></font></td><td><font size=\"2\">For God so "
      "loved the world.</font></td></tr>\n"
      "<tr><td><font size=\"2\"><a href=\"lnkx://LinkParID/6016\">WEB</a></font></td><td><font size=\"2\">For God so "
      "loved the world, that he gave.</font></td></tr>\n"
      "</table>\n";
  EXPECT_EQ(html.substr(0, parallel.size()), parallel);
  const std::string related = html.substr(parallel.size());
  EXPECT_NE(related.find("Other Related Passages"), std::string::npos);
  // In linkparid2 order, book and chapter only; a passage missing from the library is named
  // without a link.
  const std::size_t genesis = related.find("<a href=\"lnkx://LinkParID/5001\">Genesis 1</a>");
  // The crossref rows for this verse are stored as 5201, 9999999, 5001 and must appear as 5001,
  // 5201, 9999999, that is Genesis, Jude, Romans.
  const std::size_t jude = related.find("<a href=\"lnkx://LinkParID/5201\">Jude 1</a>");
  const std::size_t romans = related.find("<font size=\"2\">Romans 5</font>");
  ASSERT_NE(genesis, std::string::npos) << related;
  ASSERT_NE(jude, std::string::npos);
  ASSERT_NE(romans, std::string::npos);
  EXPECT_LT(genesis, jude);
  EXPECT_LT(jude, romans);
  // The id of the absent passage must not show up anywhere, not even in a link that leads nowhere.
  EXPECT_EQ(related.find("9999999"), std::string::npos);

  // A verse of one translation with no cross-reference: the verse alone, no second block.
  ASSERT_TRUE(goto_id(linkpar, "linkparid", kKjvJudges11));
  const std::string alone = tab.buildbiblelist(w);
  EXPECT_NE(alone.find("lnkx://LinkParID/5101\">KJV</a>"), std::string::npos);
  // The inner search finds the first link and the outer one starts just behind it, so npos means
  // there is exactly one. The line before has already made sure of the first.
  EXPECT_EQ(alone.find("LinkParID/", alone.find("LinkParID/") + 1), std::string::npos);
  EXPECT_EQ(alone.find("Other Related Passages"), std::string::npos);
}

TEST_F(BibleTabTest, ReferencesPageOfAVerseCarriesTheBlocks) {
  // Reduces the references page to the list alone. It has to be written before newrefform builds
  // the page.
  fixture.lib.file("references.pgt", "<%- pcBibleList %>");
  w.newrefform(std::to_string(kKjvJohn316));
  const std::string page = reader.page();
  EXPECT_NE(page.find(">WEB</a>"), std::string::npos) << page;
  EXPECT_NE(page.find("Other Related Passages"), std::string::npos);
}

TEST_F(BibleTabTest, ParallelBlockFollowsChangesToTheParagraphs) {
  xbase::WorkArea& linkpar = reader.session.area("linkpar");
  ASSERT_TRUE(goto_id(linkpar, "linkparid", kKjvJohn316));
  // The first call makes sure the parallel is there and gives any stored result a chance to form.
  // After the deletion the second call must not repeat it.
  ASSERT_NE(tab.buildbiblelist(w).find(">WEB</a>"), std::string::npos);
  ASSERT_TRUE(goto_id(linkpar, "linkparid", kWebJohn316));
  linkpar.delete_row();
  // The deletion left the table on the other translation's row, so the verse has to be made
  // current again before the next call.
  ASSERT_TRUE(goto_id(linkpar, "linkparid", kKjvJohn316));
  EXPECT_EQ(tab.buildbiblelist(w).find(">WEB</a>"), std::string::npos);
}

TEST_F(BibleTabTest, NothingHappensWhileTheWindowIsStarting) {
  // This caption is what marks the window as still starting; while it is set, gettranslations must
  // not send the browser anywhere.
  w.test.lblCompleted.caption = "Never";
  // Opening the window may already have navigated, so the test compares with this count and not
  // with zero.
  const std::size_t navigations = reader.browser.navigations().size();
  tab.gettranslations(w);
  EXPECT_EQ(reader.browser.navigations().size(), navigations);
}

TEST_F(BibleTabTest, SearchBoxesAsTheSearchTakesThem) {
  // Clearing first gives a known start, so the one box ticked next is the only one set.
  tab.clear_all_click(w);
  tab.chkGreek.box.value = true;
  tab.optSearch = 2;
  BibleBoxes b = tab.search_boxes(811);
  // Each position must agree with the kTranslations entry of the same index: ticked where the
  // writing is 3758, which is the Greek box, and unticked elsewhere.
  for (std::size_t i = 0; i < 15; ++i) EXPECT_EQ(b.ticked[i], kTranslations[i].writingid == 3758) << i;
  EXPECT_FALSE(b.search_translation);
  // The writing id is taken from the argument, so 811 comes back although no chapter of it has
  // been shown.
  EXPECT_EQ(b.current_writingid, 811);
}

}  // namespace
}  // namespace tessarine::reader::testing
