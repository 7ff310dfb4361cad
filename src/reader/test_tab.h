// The Test tab (page 10): the quizzes. The window's start-up guard lives here: the value label
// beside "Completed:" reads "Never" until the window's start-up is nearly done.
//
// A quiz (ftest) draws up to 20 of its questions (fquest) into lstquest and shows them as a page
// of radio buttons; the page's script reports each choice (updateans) and asks for the result
// (checkans). Scoring stores the date, the score and a rating level (from testrate) with the
// quiz, lights the rating on the tab and shows the answers page.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "reader/controls.h"

namespace tessarine::reader {

class MainWindow;

struct TestTab {
  static constexpr const char* kTemplate = "testing.pgt";
  static constexpr const char* kPreviewFile = "_preview.htm";  // the tab's answers page, in the home folder
  static constexpr int kDraw = 20;                             // questions per draw at most
  static constexpr std::array<const char*, 7> kRatings{"Not Taken",
                                                       "Invincibly Ignorant (You Hope!)",
                                                       "Heretic",
                                                       "Cafeteria Catholic",
                                                       "Novice Apologist",
                                                       "Master Apologist",
                                                       "Future Doctor of the Church"};
  static constexpr std::uint32_t kLit = 0xFFFF80;     // red 255, green 255, blue 128
  static constexpr std::uint32_t kNormal = 0xECE9D8;  // red 236, green 233, blue 216

  ListBox lstTests;  // the quizzes: lsttests' testname
  Button Command1{"Show Answers"};
  Button Command2{"New Test"};
  Label lblLastDateCaption{"Last Taken:"};
  Label lblLastDate{"Never"};
  Label lblResultCaption{"Last Result:"};
  std::array<Label, 7> lblResult{Label{kRatings[0]}, Label{kRatings[1]}, Label{kRatings[2]}, Label{kRatings[3]},
                                 Label{kRatings[4]}, Label{kRatings[5]}, Label{kRatings[6]}};
  std::array<std::uint32_t, 7> result_background{kNormal, kNormal, kNormal, kNormal, kNormal, kNormal, kNormal};
  Label lblStartCaption{"Time Start:"};
  Label lblStart{"Never"};
  Label lblCompletedCaption{"Completed:"};
  Label lblCompleted{"Never"};
  Label lblCorrectCaption{"Correct:"};
  Label lblCorrect{"Not Taken"};

  // Page methods return at once while the window is still starting.
  bool starting() const { return lblCompleted.caption.rfind("Never", 0) == 0; }

  // --- events
  // The tab is created with the window: it selects the first quiz and asks for its page, and
  // makes updateans, checkans and teststart callable from the quiz page.
  void create(MainWindow& window);
  // The tab's Click.
  void click(MainWindow& window);
  void tests_click(MainWindow& window, std::size_t recno);  // a row chosen in lstTests
  void new_test_click(MainWindow& window);                  // Command2
  void show_answers_click(MainWindow& window);              // Command1

  // --- the quiz
  // The quiz page of the quiz selected in lstTests: its stored result, a new draw, the page.
  void showtest(MainWindow& window);
  // The quiz form and the answers form for the rows of lstquest (the quiz is not read).
  std::string buildquest(MainWindow& window, const std::string& lcTestID);
  std::string showans(MainWindow& window, const std::string& lcTestID);
  // A choice reported by the page: a letter and the question number ("c17").
  void updateans(MainWindow& window, const std::string& lcAns);
  // The page's "Check Your Answers": scores and shows the answers page.
  void checkans(MainWindow& window);
  // The page's start report: "Started: " and the time of day.
  void teststart(MainWindow& window);
  // The stored result of the quiz ftest stands on, on the tab's labels.
  void refreshratings(MainWindow& window);

 private:
  struct Score {
    int unanswered = 0;
    int correct = 0;
    std::string text;  // the result message
  };
  // Scores the drawn questions and stores the result; nothing when the user chose to answer
  // an unanswered question first.
  std::optional<Score> score(MainWindow& window);
  // The answers page: to a cache file, or to the home folder's preview file.
  void show_answers_page(MainWindow& window, bool preview_file);
};

}  // namespace tessarine::reader
