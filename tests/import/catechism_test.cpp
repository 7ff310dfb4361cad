// The catechism import's steps on rows written in the test, and its page loading and stops on a
// small library with pages in the download folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "common/library_ids.h"
#include "import/catechism.h"
#include "import_fixture.h"
#include "platform/sites.h"
#include "support/loopback_server.h"
#include "xbase/text.h"

namespace tessarine::import {
namespace {

namespace fs = std::filesystem;
using testing::document_page;
using testing::ImportLibrary;
using xbase::Value;

// The text goes into f1, f32 and partext alike, so a step finds it in whichever of the three it
// reads. The par numbers run from 1, as a loaded page set has them.
CccRows rows_of(const std::vector<std::pair<std::string, long long>>& lines) {
  CccRows out;
  long long par = 0;
  for (const auto& [text, verse] : lines) {
    CccRow r;
    r.f1 = r.f32 = r.partext = text;
    r.verse = verse;
    r.par = ++par;
    out.push_back(r);
  }
  return out;
}

std::vector<std::string> texts_of(const CccRows& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.partext);
  return out;
}

TEST(CatechismNotes, MarksBecomeNoteReferences) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Only digits between two marks make a reference. With anything else between them, or with a
  // mark that has no partner, the marks go and the text around them stays.
  const Case cases[] = {
      {"word~12~ next", "word (see note 12) next"},
      {"word~12~. next", "word (see note 12). next"},  // the stop after a mark stays
      {"end~3~", "end (see note 3)"},
      {"a~x~b", "axb"},
      {"lone ~ mark", "lone  mark"},
  };
  for (const auto& c : cases) EXPECT_EQ(note_references(c.in), c.out) << c.in;
}

TEST(CatechismNumbers, NumbersParagraphsAfterThePrologueAndMarksFootnoteLines) {
  ImportLibrary f;
  // Numbers count only after the PROLOGUE row, so the 5 before it gives no verse. The two lines
  // with 12 come after 40 and get no verse either; the one that cites a source is marked as a
  // note, the other is left as it is. The count then goes on with 41.
  CccRows rows = rows_of({{"5 before the prologue", 0},
                          {"PROLOGUE", 0},
                          {"39 a paragraph~1~ text", 0},
                          {"40 the next", 0},
                          {"12 Cf. Test 1:1.", 0},
                          {"12 in the literal sense", 0},
                          {"41 The oral tradition.", 0}});
  cccproc2(f.env, rows);
  std::vector<long long> verses;
  for (const auto& r : rows) verses.push_back(r.verse);
  EXPECT_EQ(verses, (std::vector<long long>{0, 0, 39, 40, 0, 0, 41}));
  EXPECT_EQ(texts_of(rows), (std::vector<std::string>{"5 before the prologue", "PROLOGUE",
                                                       "39 a paragraph (see note 1) text", "40 the next",
                                                       "Note#12 Cf. Test 1:1.", "12 in the literal sense",
                                                       "41 The oral tradition."}));
}

// Fourteen rows become eight. The colon paragraph takes two dash items and leaves the third as its
// own row, while 227 takes nothing. Paragraph 3 takes three lower-case lines with a space between
// them, and 4 takes the line of 85 characters after an empty line. The short line after 5 begins
// with a capital and stays apart.
TEST(CatechismJoins, JoinsColonListsContinuationsAndLongLines) {
  const std::string long_line(80, 'x');
  CccRows rows = rows_of({{"2 A paragraph that ends with a colon:", 2},
                          {"- first dash item", 0},
                          {"- second dash item", 0},
                          {"- third dash item", 0},
                          {"227 An excepted paragraph:", 227},
                          {"Its next line", 0},
                          {"3 Numbered paragraph", 3},
                          {"one lower line", 0},
                          {"two lower line", 0},
                          {"three lower line", 0},
                          {"4 Numbered", 4},
                          {"Long " + long_line, 0},
                          {"5 Numbered", 5},
                          {"Short line with small letters", 0}});
  cccproc3(rows);
  EXPECT_EQ(texts_of(rows),
            (std::vector<std::string>{
                "2 A paragraph that ends with a colon:\r\n\r\n- first dash item\r\n\r\n- second dash item",
                "- third dash item", "227 An excepted paragraph:", "Its next line",
                "3 Numbered paragraph one lower line two lower line three lower line",
                "4 Numbered\r\n\r\nLong " + long_line, "5 Numbered", "Short line with small letters"}));
  // After rows have been joined, par must again run from 1 without gaps.
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].par, static_cast<long long>(i + 1));
}

TEST(CatechismFolds, FoldTheRowsAfterAParagraphNumber) {
  CccRows rows = rows_of({{"165 a", 165}, {"b", 0}, {"c", 0}, {"200 d", 200}, {"e", 0}});
  // Each pair is a paragraph number and how many rows after it to take in. 165 takes b and leaves
  // c; 200 asks for three rows but only e is left, so it takes that one.
  fold_by_number(rows, {{165, 1}, {999, 2}, {200, 3}}, true);  // unknown numbers pass; no row past the end
  EXPECT_EQ(texts_of(rows), (std::vector<std::string>{"165 a\r\n\r\nb", "c", "200 d\r\n\r\ne"}));
}

// Both repairs work on fixed row positions, which two rows cannot have. They must return false
// before they change a row, because the caller's rows are compared with the copy made beforehand.
TEST(CatechismRepairs, PositionalRepairsRefusePagesOfAnotherLayout) {
  ImportLibrary f;
  CccRows rows = rows_of({{"1 a", 1}, {"2 b", 2}});
  CccRows before = rows;
  EXPECT_FALSE(cccproc5(rows));
  EXPECT_FALSE(cccproc6(f.env, rows));
  EXPECT_EQ(texts_of(rows), texts_of(before));
}

TEST(CatechismRepairs, RowPositionRepairMovesThePassageTogether) {
  std::vector<std::pair<std::string, long long>> lines;
  for (int i = 1; i <= 600; ++i) lines.push_back({"row" + std::to_string(i), 0});
  // Index 588 is row 589, which the repair cuts after its first 123 characters. The run of q has
  // exactly that length, so a cut one character off would show in the texts below.
  lines[588].first = std::string(123, 'q') + " rest of 589";
  CccRows rows = rows_of(lines);
  ASSERT_TRUE(cccproc5(rows));
  // The seventeen rows 576 to 592 become four, which removes thirteen. Row 593 therefore ends up
  // as row 580, at index 579.
  ASSERT_EQ(rows.size(), 600u - 13u);
  EXPECT_EQ(rows[574].partext, "row575");
  // Rows 576 to 578 are gone: row 580 (now 577) holds the first text, 581 (578) row 580's text.
  EXPECT_EQ(rows[575].partext, "row579");
  // The odd rows gather here and the even ones two rows further on. Row 587 is in both texts, and
  // row 589 is shared between them: its first 123 characters end this one with a full stop added,
  // the rest closes the other.
  EXPECT_EQ(rows[576].partext, "row581\r\nrow583\r\nrow585\r\nrow587\r\n" + std::string(123, 'q') + ".\r\nrow590");
  EXPECT_EQ(rows[577].partext, "row580");
  EXPECT_EQ(rows[578].partext, "row582\r\nrow584\r\nrow586\r\nrow587\r\nrest of 589");
  EXPECT_EQ(rows[579].partext, "row593");
}

class CatechismImport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last column is the id of the page's first paragraph. No server runs in this fixture, so
    // a test puts the pages into download/ccc itself.
    f.lib.table("ccclinks", {{"weblink", 'C', 200}, {"filename", 'C', 60}, {"sectionid", 'N', 10}, {"linkparid", 'N', 10}},
                {{"https://catechism.example/ccc/p1.htm", "p1.htm", 30001, 200065},
                 {"https://catechism.example/ccc/p2.htm", "p2.htm", 3706, 200070}});
    f.writings({{806, 72, "Catechism", "Y", "ccc", "https://publisher.example/ccc/aposletr.htm"}});
    f.linkpar({{200065, 30001, 806, 72, "", 1, ""}, {200066, 30001, 806, 72, "", 2, ""}});
    f.createff();
    f.session.area("ff").table().copy_to(f.lib.folder() / "ccc.dbf", true);
  }
  ImportLibrary f;
};

TEST_F(CatechismImport, LoadsEachPageLineByLine) {
  f.lib.file("download/ccc/p1.htm",
             "<HTML>\n<TITLE>Catechism of the Catholic Church - APOSTOLIC LETTER</TITLE>\n"
             "Catechism Of The Catholic Church\n\t<!-- hide from JavaScript-challenged browsers\n\t}\n"
             "First line\n\nSecond <B>line</B>\n");
  f.lib.file("download/ccc/p2.htm", "<title>Part <I>Two</I></title>\nA</span>B\n");
  f.lib.file("download/ccc/command.htm", "<p>Commandments</p>\n");
  CccRows rows;
  ASSERT_TRUE(cccproc(f.env, rows));
  // The letter's title row ("AAA") is the first row, which becomes the edition's heading; empty
  // lines, the banner and the script lines go.
  EXPECT_EQ(texts_of(rows), (std::vector<std::string>{"CATECHISM OF THE CATHOLIC CHURCH SECOND EDITION ", "First line",
                                                       "Second line", "Part Two", "A - B"}));
  EXPECT_EQ(rows[1].subtitle1, "Catechism of the Catholic Church - APOSTOLIC LETTER");
  EXPECT_EQ(rows[3].subtitle1, "Part Two");
  EXPECT_EQ(rows[2].linkparid, 200067);  // the page's first paragraph id, one more per row
  EXPECT_EQ(rows[3].linkparid, 200070);
  EXPECT_EQ(rows[4].linkparid, 200071);
  EXPECT_EQ(rows[4].par, 5);
}

TEST_F(CatechismImport, StopsWithoutWritingWhenPagesAreMissingOrOfAnotherLayout) {
  f.lib.file("download/ccc/p1.htm", "<TITLE>Part one</TITLE>\nPROLOGUE\n1 text\n");
  f.ui.answer(platform::Answer::No);  // keep the page that is there
  EXPECT_FALSE(ccc(f.env));
  ASSERT_EQ(f.ui.messages().size(), 2u);
  EXPECT_NE(f.ui.messages()[1].find("p2.htm"), std::string::npos);

  f.lib.file("download/ccc/p2.htm", "2 more\n");
  // The commandments' page is there but empty: missing like the others, not the end of the run.
  f.lib.file("download/ccc/command.htm", "");
  f.ui.clear_record();
  f.ui.answer(platform::Answer::No);
  EXPECT_FALSE(ccc(f.env));
  EXPECT_EQ(f.ui.messages().back(), "Pages of the Catechism are missing from \"" +
                                        (f.lib.folder() / "download" / "ccc").string() +
                                        "\": command.htm. Nothing was imported.");

  f.lib.file("download/ccc/command.htm", "<p>Commandments</p>\n");
  f.ui.clear_record();
  f.ui.answer(platform::Answer::No);
  EXPECT_FALSE(ccc(f.env));
  EXPECT_EQ(f.ui.messages().back(),
            "The pages of the Catechism do not have the layout this import is made for. Nothing was imported.");
  EXPECT_EQ(f.session.use("writings").str("web"), "Y");
  EXPECT_EQ(testing::texts(f.session.use("linkpar").table()), (std::vector<std::string>{"", ""}));
  EXPECT_TRUE(RoutineRegistry::global().has("ccc"));
  EXPECT_TRUE(RoutineRegistry::global().has("TSVATICAN2"));
}

// ---------------------------------------------------------------------------------------------
// A catechism of the real size, served as its publisher serves it: its pages give 6,230 lines,
// the letter's title first and the prologue second. The lines are short and unnumbered except
// where a step looks: the passage the positional repair rebuilds (lines 576 to 592), the three
// commandment rows (6112 to 6114, which are rows 6099 to 6101 once the repair has removed 13),
// and the five paragraphs the last fold takes rows into.

constexpr std::size_t kLines = 6230;
constexpr std::size_t kFinalRows = kLines - 13 - 32 - 6;  // repair, commandments' raw rows, last fold

// The number does not stand at the start of the line, so it is not read as a paragraph number, and
// the capital letter keeps the line from being joined as a continuation.
std::string line_label(std::size_t n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "Line %06zu", n);
  return buf;
}

// The repair cuts this line after 123 characters, so it must be longer than that. The label has 11
// characters and each addition 15, so the loop stops at 161 and leaves 38 for the second part.
std::string long_589() {
  std::string s = line_label(589);
  while (s.size() < 150) s += " and more words";
  return s;
}

std::vector<std::string> catechism_lines() {
  // Element 0 stays unused, so that lines[n] is line n and the numbers here match those in the
  // expectations.
  std::vector<std::string> lines(kLines + 1);
  for (std::size_t n = 1; n <= kLines; ++n) lines[n] = line_label(n);
  lines[1] = "<TITLE>Catechism of the Catholic Church - APOSTOLIC LETTER</TITLE>";
  lines[2] = "PROLOGUE";
  lines[589] = long_589();
  lines[6112] = "Commandment A1";
  lines[6113] = "Commandment B2";
  lines[6114] = "Commandment C3";
  std::size_t at = 6200;
  for (const char* n : {"2211", "2401", "2520", "2565", "2837"}) {
    lines[at] = std::string(n) + " Fold head";
    // Five lines apart, the heads stand at 6200 to 6220 with four plain lines after each, so a
    // fold of one or two rows cannot reach the next head.
    at += 5;
  }
  return lines;
}

// The commandments' page: for each key a row and thirty cells after it.
std::vector<std::string> commandment_paragraphs() {
  // Each key gives 31 paragraphs, so the cells belonging to a key are found by their distance from
  // its heading row.
  std::vector<std::string> out;
  for (const char* key : {"A1", "B2", "C3"}) {
    out.push_back(std::string("Commandment ") + key + " table");
    for (int c = 1; c <= 30; ++c) out.push_back(std::string(key) + " cell " + (c < 10 ? "0" : "") + std::to_string(c));
  }
  return out;
}

// Ten of the thirty cells go into a commandment's text, each after an empty line. For the third
// commandment the cell at distance 6 is left out, which leaves nine.
std::string commandment_text(const std::string& key, bool with_sixth) {
  std::string text = "Commandment " + key + " table";
  for (int off : {3, 6, 8, 11, 14, 17, 20, 23, 26, 29}) {
    if (off == 6 && !with_sixth) continue;
    text += "\r\n\r\n" + key + " cell " + (off < 10 ? "0" : "") + std::to_string(off);
  }
  return text;
}

class CatechismFullImport : public ::testing::Test {
 protected:
  static constexpr std::size_t kPages = 7;
  void SetUp() override {
    platform::write_sites(f.lib.folder(), {{"publisher", server.prefix()}});
    std::vector<std::string> lines = catechism_lines();
    support::Rows links;
    // The division rounds up so that no line is lost when the pages do not divide evenly. Here
    // 6230 lines give seven pages of exactly 890.
    std::size_t per_page = (kLines + kPages - 1) / kPages, first = 1;
    for (std::size_t p = 1; p <= kPages; ++p) {
      std::string name = "p" + std::to_string(p) + ".htm";
      // A line of markup alone and an empty line give no row.
      std::string page = "<HTML>\r\n\r\n";
      std::size_t last = std::min(kLines, first + per_page - 1);
      for (std::size_t n = first; n <= last; ++n) page += lines[n] + "\r\n";
      server.page("/ccc/" + name, page);
      links.push_back({Value(server.url("/ccc/" + name)), Value(name), Value(static_cast<long long>(30000 + p)),
                       Value(static_cast<long long>(200000 + first))});
      first = last + 1;
    }
    // This page is not in the list of links, yet the import must ask for it, after the seven
    // listed ones.
    server.page("/ccc/command.htm", document_page("Commandments", commandment_paragraphs()));
    f.lib.table("ccclinks", {{"weblink", 'C', 200}, {"filename", 'C', 60}, {"sectionid", 'N', 10}, {"linkparid", 'N', 10}},
                links);
    f.writings({{806, 72, "Catechism", "Y", "ccc", server.url("/ccc/aposletr.htm")}});
    // The writing's skeleton paragraphs, one more than the import fills, then another writing's.
    support::Rows paragraphs;
    // The ids run on from 200001 to 200000 plus 6180, so one paragraph has no text to receive.
    for (std::size_t i = 1; i <= kFinalRows + 1; ++i)
      paragraphs.push_back({Value(static_cast<long long>(200000 + i)), 30001, 806, 72, "", static_cast<long long>(i), ""});
    paragraphs.push_back({Value(300001LL), 40001, 807, 1, "kept", 1, ""});
    f.linkpar(paragraphs);
    f.createff();
    f.session.area("ff").table().copy_to(f.lib.folder() / "ccc.dbf", true);
  }
  support::LoopbackServer server;
  ImportLibrary f;
};

// The commandments' page that cannot be fetched stops the import as a listed page does: a
// message that names it and why, nothing written, and the program goes on.
TEST_F(CatechismFullImport, ACommandmentsPageThatCannotBeFetchedStopsPolitely) {
  server.status("/ccc/command.htm", 404);
  EXPECT_FALSE(ccc(f.env));
  EXPECT_EQ(f.ui.messages(), std::vector<std::string>{server.url("/ccc/command.htm") +
                                                      " could not be downloaded: 404 Not Found. Nothing was imported."});
  EXPECT_EQ(f.session.use("writings").str("web"), "Y");
  for (const std::string& t : testing::texts(f.session.use("linkpar").table())) ASSERT_TRUE(t.empty() || t == "kept");
  EXPECT_FALSE(fs::exists(f.lib.folder() / "download" / "ccc" / "ff.dbf"));
}

// Fetching the pages alone tries every one and names those that failed.
TEST_F(CatechismFullImport, FetchingThePagesAloneNamesThoseThatFailed) {
  server.status("/ccc/p3.htm", 404);
  EXPECT_FALSE(tsvatican2(f.env));
  EXPECT_EQ(f.ui.messages(), std::vector<std::string>{server.url("/ccc/p3.htm") + " could not be downloaded: 404 Not Found"});
  EXPECT_EQ(server.requests().size(), kPages + 1);
  EXPECT_TRUE(fs::exists(f.lib.folder() / "download" / "ccc" / "command.htm"));
}

TEST_F(CatechismFullImport, RunsToItsEndAndFillsTheWritingByPosition) {
  // The message list may be empty when the import fails, and back() must not be called on an empty
  // list.
  ASSERT_TRUE(ccc(f.env)) << (f.ui.messages().empty() ? "" : f.ui.messages().back());
  EXPECT_TRUE(f.ui.messages().empty());  // nothing was there yet: no question
  std::vector<std::string> fetched;
  for (std::size_t p = 1; p <= kPages; ++p) fetched.push_back("/ccc/p" + std::to_string(p) + ".htm");
  fetched.push_back("/ccc/command.htm");
  EXPECT_EQ(server.requests(), fetched);
  // With fewer than two entries, size() - 2 would wrap round to a huge index, so the test has to
  // stop here.
  ASSERT_GE(f.ui.transients().size(), 2u);
  EXPECT_EQ(f.ui.transients().back(), "Completed");
  EXPECT_EQ(f.ui.transients()[f.ui.transients().size() - 2], "Done");

  // The session is closed first, so the table is opened afresh and not read through an area the
  // import left open.
  f.session.close_all();
  const xbase::Table& ccc_table = f.session.use("ccc").table();
  std::vector<std::string> rows = testing::texts(ccc_table);
  // The expectations below index rows up to the last one, so a wrong count must end the test.
  ASSERT_EQ(rows.size(), kFinalRows);
  struct Expect {
    std::size_t row;
    std::string text;
  } expected[] = {
      {1, "CATECHISM OF THE CATHOLIC CHURCH SECOND EDITION"},
      {2, "PROLOGUE"},
      {575, line_label(575)},
      // The passage rebuilt by position: rows 576 to 578 gone, 580 holding the first text.
      {576, line_label(579)},
      {577, line_label(581) + "\r\n" + line_label(583) + "\r\n" + line_label(585) + "\r\n" + line_label(587) + "\r\n" +
                long_589().substr(0, 123) + ".\r\n" + line_label(590)},
      {578, line_label(580)},
      {579, line_label(582) + "\r\n" + line_label(584) + "\r\n" + line_label(586) + "\r\n" + line_label(587) + "\r\n" +
                xbase::trim(long_589().substr(123))},
      {580, line_label(593)},
      // The commandments, rebuilt from their page, and the row that repeats 6098.
      {6098, line_label(6111)},
      {6099, commandment_text("A1", true)},
      {6100, commandment_text("B2", true)},
      {6101, commandment_text("C3", false)},
      {6102, line_label(6111)},
      {6103, line_label(6148)},
      // The last fold: each paragraph takes in the rows after it.
      {6155, "2211 Fold head\r\n\r\n" + line_label(6201) + "\r\n\r\n" + line_label(6202)},
      {6158, "2401 Fold head\r\n\r\n" + line_label(6206)},
      {kFinalRows, line_label(kLines)},
  };
  for (const Expect& e : expected) EXPECT_EQ(rows[e.row - 1], e.text) << "row " << e.row;
  EXPECT_EQ(ccc_table.get(6155, "verse").number(), 2211);
  EXPECT_EQ(ccc_table.get(kFinalRows, "par").number(), static_cast<double>(kFinalRows));

  // The writing's paragraphs by position, the one beyond left empty, the next writing untouched.
  std::vector<std::string> paragraphs = testing::texts(f.session.use("linkpar").table());
  ASSERT_EQ(paragraphs.size(), kFinalRows + 2);
  // The first difference ends the test, since one row out of place would otherwise report
  // thousands of failures.
  for (std::size_t i = 0; i < kFinalRows; ++i) ASSERT_EQ(paragraphs[i], rows[i]) << "paragraph " << i + 1;
  EXPECT_EQ(paragraphs[kFinalRows], "");
  EXPECT_EQ(paragraphs[kFinalRows + 1], "kept");
  EXPECT_EQ(xbase::trim(f.session.use("writings").table().get(1, "web").text()), "");

  // The copy the restore offer reads; another reader decodes every row of it.
  fs::path saved = xbase::find_file(f.lib.folder() / "download" / "ccc", "ff.dbf");
  auto copy = xbase::Table::open(saved);
  EXPECT_EQ(testing::texts(*copy), rows);
  // The table is closed before another program opens the same file.
  copy.reset();
  // The result is empty when that reader cannot be used, and the comparison is then left out.
  if (auto read = testing::python_dbf_texts(saved, "partext")) EXPECT_EQ(*read, rows);
}

}  // namespace
}  // namespace tessarine::import
