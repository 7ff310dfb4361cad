// The search dialogs' filters and the search codes' results on a small Bible: two translations
// of a few verses, a commentary note, interlinear words for Matthew 1:1, Strong's numbers.
#include <gtest/gtest.h>

#include "navigator/search_dialogs.h"
#include "navigator/report_expressions.h"
#include "navigator/report_queries.h"
#include "navigator/search_reports.h"
#include "navigator_fixture.h"

namespace tessarine::navigator {
namespace {

using platform::Answer;
using platform::Dialog;
using testing::NavigatorLibrary;
using Strings = std::vector<std::string>;

// The navigator's library with a Bible: RSV (729) and KJV (811) of Matthew 1:1-2, John 3:16 and
// Genesis 1:1, a paragraph without position after Matthew 1:2, a commentary (3704) note on
// Matthew 1:1, and `extra` paragraphs holding the word "lamb" (in the Early Church book "EA").
struct BibleLibrary : NavigatorLibrary {
  // The base constructor has already filled the folder, so these tables replace its tables of the
  // same name. That has to happen before a test runs its first query.
  explicit BibleLibrary(int lambs = 0) {
    // The years matter: lists of translations are ordered by them, which puts the KJV (1611)
    // before the RSV (1952) although its writingid is higher.
    lib.table("writings",
              {{"writingid", 'N', 10}, {"personid", 'N', 10}, {"titleshort", 'C', 60}, {"titlelong", 'C', 150},
               {"rectype", 'C', 20}, {"web", 'C', 1}, {"routine", 'C', 30}, {"link", 'C', 200}, {"year", 'N', 6}},
              {{729, 1, "Bible - RSV", "Revised Standard", "Bible", "", "", "", 1952},
               {811, 1, "Bible - KJV", "King James", "Bible", "", "", "", 1611},
               {3704, 1, "Haydock", "Haydock's Commentary", "Bible", "", "", "", 1850},
               {3663, 1, "Ency", "Encyclopedia", "Encyclopedia", "", "", "", 1910},
               {10, 1, "Sermons", "Sermons", "Early Church", "", "", "", 400},
               {806, 1, "CCC", "Catechism", "Catechism", "Y", "ccc", "", 1992}});
    lib.table("sections", {{"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"subtitle1", 'C', 100}},
              {{1, 729, "Matthew 1"}, {2, 811, "Matthew 1"}, {3, 729, "John 3"}, {4, 811, "John 3"},
               {5, 729, "Genesis 1"}, {6, 3704, "Notes on Matthew 1"}, {7, 3663, "Lamb of God"},
               {8, 3663, "Baptism"}, {9, 10, "Sermon"}});
    // The rows fill 11 of the 13 fields declared below; link1 and refind are left out. Matthew's
    // bookseq of 48 is the border the dialogs use: lower numbers are the Old Testament.
    support::Rows p = {
        {101, 1, 729, 1, "The book of the genealogy of Jesus Christ.", 1, "Matthew", 1, 1, "Mt", 48},
        {102, 1, 729, 1, "Abraham was the father of Isaac.", 2, "Matthew", 1, 2, "Mt", 48},
        {103, 1, 729, 1, "A heading without a verse.", 3, "", 0, 0, "", 0},
        {201, 2, 811, 1, "The book of the generation of Jesus Christ.", 1, "Matthew", 1, 1, "Mt", 48},
        {301, 3, 729, 1, "For God so loved the world.", 1, "John", 3, 16, "Jn", 51},
        {401, 4, 811, 1, "For God so loved the world, that he gave.", 1, "John", 3, 16, "Jn", 51},
        {501, 5, 729, 1, "In the beginning God created.", 1, "Genesis", 1, 1, "Gn", 1},
        {601, 6, 3704, 1, "Genealogy: the descent of Christ.", 1, "", 0, 0, "", 0},
        {602, 6, 3704, 1, "A second note.", 2, "", 0, 0, "", 0}};
    // Book "EA" lies in the range 'EA' to 'ED' of the Early Church box, which is ticked when the
    // library search opens, so a test finds these rows without touching a box.
    for (int i = 0; i < lambs; ++i) p.push_back({1000 + i, 9, 10, 1, "The lamb's " + std::to_string(i) + ".", i, "EA", 0, 0, "", 100});
    lib.table("linkpar",
              {{"linkparid", 'N', 10}, {"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"personid", 'N', 10},
               {"partext", 'M'}, {"par", 'N', 10}, {"book", 'C', 20}, {"chapter", 'N', 5}, {"verse", 'N', 5},
               {"abbrev", 'C', 10}, {"bookseq", 'N', 10}, {"link1", 'C', 200}, {"refind", 'C', 1}},
              p);
    // Stored out of order, so that notes 601 and 602 come right only when sorted by sortid.
    // Paragraph 301 is linked too but belongs to the RSV, not to the commentary, and must not
    // appear among the notes.
    lib.table("partopar", {{"linkparid", 'N', 10}, {"childid", 'N', 10}, {"sortid", 'N', 10}},
              {{101, 602, 2}, {101, 601, 1}, {101, 301, 3}});
    // Also out of order: the dialog's book list has to come from bookseq, Matthew (48) before John
    // (51).
    lib.table("books", {{"book", 'C', 20}, {"bookseq", 'N', 10}, {"testament", 'C', 3}},
              {{"Matthew", 48, "New"}, {"Genesis", 1, "Old"}, {"John", 51, "New"}, {"Exodus", 2, "Old"}});
    // The second word is stored first, so a view that ignored sort1 would show "biblos" before
    // "ho".
    lib.table("interl",
              {{"sort1", 'N', 10}, {"book", 'C', 20}, {"chapter", 'N', 5}, {"verse", 'N', 5}, {"linkparid", 'N', 10},
               {"english", 'C', 100}, {"strong", 'N', 6}, {"greekword", 'C', 40}},
              {{2, "Matthew", 1, 1, 201, "book", 976, "biblos"}, {1, "Matthew", 1, 1, 201, "The", 3588, "ho"}});
    lib.table("strong3", {{"strong", 'N', 6}, {"rtype", 'C', 1}, {"english", 'C', 60}, {"greekword", 'C', 40}, {"strongdef", 'M'}},
              {{976, "G", "book", "biblos", "a written book"}, {10430, "T", "create", "bara", "to create"}});
    // Holds both ways of tagging a number, angle brackets and parentheses. The Genesis row carries
    // 10430 in both, and John carries it in parentheses, so a search of the wrong table or for the
    // wrong tag brings other verses.
    lib.table("greeknt",
              {{"linkparid", 'N', 10}, {"greeksort", 'N', 10}, {"book", 'C', 20}, {"chapter", 'N', 5}, {"verse", 'N', 5},
               {"partext", 'M'}},
              {{301, 2, "John", 3, 16, "For<1063> God so loved (10430)"}, {201, 1, "Matthew", 1, 1, "The book<976> of"},
               {501, 3, "Genesis", 1, 1, "created(10430) <10430>"}});
    // The tagged text of the whole Bible, where the Hebrew numbers are looked for.
    lib.table("greek",
              {{"partext", 'M'}, {"bookseq", 'N', 10}, {"linkparid", 'N', 10}, {"book", 'C', 20}, {"chapter", 'N', 5},
               {"verse", 'N', 5}, {"engtext", 'M'}},
              {{"In the beginning God (10430) created", 1, 501, "Genesis", 1, 1},
               {"For<1063> God so loved (10430)", 51, 301, "John", 3, 16}});
  }
  // The interlinear view leaves the verse's text and notes in the prefs table, and the tests read
  // them back from its first row.
  std::string prefs_text(const char* field) {
    xbase::WorkArea& p = open_area(*session, "prefs");
    p.go_top();
    return p.str(field);
  }
  // The dialogs hand their filters to the queries through these variables, so a test can read a
  // filter without running a search.
  std::string var(const char* name) { return state.vars.str(name); }
};

// The dialog's boxes set as the user leaves them, then Search Now.
void play(support::ScriptedUi& ui, const char* kind, std::function<void(Dialog&)> user) {
  // Only registers the handler. It runs when a report opens a dialog of this kind, so play has to
  // come before run, and the handler has to end the dialog with a search or a close.
  ui.on_dialog(kind, std::move(user));
}

TEST(SearchDialogs, FilterTextsFollowTheTickedBoxes) {
  BibleLibrary n;
  struct Case {
    Strings ticked;
    const char* msearch2;
  };
  // The texts are compared to the character, doubled blanks included. Each ticked box adds one
  // condition, joined to the others by OR inside one pair of brackets. With no box ticked the
  // filter is empty and restricts nothing.
  const Case cases[] = {
      {{"chkBible"},
       "AND ( ( writingid=729 OR (writingid>=3649 AND  writingid<=3650) OR ( writingid<>808 AND  writingid<>810 AND  "
       "writingid>=807 AND  writingid<=815) ))"},
      {{"chkBible", "chkEncyclopedia"},
       "AND ( ( writingid=729 OR (writingid>=3649 AND  writingid<=3650) OR ( writingid<>808 AND  writingid<>810 AND  "
       "writingid>=807 AND  writingid<=815) ) OR (linkpar.book='CATH') )"},
      {{"chkEarly"}, "AND ( (linkpar.book>='EA' AND linkpar.book<='ED') )"},
      {{"chkDravik", "chkVelmorant"}, "AND ( linkpar.personid=467   OR linkpar.personid=83 )"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    Search1Dialog d(*n.env);
    // Needed because the dialog opens with a box ticked, whose condition would join each filter.
    d.clear_all();
    for (const auto& b : c.ticked) d.tick(b, true);
    d.Text1.text = "  grace ";
    d.search_now();
    EXPECT_EQ(n.var("msearch2"), c.msearch2);
    EXPECT_EQ(n.var("msearch1"), "grace");
  }
  // The dialog opens with Early Church alone ticked.
  Search1Dialog fresh(*n.env);
  fresh.search_now();
  EXPECT_EQ(n.var("msearch2"), "AND ( (linkpar.book>='EA' AND linkpar.book<='ED') )");
}

TEST(SearchDialogs, BibleDialogsLeaveTheBookAsAValue) {
  BibleLibrary n;
  Search2Dialog d(*n.env);
  // Option 2 is the New Testament; the book list shrinks to its books.
  d.choose_option(2);
  EXPECT_EQ(d.m1books, (Strings{"Matthew", "John"}));
  d.Combo1.text = "John";
  d.search_now();
  EXPECT_EQ(n.var("m1book"), "John");
  // The filter names the variable m1book and does not quote the book, so the variable has to be
  // set when the query runs.
  EXPECT_EQ(n.var("msearch5"), " linkpar.book=m1book ");
  EXPECT_EQ(n.var("msearch2"), "AND ( linkpar.writingid=729 ) AND  linkpar.book=m1book ");

  Search2Dialog none(*n.env);
  none.clear_all();
  none.search_now();
  // With the translations cleared no writing is asked for, and what remains is the testament the
  // dialog opens on: the books before Matthew's 48.
  EXPECT_EQ(n.var("msearch2"), " AND  linkpar.bookseq<48 ");

  struct Passage {
    const char* book;
    const char* text;
    bool greek;
    long long chapter, verse;
    const char* msearch5;
  };
  // A chapter alone leaves the verse at 0 and out of the filter, which then takes the whole
  // chapter; the Greek view shows a single verse and so takes verse 1. In "2.6:x" the chapter
  // rounds to 3 and "x" reads as 0, but the colon still adds the verse condition. "ALL" drops the
  // passage altogether.
  const Passage passages[] = {
      {"Genesis", "3:16", false, 3, 16, " linkpar.book=m1book AND linkpar.chapter=3 AND linkpar.verse=16 "},
      {"Genesis", "3", false, 3, 0, " linkpar.book=m1book AND linkpar.chapter=3 "},
      {"Matthew", "5", true, 5, 1, " book=m1book AND chapter=5 AND verse=1 "},
      {"Matthew", "2.6:x", false, 3, 0, " linkpar.book=m1book AND linkpar.chapter=3 AND linkpar.verse=0 "},
      {"ALL", "3:16", false, 0, 0, ""},
  };
  for (const Passage& p : passages) {
    SearchBDialog b(*n.env);
    b.Combo1.text = p.book;
    b.Text3.text = p.text;
    p.greek ? b.greek() : b.search_now();
    SCOPED_TRACE(p.text);
    EXPECT_EQ(n.var("msearch5"), p.msearch5);
    EXPECT_EQ(n.state.vars.num("m1chapter"), p.chapter);
    EXPECT_EQ(n.state.vars.num("m1verse"), p.verse);
    // For the Greek view a name compared with itself takes the place of the translation filter, so
    // no translation is singled out.
    EXPECT_EQ(n.var("msearch2"), p.greek ? "AND ( GreekNT=GreekNT )" : "AND ( writings.writingid=729 )");
  }
}

TEST(SearchDialogs, CatechismBoxOffersTheDownloadOnlyWhenReadOnline) {
  BibleLibrary n;
  Search1Dialog d(*n.env);
  // Queued before the tick, because ticking the box asks at once.
  n.ui.answer(Answer::No);
  d.tick("chkCCC", true);
  // The answer No takes the tick back.
  EXPECT_FALSE(d.box("chkCCC").box.value);
  ASSERT_EQ(n.ui.messages().size(), 1u);
  const auto* box = n.ui.shown(support::Shown::Kind::Message)[0];
  EXPECT_EQ(box->box.title, "Download The Catechism from catechism.example");
  EXPECT_EQ(box->box.default_button, platform::DefaultButton::Second);
  // Select All asks nothing.
  d.select_all();
  // Still the one message from the tick above; no further answer is queued for another question.
  EXPECT_EQ(n.ui.messages().size(), 1u);
}

// Code 1 counts the matches and asks above 50.
TEST(SearchReports, LibrarySearchAsksAboveFiftyMatches) {
  // An empty answer means that no question is expected; rows and first describe what the result
  // cursor then holds.
  struct Case {
    int lambs;
    std::optional<Answer> answer;
    std::size_t rows;
    const char* first;
  };
  // The limit is above 50, not at it: 50 matches are listed unasked. With 51, Yes keeps the first
  // 50, No lists them all and Cancel leaves one row saying so. No match also gives one row, so the
  // form has something to show in each case.
  const Case cases[] = {{50, std::nullopt, 50, "The lamb's 0."},
                        {51, Answer::Yes, 50, "The lamb's 0."},
                        {51, Answer::No, 51, "The lamb's 0."},
                        {51, Answer::Cancel, 1, "User Cancelled"},
                        {0, std::nullopt, 1, "No Results"}};
  for (const Case& c : cases) {
    BibleLibrary n(c.lambs);
    if (c.answer) n.ui.answer(*c.answer);
    // The apostrophe is a letter of the word, nothing more.
    play(n.ui, "search1", [](Dialog& d) {
      auto& s = dynamic_cast<Search1Dialog&>(d);
      // Typed in capitals while the paragraphs say "lamb's", so the search must ignore case as
      // well.
      s.Text1.text = "LAMB'S";
      s.search_now();
    });
    const auto& tab = n.run(1);
    SCOPED_TRACE(std::to_string(c.lambs));
    EXPECT_EQ(n.session->area("parlist2").reccount(), c.rows);
    EXPECT_EQ(n.column("parlist2", "partext")[0], c.first);
    EXPECT_EQ(tab.caption, "Results");
    EXPECT_EQ(tab.document.forms, Strings{"parlist2"});
    // Nothing left in the queue proves that the question was really asked where an answer was
    // scripted.
    EXPECT_EQ(n.ui.answers_left(), 0u);
    // Tells the matches found, not the rows shown: 51 even when 50 rows or the cancelled row are
    // listed.
    EXPECT_EQ(n.ui.transients()[0], std::to_string(c.lambs) + " matches found in 1 seconds");
  }
}

TEST(SearchReports, ClosedDialogShowsTheMasterIndex) {
  for (int code : {1, 2, 3, 4, 5}) {
    BibleLibrary n;
    // A handler for each kind of dialog lets the same loop serve all five codes, whichever dialog
    // a code opens.
    for (const char* kind : {"search1", "search2", "searchb", "search3", "search4"})
      play(n.ui, kind, [](Dialog& d) { dynamic_cast<SearchDialog&>(d).close(); });
    const auto& tab = n.run(code);
    EXPECT_EQ(tab.caption, "Master") << code;
    EXPECT_EQ(tab.document.forms, Strings{"masterindex"});
  }
}

TEST(SearchReports, BibleSearchListsATestamentWithoutAWord) {
  BibleLibrary n;
  play(n.ui, "search2", [](Dialog& d) {
    auto& s = dynamic_cast<Search2Dialog&>(d);
    s.choose_option(2);
    // Adds the KJV to the RSV, which is ticked when the dialog opens.
    s.tick("chkKJV", true);
    s.search_now();
  });
  const auto& tab = n.run(2);
  // By the translation's year, then linkparid: the KJV (1611) before the RSV (1952).
  EXPECT_EQ(n.column("parlist2", "linkparid"), (Strings{"201", "401", "101", "102", "301"}));
  EXPECT_EQ(tab.caption, "Results");

  BibleLibrary whole;
  play(whole.ui, "search2", [](Dialog& d) {
    auto& s = dynamic_cast<Search2Dialog&>(d);
    // Option 3 takes the whole Bible. With no word either, nothing narrows the search, and the run
    // ends at the master index instead of listing every verse.
    s.choose_option(3);
    s.search_now();
  });
  EXPECT_EQ(whole.run(2).caption, "Master");
}

TEST(SearchReports, PassageListsTheChapterInEachTranslation) {
  BibleLibrary n;
  play(n.ui, "searchb", [](Dialog& d) {
    auto& s = dynamic_cast<SearchBDialog&>(d);
    s.choose_option(2);
    s.tick("chkKJV", true);
    // Chapter 1 with no verse: both verses are listed, while paragraph 103, which has no book or
    // chapter, stays out.
    s.Text3.text = "1";
    s.search_now();
  });
  const auto& tab = n.run(3);
  EXPECT_EQ(n.column("parlist2", "linkparid"), (Strings{"201", "101", "102"}));
  EXPECT_EQ(tab.document.forms, Strings{"parlist7"});
}

TEST(SearchReports, InterlinearViewWritesTheVerseAndItsCommentary) {
  BibleLibrary n;
  play(n.ui, "searchb", [](Dialog& d) {
    auto& s = dynamic_cast<SearchBDialog&>(d);
    s.choose_option(2);  // Matthew 1:1
    s.greek();
  });
  const auto& tab = n.run(3);
  EXPECT_EQ(tab.caption, "Matthew 1:1");
  // Each translation stands under its short title without the leading "Bible - ", in order of
  // year.
  EXPECT_EQ(n.prefs_text("tnote"), "KJV\r\nThe book of the generation of Jesus Christ.\r\nRSV\r\nThe book of the genealogy of Jesus Christ.");
  // The verse's first paragraph (by year: the KJV's) has no notes; the RSV's would have.
  EXPECT_EQ(n.prefs_text("tnote2"), "");
  EXPECT_EQ(n.column("greek2", "greekword"), (Strings{"ho", "biblos"}));
  EXPECT_NE(tab.document.html.find("biblos"), std::string::npos);
}

// The word table shows the headword in its own letters (Greek made from the dictionary's Beta
// code, Hebrew kept as character references), the transliteration's references as letters, the
// rest escaped, and names the language of the verse's words.
TEST(SearchReports, InterlinearWordsInTheirOwnLetters) {
  BibleLibrary n;
  // Replaces the word table by one with lemma and gloss, the fields the headword and its meaning
  // come from. One verse of each language is enough to compare the two views.
  n.lib.table("interl",
              {{"sort1", 'N', 10}, {"book", 'C', 20}, {"chapter", 'N', 5}, {"verse", 'N', 5}, {"linkparid", 'N', 10},
               {"english", 'C', 60}, {"strong", 'N', 6}, {"greekword", 'C', 60}, {"lemma", 'C', 60}, {"gloss", 'C', 60}},
              {{1, "John", 3, 16, 401, "loved", 25, "agap&#257;&#333;", "A)GAPA/W", "love <much>"},
               {2, "Genesis", 1, 1, 501, "God", 10430, "'&#277;l\xF4h\xEEym", "&#1488;&#1500;&#1492;&#1497;&#1501;", "God"}});
  // Copied out of the tab, so the next run cannot change the text under test.
  const std::string greek = n.run(309, "401").document.html;
  EXPECT_NE(greek.find(">Greek</th>"), std::string::npos);
  EXPECT_EQ(greek.find(">Hebrew</th>"), std::string::npos);
  EXPECT_NE(greek.find("&#945;&#787;&#947;&#945;&#960;&#945;&#769;&#969;"), std::string::npos) << greek;
  // The dictionary's own spelling must be gone, not merely joined by the Greek letters.
  EXPECT_EQ(greek.find("A)GAPA/W"), std::string::npos);
  EXPECT_NE(greek.find(">agap&#257;&#333;<"), std::string::npos);
  EXPECT_NE(greek.find("love &lt;much&gt;"), std::string::npos);

  const std::string hebrew = n.run(309, "501").document.html;
  EXPECT_NE(hebrew.find(">Hebrew</th>"), std::string::npos);
  EXPECT_EQ(hebrew.find(">Greek</th>"), std::string::npos);
  // Hebrew is marked to run from right to left, and its references reach the page unescaped.
  EXPECT_NE(hebrew.find("dir=\"rtl\">&#1488;&#1500;&#1492;&#1497;&#1501;<"), std::string::npos) << hebrew;
  EXPECT_NE(hebrew.find(">'&#277;l\xF4h\xEEym<"), std::string::npos);

  // The links to the view name its language: Genesis 1:1 is Hebrew, John 3:16 Greek, and a
  // paragraph without a verse (or none at all) Greek as before.
  EXPECT_EQ(interlinear_language(*n.session, 501), "Hebrew");
  EXPECT_EQ(interlinear_language(*n.session, 401), "Greek");
  EXPECT_EQ(interlinear_language(*n.session, 103), "Greek");
  EXPECT_EQ(interlinear_language(*n.session, 999), "Greek");
}

TEST(SearchReports, ParagraphInterlinearWalksBackAndFallsBackToMatthew) {
  BibleLibrary n;
  // Paragraph 103 has no position: the row above it, Matthew 1:2 (RSV only, notes on 101 not 102).
  const auto& tab = n.run(309, "103");
  EXPECT_EQ(tab.caption, "Matthew 1:2");
  // One heading only, because the KJV has no paragraph for Matthew 1:2 in this library.
  EXPECT_EQ(n.prefs_text("tnote"), "RSV\r\nAbraham was the father of Isaac.");
  EXPECT_EQ(n.column("greek2", "verse"), (Strings{"1", "1"}));  // Matthew 1:1's words

  // The RSV's Matthew 1:1 carries the commentary notes, by sortid; a note of another writing is not one.
  BibleLibrary notes;
  // This table leaves out the KJV's verse, so the RSV's paragraph 101 is the first of Matthew 1:1
  // and its links are the ones followed. With the full table paragraph 201 would come first, and
  // it has none.
  notes.lib.table("linkpar", {{"linkparid", 'N', 10}, {"sectionid", 'N', 10}, {"writingid", 'N', 10},
                              {"personid", 'N', 10}, {"partext", 'M'}, {"book", 'C', 20}, {"chapter", 'N', 5},
                              {"verse", 'N', 5}, {"bookseq", 'N', 10}, {"link1", 'C', 200}, {"refind", 'C', 1}},
                  {{101, 1, 729, 1, "Verse.", "Matthew", 1, 1, 40}, {601, 6, 3704, 1, "Genealogy. ", "", 0, 0},
                   {602, 6, 3704, 1, "A second note.", "", 0, 0}, {301, 3, 729, 1, "John.", "John", 3, 16}});
  notes.run(309, "101");
  // The notes stand under the commentary's long title with an empty line between them; the blank
  // after "Genealogy." is trimmed. John 3:16, linked third, is left out.
  EXPECT_EQ(notes.prefs_text("tnote2"), "Haydock's Commentary\r\nGenealogy.\r\n\r\nA second note.");

  // No paragraph, or none with a position: nothing is written and no verse is searched for.
  BibleLibrary none;
  EXPECT_EQ(none.run(309, "999").caption, "Master");
  EXPECT_EQ(none.prefs_text("tnote"), "");
  // The user is told once.
  EXPECT_EQ(none.ui.messages().size(), 1u);
}

TEST(SearchReports, StrongsNumberSearchesItsOwnTag) {
  struct Case {
    const char* key;
    Strings verses;
  };
  // 10430 is Hebrew (rtype "T"): in parentheses, never in angle brackets, and looked for in the
  // Old Testament's verses (the New Testament text holds none of its own).
  const Case cases[] = {{"976", {"201"}}, {"10430", {"501"}}, {"4", {}}};
  // Key "4" also guards against matching part of a number: 10430 contains a 4, yet the result has
  // to stay empty. The form is still rendered and the caption still names the number.
  for (const Case& c : cases) {
    BibleLibrary n;
    const auto& tab = n.run(121, c.key);
    EXPECT_EQ(n.column("stronglist", "linkparid"), c.verses) << c.key;
    EXPECT_EQ(tab.caption, std::string("Strong: ") + c.key);
    EXPECT_EQ(tab.document.forms, Strings{"strongl2"});
  }
}

TEST(SearchReports, TitleSearchesFindWordsInTitles) {
  BibleLibrary n;
  play(n.ui, "search4", [](Dialog& d) {
    auto& s = dynamic_cast<Search4Dialog&>(d);
    s.Text1.text = "lamb";
    s.search_now();
  });
  n.run(5);
  // Section 7, "Lamb of God", matches whatever the case; "Baptism" in the same encyclopedia does
  // not.
  EXPECT_EQ(n.column("encindex", "sectionid"), Strings{"7"});
  // Scripts the dialog anew for the second run, this time with a word no title holds.
  play(n.ui, "search4", [](Dialog& d) {
    auto& s = dynamic_cast<Search4Dialog&>(d);
    s.Text1.text = "nowhere";
    s.search_now();
  });
  const auto& empty = n.run(5);
  EXPECT_EQ(empty.caption, "Enc Results");
  // Unlike the paragraph search, which shows a "No Results" row, an empty title search renders no
  // form at all.
  EXPECT_TRUE(empty.document.forms.empty());

  play(n.ui, "search3", [](Dialog& d) {
    auto& s = dynamic_cast<Search3Dialog&>(d);
    // Part of a word is enough: "serm" finds "Sermons", writing 10, whose type is Early Church.
    s.Text1.text = "serm";
    s.search_now();  // Early Church is ticked
  });
  const auto& titles = n.run(4, "1");
  EXPECT_EQ(n.column("bookindex", "writingid"), Strings{"10"});
  EXPECT_EQ(titles.caption, "Results");
}

TEST(SearchReports, SpacedUpperWords) {
  // The outer blanks go first, then a blank follows each letter, the last one included.
  EXPECT_EQ(spaced_upper(" fide "), "F I D E ");
  EXPECT_EQ(spaced_upper(""), "");
  // Both words have to occur, in any case and with their own outer blanks ignored; one of two is
  // not enough.
  EXPECT_TRUE(holds_words("Grace and FAITH", "faith", " grace"));
  EXPECT_FALSE(holds_words("Grace alone", "grace", "faith"));
  // The percent sign counts as a plain character, and an empty second word asks for nothing.
  EXPECT_TRUE(holds_words("100% sure", "100%", ""));
}

}  // namespace
}  // namespace tessarine::navigator
