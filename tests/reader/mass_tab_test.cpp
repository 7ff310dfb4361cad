// The Mass tab (its page, headings, pictures, references links and parts list), the Tutorials
// tab's videos and the audio links.
#include <gtest/gtest.h>

#include "massimages_fixture.h"
#include "platform/browser.h"
#include "support/page_text.h"
#include "xbase/text.h"

namespace tessarine::reader::testing {
namespace {

using Strings = std::vector<std::string>;

using support::has;

// The first character is skipped whatever it is, so "125" gives 25 just as "X25" does. Reading
// stops at the first character that is not a digit, so "X7b" gives 7, and without any digits the
// result is 0.
TEST(MassTab, ImageIdIsTheNumberAfterTheFirstCharacter) {
  struct Case {
    const char* abbrev;
    long long id;
  } cases[] = {{"X25", 25}, {"x25", 25}, {"", 0}, {"X", 0}, {"Xabc", 0}, {"X0", 0}, {"125", 25}, {"X7b", 7}};
  for (const Case& c : cases) EXPECT_EQ(mass_image_id(c.abbrev), c.id) << c.abbrev;
}

// A single tab click fills the labels, the parts list and lstMassDetail, and then shows the page
// built from the paragraphs. The checks follow that path from the tables to the finished page.
TEST(MassTab, TabClickShowsTheMassWithItsHeadingsPicturesAndReferences) {
  MassImagesLibrary lib;
  lib.write_all();
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  run.ui.clear_record();

  w.tab_click(6);
  EXPECT_EQ(w.mass.lblTitle.caption, "A Biblical Prayer");
  EXPECT_EQ(w.mass.lblWriter.caption, "The Mass");
  EXPECT_EQ(list_texts(run, w.mass.lstMass), (Strings{"Introductory Rites", "Liturgy of the Word", "Concluding Rites"}));
  // One row per paragraph of the Mass, by id (the writing's year being one).
  EXPECT_EQ(table_ids(run, "lstMassDetail", "linkparid"), (std::vector<long long>{5000, 5001, 5002, 5003, 5004, 5005, 5006}));
  xbase::WorkArea& detail = run.session.area("lstMassDetail");
  // Filling the table leaves it on its first row, which the two field checks below read from.
  EXPECT_EQ(detail.recno(), 1u);
  EXPECT_EQ(xbase::trim(detail.str("titlelong")), "The Mass");
  EXPECT_EQ(xbase::trim(detail.str("father1")), "The Church");
  EXPECT_TRUE(detail.has_field("prefkey") && detail.has_field("tnote"));

  const std::string page = run.read(run.last_navigation());
  // The tab click opens the page at its top; only a click on a part adds an anchor to the address.
  EXPECT_TRUE(run.browser.navigations().back().find('#') == std::string::npos);
  EXPECT_EQ(run.history_titles().back(), "The Mass");
  EXPECT_TRUE(has(page, "<h1>The Mass</h1>"));
  // Two sections of one title open one heading; a title the last heading begins with, or an
  // empty one, opens none.
  EXPECT_EQ(occurrences(page, "<a name=\"Introductory Rites\""), 1u);
  EXPECT_EQ(occurrences(page, "<a name=\"Liturgy of the Word\""), 1u);
  // A title is text in the page, also inside the anchor's name.
  EXPECT_TRUE(has(page, "<a name=\"Sign of &quot;Peace&quot; &amp; &lt;Rite&gt;\""));
  // The two headings above and the escaped one make three, so no other title in the page opened a
  // heading.
  EXPECT_EQ(occurrences(page, "<a name="), 3u);
  // Pictures 25 and 30 beside their paragraphs, 80 pixels wide, written to the images folder.
  EXPECT_EQ(occurrences(page, "width=\"80\""), 2u);
  EXPECT_TRUE(has(page, "<a href=\"lnkx://ImageID/25\"><img src=\"" +
                            (lib.lib.folder() / "images" / "p25.gif").string() + "\""));
  EXPECT_TRUE(has(page, "lnkx://ImageID/30"));
  // In these rows the text cell spans two columns.
  EXPECT_TRUE(has(page, "<td colspan=\"2\">The people are greeted.</td>"));
  EXPECT_TRUE(has(page, "<td colspan=\"2\">The homily follows.</td>"));
  // One references link per paragraph marked "R"; the others have an empty link cell.
  EXPECT_EQ(occurrences(page, ">References</a><br>"), 2u);
  EXPECT_TRUE(has(page, "lnkx://ReferenceID/5000"));
  EXPECT_TRUE(has(page, "lnkx://ReferenceID/5003"));
  // The links cell is written even when it is empty, so a paragraph without references still has
  // its last column.
  EXPECT_TRUE(has(page, "<td colspan=\"2\">Silence.</td><td align=\"center\"></td>"));
  EXPECT_GE(run.browser.set_ref_calls(), 1);
  EXPECT_TRUE(run.ui.transients().empty());
  EXPECT_TRUE(run.ui.messages().empty());
}

// Each click builds the page again in a new file and navigates to it with the part's title as the
// anchor. The history gets the plain file address, so the two forms must be kept apart.
TEST(MassTab, PartClickShowsANewPageAtThePartsTrimmedTitle) {
  MassImagesLibrary lib;
  lib.write_all();
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  // The tab click comes first because it fills the parts list and gives the first page file to
  // compare with.
  w.tab_click(6);
  const std::string first = run.last_navigation();
  const std::size_t recorded = run.history_urls().size();

  // The rows are clicked out of list order, so the anchor must follow the clicked row and not a
  // running position.
  struct Case {
    std::size_t row;
    const char* anchor;
  } cases[] = {{1, "Liturgy of the Word"}, {0, "Introductory Rites"}, {2, "Concluding Rites"}};
  std::string previous = first;
  for (const Case& c : cases) {
    w.mass.mass_click(w, list_recno(run, w.mass.lstMass, c.row));
    const platform::FileTarget target = platform::split_file_target(run.last_navigation());
    EXPECT_EQ(target.anchor, c.anchor);
    EXPECT_NE(target.path, platform::split_file_target(previous).path) << "a new page file each time";
    EXPECT_TRUE(has(run.read(target.path), "The Gospel of the Lord."));
    previous = target.path;
  }
  // The page files are recorded under the page's title, never in their anchored form.
  EXPECT_EQ(run.history_urls().size(), recorded + 3);
  EXPECT_EQ(run.history_titles().back(), "The Mass");
  for (const std::string& url : run.history_urls()) EXPECT_EQ(url.find('#'), std::string::npos) << url;
}

// Passing false leaves out the preferences row. The paragraph table is then empty and the page has
// neither text nor headings, but the parts list is still filled and can be clicked.
TEST(MassTab, WithoutThePreferencesRowThePageHasNoText) {
  MassImagesLibrary lib;
  lib.write_all(false);
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  w.tab_click(6);
  EXPECT_EQ(run.session.area("lstMassDetail").reccount(), 0u);
  const std::string page = run.read(run.last_navigation());
  EXPECT_FALSE(has(page, "The Gospel of the Lord."));
  EXPECT_FALSE(has(page, "<a name="));
  w.mass.mass_click(w, list_recno(run, w.mass.lstMass, 0));
  // The anchor comes from the list row, not from the page: it is set although this page has no
  // heading to go to.
  EXPECT_EQ(platform::split_file_target(run.last_navigation()).anchor, "Introductory Rites");
  EXPECT_TRUE(run.ui.messages().empty());
}

// The two failures are told apart by their message: a page that does not load gives "History Load
// ...", and one that loads but fails the set_ref step gives "Loading history...". The whole list
// is compared, so each failure shows one message and not both.
TEST(MassTab, PageLoadProblemsShowTheirMessages) {
  struct Case {
    bool loads, set_ref;
    const char* message;
  } cases[] = {{false, true, "History Load ..."}, {true, false, "Loading history..."}};
  for (const Case& c : cases) {
    MassImagesLibrary lib;
    lib.write_all();
    ReaderRun run(lib);
    // The browser is made to fail only after the window has opened, so the start-up itself runs
    // normally; clearing the record then leaves just the tab click's messages.
    run.browser.set_loads(c.loads);
    run.browser.set_ref_result(c.set_ref);
    run.ui.clear_record();
    run.window->tab_click(6);
    EXPECT_EQ(run.ui.transients(), (Strings{c.message}));
  }
}

// There are three outcomes: the address goes to the desktop's browser, a transient says there is
// no recording, or a message refuses the address. A paragraph without a recording and an id that
// no paragraph has end the same way.
TEST(MassTabAudio, AudioLinkOpensTheRecordingOutsideTheMainWindow) {
  struct Case {
    const char* link;
    const char* opened;      // handed to the desktop's browser ("" none)
    const char* transient;   // "" none
    bool refused;            // a message refusing the address
  } cases[] = {{"lnkx://AudioID/9000", "http://example.org/talk.mp3", "", false},
               {"lnkx://AudioID/%39%30%30%30", "http://example.org/talk.mp3", "", false},
               {"lnkx://AudioID/9001", "", "This paragraph has no recording to play", false},
               {"lnkx://AudioID/123456", "", "This paragraph has no recording to play", false},
               {"lnkx://AudioID/9002", "", "", true}};
  for (const Case& c : cases) {
    MassImagesLibrary lib;
    lib.write_all();
    ReaderRun run(lib);
    MainWindow& w = *run.window;
    // Taken after the start-up, which itself navigates and records pages; both counts must be
    // unchanged after the link.
    const std::size_t shown = run.browser.navigations().size();
    const std::size_t recorded = run.history_urls().size();
    run.ui.clear_record();
    // False means the main browser cancels its own navigation, also when the recording is opened
    // elsewhere. The encoded %39%30%30%30 is 9000 and must give the same result as the plain
    // number.
    EXPECT_FALSE(run.browser.follow(c.link)) << c.link;
    EXPECT_EQ(run.ui.opened_addresses(), *c.opened ? Strings{c.opened} : Strings{}) << c.link;
    EXPECT_EQ(run.ui.transients(), *c.transient ? Strings{c.transient} : Strings{}) << c.link;
    // Only the number of messages is checked, so the wording of the refusal is free to change.
    EXPECT_EQ(run.ui.messages().size(), c.refused ? 1u : 0u) << c.link;
    // The main window's browser and its visited pages are left alone.
    EXPECT_EQ(run.browser.navigations().size(), shown);
    EXPECT_EQ(run.history_urls().size(), recorded);
  }
}

// An audio link switches the mode back to "B", unlike a section link, which restores the browsing
// layout but leaves the mode at "S".
TEST(MassTabAudio, AudioLinkInSearchAllModeLaysTheWritingsTabOutForBrowsing) {
  MassImagesLibrary lib;
  lib.write_all();
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  // Search-all mode is entered through the button's own handler, so the mode and the layout change
  // together before the link is followed.
  w.writings.mode_click(w);
  ASSERT_EQ(w.currentmode, "S");
  ASSERT_TRUE(w.writings.lblSearchAllWritings.visible);
  run.browser.follow("lnkx://AudioID/9000");
  EXPECT_EQ(w.currentmode, "B");
  // Mode, layout and the mode button agree again.
  EXPECT_FALSE(w.writings.lblSearchAllWritings.visible);
  EXPECT_EQ(w.writings.Command4.caption, "Search All");
}

// The tab click fills the list but keeps the start page on show; a video is opened only by a click
// on its row.
TEST(TutorialsTab, VideosInIdOrderAndAClickShowsTheVideoInTheMainBrowser) {
  MassImagesLibrary lib;
  lib.write_all();
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  TutorialsTab& t = w.tutorials;
  w.tab_click(11);
  EXPECT_EQ(run.last_navigation(), run.start_page());
  EXPECT_EQ(list_texts(run, t.lstVideos), (Strings{"Finding your way", "Praying the Hours"}));

  struct Case {
    std::size_t row;
    const char* address;
    bool shown_in_box;  // only addresses holding "http:" are shown
  } cases[] = {{0, "https://example.org/tour.htm", false}, {1, "http://example.org/hours.htm", true}};
  // The https address comes first and leaves the box hidden, so the second click has to make it
  // visible.
  for (const Case& c : cases) {
    t.videos_click(w, list_recno(run, t.lstVideos, c.row));
    EXPECT_EQ(run.last_navigation(), c.address);
    // Unlike a recording, a video opens in the main browser and is therefore added to the visited
    // pages.
    EXPECT_EQ(run.history_urls().back(), c.address);
    EXPECT_EQ(w.txtThisURL.visible, c.shown_in_box);
  }
}

}  // namespace
}  // namespace tessarine::reader::testing
