/*
 * Tests the offer to download writings that are read online: which writings raise the question,
 * how the download table is prepared for the chooser, and which rows a download runs. Tests fill
 * an OfferLibrary, start it with run(), then go through checkup2(), where the scripted answer
 * decides whether the chooser opens, or drive a DownloadChooser directly. On the chooser prepare()
 * comes first, since it sets the statuses and ticks that download() goes by. The registered
 * routines are fakes that record their calls in the library object.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "import/download_offer.h"
#include "startup/startup_fixture.h"

namespace tessarine::startup::testing {
namespace {

using ::testing::ElementsAre;
using xbase::Value;

// Tick and status are off and empty unless a test passes them, so what it finds there later comes
// from the chooser's preparation.
support::Rows::value_type row(long long writing, const std::string& routine, bool ticked = false,
                              const std::string& status = "") {
  return {Value(writing), Value(routine), Value(ticked), Value(status), Value("Writer"), Value("Title " + routine)};
}

// (a) online, routine, empty first paragraph; (b) online, first paragraph with text; (c) online
// without paragraphs; (d) held locally; (e) routine beginning with a blank; (f) no routine.
struct OfferLibrary : StartLibrary {
  import::RoutineRegistry routines;
  std::vector<std::string> ran;
  std::string selected_when_run;

  OfferLibrary() {
    writings = {writing(1, 1, "A", "Y", "rta"), writing(2, 1, "B", "Y", "rtb"), writing(3, 1, "C", "Y", "rtc"),
                writing(4, 1, "D", "", "rtd"),  writing(5, 1, "E", "Y", " rte"), writing(6, 1, "F", "Y", "")};
    // Paragraph 3 belongs to writing 2, not to writing 3: an empty second paragraph must not make
    // writing 2 a candidate, and writing 3 has no paragraph.
    paragraphs = {paragraph(1, 1, 1), paragraph(2, 2, 2, "text"), paragraph(3, 2, 2), paragraph(4, 4, 4, "x"),
                  paragraph(5, 5, 5), paragraph(6, 6, 6)};
    // RTC is registered in capitals while the tables say rtc, so running it depends on a lookup
    // without regard to case. The lambdas keep this, so the library must stay where it was built
    // while routines can be called.
    for (const char* name : {"rta", "rtb", "RTC", "rtd"})
      routines.add(name, [this, name](common::Env& env) {
        ran.push_back(name);
        // Overwritten by each call: after several runs it tells what the last routine found.
        selected_when_run = env.session.selected();
        env.session.use("linkpar");  // a routine may leave another table selected
        // Only rtb reports a failure; the download test needs one row that stays Available.
        return std::string(name) != "rtb";
      });
  }
};

TEST(DownloadOffer, CandidatesAreOnlineWritingsWithARoutineAndNoFirstText) {
  struct Case {
    const char* name;
    std::vector<std::size_t> keep;  // rows of writings kept (0-based)
    bool candidate;
  } cases[] = {{"empty first paragraph", {0}, true},      {"first paragraph has text", {1}, false},
               {"no paragraph at all", {2}, true},        {"held locally", {3}, false},
               {"routine begins with a blank", {4}, false}, {"no routine", {5}, false}};
  for (const auto& c : cases) {
    for (bool tagged : {false, true}) {
      SCOPED_TRACE(tagged ? "first paragraphs found through the writing-id tag" : "by the kept column");
      OfferLibrary lib;
      lib.with_tags = tagged;
      std::vector<support::Rows::value_type> kept;
      for (auto i : c.keep) kept.push_back(lib.writings[i]);
      // One writing at a time, so the answer can't come from another row; the paragraphs all stay.
      lib.writings = kept;
      auto run = lib.run();
      EXPECT_EQ(import::has_download_candidates(run->env), c.candidate) << c.name;
      import::checkup2(run->env, lib.routines);
      EXPECT_EQ(run->ui.questions().size(), c.candidate ? 1u : 0u) << c.name;
      EXPECT_TRUE(run->ui.dialogs_run.empty()) << c.name;  // No is the scripted answer
      EXPECT_EQ(run->session.selected(), "writings") << c.name;
    }
  }
}

TEST(DownloadOffer, QuestionAndChooserPreparation) {
  OfferLibrary lib;
  // Writing 4 is held locally, nosuch isn't registered, and writing 99 doesn't exist but arrives
  // ticked and Available. Writing 1 occurs twice: the rta of the first row is gone again after the
  // seventh.
  lib.lib.table("download", layout::download,
                {row(1, "rta"), row(2, "rtb"), row(3, "rtc"), row(4, "rtd"), row(6, "nosuch"), row(99, "rta", true, "Available"),
                 row(1, ""), row(6, "")});
  auto run = lib.run();
  run->ui.answers = {platform::Answer::Yes};
  std::vector<std::string> statuses;
  std::vector<bool> ticks;
  run->ui.dialogs["gtest9"] = [&](platform::Dialog& d) {
    // The cast to a reference throws std::bad_cast if another kind of dialog was opened.
    auto& chooser = dynamic_cast<import::DownloadChooser&>(d);
    EXPECT_EQ(chooser.caption(), "Detail");
    for (std::size_t r = 0; r < chooser.row_count(); ++r) {
      statuses.push_back(chooser.cell(r, 1));
      ticks.push_back(chooser.included(r));
    }
    chooser.exit();
  };
  import::checkup2(run->env, lib.routines);
  ASSERT_EQ(run->ui.boxes.size(), 2u);
  const auto& q = run->ui.boxes[0];
  EXPECT_EQ(q.text, "Would you like to download them now?");
  EXPECT_EQ(q.title, "Download and import documents from Internet");
  EXPECT_EQ(q.icon, platform::Icon::Question);
  EXPECT_EQ(q.default_button, platform::DefaultButton::Second);
  // An unknown routine is named, and its row is never offered.
  EXPECT_EQ(run->ui.boxes[1].text, "nosuch not found");
  EXPECT_THAT(statuses, ElementsAre("Available", "Available", "Available", "Complete", "", "", "", ""));
  // The sixth row came in ticked and ends unticked with an empty status: preparation resets what
  // the table held before.
  EXPECT_THAT(ticks, ElementsAre(true, true, true, false, false, false, false, false));
  // The routine is copied into its writing; a row whose writing is missing copies nothing, and
  // a row with no routine takes its writing's away.
  EXPECT_THAT(texts(run->session, "writings", "routine"), ElementsAre("", "rtb", "rtc", "rtd", "rte", ""));
  EXPECT_EQ(run->session.selected(), "writings");
}

TEST(DownloadOffer, DownloadRunsTickedAvailableRowsInOrderAndMarksOnlySuccesses) {
  OfferLibrary lib;
  // The order 3, 4, 1, 2 tells running in table order from running by writing number.
  lib.lib.table("download", layout::download, {row(3, "rtc"), row(4, "rtd"), row(1, "rta"), row(2, "rtb")});
  auto run = lib.run();
  import::DownloadChooser chooser(run->env, lib.routines);
  chooser.prepare();
  chooser.select_all();  // ticks the "Complete" row too
  int refreshed = 0;
  chooser.on_refresh = [&] { ++refreshed; };
  chooser.download();
  EXPECT_THAT(lib.ran, ElementsAre("RTC", "rta", "rtb"));
  // Every routine leaves linkpar selected, so the last one, rtb, finds download only if the
  // chooser selects it again between runs.
  EXPECT_EQ(lib.selected_when_run, "download");
  EXPECT_THAT(texts(run->session, "download", "status"), ElementsAre("Complete", "Complete", "Complete", "Available"));
  // Three routines ran but two succeeded, so the count includes the failed run; the skipped rtd
  // adds nothing.
  EXPECT_EQ(refreshed, 3);
  EXPECT_TRUE(chooser.released());
}

TEST(DownloadOffer, ExitAndDeselectLeaveTheTicksInTheTable) {
  OfferLibrary lib;
  lib.lib.table("download", layout::download, {row(1, "rta"), row(4, "rtd")});
  auto run = lib.run();
  import::DownloadChooser chooser(run->env, lib.routines);
  chooser.prepare();
  chooser.exit();
  // prepare() ticked writing 1 and not the Complete writing 4; exit() neither clears the ticks nor
  // runs a routine.
  EXPECT_THAT(texts(run->session, "download", "yes_no"), ElementsAre("T", "F"));
  chooser.deselect_all();
  EXPECT_FALSE(chooser.included(0));
  EXPECT_TRUE(lib.ran.empty());
}

TEST(RoutineRegistry, NamesAreFoundWithoutRegardToCaseAndMustBePlain) {
  import::RoutineRegistry r;
  r.add("Tsv_Enc-2", [](common::Env&) { return true; });
  EXPECT_TRUE(r.has("tsv_enc-2"));
  EXPECT_TRUE(r.has("  TSV_ENC-2  "));
  EXPECT_FALSE(r.has("tsv_enc"));
  for (const char* bad : {"", "   ", "a b", "../x", "x/y", "a.b", "x\\y"}) EXPECT_FALSE(import::is_plain_routine_name(bad)) << bad;
  // Blanks at the end, as a fixed-width field has them, are allowed; a blank inside, as in "a b",
  // is not.
  EXPECT_TRUE(import::is_plain_routine_name("ccc "));
  EXPECT_THROW(r.add("../evil", [](common::Env&) { return true; }), std::invalid_argument);
}

}  // namespace
}  // namespace tessarine::startup::testing
