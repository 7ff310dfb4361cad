/*
 * Runs the startup merge of delivered books against small libraries written to disk, then reads
 * the tables back. Most tests fill a Delivery, write it before lib.run(), and script the recording
 * UI before calling checkup3. Delivered rows are library rows with key columns added at the end; a
 * writing finds its writer, and a paragraph its section, through those keys and not through
 * library ids. The tests follow the rows into the library tables, into the backups, whose names
 * end in "b", and out of the delivery tables.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "startup/add_on_merge.h"
#include "startup/startup_fixture.h"

namespace tessarine::startup::testing {
namespace {

using ::testing::ElementsAre;
using xbase::Value;

using Row = support::Rows::value_type;

// resize pads a short row with default values up to the library table's width, so the keys land in
// the columns that follow it. A person row of three values is filled up to layout::person.size(),
// and its key then stands at that index. Without the padding the key would be read as the fourth
// person field.
Row plus(Row row, std::size_t width, std::vector<Value> keys) {
  row.resize(width);
  for (auto& k : keys) row.push_back(k);
  return row;
}

// The five tables are written even when a row list is empty, so a test that delivers only links
// still has an empty persona table for the merge to open.
struct Delivery {
  support::Rows persons, writings, sections, paragraphs, links;
  void write(StartLibrary& lib) const {
    // The names given to layout::with must stand in the order in which the add_ helpers append the
    // keys: a row's own key first, then its parent's. Paragraphs have no key of their own and
    // links carry no keys.
    lib.lib.table("persona", layout::with(layout::person, {"persona"}), persons);
    lib.lib.table("writingsa", layout::with(layout::writings, {"writingsa", "persona"}), writings);
    lib.lib.table("sectionsa", layout::with(layout::sections, {"sectionsa", "writingsa"}), sections);
    lib.lib.table("linkpara", layout::with(layout::linkpar, {"sectionsa", "writingsa", "persona"}), paragraphs);
    lib.lib.table("partopara", layout::partopar, links);
  }
};

// An id of 0 leaves the merge to find the person by name or to number a new one: "Augustine of
// Hippo" becomes person 3 after 1 and 2, while "Writer One" adds no row.
Row add_person(long long id, const std::string& name, long long key) {
  return plus({Value(id), Value(name), Value(name)}, layout::person.size(), {Value(key)});
}
// The library's person id stays 0 here. The writer is known only through person_key, which has to
// equal the key of a delivered person.
Row add_writing(long long id, const std::string& title, long long key, long long person_key) {
  return plus(writing(id, 0, title), layout::writings.size(), {Value(key), Value(person_key)});
}
// writing is a library id and writing_key a delivery key. They are separate so that a section can
// name library writing 807 while its key matches no delivered writing.
Row add_section(long long id, long long writing, const std::string& title, long long key, long long writing_key) {
  return plus({Value(id), Value(writing), Value(title)}, layout::sections.size(), {Value(key), Value(writing_key)});
}
// The library ids are 0 and the person key is fixed at 1, so a delivery with paragraphs needs its
// writer under key 1.
Row add_paragraph(const std::string& text, long long par, long long section_key, long long writing_key) {
  return plus(paragraph(0, 0, 0, text, par), layout::linkpar.size(), {Value(section_key), Value(writing_key), Value(1)});
}

// Binary mode keeps line-end translation out of the comparison. A file that cannot be opened gives
// an empty string.
std::string bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The callback runs later, inside checkup3, so the vector behind rows must still exist then. The
// list is copied before add() is called, and the reference cast throws if the dialog named "gtest"
// is of another type.
void press_add(RecordingUi& ui, std::vector<std::vector<std::string>>* rows = nullptr) {
  ui.dialogs["gtest"] = [rows](platform::Dialog& d) {
    auto& books = dynamic_cast<NewBooksDialog&>(d);
    if (rows) *rows = books.rows();
    books.add();
  };
}

TEST(AddOnMerge, NewPersonWritingSectionsAndParagraphs) {
  StartLibrary lib;
  Delivery d;
  d.persons = {add_person(0, "Augustine of Hippo", 1)};
  d.writings = {add_writing(0, "Confessions", 1, 1)};
  // Two sections without a title stay two sections; an update of a library section delivered
  // without its writing keeps its writing.
  d.sections = {add_section(0, 0, "", 1, 1), add_section(0, 0, "", 2, 1), add_section(5836, 807, "Matthew 1 (rev)", 3, 99)};
  // Paragraph numbers start again in each section: number 1 under section key 1, then 1 and 2
  // under key 2. A number alone therefore does not identify a paragraph.
  d.paragraphs = {add_paragraph("Great art thou", 1, 1, 1), add_paragraph("second", 1, 2, 1), add_paragraph("third", 2, 2, 1)};
  d.links = {{Value(1), Value(2), Value(1)}};
  d.write(lib);
  auto run = lib.run();
  run->ui.answers = {platform::Answer::Yes};
  std::vector<std::vector<std::string>> listed;
  press_add(run->ui, &listed);
  checkup3(run->env);
  auto& s = run->session;

  ASSERT_EQ(run->ui.boxes.size(), 1u);
  EXPECT_EQ(run->ui.boxes[0].text, "Updates Found");
  EXPECT_EQ(run->ui.boxes[0].title, "Would you like to add new books now?");
  EXPECT_EQ(run->ui.boxes[0].default_button, platform::DefaultButton::Second);
  // The dialog lists one row for the new writing with its writer. The revised section 5836 adds no
  // row, as no delivered writing has its key 99.
  EXPECT_THAT(listed, ElementsAre(ElementsAre("Augustine of Hippo", "Confessions")));

  EXPECT_THAT(numbers(s, "person", "personid"), ElementsAre(1, 2, 3));
  EXPECT_EQ(texts(s, "person", "name")[2], "Augustine of Hippo");
  EXPECT_EQ(numbers(s, "writings", "writingid").back(), 3761);
  EXPECT_EQ(numbers(s, "writings", "personid").back(), 3);
  auto sec_ids = numbers(s, "sections", "sectionid");
  // New sections are appended in delivery order, so key 1 becomes 32123 and key 2 becomes 32124.
  // The paragraph checks below rely on this mapping.
  EXPECT_THAT(std::vector<long long>(sec_ids.end() - 2, sec_ids.end()), ElementsAre(32123, 32124));
  EXPECT_EQ(texts(s, "sections", "subtitle1")[0], "Matthew 1 (rev)");
  EXPECT_EQ(numbers(s, "sections", "writingid")[0], 807);
  auto n = numbers(s, "linkpar", "linkparid").size();
  // Reads the last three records, which are the delivered paragraphs because the merge appends new
  // rows at the end of linkpar.
  auto tail = [&](const char* field) {
    auto v = numbers(s, "linkpar", field);
    return std::vector<long long>(v.end() - 3, v.end());
  };
  EXPECT_EQ(n, lib.paragraphs.size() + 3);
  EXPECT_THAT(tail("linkparid"), ElementsAre(7, 8, 9));
  // Section keys 1, 2, 2 have turned into 32123, 32124, 32124.
  EXPECT_THAT(tail("sectionid"), ElementsAre(32123, 32124, 32124));
  EXPECT_THAT(tail("writingid"), ElementsAre(3761, 3761, 3761));
  EXPECT_THAT(tail("personid"), ElementsAre(3, 3, 3));
  EXPECT_THAT(numbers(s, "partopar", "childid"), ElementsAre(2));

  // The delivery tables are emptied but stay in place. That is what lets the second checkup3 below
  // find nothing to merge.
  for (const char* t : {"persona", "writingsa", "sectionsa", "linkpara", "partopara"})
    EXPECT_EQ(s.use(t).reccount(), 0u) << t;
  // The backups hold the numbers given by the library, 3 and 7 to 9, and not the zeros that were
  // delivered.
  EXPECT_THAT(numbers(s, "personab", "personid"), ElementsAre(3));
  EXPECT_THAT(numbers(s, "linkparab", "linkparid"), ElementsAre(7, 8, 9));
  EXPECT_TRUE(run->ui.shown("Updating References..."));
  EXPECT_TRUE(run->ui.shown("Adding new books"));
  EXPECT_EQ(run->ui.transients.back(), "New books added");

  // The next start finds nothing to merge and leaves the backups as they are.
  s.close_all();
  std::string backup = bytes(lib.lib.path("linkparab.dbf"));
  // Clearing the record of the first run makes the empty lists below speak for the second run
  // alone.
  run->ui.boxes.clear();
  run->ui.transients.clear();
  checkup3(run->env);
  EXPECT_TRUE(run->ui.boxes.empty());
  EXPECT_TRUE(run->ui.transients.empty());
  s.close_all();
  EXPECT_EQ(bytes(lib.lib.path("linkparab.dbf")), backup);
}

// The delivered ids are 0, so the match rests on the names "Writer One", "NIV" and "Matthew 1".
// Row counts stay equal, and paragraph number 1 of that section gets the new text while keeping
// linkparid 1.
TEST(AddOnMerge, KnownPersonWritingAndSectionAreUpdatedInPlace) {
  StartLibrary lib;
  Delivery d;
  d.persons = {add_person(0, "Writer One", 1)};
  d.writings = {add_writing(0, "NIV", 1, 1)};
  d.sections = {add_section(0, 0, "Matthew 1", 1, 1)};
  d.paragraphs = {add_paragraph("Updated genealogy", 1, 1, 1)};
  d.write(lib);
  auto run = lib.run();
  run->ui.answers = {platform::Answer::Yes};
  press_add(run->ui);
  checkup3(run->env);
  auto& s = run->session;
  EXPECT_EQ(numbers(s, "person", "personid").size(), lib.persons.size());
  EXPECT_EQ(numbers(s, "writings", "writingid").size(), lib.writings.size());
  EXPECT_EQ(numbers(s, "sections", "sectionid").size(), lib.sections.size());
  EXPECT_EQ(numbers(s, "linkpar", "linkparid").size(), lib.paragraphs.size());
  EXPECT_EQ(texts(s, "linkpar", "partext")[0], "Updated genealogy");
  EXPECT_EQ(numbers(s, "linkpar", "linkparid")[0], 1);
  // The delivered writing had id 0; 807 in the backup shows which library row it was matched with.
  EXPECT_THAT(numbers(s, "writingsab", "writingid"), ElementsAre(807));
}

// The links wait together with the books after a No, although a delivery of links alone is merged
// with no Yes scripted, as ReferencesAlreadyMergedAreNotAppendedAgain shows.
TEST(AddOnMerge, DecliningKeepsTheWholeDeliveryForTheNextStart) {
  StartLibrary lib;
  Delivery d;
  d.persons = {add_person(0, "Augustine of Hippo", 1)};
  d.writings = {add_writing(0, "Confessions", 1, 1)};
  d.links = {{Value(1), Value(2), Value(1)}};
  d.write(lib);
  auto run = lib.run();
  checkup3(run->env);  // the script answers No
  auto& s = run->session;
  EXPECT_EQ(run->ui.questions().size(), 1u);
  EXPECT_TRUE(run->ui.dialogs_run.empty());
  EXPECT_EQ(s.use("persona").reccount(), 1u);
  EXPECT_EQ(s.use("partopara").reccount(), 1u);
  EXPECT_EQ(s.use("partopar").reccount(), 0u);
  EXPECT_EQ(numbers(s, "person", "personid").size(), lib.persons.size());
  EXPECT_FALSE(std::filesystem::exists(lib.lib.path("personab.dbf")));
}

// The limit lies between 552 and 553. The later person is put first in the table, so the expected
// "Y" in the third row depends on the id and not on the position.
TEST(AddOnMerge, WithoutDeliveryOnlyLaterPersonsBecomeClassicsWriters) {
  StartLibrary lib;
  lib.persons.push_back({Value(553), Value("Later")});
  lib.persons.push_back({Value(552), Value("Earlier")});
  auto run = lib.run();
  checkup3(run->env);
  EXPECT_THAT(texts(run->session, "person", "writer"), ElementsAre("", "", "Y", ""));
  EXPECT_THAT(texts(run->session, "person", "classics"), ElementsAre("", "", "Y", ""));
  EXPECT_TRUE(run->ui.boxes.empty());
  EXPECT_TRUE(run->ui.transients.empty());
}

// The pair 1 and 2 is already in partopar and is dropped; 3 and 4 is added, giving child ids 2 and
// 4. Both delivered rows are then cleared.
TEST(AddOnMerge, ReferencesAlreadyMergedAreNotAppendedAgain) {
  StartLibrary lib;
  lib.lib.table("partopar", layout::partopar, {{Value(1), Value(2), Value(1)}});
  Delivery d;
  d.links = {{Value(1), Value(2), Value(1)}, {Value(3), Value(4), Value(2)}};
  d.write(lib);
  auto run = lib.run();
  checkup3(run->env);
  EXPECT_THAT(numbers(run->session, "partopar", "childid"), ElementsAre(2, 4));
  EXPECT_EQ(run->session.use("partopara").reccount(), 0u);
}

// One online text library delivery names, as its fifth writing, a book the library has: the rows
// of the book's first section are let go, and the delivered paragraphs are placed by number in
// the book's sections (the first section's anew).
TEST(AddOnMerge, FifthWritingOfTheTextLibraryDeliveryIsPlacedInItsBooksSections) {
  // Both passes deliver the same rows, and only the prefix for "textlibrary" differs. Without it,
  // paragraphs 10 and 11 are rewritten in place; with it, row 10 is detached from the book and its
  // text returns as new row 12.
  for (bool with_site : {false, true}) {
    SCOPED_TRACE(with_site ? "text library set" : "no text library");
    StartLibrary lib;
    lib.writings.push_back(writing(3000, 1, "Rule"));
    lib.sections.push_back({Value(400), Value(3000), Value("Prologue")});
    lib.sections.push_back({Value(401), Value(3000), Value("Chapter 1")});
    lib.paragraphs.push_back(paragraph(10, 400, 3000, "old prologue", 1, "", 0, 0, "", 1));
    lib.paragraphs.push_back(paragraph(11, 401, 3000, "old chapter", 2, "", 0, 0, "", 1));
    Delivery d;
    d.persons = {add_person(0, "Writer One", 1)};
    // Four writings that name no library row (they change nothing), then the book.
    for (long long k = 1; k <= 4; ++k) d.writings.push_back(add_writing(9000 + k, "Other", k, 1));
    // Id 0 and the title "Rule" lead to library writing 3000. Key 5 ties the two sections and two
    // paragraphs below to this book.
    Row book = add_writing(0, "Rule", 5, 1);
    book[7] = Value("http://texts.example/IXT/ESL0237/__P1.HTM");
    d.writings.push_back(book);
    d.sections = {add_section(0, 0, "Prologue", 1, 5), add_section(0, 0, "Chapter 1", 2, 5)};
    d.paragraphs = {add_paragraph("new prologue", 1, 1, 5), add_paragraph("new chapter", 2, 2, 5)};
    d.write(lib);
    auto run = lib.run();
    if (with_site)
      run->env.site_prefix = [](std::string_view kind) { return kind == "textlibrary" ? std::string("http://texts.example") : std::string(); };
    run->ui.answers = {platform::Answer::Yes};
    press_add(run->ui);
    checkup3(run->env);
    auto& s = run->session;

    auto ids = numbers(s, "linkpar", "linkparid");
    // ids is read once and the fields are read in the same record order, so the position of an id
    // in ids also finds its value in another field.
    auto at = [&](long long id, const char* field) {
      auto it = std::find(ids.begin(), ids.end(), id);
      EXPECT_NE(it, ids.end()) << id;
      return numbers(s, "linkpar", field)[static_cast<std::size_t>(it - ids.begin())];
    };
    auto text_of = [&](long long id) {
      return texts(s, "linkpar", "partext")[static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin())];
    };
    EXPECT_EQ(numbers(s, "writings", "writingid").size(), lib.writings.size());
    EXPECT_EQ(text_of(10), "new prologue");
    EXPECT_EQ(text_of(11), "new chapter");
    EXPECT_EQ(at(11, "sectionid"), 401);
    if (!with_site) {
      EXPECT_EQ(ids.size(), lib.paragraphs.size());
      EXPECT_EQ(at(10, "writingid"), 3000);
      continue;
    }
    ASSERT_EQ(ids.size(), lib.paragraphs.size() + 1);
    // Row 10 stays in the table and even carries the new text, but with writing and section 0 it
    // no longer belongs to the book.
    EXPECT_EQ(at(10, "writingid"), 0);
    EXPECT_EQ(at(10, "sectionid"), 0);
    EXPECT_EQ(ids.back(), 12);
    EXPECT_EQ(text_of(12), "new prologue");
    EXPECT_EQ(at(12, "sectionid"), 400);
    EXPECT_EQ(at(12, "writingid"), 3000);
    EXPECT_EQ(at(12, "personid"), 1);
    EXPECT_EQ(at(11, "writingid"), 3000);
    // The backup keeps the ids the library gave the delivered rows.
    EXPECT_THAT(numbers(s, "linkparab", "linkparid"), ElementsAre(12, 11));
    EXPECT_THAT(numbers(s, "sectionsab", "sectionid"), ElementsAre(400, 401));
  }
}

}  // namespace
}  // namespace tessarine::startup::testing
