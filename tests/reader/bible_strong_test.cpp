// The Strong's number pages: the tag rule, the testament limits, the messages and the 500
// question of the verse pages, the number pages through the library's own templates, the links
// that lead to them, and the chapter text's numbers as links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bible_fixture.h"
#include "platform/page_engine.h"
#include "reader/strong_pages.h"

namespace tessarine::reader::testing {
namespace {

using platform::Answer;
using support::Rows;
using xbase::Value;

// A clock that moves on by a fixed step each time it is read.
class SteppingClock : public support::ScriptedEnvironment {
 public:
  explicit SteppingClock(std::int64_t step) : step_(step) {}
  // The step is added before the time is returned, so the first reading is one step and two
  // successive readings lie exactly one step apart. The method is const in the base class, hence
  // the mutable counter.
  std::int64_t now_millis() const override { return t_ += step_; }

 private:
  std::int64_t step_;
  mutable std::int64_t t_ = 0;
};

// The English text is made from the paragraph id, so a test can recognise a verse on a page:
// paragraph 300 reads "English 300".
std::vector<Value> tagged(long long linkparid, int bookseq, const char* book, int chapter, int verse,
                          const std::string& text) {
  return {Value(linkparid), Value(bookseq), Value(book), Value(chapter), Value(verse),
          Value("English " + std::to_string(linkparid)), Value(text)};
}

// Returns the ids in the order the work area gives them, which lets the tests check the sorting
// too. The area is left at its end, so go_top is needed before its fields are read.
std::vector<long long> strongtest_ids(xbase::Session& s) {
  std::vector<long long> ids;
  xbase::WorkArea& t = s.area("strongtest");
  for (t.go_top(); !t.eof(); t.skip(1)) ids.push_back(t.id("linkparid"));
  return ids;
}

TEST(BibleStrongTag, AngleBracketsOrParenthesesByRecordType) {
  struct Case {
    const char* digits;
    const char* rtype;
    const char* tag;
  };
  // Only the type "T" leads to parentheses; a blank or empty type is treated like "G". The digits
  // are kept as they stand, "0" included.
  for (const Case& c : std::vector<Case>{{"25", "G", "<25>"}, {"25", "T", "(25)"}, {"25", " ", "<25>"},
                                         {"25", "", "<25>"}, {"0", "", "<0>"}})
    EXPECT_EQ(strong_tag(c.digits, c.rtype), c.tag) << c.digits << "/" << c.rtype;
}

TEST(BibleStrongLinks, NumbersBecomeLinksAndTheRestIsEscaped) {
  struct Case {
    const char* text;
    const char* html;
  };
  // Brackets turn into a link only when they are closed and hold digits, and they then disappear.
  // Letters, an empty pair or the unclosed "(12" stay as text, escaped for the page.
  for (const Case& c : std::vector<Case>{
           {"God <430> created (11254).",
            "God <a class=\"strong\" href=\"lnkx://StrongID/430\">430</a> created "
            "<a class=\"strong\" href=\"lnkx://StrongID/11254\">11254</a>."},
           {"a (b) <c> x < y & (12", "a (b) &lt;c&gt; x &lt; y &amp; (12"},
           {"<>()", "&lt;&gt;()"},
           {"", ""}})
    EXPECT_EQ(strong_links(c.text), c.html) << c.text;
}

class BibleStrongPages : public ::testing::Test {
 protected:
  BibleStrongPages() {
    // The rows surround the rules under test. Malachi and Matthew, 47 and 48, are the books on
    // either side of the testament limit. Paragraph 300 stands before 200, so the expected order
    // 200, 300 shows sorting by id. Paragraph 400 has the digits of 25 inside <250> and 2 alone,
    // which must not match <25>. Paragraph 600 has 26 in the wrong brackets for its type.
    fixture.greek({
        tagged(300, 50, "John", 3, 16, "loved <25> the world"),
        tagged(100, 47, "Malachi", 1, 2, "I have loved <25> you"),  // the last book before the New Testament
        tagged(200, 48, "Matthew", 5, 44, "love <25> your enemies"),
        tagged(400, 50, "John", 3, 17, "the number <250> and <2> are others"),
        tagged(500, 1, "Genesis", 1, 1, "peace (26) and <26>"),
        tagged(600, 60, "Acts", 1, 1, "peace <26> not this one"),
    });
    for (const char* t : {"showstrong.pgt", "showstronguse.pgt", "showstrongnt.pgt", "showstrongot.pgt"})
      fixture.library_template(t);
  }
  // Declared before reader_, so it is destroyed after it: the window is gone before the temporary
  // library is.
  BibleLibrary fixture;
  std::unique_ptr<Reader> reader_;
  // The reader is opened at the first use and not in the constructor, so a test can still replace
  // tables and templates. What it writes to the fixture should come before its first call of
  // pages, window or reader.
  Reader& reader() {
    if (!reader_) reader_ = std::make_unique<Reader>(fixture.lib.folder());
    return *reader_;
  }
  StrongPages& pages() { return reader().window->strongs; }
  MainWindow& window() { return *reader().window; }
};

TEST_F(BibleStrongPages, VersePagesKeepToTheirTestamentAndTag) {
  struct Case {
    const char* number;
    bool new_testament;
    std::vector<long long> ids;
  };
  // The last case is percent-encoded: %32 is "2" and %35 is "5", so it must find the same verses
  // as "25".
  for (const Case& c : std::vector<Case>{{"25", true, {200, 300}},
                                         {"25", false, {100}},
                                         {"26", false, {500}},  // rtype "T": in parentheses only
                                         {"26", true, {}},
                                         {"%32%35", true, {200, 300}}}) {
    c.new_testament ? pages().showstrongntform(window(), c.number) : pages().showstrongotform(window(), c.number);
    EXPECT_EQ(strongtest_ids(reader().session), c.ids) << c.number << " " << c.new_testament;
  }
  // The page makes strongtest anew (a new work area), so the area is looked up after it.
  pages().showstrongntform(window(), "25");
  xbase::WorkArea& t = reader().session.area("strongtest");
  // The first row is paragraph 200, the lowest id in the New Testament, so the fields below are
  // those of Matthew 5:44 with the dictionary entry of number 25 beside them.
  t.go_top();
  EXPECT_EQ(xbase::trim(t.str("newold")), "New");
  EXPECT_EQ(xbase::trim(t.str("english")), "love");
  EXPECT_EQ(xbase::trim(t.str("greekword")), "agapao");
  EXPECT_EQ(t.num("strong"), 25);
  EXPECT_EQ(t.str("strongdef"), "to love:--love.");
  EXPECT_EQ(xbase::trim(t.str("book")), "Matthew");
  EXPECT_EQ(t.str("engtext"), "English 200");
}

TEST_F(BibleStrongPages, VersePageShowsTheListWithBookAndChapterOnly) {
  pages().showstrongntform(window(), "25");
  const std::string page = reader().page();
  EXPECT_NE(page.find("New Testament Verses Using 'love'"), std::string::npos) << page;
  EXPECT_NE(page.find("<a href=\"lnkx://LinkParID/300\">John 3</a>"), std::string::npos);
  EXPECT_NE(page.find("<font size=\"1\">English 300</font>"), std::string::npos);
  EXPECT_EQ(page.find("John 3:16"), std::string::npos);
  // The page for one testament links to the same number in the other.
  EXPECT_NE(page.find("lnkx://StrongOT/25"), std::string::npos);
  EXPECT_EQ(reader().ui.transients(), (std::vector<std::string>{"One Moment...", "2 matches found in 0 second"}));

  // No verse in the testament, and a number the dictionary lacks: the page with no list.
  for (const char* number : {"26", "99999"}) {
    pages().showstrongntform(window(), number);
    EXPECT_NE(reader().page().find("No Records Found"), std::string::npos) << number;
  }
}

TEST_F(BibleStrongPages, SecondsAreRoundedAndSaidInTheSingular) {
  struct Case {
    std::int64_t step;
    const char* message;
  };
  // One step passes between the two readings, so the step is the time measured: 400 ms rounds to 0
  // seconds, 1600 to 2. The word stays "second" for any of these numbers.
  for (const Case& c : std::vector<Case>{{400, "2 matches found in 0 second"},
                                         {1600, "2 matches found in 2 second"},
                                         {1000, "2 matches found in 1 second"}}) {
    SteppingClock clock(c.step);
    reader().env.clock = &clock;
    // Without this the messages of the round before would still be there, and index 1 would not be
    // this round's count.
    reader().ui.clear_record();
    pages().showstrongntform(window(), "25");
    ASSERT_EQ(reader().ui.transients().size(), 2u);
    EXPECT_EQ(reader().ui.transients()[1], c.message);
    // env keeps a pointer to the clock, so it goes back to the reader's own before the local one
    // ends with this round.
    reader().env.clock = &reader().clock;
  }
}

// 500 verses ask nothing; 501 ask, and Yes keeps the first 500 by paragraph id.
TEST_F(BibleStrongPages, MoreThanFiveHundredVersesAskWhetherToKeepTheFirst) {
  // Paragraphs 1001 to 1501 carry <8>, and those from 1002 on carry <7> as well. Number 7 thus has
  // exactly 500 verses and number 8 has 501, one case on each side of the limit.
  Rows rows;
  // In falling id order, so that the table's order is not the kept order.
  for (long long i = 501; i >= 1; --i) rows.push_back(tagged(1000 + i, 60, "Acts", 1, 1, i == 1 ? "<8>" : "<7> <8>"));
  fixture.greek(rows);
  pages().showstrongntform(window(), "7");
  EXPECT_EQ(reader().session.area("strongtest").reccount(), 500u);
  EXPECT_TRUE(reader().ui.messages().empty());

  struct Case {
    Answer answer;
    std::size_t kept;
  };
  // Cancel does not give up the search: like No, it keeps all 501 verses.
  for (const Case& c : std::vector<Case>{{Answer::Yes, 500}, {Answer::No, 501}, {Answer::Cancel, 501}}) {
    reader().ui.clear_record();
    // The answer is set before the call because the question is asked, and answered, inside it.
    reader().ui.answer(c.answer);
    pages().showstrongntform(window(), "8");
    const auto boxes = reader().ui.shown(support::Shown::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    const platform::MessageBox& box = boxes[0]->box;
    EXPECT_EQ(box.text, "Show first 500 only?");
    EXPECT_EQ(box.title, "501 matches found for '8'.");
    EXPECT_EQ(box.buttons, platform::Buttons::YesNoCancel);
    EXPECT_EQ(box.icon, platform::Icon::Question);
    // The second of the three buttons is No, so plain Enter keeps the full list.
    EXPECT_EQ(box.default_button, platform::DefaultButton::Second);
    std::vector<long long> ids = strongtest_ids(reader().session);
    ASSERT_EQ(ids.size(), c.kept);
    EXPECT_EQ(ids.front(), 1001);
    // With Yes the last id is 1500, otherwise 1501. This proves that the cut follows the paragraph
    // ids and not the table, which starts with 1501.
    EXPECT_EQ(ids.back(), static_cast<long long>(1000 + c.kept));
    // The closing quote makes the id match as a whole. The last verse kept must also have reached
    // the page, not just the table.
    EXPECT_NE(reader().page().find("lnkx://LinkParID/" + std::to_string(1000 + c.kept) + "\""), std::string::npos);
  }
}

TEST_F(BibleStrongPages, NumberAndUsagePages) {
  pages().showstrongform(window(), "25");
  EXPECT_EQ(reader().session.selected(), "lststrongs");
  EXPECT_EQ(reader().session.area("lststrongs").reccount(), 1u);
  std::string page = reader().page();
  for (const char* part : {"Strong's Number 25", "agapao", "love", "to love:--love.", "lnkx://StrongUseID/25",
                           "lnkx://StrongNT/25", "lnkx://StrongOT/25"})
    EXPECT_NE(page.find(part), std::string::npos) << part << "\n" << page;

  pages().showstronguseform(window(), "26");
  page = reader().page();
  // The definition of 26 is "peace:--peace, well."; the usage page shows what follows the ":--".
  EXPECT_NE(page.find("Rendered as: peace, well."), std::string::npos) << page;
  EXPECT_NE(page.find("lnkx://StrongID/26"), std::string::npos);

  pages().showstrongform(window(), "99999");
  // A number the dictionary lacks still gives a page: the table is made anew without a row, and
  // the template says so.
  EXPECT_EQ(reader().session.area("lststrongs").reccount(), 0u);
  EXPECT_NE(reader().page().find("not in the dictionary"), std::string::npos);
}

TEST_F(BibleStrongPages, LinksOfTheFourKindsReachTheirPages) {
  struct Case {
    const char* link;
    const char* shows;
  };
  // The kinds are written in mixed, upper and lower case because links must be recognised in each
  // of these.
  for (const Case& c : std::vector<Case>{{"lnkx://StrongID/25", "to love:--love."},
                                         {"lnkx://STRONGUSEID/25", "Rendered as: love."},
                                         {"lnkx://StrongNT/25", "Verses Using 'love'"},
                                         {"lnkx://strongot/26", "Old Testament Verses Using 'peace'"}}) {
    EXPECT_FALSE(reader().browser.follow(c.link)) << c.link;  // cancelled: the page is made instead
    EXPECT_NE(reader().page().find(c.shows), std::string::npos) << c.link << "\n" << reader().page();
  }
}

TEST_F(BibleStrongPages, ChapterTextOfTheTaggedVersesLinksItsNumbers) {
  // Only John 3:16 gets tagged text. Section 1004 also holds verse 17, so the page shows a verse
  // with numbers and one without.
  fixture.greek({tagged(kKjvJohn316, 50, "John", 3, 16, "For God <2316> so loved <25> the world")});
  fixture.lib.file("section.pgt",
                   "<% for _ in rows_while(\"linkpar\", function() return linkpar.sectionid == sections.sectionid end) do %>"
                   "[<%- strongtext(linkpar.linkparid) %>]\n<% end %>");
  // The short template written above prints one bracketed line per verse, so an empty strongtext
  // result is visible as "[]". The links must arrive as markup, not escaped a second time.
  window().bible.showbibleform(window(), "1004");
  const std::string page = reader().page();
  EXPECT_NE(page.find("[For God <a class=\"strong\" href=\"lnkx://StrongID/2316\">2316</a> so loved "
                      "<a class=\"strong\" href=\"lnkx://StrongID/25\">25</a> the world]"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("[]"), std::string::npos);  // John 3:17 has no tagged text
}

}  // namespace
}  // namespace tessarine::reader::testing
