// The pages behind the history rows' links: an event's pictures, a person's read list, an event's
// references, a map and a person's quotations.
#include <gtest/gtest.h>

#include "history_fixture.h"
#include "support/page_text.h"
#include "xbase/text.h"

namespace tessarine::reader::testing {
namespace {

using Strings = std::vector<std::string>;
using Numbers = std::vector<long long>;

using support::has;

Numbers ids(ReaderRun& run, const char* table, const char* field) {
  Numbers out;
  xbase::WorkArea& a = run.session.area(table);
  for (a.go_top(); !a.eof(); a.skip(1)) out.push_back(a.id(field));
  return out;
}

Strings texts(ReaderRun& run, const char* table, const char* field) {
  Strings out;
  xbase::WorkArea& a = run.session.area(table);
  for (a.go_top(); !a.eof(); a.skip(1)) out.push_back(xbase::trim(a.str(field)));
  return out;
}

struct PagesRun {
  PagesRun() : run((lib.write_all(), lib)), w(*run.window) { w.tab_click(4); }
  HistoryLibrary lib;
  ReaderRun run;
  MainWindow& w;
  std::string page() { return run.read(run.last_navigation()); }
  // Follows a link as the page's click would: it must run its handler, not load.
  void follow(const std::string& link) { EXPECT_FALSE(run.browser.follow(link)) << link; }
};

TEST(HistoryPages, EventPicturesBySubjectFromZThenNewestFirst) {
  PagesRun t;
  t.follow("lnkx://EImages/%31");
  EXPECT_EQ(ids(t.run, "lstimages", "imageid"), (Numbers{7, 10, 9, 11}));
  EXPECT_EQ(ids(t.run, "lstimages", "eventid"), (Numbers{1, 1, 1, 1}));
  EXPECT_EQ(t.run.history_titles().back(), "Images - Ecumenical Council: Nicaea");
  const std::string page = t.page();
  EXPECT_TRUE(has(page, "lnkx://ImageID/10"));
  EXPECT_TRUE(has(page, "The bishops"));
  EXPECT_LT(page.find("St Augustine"), page.find("The creed"));

  // An event without pictures, and one no row has: an empty page, no message.
  for (const char* link : {"lnkx://EImages/2", "lnkx://EImages/77"}) {
    t.follow(link);
    EXPECT_TRUE(t.run.session.area("lstimages").reccount() == 0);
    EXPECT_TRUE(has(t.page(), "There are no pictures of this event."));
  }
  EXPECT_TRUE(t.run.ui.messages().empty());
}

TEST(HistoryPages, ReadListHoldsTheFirstParagraphOfEachWriting) {
  PagesRun t;
  t.follow("lnkx://ReadList/5");
  EXPECT_EQ(ids(t.run, "linkpar2", "linkparid"), (Numbers{5000, 5100, 5200}));
  EXPECT_EQ(ids(t.run, "linkpar4", "linkparid"), (Numbers{5000, 5100, 5200}));
  EXPECT_EQ(t.run.history_titles().back(), "Homily 500");
  const std::string page = t.page();
  for (const char* part : {"The Basil 50", "The Basil 51", "The Basil 52", "Basil fifty begins.", "lnkx://LinkparID/5100"})
    EXPECT_TRUE(has(page, part)) << part;
  EXPECT_FALSE(has(page, "a second homily"));

  // A person without first paragraphs: an empty page, no message.
  t.follow("lnkx://ReadList/3");
  EXPECT_TRUE(t.run.session.area("linkpar2").reccount() == 0);
  EXPECT_TRUE(has(t.page(), "The library holds no writings of this person."));
  EXPECT_TRUE(t.run.ui.messages().empty());
  EXPECT_TRUE(t.run.ui.transients().empty());
}

TEST(HistoryPages, ReferencesListEachCitationOnceWithTheEventsWord) {
  PagesRun t;
  t.follow("lnkx://EventRefID/1");
  // Cited twice, listed twice; the passage the library lacks is left out; the other event with
  // the same key does not list them again.
  EXPECT_EQ(ids(t.run, "linkpar2", "linkparid"), (Numbers{1000, 1000, 1010}));
  EXPECT_EQ(texts(t.run, "linkpar2", "partext"), (Strings{"Great art thou", "Great art thou, again", "Of my boyhood"}));
  EXPECT_EQ(texts(t.run, "linkpar2", "wsearch1"), (Strings{"Nicaea", "Nicaea", "Nicaea"}));
  EXPECT_EQ(texts(t.run, "lstreflist", "rfather1"), (Strings{"Augustine", "Augustine", "Augustine"}));
  EXPECT_EQ(texts(t.run, "lstreflist", "rsubtitle1"), (Strings{"Book I", "Book I", "Book II"}));
  EXPECT_EQ(t.w.vars().str("msearch1"), "Nicaea");
  EXPECT_EQ(t.run.ui.transients(), (Strings{"3 matches found in 1 seconds"}));
  EXPECT_EQ(t.run.history_titles().back(), "Book I");
  const std::string page = t.page();
  EXPECT_TRUE(has(page, "Great art thou, again"));
  EXPECT_TRUE(has(page, "lnkx://LinkparID/1010"));

  // A key nobody cites: "No matches" and the page on show stays.
  const std::size_t pages = t.run.browser.navigations().size();
  t.follow("lnkx://EventRefID/42");
  EXPECT_EQ(t.run.ui.messages().back(), "No matches");
  EXPECT_EQ(t.run.browser.navigations().size(), pages);
}

TEST(HistoryPages, AboveFiveHundredReferencesTheUserMayKeepTheFirst500) {
  struct Case {
    platform::Answer answer;
    std::size_t rows;
  } cases[] = {{platform::Answer::Yes, 500}, {platform::Answer::No, 501}};
  for (const Case& c : cases) {
    PagesRun t;
    t.run.ui.answer(c.answer);
    t.follow("lnkx://EventRefID/2");
    auto boxes = t.run.ui.shown(support::Shown::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->box.text, "Only show first 500?");
    EXPECT_EQ(boxes[0]->box.title, "501 matches found");
    EXPECT_EQ(boxes[0]->box.buttons, platform::Buttons::YesNo);
    EXPECT_EQ(boxes[0]->box.default_button, platform::DefaultButton::Second);
    EXPECT_EQ(t.run.session.area("linkpar2").reccount(), c.rows);
    EXPECT_EQ(t.run.history_titles().back(), "Question 1");
  }
}

TEST(HistoryPages, QuotesLeaveOutAstrologyAndCreation) {
  PagesRun t;
  t.follow("lnkx://QuoteID/1");
  EXPECT_EQ(texts(t.run, "lstquotes", "descr"), (Strings{"Grace", "Prayer"}));
  EXPECT_EQ(ids(t.run, "linkpar2", "linkparid"), (Numbers{1001, 1010}));
  EXPECT_EQ(texts(t.run, "linkpar2", "partext"), (Strings{"Man desires to praise.", "Of my boyhood, grace."}));
  EXPECT_EQ(texts(t.run, "linkpar2", "wsearch1"), (Strings{"~", "~"}));
  EXPECT_EQ(t.w.vars().str("msearch1"), "~");
  const std::string page = t.page();
  EXPECT_TRUE(has(page, "Prayer"));
  EXPECT_FALSE(has(page, "The stars rule nothing."));
  EXPECT_FALSE(has(page, "God made the world."));

  // Jerome has no writing, so no quotation.
  t.follow("lnkx://QuoteID/3");
  EXPECT_EQ(t.run.ui.messages().back(), "No matches");
}

TEST(HistoryPages, MapPageShowsThePictureAndItsPage) {
  PagesRun t;
  t.w.currentsectionid = 100;
  t.w.showinvoiceform("100");
  t.follow("lnkx://MapID/8");
  const std::string page = t.page();
  EXPECT_TRUE(has(page, "The Roman Empire"));
  EXPECT_TRUE(has(page, "p8.gif"));
  EXPECT_TRUE(has(page, "href=\"http://example.org/maps/rome\""));
  EXPECT_EQ(t.run.history_titles().back(), "Book I");
  EXPECT_TRUE(std::filesystem::exists(t.w.vars().str("imgpath")));

  // An id no picture has: the page of no map, no message.
  t.follow("lnkx://MapID/404");
  EXPECT_TRUE(has(t.page(), "This map is not in the library."));
  EXPECT_TRUE(t.run.ui.messages().empty());
}

}  // namespace
}  // namespace tessarine::reader::testing
