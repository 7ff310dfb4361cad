// The Encyclopedia tab: the letter ranges and their articles, the article pages (held here and
// read online), Next and Previous, the contents page and the two searches.
#include <gtest/gtest.h>

#include "ency_fixture.h"
#include "support/page_text.h"
#include "xbase/text.h"

namespace tessarine::reader::testing {
namespace {

using Strings = std::vector<std::string>;

using support::has;

std::size_t range_row(ReaderRun& run, std::size_t i) { return list_rows(run.session, run.window->encyclopedia.lstEncy)[i].recno; }

TEST(EncyTab, TabClickStartsAtFirstRangeAndShowsItsFirstArticle) {
  EncyLibrary lib;
  lib.write_all();
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  EncyclopediaTab& e = w.encyclopedia;

  w.tab_click(3);
  EXPECT_EQ(shown_rows(run, e.lstEncy), (Strings{"A) Aaron - Azymes", "B) Baal - Byzantine Rite", "C) Caaba - Cyrus"}));
  // Titles are compared as stored: "abbot" is under no letter.
  EXPECT_EQ(shown_rows(run, e.lstTopics), (Strings{"Aaron", "Augustine of Hippo"}));
  EXPECT_EQ(w.currentsectionid, 300);
  EXPECT_EQ(w.currentwritingid, kEncyWriting);
  EXPECT_EQ(w.currentpersonid, kEditors);
  EXPECT_TRUE(has(run.read(run.last_navigation()), "Aaron was the brother of Moses."));
  EXPECT_EQ(run.history_titles().back(), "Aaron");

  // An encyclopedia's labels name the article and the work, on the first five tabs; in browse
  // mode the Writings tab names the work and its editor instead.
  for (TabLabels* labels : {static_cast<TabLabels*>(&w.bible), static_cast<TabLabels*>(&e),
                            static_cast<TabLabels*>(&w.history), static_cast<TabLabels*>(&w.apologetics)}) {
    EXPECT_EQ(labels->lblTitle.caption, "Aaron");
    EXPECT_EQ(labels->lblWriter.caption, "The Encyclopedia");
  }
  EXPECT_EQ(w.writings.lblTitle.caption, "The Encyclopedia");
  EXPECT_EQ(w.writings.lblWriter.caption, "Editors");
  EXPECT_EQ(w.mass.lblTitle.caption, "Title");

  // Another range, then the tab again: back at the first range.
  e.ency_click(w, range_row(run, 1));
  EXPECT_EQ(shown_rows(run, e.lstTopics), (Strings{"Baal"}));
  EXPECT_EQ(w.currentsectionid, 302);
  w.tab_click(3);
  EXPECT_EQ(list_selection(run.session, e.lstEncy), range_row(run, 0));
  EXPECT_EQ(w.currentsectionid, 300);

  // A range without articles: an empty list and a page on no section, without a failure.
  std::size_t shown = run.browser.navigations().size();
  e.ency_click(w, range_row(run, 2));
  EXPECT_TRUE(shown_rows(run, e.lstTopics).empty());
  EXPECT_EQ(w.currentsectionid, 0);
  EXPECT_EQ(run.browser.navigations().size(), shown + 1);
  EXPECT_TRUE(run.ui.messages().empty());
}

TEST(EncyTab, NothingHappensWhileTheWindowStarts) {
  EncyLibrary lib;
  lib.write_all();
  ReaderRun run(lib, false);
  EncyclopediaTab& e = run.window->encyclopedia;
  e.showencrecord2(*run.window);
  e.showenctoc(*run.window);
  EXPECT_FALSE(run.session.is_open("lsttopics"));
  EXPECT_TRUE(run.browser.navigations().empty());
}

TEST(EncyTab, TopicsNextAndPreviousStopAtTheEncyclopediasEnds) {
  EncyLibrary lib;
  lib.write_all();
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  EncyclopediaTab& e = w.encyclopedia;
  w.tab_click(3);

  // The row before the first article is another writing's: nothing happens.
  std::size_t shown = run.browser.navigations().size();
  e.previous_chapter_click(w);
  EXPECT_EQ(w.currentsectionid, 300);
  EXPECT_EQ(run.browser.navigations().size(), shown);

  // Choosing an article leaves the Writings tab's lists alone ...
  const Strings writings_before = shown_rows(run, w.writings.lstWritings);
  e.topics_click(w, list_rows(run.session, e.lstTopics)[1].recno);
  EXPECT_EQ(w.currentsectionid, 301);
  EXPECT_TRUE(has(run.read(run.last_navigation()), "Augustine wrote much of grace."));
  EXPECT_EQ(shown_rows(run, w.writings.lstWritings), writings_before);

  // ... Next goes through the ordinary section page, which in browse mode follows the editor.
  e.next_chapter_click(w);
  EXPECT_EQ(w.currentsectionid, 302);
  EXPECT_TRUE(has(run.read(run.last_navigation()), "Baal was worshipped."));
  EXPECT_EQ(shown_rows(run, w.writings.lstWritings), (Strings{"Encyclopedia"}));
  // The topics list keeps its selection.
  EXPECT_EQ(list_selection(run.session, e.lstTopics), list_rows(run.session, e.lstTopics)[1].recno);

  e.next_chapter_click(w);  // 303, the last row of sections
  EXPECT_EQ(w.currentsectionid, 303);
  shown = run.browser.navigations().size();
  e.next_chapter_click(w);
  EXPECT_EQ(w.currentsectionid, 303);
  EXPECT_EQ(run.browser.navigations().size(), shown);
  e.previous_chapter_click(w);
  EXPECT_EQ(w.currentsectionid, 302);
}

TEST(EncyTab, ContentsPageListsTheCurrentArticlesLetterAndSelectsTheFirstRange) {
  EncyLibrary lib;
  lib.write_all();
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  EncyclopediaTab& e = w.encyclopedia;
  w.tab_click(3);
  e.ency_click(w, range_row(run, 1));  // B: Baal

  e.table_of_contents_click(w);
  EXPECT_EQ(list_selection(run.session, e.lstEncy), range_row(run, 0));
  const std::string page = run.read(run.browser.navigations().back());
  EXPECT_TRUE(has(page, "<a href=\"lnkx://SectionID/302\">Baal</a>"));
  EXPECT_TRUE(has(page, "<tr id=\"Section302\"></tr>"));
  EXPECT_TRUE(has(page, "The End"));
  EXPECT_FALSE(has(page, "Aaron"));
  EXPECT_TRUE(has(page, "function SetRef"));
  EXPECT_EQ(run.history_titles().back(), "Baal");
  EXPECT_EQ(e.lblTitle.caption, "Table of Contents");
  EXPECT_EQ(e.lblWriter.caption, xbase::trim(run.session.area("lstwriters").str("father1")));
  EXPECT_GT(run.browser.set_ref_calls(), 0);

  // The letter as stored decides, and every article of it is listed.
  struct Case {
    const char* letter;
    Strings in, out;
  } cases[] = {
      {"A", {">Aaron<", ">Augustine of Hippo<"}, {">abbot<", ">Baal<"}},
      {"a", {">abbot<"}, {">Aaron<"}},
      {"Aardvark", {">Aaron<", ">Augustine of Hippo<"}, {">abbot<"}},
      {"C", {"The End"}, {"SectionID"}},
  };
  for (const Case& c : cases) {
    const std::string html = e.showenclist(w, c.letter);
    for (const auto& part : c.in) EXPECT_TRUE(has(html, part)) << c.letter << " " << part;
    for (const auto& part : c.out) EXPECT_FALSE(has(html, part)) << c.letter << " " << part;
  }
}

TEST(EncyTab, OnlineArticleOpensItsFirstParagraphsAddressButNextUsesTheTemplate) {
  EncyLibrary lib(true);
  lib.write_all();
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  EncyclopediaTab& e = w.encyclopedia;

  w.tab_click(3);
  EXPECT_EQ(run.last_navigation(), "http://example.org/ency/aaron");
  e.topics_click(w, list_rows(run.session, e.lstTopics)[1].recno);
  EXPECT_EQ(run.last_navigation(), "http://example.org/ency/augustine");
  EXPECT_EQ(run.history_urls().back(), "http://example.org/ency/augustine");

  e.next_chapter_click(w);
  EXPECT_EQ(w.currentsectionid, 302);
  EXPECT_TRUE(has(run.read(run.last_navigation()), "Baal was worshipped."));

  // An article without paragraphs shows nothing.
  std::size_t shown = run.browser.navigations().size();
  e.showsection(w, 303);
  EXPECT_EQ(w.currentsectionid, 303);
  EXPECT_EQ(run.browser.navigations().size(), shown);
}

TEST(EncyTab, SearchTopicsRefillsTheListAndShowsTheFirstMatch) {
  EncyLibrary lib;
  lib.write_all();
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  EncyclopediaTab& e = w.encyclopedia;
  w.tab_click(3);
  ASSERT_EQ(e.Optiongroup1, EncyclopediaTab::kSearchTopics);

  struct Case {
    const char* word1;
    const char* word2;
    Strings message;
    Strings topics;  // the list afterwards
  } cases[] = {
      {"  ", "hippo", {"You must enter a word to search"}, {"Aaron", "Augustine of Hippo"}},
      {"zeal", "", {"No matches"}, {"Aaron", "Augustine of Hippo"}},
      {" AB ", "", {}, {"abbot"}},  // also an article under no letter
      {"of", "HIPPO", {}, {"Augustine of Hippo"}},
      {"a", "", {}, {"Aaron", "Augustine of Hippo", "Baal", "abbot"}},
  };
  for (const Case& c : cases) {
    run.ui.clear_record();
    e.txtWordtoSearch.text = c.word1;
    e.txtWordtoSearch2.text = c.word2;
    e.search_go_click(w);
    EXPECT_EQ(run.ui.messages(), c.message) << c.word1;
    EXPECT_EQ(shown_rows(run, e.lstTopics), c.topics) << c.word1;
    EXPECT_EQ(run.state.vars.get("msearch2").text(), "AND (");
    EXPECT_EQ(run.state.vars.get("msearch1").text(), xbase::trim(c.word1));
  }
  // The last search showed its first article.
  EXPECT_EQ(w.currentsectionid, 300);
  e.txtWordtoSearch.text = "hippo";
  e.txtWordtoSearch2.text = "";
  e.search_go_click(w);
  EXPECT_EQ(w.currentsectionid, 301);
  EXPECT_TRUE(has(run.read(run.last_navigation()), "Augustine wrote much of grace."));
  EXPECT_TRUE(run.ui.transients().empty());
}

TEST(EncyTab, SearchTextFindsOnlyTheEncyclopediasParagraphs) {
  EncyLibrary lib;
  lib.write_all();
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  EncyclopediaTab& e = w.encyclopedia;
  w.tab_click(3);
  e.option_click(w, EncyclopediaTab::kSearchText);
  ASSERT_EQ(e.Optiongroup1, EncyclopediaTab::kSearchText);

  // Nothing found: the message, and no count before it.
  e.txtWordtoSearch.text = "zeal";
  e.search_go_click(w);
  EXPECT_EQ(run.ui.messages(), (Strings{"No matches found"}));
  EXPECT_TRUE(run.ui.transients().empty());

  run.ui.clear_record();
  std::size_t shown = run.browser.navigations().size();
  e.txtWordtoSearch.text = "GRACE";
  e.search_go_click(w);
  EXPECT_TRUE(run.ui.messages().empty());
  ASSERT_EQ(run.ui.transients().size(), 1u);
  EXPECT_NE(run.ui.transients()[0].find("2 matches found in "), std::string::npos);
  // Confessions' "By grace I was found." is not the encyclopedia's.
  const xbase::Table& t = run.session.area("linkpar2").table();
  ASSERT_EQ(t.record_count(), 2u);
  EXPECT_EQ(t.get(1, "linkparid").integer(), 3010);
  EXPECT_EQ(t.get(2, "linkparid").integer(), 3011);
  EXPECT_EQ(xbase::trim(t.get(1, "wsearch1").text()), "GRACE");

  ASSERT_EQ(run.browser.navigations().size(), shown + 1);
  const std::string page = run.read(run.last_navigation());
  EXPECT_TRUE(has(page, "lnkx://LinkparID/3010"));
  EXPECT_TRUE(has(page, "lnkx://LinkparID/3011"));
  // The paragraph's own "&" and "<in>" stay text.
  EXPECT_TRUE(has(page, "&amp; nature &lt;in&gt;"));
  EXPECT_EQ(run.history_titles().back(), "Augustine of Hippo");
}

}  // namespace
}  // namespace tessarine::reader::testing
