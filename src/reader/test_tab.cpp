// The quiz: the draw, the quiz and answers pages, the answers the page reports, scoring.
#include "reader/test_tab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/page_engine.h"
#include "reader/main_window.h"
#include "xbase/query.h"
#include "xbase/text.h"

namespace tessarine::reader {

using xbase::Query;
using xbase::Row;
using xbase::Value;

namespace {

// The fraction is cut, not rounded: 2.9 is formatted as 2.
std::string whole(double n) { return platform::number_text(std::trunc(n)); }

// The choice letters a question offers: four when numans is 4, else five.
int choices_of(double numans) { return xbase::to_int64(numans) == 4 ? 4 : 5; }

// The single space that showtest stores in myans therefore counts as no answer.
bool blank(std::string_view s) { return xbase::trim_view(s).empty(); }

// The same one-letter answer (both already in upper case), never two blanks.
bool same_answer(std::string_view a, std::string_view b) {
  // The length check keeps the match exact whatever search_equal accepts: "A" does not match "AB".
  std::string_view x = xbase::trim_view(a), y = xbase::trim_view(b);
  return !x.empty() && x.size() == y.size() && xbase::search_equal(x, y);
}

// Month first and zero padded: month 5, day 3 of year 900 gives "05/03/0900".
std::string short_date(const xbase::Date& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.month, d.day, d.year);
  return buf;
}

// A choice as the page reports it: one letter a to e and the question's number in digits.
bool well_formed_answer(const std::string& s) {
  // Two characters are the least that hold a letter and a digit, and the test comes before s[0] is
  // read. "c17" passes; "c", "f1" and "c1x" do not.
  if (s.size() < 2) return false;
  const char letter = xbase::lower_char(s[0]);
  if (letter < 'a' || letter > 'e') return false;
  return std::all_of(s.begin() + 1, s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The radio buttons of one question; `mark` decides, per letter, whether it is checked and
// whether its text is shown in red.
template <class Mark>
std::string radios(const xbase::WorkArea& q, Mark mark) {
  using platform::html_escape;
  // The question number becomes part of the group's name, so the browser lets the user tick one
  // choice per question.
  const std::string questno = whole(q.num("questno"));
  std::string out;
  const int n = choices_of(q.num("numans"));
  for (int i = 0; i < n; ++i) {
    const std::string letter(1, static_cast<char>('a' + i));
    const auto [checked, red] = mark(letter);
    // The click hands over letter and number joined, such as "c17" for the third choice of
    // question 17, the form updateans takes apart.
    out += "<input type=\"radio\" name=\"optQuest" + questno + "\" value=\"" + letter + "\"" +
           (checked ? " checked" : "") + " onclick=\"SetAns('" + letter + questno + "')\">";
    const std::string text = html_escape(xbase::trim(q.str("answer" + std::to_string(i + 1))));
    out += red ? "<font color=\"red\">" + text + "</font>" : text;
    out += "<br>\n";
  }
  return out;
}

}  // namespace

// --- events

void TestTab::create(MainWindow& window) {
  // The closing showtest reads its quiz from the row lsttests stands on, so the list has to be put
  // on its first row before that.
  if (xbase::WorkArea* tests = window.session().find("lsttests")) tests->go_top();
  lstTests.point("lsttests", "testname");
  // The quiz page's script reaches the window through these three only. Checking the answers
  // shows a box and then the answers page, so it runs once the page's call has returned.
  platform::Browser& browser = window.browser();
  MainWindow* w = &window;
  // The three callbacks keep plain pointers to this tab and the window, so both must live as long
  // as the page can call them. A call without arguments passes an empty string, which updateans
  // ignores.
  browser.register_method("updateans", [this, w](const std::vector<std::string>& args) {
    w->event([&] { updateans(*w, args.empty() ? std::string() : args[0]); });
    return std::string();
  });
  browser.register_method(
      "checkans",
      [this, w](const std::vector<std::string>&) {
        w->event([&] { checkans(*w); });
        // This runs even when checkans stopped early because the user went back to an unanswered
        // question. The hook may be unset, hence the test.
        if (w->view.changed) w->view.changed();
        return std::string();
      },
      platform::Browser::Call::AfterReturn);
  browser.register_method("teststart", [this, w](const std::vector<std::string>&) {
    w->event([&] { teststart(*w); });
    return std::string();
  });
  // While lblCompleted still begins with "Never", showtest returns at once, so the first draw then
  // waits for a later call.
  showtest(window);
}

// Every click on the tab makes a new draw and so drops the answers given so far.
void TestTab::click(MainWindow& window) { showtest(window); }

void TestTab::tests_click(MainWindow& window, std::size_t recno) {
  // Record numbers start at 1. One outside the list leaves the list where it stands, yet the quiz
  // there is still drawn afresh.
  if (xbase::WorkArea* list = window.session().find("lsttests"); list && recno >= 1 && recno <= list->reccount())
    list->go(recno);
  showtest(window);
}

void TestTab::new_test_click(MainWindow& window) { showtest(window); }

void TestTab::show_answers_click(MainWindow& window) {
  // Scoring stores its result before the question below is put, so answering No still leaves the
  // date, score and rating recorded.
  std::optional<Score> s = score(window);
  if (!s) return;
  platform::Answer a = window.env().ui.message(s->text + " Would you like to see the correct answers?", "Test Results",
                                               platform::Buttons::YesNo, platform::Icon::Question,
                                               platform::DefaultButton::Second);
  if (a != platform::Answer::Yes) return;
  show_answers_page(window, true);
}

// --- the quiz page

void TestTab::showtest(MainWindow& window) {
  if (starting()) return;
  auto& s = window.session();
  // ftest is left standing on the chosen quiz. updateans, showans, score and refreshratings all
  // work on that row, so code that moves ftest between a draw and its scoring would credit another
  // quiz.
  xbase::WorkArea& ftest = open_area(s, "ftest");
  if (xbase::WorkArea* list = s.find("lsttests"); list && !list->eof()) {
    const long long chosen = list->id("testno");
    ftest.locate([&](const xbase::WorkArea& a) { return a.id("testno") == chosen; });
  }
  // Zero stands in when there is no quiz; has_test is kept apart so that 0 is not taken for a real
  // quiz number.
  const long long testno = ftest.eof() ? 0 : ftest.id("testno");
  const bool has_test = !ftest.eof();

  lblCompleted.caption = "Not Taken";
  lblStart.caption = "Not Taken";
  refreshratings(window);

  // A new draw: every quiz's answers and draw numbers start again.
  xbase::WorkArea& fquest = open_area(s, "fquest");
  xbase::Table& t = fquest.table();
  const int f_myans = t.field_index("myans"), f_sortno = t.field_index("sortno");
  const int f_testno = t.field_index("testno"), f_questno = t.field_index("questno");
  // Both clearing loops go through all records by number, not just the visible ones of this quiz.
  for (std::size_t r = 1, n = t.record_count(); r <= n; ++r) t.put(r, f_myans, Value(" "));
  xbase::close_if_open(s, "lstquest");
  // Zero means "not drawn". This has to come before the draw: the loop below looks for a position
  // whose sortno is 0, and numbers left from an earlier draw could leave it none to find.
  for (std::size_t r = 1, n = t.record_count(); r <= n; ++r) t.put(r, f_sortno, Value(0));

  // The quiz's questions in questno order are positions 1 to n; each draw number takes a random
  // position not yet drawn.
  std::vector<std::size_t> questions;
  if (has_test)
    for (std::size_t r = 1, n = t.record_count(); r <= n; ++r)
      if (fquest.visible(r) && t.get(r, f_testno).integer() == testno) questions.push_back(r);
  // Being stable, the sort keeps table order among questions that share a questno.
  std::stable_sort(questions.begin(), questions.end(),
                   [&](std::size_t a, std::size_t b) { return t.get(a, f_questno).number() < t.get(b, f_questno).number(); });
  const std::size_t n = questions.size();
  // A quiz of 12 questions is drawn whole, one of 50 gives 20. The smaller figure also leaves an
  // undrawn position for each draw number.
  const std::size_t draws = std::min<std::size_t>(kDraw, n);
  for (std::size_t k = 1; k <= draws; ++k) {
    std::size_t p = 0;
    do {
      double r = window.env().clock->random();
      // A value outside 0 up to but not including 1 is replaced by 0, so that it cannot index
      // outside the list.
      if (r < 0 || r >= 1) r = 0;
      // With 30 questions, 0.5 gives position 16 and 0.999 gives 29 + 1 = 30. The next line
      // catches a product that rounds up to n.
      p = static_cast<std::size_t>(static_cast<double>(n) * r) + 1;
      if (p > n) p = n;
    } while (t.get(questions[p - 1], f_sortno).number() != 0);
    // Draw numbers start at 1, which keeps 0 free for the questions left out.
    t.put(questions[p - 1], f_sortno, Value(static_cast<long long>(k)));
  }

  Query::from(fquest)
      .where([&](const Row& r) { return has_test && r.id("testno") == testno && r.num("sortno") > 0; })
      .order_by({"sortno"})
      .into_table(s, "lstquest");

  window.page_vars().clear();
  window.page_vars().set("pcInvoiceList", Value(buildquest(window, platform::number_text(testno))));
  // buildquest has run lstquest to its end, so it is put back on the first row before the template
  // is merged.
  open_area(s, "lstquest").go_top();
  xbase::WorkArea& sections = open_area(s, "sections");
  window.merge_page(kTemplate, xbase::trim(sections.str("subtitle1")), {"Loading test...", "Test Load ..."});
}

// Works in two passes: the first renumbers question1 in lstquest itself, the second writes the
// form. Since the new numbers are stored there, showans later shows the same ones.
std::string TestTab::buildquest(MainWindow& window, const std::string&) {
  using platform::html_escape;
  xbase::WorkArea& list = open_area(window.session(), "lstquest");
  // The stored number gives way to the draw number: "17. Who ..." drawn third shows as "3. Who ...".
  for (list.go_top(); !list.eof(); list.skip(1)) {
    const std::string q = list.str("question1");
    const std::size_t dot = q.find('.');
    // The cut keeps the dot and what follows it. A text without a dot gets one: "Who ..." drawn
    // third becomes "3. Who ...".
    const std::string rest = dot == std::string::npos ? ". " + xbase::trim(q) : xbase::trim(q.substr(dot));
    list.replace("question1", Value(whole(list.num("sortno")) + rest));
  }
  std::string out = "<form method=\"post\" action=\"testing.pgt\">\n<table border=\"0\" class=\"body\">\n";
  for (list.go_top(); !list.eof(); list.skip(1)) {
    out += "<tr><td class=\"question\">" + html_escape(xbase::trim(list.str("question1"))) + "</td></tr>\n";
    // The fixed pair of false values opens the page with nothing ticked and nothing in red.
    out += "<tr><td class=\"choices\">\n" + radios(list, [](const std::string&) { return std::pair{false, false}; }) +
           "<hr></td></tr>\n";
  }
  out += "<tr><td><input type=\"button\" name=\"Button2\" id=\"Button2\" value=\"Check Your Answers\"></td></tr>\n";
  out += "</table>\n</form>\n";
  return out;
}

std::string TestTab::showans(MainWindow& window, const std::string&) {
  using platform::html_escape;
  auto& s = window.session();
  xbase::WorkArea& list = open_area(s, "lstquest");
  xbase::WorkArea& ftest = open_area(s, "ftest");
  xbase::WorkArea& fquest = open_area(s, "fquest");
  // ftest must still stand on the quiz that was drawn, since lstquest rows are matched to fquest
  // by this number and questno.
  const long long testno = ftest.eof() ? 0 : ftest.id("testno");
  std::string out = "<form method=\"post\" action=\"testing.pgt\">\n<table border=\"0\" class=\"body\">\n";
  for (list.go_top(); !list.eof(); list.skip(1)) {
    const long long questno = list.id("questno");
    std::string myans, correct;
    // The choice is read from fquest because updateans stores it there, not in lstquest. If no row
    // matches, both strings stay empty and same_answer marks nothing.
    if (fquest.locate([&](const xbase::WorkArea& a) { return a.id("testno") == testno && a.id("questno") == questno; })) {
      myans = xbase::upper(xbase::trim(fquest.str("myans")));
      correct = xbase::upper(xbase::trim(fquest.str("correct")));
    }
    out += "<tr><td class=\"question\" colspan=\"2\">" + html_escape(xbase::trim(list.str("question1"))) + "</td></tr>\n";
    // The user's choice is ticked, and the right one is red only where the user missed it. With B
    // chosen and D correct, B is ticked and D red; with D chosen, D is ticked and nothing is red;
    // with no choice, D is just red.
    out += "<tr><td class=\"choices\">\n" + radios(list, [&](const std::string& letter) {
             const std::string up = xbase::upper(letter);
             const bool mine = same_answer(up, myans);
             return std::pair{mine, !mine && same_answer(up, correct)};
           });
    out += "</td><td class=\"why\">" + html_escape(xbase::trim(list.str("whytext"))) + "</td></tr>\n";
    out += "<tr><td colspan=\"2\"><hr></td></tr>\n";
  }
  out += "</table>\n</form>\n";
  return out;
}

// --- what the page reports

void TestTab::updateans(MainWindow& window, const std::string& lcAns) {
  // Only what the quiz page's radio buttons send; anything else names no question.
  if (!well_formed_answer(lcAns)) return;
  auto& s = window.session();
  xbase::WorkArea& ftest = open_area(s, "ftest");
  xbase::WorkArea& fquest = open_area(s, "fquest");
  const long long testno = ftest.eof() ? 0 : ftest.id("testno");
  // well_formed_answer has left only digits here, and at most nine are taken, so the conversion
  // neither throws nor overflows.
  const long long questno = std::stoll(lcAns.substr(1, 9));
  if (fquest.locate([&](const xbase::WorkArea& a) { return a.id("testno") == testno && a.id("questno") == questno; }))
    fquest.replace("myans", Value(lcAns.substr(0, 1)));
  // fquest ends as the selected area whether or not a question was found.
  s.select("fquest");
}

void TestTab::checkans(MainWindow& window) {
  std::optional<Score> s = score(window);
  // No score means the user wants to answer more, so the quiz page stays as it is.
  if (!s) return;
  window.env().ui.message(s->text, "Test Results", platform::Buttons::Ok, platform::Icon::Information);
  show_answers_page(window, false);
}

void TestTab::teststart(MainWindow& window) {
  const platform::LocalTime t = window.env().clock->local_time();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  // The time is given in a passing message; nothing here stores it.
  window.env().ui.transient(std::string("Started: ") + buf);
}

std::optional<TestTab::Score> TestTab::score(MainWindow& window) {
  auto& s = window.session();
  xbase::WorkArea& ftest = open_area(s, "ftest");
  xbase::WorkArea& fquest = open_area(s, "fquest");
  xbase::Table& t = fquest.table();
  const int f_myans = t.field_index("myans"), f_sortno = t.field_index("sortno"), f_correct = t.field_index("correct");
  // Choices arrive in either case and same_answer expects upper case, so the stored answers are
  // raised before any comparison.
  for (std::size_t r = 1, n = t.record_count(); r <= n; ++r) t.put(r, f_myans, Value(xbase::upper(t.get(r, f_myans).text())));

  // No quiz number is tested, because showtest clears sortno in the whole table and numbers one
  // quiz's questions.
  auto drawn = [&](std::size_t r) { return fquest.visible(r) && t.get(r, f_sortno).number() != 0; };
  auto unanswered = [&] {
    int u = 0;
    for (std::size_t r = 1, n = t.record_count(); r <= n; ++r)
      if (drawn(r) && blank(t.get(r, f_myans).text())) ++u;
    return u;
  };
  if (unanswered() > 0) {
    // The search needs no end test because at least one such row was just counted. It goes in
    // table order, so the question named need not have the lowest draw number.
    std::size_t first = 1;
    while (!(drawn(first) && blank(t.get(first, f_myans).text()))) ++first;
    // The draw number is named because the page shows that one, not questno.
    platform::Answer a = window.env().ui.message(
        "Question " + whole(t.get(first, f_sortno).number()) + " not answered. Would you like to answer it first?",
        "At Least One Question Not Answered", platform::Buttons::YesNo, platform::Icon::Stop,
        platform::DefaultButton::Second);
    // Leaving here comes before any result is written, so the quiz keeps its earlier date, score
    // and rating.
    if (a == platform::Answer::Yes) return std::nullopt;
  }

  Score out;
  out.unanswered = unanswered();
  for (std::size_t r = 1, n = t.record_count(); r <= n; ++r)
    if (drawn(r) && same_answer(t.get(r, f_myans).text(), t.get(r, f_correct).text())) ++out.correct;

  // The thresholds are read in their stored order: the last one reached gives the level.
  long long level = 0;
  {
    xbase::WorkArea& testrate = open_area(s, "testrate");
    const xbase::Table& rt = testrate.table();
    const int f_c = rt.field_index("correct"), f_l = rt.field_index("level");
    // With rows 5 for level 2 and then 10 for level 3, 12 correct answers give level 3. Stored the
    // other way round they would give 2, so the rows must stand in rising order.
    for (std::size_t r = 1, n = rt.record_count(); r <= n; ++r)
      if (testrate.visible(r) && rt.get(r, f_c).number() <= out.correct)
        level = rt.get(r, f_l).integer();
  }
  // Level 0 lights "Not Taken", so a scored quiz gets at least 1.
  if (level == 0) level = 1;

  const platform::LocalTime now = window.env().clock->local_time();
  ftest.replace("lastdate", Value(xbase::Date{now.year, now.month, now.day}));
  ftest.replace("lastrating", Value(level));
  ftest.replace("lastscore", Value(out.correct));
  // This reads the three fields back from ftest and so has to follow the writes.
  refreshratings(window);

  out.text = out.unanswered > 0 ? whole(out.unanswered) + " questions not answered," + whole(out.correct) + " correct."
                                : whole(out.correct) + " correct.";
  return out;
}

void TestTab::show_answers_page(MainWindow& window, bool preview_file) {
  auto& s = window.session();
  window.page_vars().clear();
  // showans leaves lstquest at its end, which is why go_top follows it.
  window.page_vars().set("pcInvoiceList", Value(showans(window, std::string())));
  open_area(s, "lstquest").go_top();
  const MergeMessages messages{"Loading test...", "Test Load ..."};
  if (preview_file) {
    const std::string path = window.current_folder() + kPreviewFile;
    window.road().merge_page_to_file(window.engine(), window.chtmlpagepath, kTemplate, path, messages);
  } else {
    window.merge_page(kTemplate, xbase::trim(open_area(s, "sections").str("subtitle1")), messages);
  }
}

// --- the stored result

void TestTab::refreshratings(MainWindow& window) {
  xbase::WorkArea& ftest = open_area(window.session(), "ftest");
  // At the end of ftest an empty date stands in, and all captions then read "Not Taken".
  const xbase::Date last = ftest.eof() ? xbase::Date{} : ftest.get("lastdate").date();
  lblLastDate.caption = last.empty() ? "Not Taken" : short_date(last);
  // A quiz scored 0 was taken: the date, not the score, tells a quiz never scored.
  lblCorrect.caption = last.empty() ? "Not Taken" : whole(ftest.num("lastscore"));
  const double rating = ftest.eof() ? 0 : ftest.num("lastrating");
  // The seven labels take ratings 0 to 6. Any other stored value leaves the colours as they were.
  if (rating >= 0 && rating <= 6) {
    const auto lit = static_cast<std::size_t>(rating);
    for (std::size_t i = 0; i < result_background.size(); ++i) result_background[i] = i == lit ? kLit : kNormal;
  }
}

}  // namespace tessarine::reader
