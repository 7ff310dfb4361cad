// The canon-law import against a loopback publisher serving small code pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "common/library_ids.h"
#include "import/canon_law.h"
#include "import_fixture.h"
#include "platform/sites.h"
#include "support/loopback_server.h"
#include "support/scripted_progress.h"
#include "xbase/text.h"

namespace tessarine::import {
namespace {

namespace fs = std::filesystem;
using testing::document_page;
using testing::ImportLibrary;
using testing::texts;

// Runs the whole canon-law import against pages from a loopback server and a small library on
// disk, then checks the tables, messages and request log it leaves. SetUp gives every test the
// same two pages, thirteen old paragraphs and a writing whose web field is "Y". A test changes
// pages, tables or answers first and then calls canon(f.env). A completed import blanks web and
// replaces paragraph texts, so "Y" and the old texts together show that a stopped run wrote
// nothing.
class CanonLaw : public ::testing::Test {
 protected:
  void SetUp() override {
    // Listed addresses name publisher.example, yet the request log shows /canon/p1.htm on this
    // server: the publisher entry is what brings the fetches here.
    platform::write_sites(f.lib.folder(), {{"publisher", server.prefix()}, {"textlibrary", "http://TestLib.test"}});
    // Each odd paragraph exercises one rule: the first is dropped, "Placeholder" gives way to
    // INTRODUCTION, the "TestLib - Text - Next" label is cut from Can. 1, and the title row goes
    // in spite of its double space.
    server.page("/canon/p1.htm", document_page("Code page 1", {"<a href=\"x.htm\">Index</a> Furniture", "Placeholder",
                                                               "Can. 1 alpha TestLib - Text - Next", "Code  of Canon Law header",
                                                               "Can. 2", "Can. 3", "Can. 4", "Can. 5", "Can. 6", "Can. 7",
                                                               "Copyright A", "Copyright B", "Copyright C"}));
    server.page("/canon/p2.htm", document_page("Code page 2", {"Can. 8 under copyright law", "Can. 9"}));
    f.lib.table("codeofcanon", {{"weblink", 'C', 200}, {"filename", 'C', 60}},
                {{"https://publisher.example/canon/p1.htm", "p1.htm"}, {"https://publisher.example/canon/p2.htm", "p2.htm"}});
    f.writings({{1371, 370, "Code of Canon Law", "Y", "canon", "https://publisher.example/canon/index.htm"}});
    f.sections({{32120, 1371, "Old"}});
    support::Rows rows;
    // Thirteen paragraphs against the eleven texts the pages yield, so a run also shows what
    // happens to the surplus rows.
    for (int i = 1; i <= 13; ++i) rows.push_back({743479 + i, 32120, 1371, 370, "old " + std::to_string(i), i, ""});
    rows.push_back({900, 1, 5, 5, "another writing", 1, ""});
    f.linkpar(rows);
    f.createff();
    f.session.area("ff").table().copy_to(f.lib.folder() / "canon.dbf", true);
  }
  // Texts come back in record order, not by paragraph number, and include the other writing's row;
  // the split-rows test depends on this.
  std::vector<std::string> writing_texts() {
    std::vector<std::string> all = texts(f.session.use("linkpar").table());
    return all;
  }
  std::string web() { return f.session.use("writings").str("web"); }

  support::LoopbackServer server;
  ImportLibrary f;
};

const std::vector<std::string> kImported = {"INTRODUCTION", "Can. 1 alpha", "Can. 2",      "Can. 3",
                                            "Can. 4",       "Can. 5",       "Can. 6",      "Can. 7",
                                            "Copyright A",  "Copyright B",  "Can. 9"};

TEST_F(CanonLaw, ImportsThePagesIntoTheWritingsParagraphsByPosition) {
  EXPECT_TRUE(RoutineRegistry::global().has("CANON"));
  EXPECT_TRUE(canon(f.env));
  EXPECT_TRUE(f.ui.messages().empty());  // no page was there: nothing to ask
  EXPECT_EQ(server.requests(), (std::vector<std::string>{"/canon/p1.htm", "/canon/p2.htm"}));

  // The first paragraph is dropped, the next opens the code; labels, title rows and copyright
  // notices go, except at paragraphs 10 and 11.
  std::vector<std::string> expected = kImported;
  expected.push_back("old 12");  // more paragraphs than texts: the rest keep theirs
  expected.push_back("old 13");
  expected.push_back("another writing");
  EXPECT_EQ(writing_texts(), expected);
  EXPECT_EQ(web(), " ");
  EXPECT_EQ(f.ui.transient_text(), "Done Importing Code of Canon Law");

  // A separate session on the download folder reads the saved ff table from disk, independently of
  // the work areas the import used.
  xbase::Session saved(f.lib.folder() / "download" / "canon");
  xbase::WorkArea& ff = saved.use("ff");
  EXPECT_EQ(texts(ff.table()), (std::vector<std::string>{"INTRODUCTION", "Can. 1 alpha", "Can. 2", "Can. 3", "Can. 4",
                                                         "Can. 5", "Can. 6", "Can. 7", "Copyright A", "Copyright B",
                                                         "Can. 9"}));
  // Record 11 is the last text, Can. 9; its number shows that par counts the kept texts without
  // gaps.
  ff.go(11);
  EXPECT_EQ(ff.id("par"), 11);
  EXPECT_EQ(ff.id("writingid"), common::ids::kCanonLaw);
  EXPECT_EQ(ff.id("personid"), kCanonLawWriter);
}

// Paragraphs that a re-import appended lie after other writings' rows: the texts follow the
// paragraph numbers there and leave the rows between alone.
TEST_F(CanonLaw, ParagraphsSplitByAnotherWritingAreWrittenInParagraphOrder) {
  support::Rows rows;
  for (int i = 1; i <= 6; ++i) rows.push_back({743479 + i, 32120, 1371, 370, "old " + std::to_string(i), i, ""});
  rows.push_back({900, 1, 5, 5, "another writing", 1, ""});
  // Stored backwards, so record order and paragraph order disagree: writing the texts record by
  // record would put Can. 6 where paragraph 13 lies.
  for (int i = 13; i >= 7; --i) rows.push_back({743479 + i, 32120, 1371, 370, "old " + std::to_string(i), i, ""});
  f.linkpar(rows);
  ASSERT_TRUE(canon(f.env));
  std::vector<std::string> expected(kImported.begin(), kImported.begin() + 6);
  expected.push_back("another writing");
  expected.insert(expected.end(), {"old 13", "old 12", "Can. 9", "Copyright B", "Copyright A", "Can. 7", "Can. 6"});
  EXPECT_EQ(writing_texts(), expected);
}

TEST_F(CanonLaw, ASecondRunAnsweredNoRebuildsFromTheStoredPages) {
  ASSERT_TRUE(canon(f.env));
  // The first run blanked this field; setting it back starts the second run from the same state.
  f.session.use("writings").replace("web", xbase::Value("Y"));
  // The served page now differs from the stored copy, so the eleventh text tells which of the two
  // was read.
  server.page("/canon/p2.htm", document_page("Code page 2", {"changed"}));
  f.ui.clear_record();
  f.ui.answer(platform::Answer::No);
  EXPECT_TRUE(canon(f.env));
  ASSERT_EQ(f.ui.shown(support::Shown::Kind::Message).size(), 1u);
  const auto& box = f.ui.shown(support::Shown::Kind::Message)[0]->box;
  EXPECT_EQ(box.title, "Download Document");
  EXPECT_EQ(box.text, "HTML already downloaded. Would you like to download again?");
  EXPECT_EQ(box.default_button, platform::DefaultButton::Second);
  EXPECT_EQ(server.requests().size(), 2u);  // nothing fetched again
  EXPECT_EQ(writing_texts()[10], "Can. 9");
  // After No the download messages stop.
  for (const std::string& t : f.ui.transients()) EXPECT_FALSE(t.starts_with("From ") && t.ends_with("2 of 2")) << t;

  // Yes fetches every page again.
  f.ui.answer(platform::Answer::Yes);
  EXPECT_TRUE(canon(f.env));
  EXPECT_EQ(server.requests().size(), 4u);
  // Page one still gives ten texts, so the single paragraph of the changed page two lands at index
  // 10.
  EXPECT_EQ(writing_texts()[10], "changed");
}

// A page that cannot be fetched stops the import before anything is written, and the message
// names the page's address and why, whatever the cause.
TEST_F(CanonLaw, APageThatCannotBeFetchedStopsWithItsAddressAndCause) {
  // The stall entry cuts the wait for a silent server to one second, which is also the figure the
  // expected message quotes.
  platform::write_sites(f.lib.folder(), {{"publisher", server.prefix()}, {"textlibrary", "http://TestLib.test"}, {"stall", "1"}});
  struct Case {
    std::function<void()> serve;
    std::string cause;
  };
  const Case cases[] = {
      {[&] { server.status("/canon/p2.htm", 404); }, "404 Not Found"},
      {[&] { server.status("/canon/p2.htm", 500); }, "500 Internal Server Error"},
      {[&] { server.stall("/canon/p2.htm"); }, "no answer for 1 s"},
      {[&] { server.cut("/canon/p2.htm", "<html>half"); }, "the transfer was cut short"},
  };
  for (const Case& c : cases) {
    c.serve();
    f.ui.clear_record();
    // Pages left by the previous case would bring up the question about downloading again, and no
    // answer is scripted here.
    fs::remove_all(f.lib.folder() / "download");
    EXPECT_FALSE(canon(f.env));
    EXPECT_EQ(f.ui.messages(), std::vector<std::string>{server.url("/canon/p2.htm") + " could not be downloaded: " +
                                                        c.cause + ". Nothing was imported."});
    EXPECT_EQ(writing_texts()[1], "old 2") << c.cause;
    EXPECT_EQ(web(), "Y");
    EXPECT_FALSE(fs::exists(f.lib.folder() / "download" / "canon" / "ff.dbf"));
    // Matters most for the cut transfer: half a page left under its final name could pass for a
    // stored page on the next run.
    EXPECT_FALSE(fs::exists(f.lib.folder() / "download" / "canon" / "p2.htm"));
  }
}

// Cancel between pages and during a transfer: the fetching stops at once, the library stays as
// it was and the person is told. After the fetching the window no longer offers Cancel.
TEST_F(CanonLaw, CancelStopsTheFetchingAndLeavesTheLibraryAsItWas) {
  server.page("/canon/p3.htm", document_page("Code page 3", {"Can. 10"}));
  f.lib.table("codeofcanon", {{"weblink", 'C', 200}, {"filename", 'C', 60}},
              {{"https://publisher.example/canon/p1.htm", "p1.htm"},
               {"https://publisher.example/canon/p2.htm", "p2.htm"},
               {"https://publisher.example/canon/p3.htm", "p3.htm"}});
  support::ScriptedProgress progress;
  f.env.progress_view = &progress;
  const std::vector<std::string> before = writing_texts();
  const std::size_t canon_rows = f.session.use("canon").table().record_count();

  struct Case {
    const char* what;
    // Takes the number of requests logged before the run, because the server's log keeps growing
    // across cases.
    std::function<void(std::size_t asked_before)> script;
    std::vector<std::string> requested;
  };
  const Case cases[] = {
      // Pressed once the bar stood at the second page: that page is never asked for.
      {"between pages", [&](std::size_t) { progress.press_cancel_at(25); }, {"/canon/p1.htm"}},
      // Pressed while the second page's server says nothing (long before the 30 s stall limit).
      {"inside a transfer",
       [&](std::size_t asked_before) {
         server.stall("/canon/p2.htm");
         // The second request after the start is page two's. The first case logs one request, so
         // here asked_before is 1 and the condition holds at 3. The count is captured by value
         // because the parameter is gone by the time the condition is polled.
         progress.press_cancel_when([&, asked_before] { return server.requests().size() >= asked_before + 2; });
       },
       {"/canon/p1.htm", "/canon/p2.htm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.ui.clear_record();
    progress.values.clear();
    fs::remove_all(f.lib.folder() / "download");
    const std::size_t asked_before = server.requests().size();
    // Must follow the count above and precede the import, since the script builds its condition
    // from that count.
    c.script(asked_before);
    EXPECT_FALSE(canon(f.env));
    const std::vector<std::string> all = server.requests();
    std::vector<std::string> requested(all.begin() + static_cast<long>(asked_before), all.end());
    EXPECT_EQ(requested, c.requested);
    EXPECT_EQ(f.ui.messages(),
              std::vector<std::string>{"The import of the Code of Canon Law was cancelled. Nothing was imported."});
    EXPECT_TRUE(progress.released_);
    EXPECT_EQ(writing_texts(), before);
    EXPECT_EQ(web(), "Y");
    EXPECT_EQ(f.session.use("canon").table().record_count(), canon_rows);
    EXPECT_FALSE(fs::exists(f.lib.folder() / "download" / "canon" / "ff.dbf"));
  }

  // Run through, the window offers Cancel while fetching and takes it back before writing.
  server.page("/canon/p2.htm", document_page("Code page 2", {"Can. 8 under copyright law", "Can. 9"}));
  // The last case's condition compares a log that only grows, so it remains true; an empty
  // function replaces it before the uninterrupted run.
  progress.press_cancel_when({});
  f.ui.clear_record();
  progress.offers.clear();
  fs::remove_all(f.lib.folder() / "download");
  EXPECT_TRUE(canon(f.env));
  EXPECT_EQ(progress.offers, (std::vector<bool>{true, false}));
  // Page three adds Can. 10 as a twelfth text, which leaves Can. 9 at index 10.
  EXPECT_EQ(writing_texts()[10], "Can. 9");
}

TEST_F(CanonLaw, PagesWithoutParagraphsLeaveTheWritingReadOnline) {
  // This paragraph falls to the rule that drops the first one, and page two holds nothing but a
  // link, so both pages download properly and still no text remains.
  server.page("/canon/p1.htm", document_page("Empty", {"Only furniture"}));
  server.page("/canon/p2.htm", document_page("Empty", {"<a href=\"y\">nav</a>"}));
  EXPECT_FALSE(canon(f.env));
  EXPECT_EQ(f.ui.messages(),
            std::vector<std::string>{"The pages of the Code of Canon Law gave no paragraphs. Nothing was imported."});
  EXPECT_EQ(writing_texts()[0], "old 1");
  EXPECT_EQ(web(), "Y");
}

TEST_F(CanonLaw, ListedFileNamesCannotLeaveTheDownloadFolder) {
  // Placed in the library folder, exactly where "../../secret.htm" leads from download/canon, so
  // the import's refusal cannot be put down to a file that does not exist.
  f.lib.file("secret.htm", "<p>outside</p>");
  f.lib.table("codeofcanon", {{"weblink", 'C', 200}, {"filename", 'C', 60}},
              {{"https://publisher.example/canon/p1.htm", "../../secret.htm"}});
  EXPECT_FALSE(canon(f.env));
  ASSERT_EQ(f.ui.messages().size(), 1u);
  // Only the listed name is looked for, so the rest of the message may be reworded without
  // breaking the test.
  EXPECT_NE(f.ui.messages()[0].find("../../secret.htm"), std::string::npos);
  EXPECT_EQ(web(), "Y");
}

}  // namespace
}  // namespace tessarine::import
