// The Test tab: the draw, the quiz and answers pages, the answers reported by the page, scoring
// and the stored result on the tab.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "reader_fixture.h"
#include "support/page_text.h"
#include "xbase/text.h"

namespace tessarine::reader::testing {
namespace {

using Strings = std::vector<std::string>;
using platform::Answer;
using xbase::Value;

const std::vector<support::Field> kFtest{
    {"testno", 'N', 5}, {"testname", 'C', 60}, {"lastdate", 'D', 8}, {"lastscore", 'N', 5}, {"lastrating", 'N', 5}};
const std::vector<support::Field> kFquest{
    {"testno", 'N', 5},    {"questno", 'N', 5},   {"question1", 'C', 250}, {"answer1", 'C', 150}, {"answer2", 'C', 150},
    {"answer3", 'C', 150}, {"answer4", 'C', 150}, {"answer5", 'C', 150},   {"numans", 'N', 2},    {"correct", 'C', 1},
    {"myans", 'C', 1},     {"sortno", 'N', 5},    {"whytext", 'C', 250}};
const std::vector<support::Field> kTestrate{{"correct", 'N', 5}, {"level", 'N', 5}};

using support::library_file;

support::Rows::value_type question(long long testno, long long questno, int numans, const char* correct,
                                   const std::string& text = "") {
  const std::string q = "q" + std::to_string(testno) + "-" + std::to_string(questno);
  return {testno,       questno,      text.empty() ? std::to_string(questno) + ". Question " + q + "?" : text,
          q + " a",     q + " b",     q + " c",
          q + " d",     q + " e",     numans,
          correct,      "",           0,
          "Because of " + q};
}

// Quiz 1 "Big Quiz" (35 questions, four choices, B right), quiz 2 "Twelve Questions" (12, five
// choices, E right, one question without a number; scored before: 2010-08-15, 7 right, level
// 2), quiz 3 "Empty Quiz" (none). The thresholds 0, 5, 10, 14, 17, 19 give levels 1 to 6.
struct QuizLibrary : ReaderLibrary {
  explicit QuizLibrary(bool reversed_rates = false) {
    for (long long q = 1; q <= 35; ++q) questions.push_back(question(1, q, 4, "B"));
    for (long long q = 1; q <= 12; ++q)
      questions.push_back(question(2, q, 5, "E", q == 12 ? std::string("Name the twelfth") : std::string()));
    rates = {{0, 1}, {5, 2}, {10, 3}, {14, 4}, {17, 5}, {19, 6}};
    if (reversed_rates) std::reverse(rates.begin(), rates.end());
  }
  void write_all() {
    write();
    lib.table("ftest", kFtest,
              {{1, "Big Quiz", Value(xbase::Date{}), 0, 0},
               {2, "Twelve Questions", Value(xbase::Date{2010, 8, 15}), 7, 2},
               {3, "Empty Quiz", Value(xbase::Date{}), 0, 0}});
    lib.table("lsttests", kFtest);
    lib.table("fquest", kFquest, questions);
    lib.table("testrate", kTestrate, rates);
    lib.file("testing.pgt", library_file("testing.pgt"));
  }
  support::Rows questions, rates;
};

struct QuizRun : ReaderRun {
  explicit QuizRun(QuizLibrary& l) : ReaderRun((l.write_all(), l)) {}
  MainWindow& w() { return *window; }
  TestTab& tab() { return window->test; }
  std::string page() { return read(last_navigation()); }
  void choose(long long testno) {
    for (const auto& r : list_rows(session, tab().lstTests))
      if (session.area("lsttests").table().get(r.recno, "testno").number() == testno) return tab().tests_click(w(), r.recno);
    FAIL() << "no quiz " << testno;
  }
  // The drawn questions in draw order: questno and sortno.
  std::vector<std::pair<long long, long long>> drawn() {
    std::vector<std::pair<long long, long long>> out;
    xbase::WorkArea& l = session.area("lstquest");
    for (l.go_top(); !l.eof(); l.skip(1)) out.emplace_back(l.id("questno"), l.id("sortno"));
    return out;
  }
  // The drawn questions in fquest's stored order (questno).
  std::vector<long long> drawn_in_stored_order() {
    std::vector<long long> out;
    const xbase::Table& t = session.area("fquest").table();
    for (std::size_t r = 1; r <= t.record_count(); ++r)
      if (t.get(r, "sortno").number() != 0) out.push_back(static_cast<long long>(t.get(r, "questno").number()));
    return out;
  }
  void answer(const std::string& letter, long long questno) {
    browser.page_call("updateans", {letter + std::to_string(questno)});
  }
  xbase::WorkArea& ftest(long long testno) {
    xbase::WorkArea& f = session.area("ftest");
    f.locate([&](const xbase::WorkArea& a) { return a.id("testno") == testno; });
    return f;
  }
  std::size_t lit() {
    std::size_t n = 0, at = 99;
    for (std::size_t i = 0; i < 7; ++i)
      if (tab().result_background[i] == TestTab::kLit) ++n, at = i;
    return n == 1 ? at : 99;
  }
};

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(TestTab, DrawsUpToTwentyDistinctQuestionsOfTheChosenQuiz) {
  QuizLibrary lib;
  QuizRun run(lib);
  // The window's own first request for the quiz came before the start-up had run.
  EXPECT_TRUE(run.drawn_in_stored_order().empty());

  struct Case {
    long long testno;
    std::size_t drawn;
    int choices;  // radios per question
  } cases[] = {{1, 20, 4}, {2, 12, 5}, {3, 0, 0}};
  for (const Case& c : cases) {
    run.choose(c.testno);
    auto drawn = run.drawn();
    ASSERT_EQ(drawn.size(), c.drawn) << "quiz " << c.testno;
    std::set<long long> questions;
    for (std::size_t k = 0; k < drawn.size(); ++k) {
      EXPECT_EQ(drawn[k].second, static_cast<long long>(k + 1));
      questions.insert(drawn[k].first);
    }
    EXPECT_EQ(questions.size(), c.drawn);
    // Only this draw has draw numbers, in every quiz.
    EXPECT_EQ(run.drawn_in_stored_order().size(), c.drawn);

    const std::string page = run.page();
    EXPECT_EQ(occurrences(page, "type=\"radio\""), c.drawn * c.choices);
    EXPECT_EQ(occurrences(page, "name=\"Button2\""), 1u);
    EXPECT_TRUE(page.find("value=\"Check Your Answers\"") != std::string::npos);
    EXPECT_TRUE(page.find("action=\"testing.pgt\"") != std::string::npos);
    if (c.drawn) {
      // The question's stored number gives way to its draw number.
      const long long first = drawn[0].first;
      const std::string q = "q" + std::to_string(c.testno) + "-" + std::to_string(first);
      const std::string shown = first == 12 && c.testno == 2 ? "1. Name the twelfth" : "1. Question " + q + "?";
      EXPECT_NE(page.find(shown), std::string::npos) << shown;
      const std::string qn = std::to_string(first);
      EXPECT_NE(page.find("name=\"optQuest" + qn + "\" value=\"a\" onclick=\"SetAns('a" + qn + "')\""), std::string::npos);
    }
  }
  // The question without a stored number shows its draw number all the same.
  run.choose(2);
  xbase::WorkArea& l = run.session.area("lstquest");
  ASSERT_TRUE(l.locate([](const xbase::WorkArea& a) { return a.id("questno") == 12; }));
  EXPECT_EQ(xbase::trim(l.str("question1")), std::to_string(l.id("sortno")) + ". Name the twelfth");
}

TEST(TestTab, TheStoredResultOfTheChosenQuizIsShown) {
  QuizLibrary lib;
  QuizRun run(lib);
  TestTab& t = run.tab();
  run.w().tab_click(10);
  EXPECT_EQ(t.lblLastDate.caption, "Not Taken");
  EXPECT_EQ(t.lblCorrect.caption, "Not Taken");
  EXPECT_EQ(t.lblStart.caption, "Not Taken");
  EXPECT_EQ(t.lblCompleted.caption, "Not Taken");
  EXPECT_EQ(run.lit(), 0u);

  run.choose(2);
  run.tab().new_test_click(run.w());
  EXPECT_EQ(t.lblLastDate.caption, "08/15/2010");
  EXPECT_EQ(t.lblCorrect.caption, "7");
  EXPECT_EQ(run.lit(), 2u);
  EXPECT_EQ(run.drawn().size(), 12u);
  EXPECT_EQ(t.lblResult[2].caption, "Heretic");

  run.browser.page_call("teststart");
  EXPECT_EQ(run.ui.transient_text(), "Started: 12:00:00");
}

TEST(TestTab, AnswersReportedByThePage) {
  QuizLibrary lib;
  QuizRun run(lib);
  run.choose(1);
  auto myans = [&](long long testno, long long questno) {
    xbase::WorkArea& q = run.session.area("fquest");
    q.locate([&](const xbase::WorkArea& a) { return a.id("testno") == testno && a.id("questno") == questno; });
    return xbase::trim(q.str("myans"));
  };
  struct Case {
    const char* report;
    long long questno;   // the row looked at
    const char* stored;  // its myans afterwards
  } cases[] = {
      {"c17", 17, "c"},   // kept in lower case until scored
      {"a17", 17, "a"},   // a later choice replaces it
      {"b99", 17, "a"},   // a question the quiz does not have
      {"x3", 3, ""},      // no such choice
      {"c", 3, ""},       // no question
      {"c3;", 3, ""},     // not a number
      {"", 3, ""},
  };
  for (const Case& c : cases) {
    run.browser.page_call("updateans", {c.report});
    EXPECT_EQ(myans(1, c.questno), c.stored) << c.report;
  }
  // Only the current quiz's question: quiz 2's question 17 does not exist, its 3 stays blank.
  run.browser.page_call("updateans", {"d3"});
  EXPECT_EQ(myans(1, 3), "d");
  EXPECT_EQ(myans(2, 3), "");
}

TEST(TestTab, CheckYourAnswersAsksAboutTheFirstUnansweredThenScoresAndRates) {
  QuizLibrary lib;
  QuizRun run(lib);
  TestTab& t = run.tab();
  run.choose(1);
  // Three left blank (the first three in stored order), two wrong, fifteen right.
  std::vector<long long> stored = run.drawn_in_stored_order();
  ASSERT_EQ(stored.size(), 20u);
  for (std::size_t i = 3; i < stored.size(); ++i) run.answer(i < 5 ? "a" : "b", stored[i]);
  long long first_draw = 0;
  for (auto [q, k] : run.drawn())
    if (q == stored[0]) first_draw = k;
  const std::string prompt = "Question " + std::to_string(first_draw) + " not answered. Would you like to answer it first?";

  // Yes: back to the quiz, nothing stored.
  const std::size_t pages = run.browser.navigations().size();
  run.ui.answer(Answer::Yes);
  run.browser.page_call("checkans");
  ASSERT_EQ(run.ui.messages(), Strings{prompt});
  const auto& box = run.ui.shown(support::Shown::Kind::Message).back()->box;
  EXPECT_EQ(box.title, "At Least One Question Not Answered");
  EXPECT_EQ(box.icon, platform::Icon::Stop);
  EXPECT_EQ(box.default_button, platform::DefaultButton::Second);
  EXPECT_EQ(run.browser.navigations().size(), pages);
  EXPECT_TRUE(run.ftest(1).get("lastdate").date().empty());

  // No: the result, stored with today's date, and the answers page.
  run.ui.clear_record();
  run.ui.answer(Answer::No);
  run.browser.page_call("checkans");
  EXPECT_EQ(run.ui.messages(), (Strings{prompt, "3 questions not answered,15 correct."}));
  EXPECT_EQ(run.ui.shown(support::Shown::Kind::Message).back()->box.title, "Test Results");
  xbase::WorkArea& f = run.ftest(1);
  EXPECT_EQ(f.get("lastdate").date(), (xbase::Date{2010, 9, 1}));
  EXPECT_EQ(f.id("lastscore"), 15);
  EXPECT_EQ(f.id("lastrating"), 4);
  EXPECT_EQ(t.lblLastDate.caption, "09/01/2010");
  EXPECT_EQ(t.lblCorrect.caption, "15");
  EXPECT_EQ(run.lit(), 4u);
  EXPECT_TRUE(run.w().road().in_cache(run.last_navigation()));

  // The answers page: a right answer checked and nothing red, a wrong one checked with the
  // right one red, a blank one with nothing checked and the right one red.
  const std::string page = run.page();
  EXPECT_EQ(page.find("Check Your Answers"), std::string::npos);
  auto q = [](long long n) { return "q1-" + std::to_string(n); };
  auto qn = [](long long n) { return std::to_string(n); };
  struct Mark {
    long long questno;
    const char* checked;  // the letter checked, or ""
    bool red;             // b shown in red
  } marks[] = {{stored[10], "b", false}, {stored[3], "a", true}, {stored[0], "", true}};
  for (const Mark& m : marks) {
    for (const char* letter : {"a", "b", "c", "d"}) {
      const std::string radio = "name=\"optQuest" + qn(m.questno) + "\" value=\"" + letter + "\"";
      const bool checked = std::string(letter) == m.checked;
      EXPECT_NE(page.find(radio + (checked ? " checked" : " onclick")), std::string::npos) << radio;
    }
    EXPECT_EQ(page.find("<font color=\"red\">" + q(m.questno) + " b</font>") != std::string::npos, m.red) << m.questno;
    EXPECT_NE(page.find("Because of " + q(m.questno)), std::string::npos);
  }
}

// Checking the answers shows a box and a new page, so it runs only once the page's call has
// returned; the answers page is then handed the window, and the choices made on it are stored.
TEST(TestTab, CheckAnswersRunsAfterThePageCallAndTheAnswersPageTakesChoices) {
  QuizLibrary lib;
  QuizRun run(lib);
  run.choose(1);
  const std::vector<long long> stored = run.drawn_in_stored_order();
  for (long long q : stored) run.answer("b", q);
  const std::size_t pages = run.browser.navigations().size();
  const int handed = run.browser.set_ref_calls();

  run.browser.set_hold_posted(true);
  EXPECT_EQ(run.browser.page_call("checkans"), "");
  EXPECT_TRUE(run.ui.messages().empty());
  EXPECT_EQ(run.browser.navigations().size(), pages);
  EXPECT_EQ(run.browser.posted(), 1u);
  run.browser.set_hold_posted(false);
  run.browser.run_posted();
  EXPECT_EQ(run.ui.messages(), Strings{"20 correct."});
  ASSERT_EQ(run.browser.navigations().size(), pages + 1);
  EXPECT_EQ(run.browser.set_ref_calls(), handed + 1);
  EXPECT_EQ(run.ui.transient_text(), "");

  run.answer("c", stored[0]);
  xbase::WorkArea& fquest = run.session.area("fquest");
  ASSERT_TRUE(fquest.locate([&](const xbase::WorkArea& a) { return a.id("testno") == 1 && a.id("questno") == stored[0]; }));
  EXPECT_EQ(fquest.str("myans"), "c");
}

TEST(TestTab, RatingFollowsTheThresholdsInTheirStoredOrder) {
  struct Case {
    bool reversed;
    int right;  // of the 20 drawn, the others answered wrongly
    long long level;
    const char* message;
  } cases[] = {
      {false, 15, 4, "15 correct."}, {false, 20, 6, "20 correct."}, {false, 0, 1, "0 correct."},
      {true, 15, 1, "15 correct."},  // the last row met in table order is threshold 0
  };
  for (const Case& c : cases) {
    QuizLibrary lib(c.reversed);
    QuizRun run(lib);
    run.choose(1);
    std::vector<long long> stored = run.drawn_in_stored_order();
    for (std::size_t i = 0; i < stored.size(); ++i) run.answer(static_cast<int>(i) < c.right ? "b" : "c", stored[i]);
    run.browser.page_call("checkans");
    EXPECT_EQ(run.ui.messages(), Strings{c.message});
    EXPECT_EQ(run.ftest(1).id("lastrating"), c.level);
    EXPECT_EQ(run.lit(), static_cast<std::size_t>(c.level));
    // A quiz scored 0 was taken all the same: the tab shows its score.
    EXPECT_EQ(run.tab().lblCorrect.caption, std::to_string(c.right));
  }
}

TEST(TestTab, ShowAnswersButtonStoresTheResultAndOffersTheAnswersInThePreviewFile) {
  QuizLibrary lib;
  QuizRun run(lib);
  run.choose(3);  // no questions: nothing to ask about, nothing right
  const std::size_t pages = run.browser.navigations().size();
  run.ui.answer(Answer::No);
  run.tab().show_answers_click(run.w());
  EXPECT_EQ(run.ui.messages(), Strings{"0 correct. Would you like to see the correct answers?"});
  const auto& box = run.ui.shown(support::Shown::Kind::Message).back()->box;
  EXPECT_EQ(box.buttons, platform::Buttons::YesNo);
  EXPECT_EQ(box.icon, platform::Icon::Question);
  EXPECT_EQ(box.default_button, platform::DefaultButton::Second);
  EXPECT_EQ(run.browser.navigations().size(), pages);
  EXPECT_EQ(run.ftest(3).get("lastdate").date(), (xbase::Date{2010, 9, 1}));

  run.choose(1);
  std::vector<long long> stored = run.drawn_in_stored_order();
  for (long long q : stored) run.answer("b", q);
  for (int round = 0; round < 2; ++round) {  // the same file, overwritten
    run.ui.answer(Answer::Yes);
    run.tab().show_answers_click(run.w());
    const std::string preview = (lib.lib.folder() / TestTab::kPreviewFile).string();
    EXPECT_EQ(run.last_navigation(), preview);
    EXPECT_FALSE(run.w().road().in_cache(run.last_navigation()));
    EXPECT_NE(run.page().find("checked"), std::string::npos);
    EXPECT_EQ(run.history_urls().back(), preview);
  }
  EXPECT_EQ(run.ftest(1).id("lastscore"), 20);
}

}  // namespace
}  // namespace tessarine::reader::testing
