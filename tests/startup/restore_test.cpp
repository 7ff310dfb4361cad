#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/staging_table.h"
#include "import/download_offer.h"
#include "startup/restore.h"
#include "startup/startup_fixture.h"

namespace tessarine::startup::testing {
namespace {

using ::testing::ElementsAre;
using xbase::Value;

// The layouts a saved copy has had: the routines' copy of the paragraph fields, and the staging
// table's own layout of earlier versions, whose source lines filled 32 slices.
std::vector<support::Field> saved_layout() {
  std::vector<support::Field> out;
  for (const auto& f : common::saved_copy_fields()) out.push_back({f.name, static_cast<char>(f.type), f.width, f.decimals});
  return out;
}
std::vector<support::Field> wide_layout() {
  std::vector<support::Field> out;
  for (int i = 1; i <= 32; ++i) out.push_back({"f" + std::to_string(i), 'C', 250});
  for (const auto& f : layout::canon())
    if (f.name != "f1") out.push_back(f);
  return out;
}

// A saved staging table download/<routine>/ff.dbf with the texts.
void save(StartLibrary& lib, const std::string& folder, const std::vector<std::string>& texts,
          const std::vector<support::Field>& fields = saved_layout()) {
  std::size_t partext = 0;
  while (fields[partext].name != "partext") ++partext;
  support::Rows rows;
  for (const auto& t : texts) {
    support::Rows::value_type row(fields.size());
    row[partext] = Value("  " + t + " ");
    rows.push_back(row);
  }
  lib.lib.folder("download/" + folder);
  lib.lib.table("download/" + folder + "/ff", fields, rows);
}

struct RestoreLibrary : StartLibrary {
  RestoreLibrary() {
    // Records 1 to 3 belong to writing 1, records 4 to 6 to writing 2 and record 7 to writing 3.
    // The writings lie back to back, so a restore that ran too far would show up in the
    // neighbour's rows.
    writings = {writing(1, 1, "First Doc", "Y", "doc1"), writing(2, 1, "Second Doc", "Y", "doc2"),
                writing(3, 1, "Held", "", "doc3")};
    paragraphs = {paragraph(1, 1, 1), paragraph(2, 1, 1), paragraph(3, 1, 1), paragraph(4, 2, 2), paragraph(5, 2, 2),
                  paragraph(6, 2, 2), paragraph(7, 3, 3, "held")};
  }
};

TEST(Restore, NoSavedTableAsksNothing) {
  RestoreLibrary lib;
  auto run = lib.run();
  restore_offer(run->env);
  EXPECT_TRUE(run->ui.boxes.empty());
}

TEST(Restore, TwoCandidatesOneQuestionEachRestoredInFull) {
  for (bool tagged : {false, true}) {
    SCOPED_TRACE(tagged ? "first paragraphs found through the writing-id tag" : "by the kept column");
    RestoreLibrary lib;
    lib.with_tags = tagged;
    save(lib, "doc1", {"a", "b", "c"});
    // Folder names are found without regard to case; a copy saved by an earlier version, in the
    // staging table's wide layout of then, is read as well.
    save(lib, "DOC2", {"d", "e", "f"}, wide_layout());
    auto run = lib.run();
    run->ui.answers = {platform::Answer::Yes};
    restore_offer(run->env);
    ASSERT_EQ(run->ui.boxes.size(), 1u);
    const auto& q = run->ui.boxes[0];
    EXPECT_EQ(q.text, "Would you like to restore them now?");
    EXPECT_EQ(q.title, "Document(s) already exists on local drive");
    EXPECT_EQ(q.icon, platform::Icon::Question);
    EXPECT_EQ(q.default_button, platform::DefaultButton::Second);
    EXPECT_THAT(texts(run->session, "linkpar", "partext"), ElementsAre("a", "b", "c", "d", "e", "f", "held"));
    EXPECT_THAT(texts(run->session, "writings", "web"), ElementsAre("", "", ""));
    EXPECT_THAT(run->ui.transients, ElementsAre("First Doc", "Completed", "Second Doc", "Completed"));
    // Restored writings are held locally: the next start offers nothing.
    run->ui.boxes.clear();
    restore_offer(run->env);
    EXPECT_TRUE(run->ui.boxes.empty());
  }
}

TEST(Restore, ProgressOfThreeRowsIs34_67_100) {
  RestoreLibrary lib;
  save(lib, "doc1", {"a", "b", "c"});
  auto run = lib.run();
  auto candidates = restore_candidates(run->env);
  ASSERT_EQ(candidates.size(), 1u);
  struct View : platform::ProgressView {
    std::vector<int> values;
    void shown(const platform::ThermometerBar&) override {}
    void changed(const platform::ThermometerBar& b) override { values.push_back(b.value()); }
    void released(const platform::ThermometerBar&) override {}
  } view;
  run->env.progress_view = &view;
  EXPECT_TRUE(restore_writing(run->env, candidates[0]));
  ASSERT_GE(view.values.size(), 3u);
  // One of three rows is 33.3 percent and two are 66.7; both are rounded up, to 34 and 67. Only
  // the last three values are compared, so values reported before them do not matter.
  EXPECT_THAT(std::vector<int>(view.values.end() - 3, view.values.end()), ElementsAre(34, 67, 100));
}

TEST(Restore, NoOrABlankRoutineOrAPathChangesNothing) {
  struct Case {
    const char* name;
    const char* routine;
    platform::Answer answer;
    bool asked;
  } cases[] = {{"answer No", "doc1", platform::Answer::No, true},
               {"routine beginning with a blank", " doc1", platform::Answer::Yes, false},
               {"routine that is a path", "../outside", platform::Answer::Yes, false}};
  for (const auto& c : cases) {
    RestoreLibrary lib;
    // The blank counts as part of the routine name: trimming it would find the saved doc1 and
    // raise the question.
    lib.writings[0] = writing(1, 1, "First Doc", "Y", c.routine);
    save(lib, "doc1", {"a"});
    // Puts a table where the path leads, so the path case is not turned down merely because
    // nothing is there.
    save(lib, "../outside", {"a"});
    auto run = lib.run();
    run->ui.answers = {c.answer};
    restore_offer(run->env);
    EXPECT_EQ(run->ui.boxes.size(), c.asked ? 1u : 0u) << c.name;
    EXPECT_EQ(texts(run->session, "linkpar", "partext")[0], "") << c.name;
    EXPECT_EQ(texts(run->session, "writings", "web")[0], "Y") << c.name;
  }
}

TEST(Restore, MoreSavedRowsThanParagraphsStopsAtTheWritingAndStaysOnline) {
  RestoreLibrary lib;
  // Five saved rows meet three paragraphs: a, b and c are placed, then record 4 belongs to writing
  // 2 and the copy stops.
  save(lib, "doc1", {"a", "b", "c", "d", "e"});
  // This writing has a saved row but no paragraph to put it in, which gives the count 0 of 1.
  lib.writings.push_back(writing(4, 1, "No Rows", "Y", "doc4"));
  save(lib, "doc4", {"x"});
  auto run = lib.run();
  run->ui.answers = {platform::Answer::Yes};
  restore_offer(run->env);
  // The next writing's paragraphs keep their (empty) text.
  EXPECT_THAT(texts(run->session, "linkpar", "partext"), ElementsAre("a", "b", "c", "", "", "", "held"));
  EXPECT_THAT(texts(run->session, "writings", "web"), ElementsAre("Y", "Y", "", "Y"));
  EXPECT_FALSE(run->ui.shown("Completed"));
  // One question, then one notice for each incomplete writing.
  ASSERT_EQ(run->ui.boxes.size(), 3u);
  EXPECT_EQ(run->ui.boxes[1].text, "First Doc: 3 of 5 saved paragraphs restored; it is still read online");
  EXPECT_EQ(run->ui.boxes[2].text, "No Rows: 0 of 1 saved paragraphs restored; it is still read online");
}

// A re-import appends a writing's new paragraphs at the end of the table, after other writings'
// rows: the restore follows the paragraph numbers there, and writes nothing into the rows between.
TEST(Restore, AWritingWhoseParagraphsAreSplitByAnotherWritingIsRestoredInParagraphOrder) {
  RestoreLibrary lib;
  lib.paragraphs = {paragraph(1, 1, 1, "", 1), paragraph(2, 1, 1, "", 2), paragraph(4, 2, 2, "other", 1),
                    paragraph(8, 1, 1, "", 4),  paragraph(7, 1, 1, "", 3), paragraph(9, 3, 3, "held", 1)};
  save(lib, "doc1", {"a", "b", "c", "d"});
  auto run = lib.run();
  run->ui.answers = {platform::Answer::Yes};
  restore_offer(run->env);
  EXPECT_THAT(texts(run->session, "linkpar", "partext"), ElementsAre("a", "b", "other", "d", "c", "held"));
  EXPECT_EQ(texts(run->session, "writings", "web")[0], "");
  EXPECT_TRUE(run->ui.shown("Completed"));
}

TEST(Restore, AWritingWhoseFirstParagraphHasTextIsNoCandidate) {
  RestoreLibrary lib;
  // Only the first paragraph has text. Records 2 and 3 are still empty, yet the writing counts as
  // present.
  lib.paragraphs[0] = paragraph(1, 1, 1, "text");
  save(lib, "doc1", {"a"});
  auto run = lib.run();
  EXPECT_TRUE(restore_candidates(run->env).empty());
}

}  // namespace
}  // namespace tessarine::startup::testing

namespace tessarine::startup::testing {
namespace {

// A restore that left a writing half done (it came up short, or was stopped after its first
// rows) is offered again at the next start, by the download offer: a restore would do no better.
TEST(Restore, AWritingARestoreLeftHalfDoneIsOfferedForDownloadAtTheNextStart) {
  {
    SCOPED_TRACE("stopped");
    RestoreLibrary lib;
    lib.writings[1] = writing(2, 1, "Second Doc", "", "doc2");
    lib.paragraphs[0] = paragraph(1, 1, 1, "a");
    save(lib, "doc1", {"a", "b", "c"});
    auto run = lib.run();
    EXPECT_TRUE(restore_candidates(run->env).empty());
    EXPECT_TRUE(import::has_download_candidates(run->env));
  }
  {
    SCOPED_TRACE("came up short");
    RestoreLibrary lib;
    lib.writings[1] = writing(2, 1, "Second Doc", "", "doc2");
    save(lib, "doc1", {"a", "b", "c", "d", "e"});
    auto run = lib.run();
    run->ui.answers = {platform::Answer::Yes};
    restore_offer(run->env);
    EXPECT_THAT(texts(run->session, "writings", "web"), ElementsAre("Y", "", ""));
    // The next start.
    EXPECT_TRUE(restore_candidates(run->env).empty());
    EXPECT_TRUE(import::has_download_candidates(run->env));
  }
  {
    SCOPED_TRACE("nothing half done");
    RestoreLibrary lib;
    lib.writings[1] = writing(2, 1, "Second Doc", "", "doc2");
    lib.paragraphs[0] = paragraph(1, 1, 1, "text");
    auto run = lib.run();
    EXPECT_FALSE(import::has_download_candidates(run->env));
  }
}

}  // namespace
}  // namespace tessarine::startup::testing
