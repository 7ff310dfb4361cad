// The Apologetics tab: the doctrine lists and the doctrine page's three blocks, the tradition
// list, the story excerpts and the story links, and the mode kept across tab clicks.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "reader_fixture.h"
#include "support/page_text.h"
#include "xbase/text.h"

namespace tessarine::reader::testing {
namespace {

using Strings = std::vector<std::string>;
using xbase::Value;

using support::has;
using support::count_of;
using support::library_file;

// Adds whole pieces until there are at least n characters, then cuts to exactly n, so the last
// piece may be broken off. "short part " has 11 characters: for n = 119 eleven pieces make 121,
// and the cut leaves "short par" at the end. The piece must not be empty, or the loop would not
// end.
std::string repeat_to(const std::string& piece, std::size_t n) {
  std::string s;
  while (s.size() < n) s += piece;
  return s.substr(0, n);
}

// The field order here is the value order of the rows that ApoLibrary adds to writings. A field
// added in the middle needs its value at the same place there.
const std::vector<support::Field> kWritings{{"writingid", 'N', 10}, {"personid", 'N', 10}, {"titleshort", 'C', 40},
                                            {"titlelong", 'C', 80}, {"rectype", 'C', 20},  {"web", 'C', 1},
                                            {"link", 'C', 100},     {"year", 'N', 6},      {"yearsort", 'C', 30},
                                            {"routine", 'C', 30}};

// Writings: 500 "Catechism" and 501 "Council Letter" (both 1965: their paragraphs interleave by
// id), 600 an early writer's letter, 811 the Bible; convert stories of person 525 in 2601 (held
// here), 2602 "Audio Journeys" and 2603 "Online Journeys" (read online); 2604 by another person.
struct ApoLibrary : ReaderLibrary {
  const std::string long_dotted = repeat_to("Grace came slowly to me. ", 600);  // "." at 24, 49, ...
  // Without a full stop there is no sentence end to cut at, so the excerpt test expects the first
  // 500 characters, trimmed, even though that breaks off inside a word.
  const std::string long_plain = "  " + repeat_to("no stop here ", 600);
  // 119 characters and a full stop make 120. Three of these joined by two blanks come to 364,
  // below the 500 at which excerpts are cut, so the story made of them is expected whole.
  const std::string short120 = repeat_to("short part ", 119) + ".";

  // The constructor adds rows to the vectors; write_all turns them into tables. A test can
  // therefore still change the rows between the two.
  ApoLibrary() {
    persons.push_back(person(70, "Magisterium", 1900, ""));
    persons.push_back(person(60, "Ignatius", 50, "f"));
    persons.push_back(person(80, "Scripture", 1, ""));
    persons.push_back(person(525, "Journeys Home", 1990, ""));
    persons.push_back(person(90, "Someone Else", 1990, ""));
    for (auto [id, who, title, rectype, web, year] :
         std::initializer_list<std::tuple<long long, long long, const char*, const char*, const char*, long long>>{
             {500, 70, "Catechism", "Magisterial", "", 1965},
             {501, 70, "Council Letter", "Magisterial", "", 1965},
             {600, 60, "Letters", "Early", "", 107},
             {811, 80, "KJV", "Bible", "", 1611},
             {2601, 525, "Journeys Home", "Apologetics", "", 2005},
             {2602, 525, "Audio Journeys", "Apologetics", "Y", 2006},
             {2603, 525, "Online Journeys", "Apologetics", "Y", 2007},
             {2604, 90, "Other Stories", "Apologetics", "", 2008}})
      writings.push_back({id, who, title, std::string("The ") + title, rectype, web, "", year, "", ""});
    // Sections 9105 and 9203 get no paragraph below. The first tests the excerpt of an empty
    // story, the second an audio story with nothing to link to.
    for (auto [id, w, title] : std::initializer_list<std::tuple<long long, long long, const char*>>{
             {5000, 500, "Part One"}, {5100, 501, "Chapter 2"}, {6000, 600, "Letter to Smyrna"}, {8103, 811, "John 3"},
             {8104, 811, "John 4"}, {9101, 2601, "Long Story"}, {9102, 2601, "Three Parts"}, {9103, 2601, "A Short Story"},
             {9104, 2601, "No Stop"}, {9105, 2601, "Empty Story"}, {9201, 2602, "Heard Story"},
             {9202, 2603, "Web Story"}, {9203, 2602, "Silent Story"}, {9301, 2604, "Not Ours"},
             {9107, 2601, "Five Parts"}, {9999, 2601, "Last Story"}})
      sections.push_back(section(id, w, title));
    // Shortens the calls below. The defaults, an empty book with chapter and verse 0, suit
    // paragraphs that are not from the Bible.
    auto par = [&](long long id, long long sec, long long w, long long who, const std::string& text,
                   const std::string& book = "", long long ch = 0, long long v = 0, const std::string& link = "") {
      paragraphs.push_back(paragraph(id, sec, w, who, text, book, ch, v, link));
    };
    par(5001, 5000, 500, 70, "First of the Catechism.");
    par(5002, 5000, 500, 70, "Second of the Catechism.");
    // This council paragraph lies between 5002 and 5004 of the Catechism, so in id order the
    // source changes twice. The heading counts in DoctrineBlocksGroupTheirEntries rest on that.
    par(5003, 5100, 501, 70, "The council speaks.");
    par(5004, 5000, 500, 70, "Third of the Catechism.");
    par(6001, 6000, 600, 60, "The whole letter.");
    // The verse number is part of the id: verse 16 becomes 81316 and verse 19 becomes 81319, the
    // two ids that the docref rows cite.
    for (long long v = 16; v <= 19; ++v) par(81300 + v, 8103, 811, 80, "Verse " + std::to_string(v) + ".", "John", 3, v);
    par(81401, 8104, 811, 80, "Chapter four.", "John", 4, 1);
    par(91010, 9101, 2601, 525, long_dotted);
    for (int i = 0; i < 3; ++i) par(91020 + i, 9102, 2601, 525, short120);
    par(91030, 9103, 2601, 525, "Only this.");
    par(91040, 9104, 2601, 525, long_plain);
    // Five paragraphs, one more than an excerpt takes: the first and three further ones are
    // expected, so "Part 4." must stay out.
    for (int i = 0; i < 5; ++i) par(91070 + i, 9107, 2601, 525, "Part " + std::to_string(i) + ".");
    par(92010, 9201, 2602, 525, "Listen to me.", "", 0, 0, "http://example.org/audio/1.mp3");
    // The blanks around this address are deliberate: the page's link is expected without them.
    par(92020, 9202, 2603, 525, "Read me.", "", 0, 0, " http://example.org/story/2 ");
    par(93010, 9301, 2604, 90, "Someone else's story.");
    par(99990, 9999, 2601, 525, "The end of it all.");
  }

  // Writes the tables and templates a ReaderRun needs, so it comes before the run is made. With
  // with_prefs false the prefs table still exists but has no row, which is the state
  // EarlyQuotationsNeedThePreferencesRow asks for.
  void write_all(bool with_prefs = true) {
    write();
    lib.table("writings", kWritings, writings);
    // "Mary" is also the beginning of "Mary and the Saints", so a comparison by prefix would list
    // Intercession under both. "Empty" has no doctrine at all.
    lib.table("lstdoccats", {{"category", 'C', 40}}, {{"Mary"}, {"Mary and the Saints"}, {"Empty"}});
    // Doctrines 1 and 3 share category, subcategory and catsort, which leaves the title to decide:
    // Assumption is listed before Mother of God in spite of its higher id.
    lib.table("doctrine",
              {{"docid", 'N', 10}, {"descr", 'C', 100}, {"category", 'C', 40}, {"subcat", 'C', 40}, {"catsort", 'N', 5},
               {"intro", 'M', 10}},
              {{1, "Mother of God", "Mary", "A", 1, "Mary is the Mother of God."},
               {2, "Intercession", "Mary and the Saints", "A", 1, ""},
               {3, "Assumption", "Mary", "A", 1, ""}});
    // The rows for doctrine 1 are out of paragraph order on purpose, so a block that kept table
    // order would fail. Rows 5 and 9 are notes, and row 10 cites a paragraph that does not exist.
    // Row 8 brings its own text, which the early writers' block must show in place of the whole
    // paragraph 6001.
    lib.table("docref",
              {{"docrefid", 'N', 10}, {"docid", 'N', 10}, {"linkparid", 'N', 10}, {"rectype", 'C', 20},
               {"linktype", 'C', 10}, {"ref1", 'C', 40}, {"verse2", 'N', 5}, {"partext", 'M', 10}},
              {{1, 1, 5004, "Magisterial", "Quote", "", 0, ""},
               {2, 1, 5001, "Magisterial", "Quote", "", 0, ""},
               {3, 1, 5003, "Magisterial", "Quote", "", 0, ""},
               {4, 1, 5002, "Magisterial", "Quote", "", 0, ""},
               {5, 1, 5001, "Magisterial", "Note", "", 0, ""},
               {6, 1, 81316, "Bible", "Proof", "John 3:16-18", 18, ""},
               {7, 1, 81319, "Bible", "Quote", "John 3:19", 0, ""},
               {8, 1, 6001, "Early", "Quote", "", 0, "Only these words of the letter."},
               {9, 1, 6001, "Early", "Note", "", 0, "Not a quotation."},
               {10, 1, 424242, "Magisterial", "Quote", "", 0, ""}});
    // Stories left out here, such as 9102 and 9105, belong to no tradition. The excerpt test
    // reaches them by section id alone.
    lib.table("sectconv", {{"sectionid", 'N', 10}, {"faithtrad", 'C', 40}},
              {{9101, "Baptist"}, {9103, "Baptist"}, {9201, "Lutheran"}, {9202, "Lutheran"}, {9203, "Lutheran"},
               {9301, "Methodist"}});
    const std::vector<support::Field> prefs{{"prefkey", 'N', 5}, {"download", 'L', 1}};
    lib.table("prefs", prefs, with_prefs ? support::Rows{{1, false}} : support::Rows{});
    for (const char* name : {"doctrine.pgt", "convert.pgt"}) lib.file(name, library_file(name));
  }
};

std::vector<std::string> shown(ReaderRun& run, const ListBox& list) {
  std::vector<std::string> out;
  for (const auto& r : list_rows(run.session, list)) out.push_back(r.text);
  return out;
}

// Turns a position in the shown list, counted from 0, into the record number that the click
// methods take. The position must be less than the number of rows shown.
std::size_t row_of(ReaderRun& run, const ListBox& list, std::size_t i) { return list_rows(run.session, list)[i].recno; }

TEST(ApologeticsTab, CategoriesListTheirOwnDoctrinesAndThePageHasThreeBlocks) {
  ApoLibrary lib;
  lib.write_all();
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  ApologeticsTab& a = w.apologetics;
  ASSERT_TRUE(w.doctrines);

  // One click on the tab is enough to choose the first category and, within it, the first
  // doctrine, so the captions below are filled without a click in either list.
  w.tab_click(5);
  EXPECT_EQ(shown(run, a.lstDoccats), (Strings{"Mary", "Mary and the Saints", "Empty"}));
  // "Mary" keeps to its own doctrines, in subcategory and title order.
  EXPECT_EQ(shown(run, a.lstdocs), (Strings{"Assumption", "Mother of God"}));
  EXPECT_TRUE(a.lstdocs.visible && a.lstDoccats.visible && a.lblCats.visible && a.lblDocs.visible);
  EXPECT_FALSE(a.lstConverts.visible || a.lblConverts.visible);
  EXPECT_EQ(a.lblWriter.caption, "Mary");
  EXPECT_EQ(a.lblTitle.caption, "Assumption");
  EXPECT_EQ(run.history_titles().back(), "Assumption");
  // A doctrine without quotations: three headings and nothing under them.
  std::string page = run.read(run.last_navigation());
  for (const char* heading : {"Magesterial Quotes", "Supporting Bible Passages", "Early Church Fathers"})
    EXPECT_TRUE(has(page, heading)) << heading;
  EXPECT_FALSE(has(page, "Read More"));

  a.docs_click(w, row_of(run, a.lstdocs, 1));
  EXPECT_EQ(a.lblTitle.caption, "Mother of God");
  page = run.read(run.last_navigation());
  EXPECT_TRUE(has(page, "Mary is the Mother of God."));
  // A page that loads normally leaves no passing message; PageLoadMessages covers the cases that
  // do.
  EXPECT_TRUE(run.ui.transients().empty());

  a.doccats_click(w, row_of(run, a.lstDoccats, 1));
  EXPECT_EQ(shown(run, a.lstdocs), (Strings{"Intercession"}));

  // A category without doctrines: an empty list, an empty title and a page of headings.
  a.doccats_click(w, row_of(run, a.lstDoccats, 2));
  EXPECT_TRUE(shown(run, a.lstdocs).empty());
  EXPECT_EQ(a.lblWriter.caption, "Empty");
  EXPECT_EQ(a.lblTitle.caption, "");
  EXPECT_TRUE(has(run.read(run.last_navigation()), "Early Church Fathers"));
}

TEST(ApologeticsTab, DoctrineBlocksGroupTheirEntries) {
  ApoLibrary lib;
  lib.write_all();
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  w.tab_click(5);
  ApologeticsTab& a = w.apologetics;

  // Both writings are of one year, so their quotations follow paragraph order: A, A, B, A.
  const std::string mag = a.builddocmagq(w, 1);
  // A heading is set when the writing changes from one quotation to the next, not once per
  // writing: Catechism, Catechism, Council Letter, Catechism gives three headings, two of them
  // Catechism.
  EXPECT_EQ(count_of(mag, ">Catechism<"), 2u);
  EXPECT_EQ(count_of(mag, ">Council Letter<"), 1u);
  EXPECT_LT(mag.find("First of the"), mag.find("Second of the"));
  EXPECT_LT(mag.find("Second of the"), mag.find("The council speaks."));
  EXPECT_LT(mag.find("The council speaks."), mag.find("Third of the"));
  EXPECT_EQ(count_of(mag, "Read More"), 4u);  // a note and a missing paragraph are no quotations
  EXPECT_TRUE(has(mag, "Third of the Catechism. <a href=\"lnkx://LinkparID/5004\">Read More</a>"));
  EXPECT_TRUE(has(mag, "action=\"doctrine.pgt\""));

  // A passage of verses 16 to 18 is one entry with one link to its first verse; a citation of
  // one verse without a last verse is that verse.
  const std::string bible = a.builddocbible(w, 1);
  EXPECT_TRUE(has(bible, "Verse 16. Verse 17. Verse 18. <a href=\"lnkx://LinkparID/81316\">Read More</a>"));
  EXPECT_TRUE(has(bible, "Verse 19. <a href=\"lnkx://LinkparID/81319\">Read More</a>"));
  // Two entries come from John 3, the passage 16 to 18 and verse 19, and they share one heading.
  EXPECT_EQ(count_of(bible, ">John 3<"), 1u);
  // Paragraph 81401 comes right after verse 19. The citation of verse 19 has 0 as its last verse,
  // and that must not let the passage run on into the next chapter.
  EXPECT_FALSE(has(bible, "Chapter four."));

  // Early writers: their own words, under writer and section.
  const std::string early = a.builddocearly(w, 1);
  EXPECT_TRUE(has(early, ">Ignatius Letter to Smyrna<"));
  EXPECT_TRUE(has(early, "Only these words of the letter. <a href=\"lnkx://LinkparID/6001\">Read More</a>"));
  EXPECT_FALSE(has(early, "Not a quotation."));
  EXPECT_FALSE(has(early, "The whole letter."));
}

TEST(ApologeticsTab, EarlyQuotationsNeedThePreferencesRow) {
  ApoLibrary lib;
  lib.write_all(false);
  ReaderRun run(lib);
  const std::string early = run.window->apologetics.builddocearly(*run.window, 1);
  // The heading stays when prefs has no row; only the entries drop out, although docref still
  // holds the quotation.
  EXPECT_TRUE(has(early, "Early Church Fathers"));
  EXPECT_FALSE(has(early, "Read More"));
}

TEST(ApologeticsTab, NothingIsShownWhileTheWindowStarts) {
  ApoLibrary lib;
  lib.write_all();
  ReaderRun run(lib, false);
  run.window->apologetics.showdoctrine(*run.window);
  EXPECT_TRUE(run.browser.navigations().empty());
  EXPECT_TRUE(run.ui.transients().empty());
}

TEST(ApologeticsTab, StoryExcerpts) {
  ApoLibrary lib;
  lib.write_all();
  ReaderRun run(lib);
  // A sentence with its blank has 25 characters, so 500 characters hold twenty of them and the
  // last full stop is at offset 498. The expected excerpt ends there, and two dots follow the
  // sentence's own.
  const std::string dotted500 = lib.long_dotted.substr(0, 500);
  const std::string three = lib.short120 + "  " + lib.short120 + "  " + lib.short120;
  struct Case {
    long long sectionid;
    std::string excerpt;
    long long first;
  } cases[] = {
      {9101, xbase::trim(dotted500.substr(0, dotted500.rfind('.') + 1)) + "..", 91010},
      {9102, three + "..", 91020},
      {9103, "Only this...", 91030},
      {9104, xbase::trim(lib.long_plain.substr(0, 500)) + "..", 91040},
      {9105, "..", 0},
      {9107, "Part 0.  Part 1.  Part 2.  Part 3...", 91070},  // three paragraphs more at most
      {9999, "The end of it all...", 99990},                  // the table's last paragraph
  };
  // The excerpt comes with the id of the story's first paragraph, which is 0 for a story that has
  // none; the text is then just the two dots.
  for (const Case& c : cases) {
    const StoryExcerpt e = story_excerpt(*run.window, c.sectionid);
    EXPECT_EQ(e.text, c.excerpt) << c.sectionid;
    EXPECT_EQ(e.linkparid, c.first) << c.sectionid;
  }
}

TEST(ApologeticsTab, ConvertStoriesAndTheirLinks) {
  ApoLibrary lib;
  lib.write_all();
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  ApologeticsTab& a = w.apologetics;
  w.tab_click(5);

  // Changing the mode also loads the first tradition, so list, captions, history and page can be
  // checked without a click on a tradition.
  a.option_click(w, ApologeticsTab::kConverts);
  EXPECT_FALSE(w.doctrines);
  EXPECT_EQ(shown(run, a.lstConverts), (Strings{"Baptist", "Lutheran", "Methodist"}));
  EXPECT_TRUE(a.lstConverts.visible && a.lblConverts.visible);
  EXPECT_FALSE(a.lstDoccats.visible || a.lstdocs.visible || a.lblCats.visible || a.lblDocs.visible);
  EXPECT_EQ(a.lblWriter.caption, "Converts From...");
  EXPECT_EQ(a.lblTitle.caption, "Baptist");
  EXPECT_EQ(run.history_titles().back(), "Converts");
  std::string page = run.read(run.last_navigation());
  EXPECT_TRUE(has(page, "Long Story") && has(page, "A Short Story"));
  // The three dots are the story's own full stop and the two that an excerpt adds.
  EXPECT_TRUE(has(page, "Only this...</td><td align=\"center\"><a href=\"lnkx://Sectionid/9103\">Read</a><br>"));

  // The "Read" link opens that story's own section.
  run.browser.follow("lnkx://Sectionid/9103");
  EXPECT_TRUE(has(run.read(run.last_navigation()), "Only this."));
  EXPECT_EQ(w.currentsectionid, 9103);

  a.converts_click(w, row_of(run, a.lstConverts, 1));
  EXPECT_EQ(a.lblTitle.caption, "Lutheran");
  page = run.read(run.last_navigation());
  // An audio story is linked by its paragraph id, while a story read online carries the address
  // itself.
  EXPECT_TRUE(has(page, "<a href=\"lnkx://AudioID/92010\">Listen Online</a>"));
  EXPECT_TRUE(has(page, "<a href=\"http://example.org/story/2\">Read Online</a>"));
  // An audio story without a paragraph has no address to listen to.
  EXPECT_TRUE(has(page, "Silent Story"));
  EXPECT_EQ(count_of(page, "Listen Online"), 1u);
  // Both Lutheran stories with a paragraph are held elsewhere, so there is nothing to open here.
  EXPECT_FALSE(has(page, ">Read<"));

  // Stories of another person are not convert stories: an empty page and title.
  a.converts_click(w, row_of(run, a.lstConverts, 2));
  EXPECT_EQ(a.lblTitle.caption, "");
  EXPECT_FALSE(has(run.read(run.last_navigation()), "Not Ours"));

  // The mode lasts: leaving the tab and coming back shows the first tradition's stories.
  w.tab_click(1);
  w.tab_click(5);
  EXPECT_EQ(a.lblTitle.caption, "Baptist");
  // The last click was on Methodist, the third row. Coming back to the tab moves the selection to
  // the first row again, in step with the title.
  EXPECT_EQ(list_selection(run.session, a.lstConverts), row_of(run, a.lstConverts, 0));
  a.option_click(w, ApologeticsTab::kDoctrines);
  EXPECT_TRUE(w.doctrines);
  EXPECT_EQ(a.lblTitle.caption, "Assumption");
}

TEST(ApologeticsTab, PageLoadMessages) {
  ApoLibrary lib;
  lib.write_all();
  ReaderRun run(lib);
  MainWindow& w = *run.window;
  // The two browser settings bring out different messages: this one the "Error loading" and
  // "Loading stories" pair, set_loads(false) the other.
  run.browser.set_ref_result(false);
  w.tab_click(5);
  w.apologetics.option_click(w, ApologeticsTab::kConverts);
  EXPECT_EQ(run.ui.transients(), (Strings{"Error loading writings...", "Loading stories..."}));
  run.browser.set_ref_result(true);
  run.browser.set_loads(false);
  // The window is still in converts mode, so both options are clicked again to load one page of
  // each kind. Messages add up over the test, which is why the last list repeats the first two.
  w.apologetics.option_click(w, ApologeticsTab::kDoctrines);
  w.apologetics.option_click(w, ApologeticsTab::kConverts);
  EXPECT_EQ(run.ui.transients(),
            (Strings{"Error loading writings...", "Loading stories...", "writings Load Failed...", "StoriesLoad ..."}));
}

}  // namespace
}  // namespace tessarine::reader::testing
