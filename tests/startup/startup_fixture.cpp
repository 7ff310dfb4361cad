/*
 * Builds the library the start-up tests run on, and records and answers what the start shows. The
 * StartLibrary constructor writes most tables at once but keeps writings, paragraphs, sections and
 * persons as vectors, which write() turns into files, so that a test can edit them first. run()
 * then opens a session over the folder. Rows are bare value lists matched to the layouts by
 * position, so a change to a layout's field order must also be made in the row builders and in the
 * literal rows.
 */
#include "startup/startup_fixture.h"

#include "common/staging_table.h"
#include "startup/preload.h"
#include "xbase/text.h"

namespace tessarine::startup::testing {

using xbase::Value;

// The box is recorded before it is answered. An Ok box takes nothing from the script: with answers
// holding only Yes, an Ok box and two questions get Ok, Yes and No.
platform::Answer RecordingUi::message(const platform::MessageBox& box) {
  boxes.push_back(box);
  if (box.buttons == platform::Buttons::Ok) return platform::Answer::Ok;
  if (answers.empty()) return platform::Answer::No;
  auto a = answers.front();
  answers.pop_front();
  return a;
}

// The kind is recorded even when no handler is set; such a dialog returns at once, untouched. A
// handler plays the user and works on the dialog directly.
void RecordingUi::run_modal(platform::Dialog& d) {
  dialogs_run.push_back(d.kind());
  auto it = dialogs.find(d.kind());
  if (it != dialogs.end()) it->second(d);
}

// Compares whole texts, so "Bible Links" does not find "Bible Links 1 of 1".
bool RecordingUi::shown(const std::string& text) const {
  for (const auto& b : boxes)
    if (b.text == text) return true;
  for (const auto& t : transients)
    if (t == text) return true;
  for (const auto& t : waits)
    if (t == text) return true;
  return false;
}

// Any box with buttons other than a lone Ok counts as a question, in the order shown.
std::vector<std::string> RecordingUi::questions() const {
  std::vector<std::string> out;
  for (const auto& b : boxes)
    if (b.buttons != platform::Buttons::Ok) out.push_back(b.text);
  return out;
}

namespace layout {
// writing() fills the first seven fields; link, year and yearsort get no value from it.
const std::vector<support::Field> writings = {
    {"writingid", 'N', 10}, {"personid", 'N', 10}, {"titleshort", 'C', 60}, {"titlelong", 'C', 100},
    {"rectype", 'C', 20},   {"web", 'C', 1},       {"routine", 'C', 20},    {"link", 'C', 200},
    {"year", 'N', 5},       {"yearsort", 'C', 20}};
// A council is a person row too: the fixture's Nicaea has 325 in born and 1 in councilno.
const std::vector<support::Field> person = {{"personid", 'N', 10}, {"father1", 'C', 40}, {"name", 'C', 60},
                                            {"born", 'N', 5},      {"councilno", 'N', 5}, {"writer", 'C', 1},
                                            {"classics", 'C', 1}};
const std::vector<support::Field> sections = {{"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"subtitle1", 'C', 100},
                                              {"longsub", 'C', 200},  {"sublink1", 'C', 200}};
// paragraph() fills the first ten fields and gives none to abbrev, bookseq and refind. Type M is a
// memo and takes no width here.
const std::vector<support::Field> linkpar = {
    {"linkparid", 'N', 10}, {"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"partext", 'M'},
    {"par", 'N', 10},       {"book", 'C', 20},      {"chapter", 'N', 5},    {"verse", 'N', 5},
    {"link1", 'C', 200},    {"personid", 'N', 10},  {"abbrev", 'C', 10},    {"bookseq", 'N', 10},
    {"refind", 'C', 1}};
const std::vector<support::Field> partopar = {{"linkparid", 'N', 10}, {"childid", 'N', 10}, {"sortid", 'N', 10}};
const std::vector<support::Field> books = {{"book", 'C', 20}, {"bookseq", 'N', 5}, {"gateway", 'N', 5}};
const std::vector<support::Field> bbooks = {{"writingid", 'N', 10}, {"book", 'C', 20}};
const std::vector<support::Field> tutor = {{"tutorid", 'N', 10}, {"title1", 'C', 60}, {"link1", 'C', 200}};
const std::vector<support::Field> usercat = {{"category", 'C', 40}};
const std::vector<support::Field> yearsort = {{"yearsort", 'C', 20}, {"sorty1", 'N', 5}};
const std::vector<support::Field> events1 = {{"eventid", 'N', 10}, {"title", 'C', 60}, {"year", 'N', 5},
                                             {"yearsort", 'C', 20}};
const std::vector<support::Field> ftest = {{"testno", 'N', 5}, {"testname", 'C', 40}};
const std::vector<support::Field> images = {{"imageid", 'N', 10}, {"mapkey", 'C', 5}, {"link1", 'M'}, {"imageurl", 'M'}};
const std::vector<support::Field> sectconv = {{"sectionid", 'N', 10}, {"faithtrad", 'C', 30}};
const std::vector<support::Field> download = {
    {"writingid", 'N', 10}, {"routine", 'C', 20},  {"yes_no", 'L'},    {"status", 'C', 10}, {"writer", 'C', 40},
    {"title", 'C', 60},     {"weburl", 'C', 200}, {"year", 'N', 5},   {"rectype", 'C', 20}, {"link", 'C', 200}};
const std::vector<support::Field> t50 = {{"key1", 'N', 10}};
const std::vector<support::Field> prefs = {{"prefkey", 'N', 1}, {"download", 'L'}, {"newtab", 'L'}};

// Derived from the program's own field list, so the test table follows when that list changes. The
// cast relies on the field type's values being the type letters.
std::vector<support::Field> canon() {
  std::vector<support::Field> out;
  for (const auto& f : common::ff_fields()) out.push_back({f.name, static_cast<char>(f.type), f.width, f.decimals});
  return out;
}

// The base is taken by value, so the shared layout stays as it was. Added keys are numeric, ten
// wide.
std::vector<support::Field> with(std::vector<support::Field> base, std::vector<std::string> keys) {
  for (auto& k : keys) base.push_back({k, 'N', 10});
  return base;
}
}  // namespace layout

// The arguments are not in field order: rectype comes last here but is stored before web and
// routine. The one title fills both titleshort and titlelong.
support::Rows::value_type writing(long long id, long long person, const std::string& title, const std::string& web,
                                  const std::string& routine, const std::string& rectype) {
  return {Value(id), Value(person), Value(title), Value(title), Value(rectype), Value(web), Value(routine)};
}

support::Rows::value_type paragraph(long long id, long long section, long long writing, const std::string& text,
                                    long long par, const std::string& book, long long chapter, long long verse,
                                    const std::string& link1, long long person) {
  return {Value(id),   Value(section), Value(writing), Value(text),  Value(par),
          Value(book), Value(chapter), Value(verse),   Value(link1), Value(person)};
}

// The rows depend on each other, and changing one alone can make a repair due. Tables written here
// are on disk before a test's first line; the four vectors are not.
StartLibrary::StartLibrary() {
  persons = {{Value(1), Value("Writer One"), Value("Writer One")},
             {Value(2), Value("Nicaea"), Value("First Council of Nicaea"), Value(325), Value(1)}};
  // Writing 346 belongs to person 2, the council; the others belong to person 1.
  writings = {writing(806, 1, "Catechism", "", "", "CCC"), writing(807, 1, "NIV", "", "", "Bible"),
              writing(813, 1, "NRSV", "", "", "Bible"),    writing(816, 1, "Summary"),
              writing(1371, 1, "Canon Law"),                 writing(3737, 1, "Audio"),
              writing(3760, 1, "ASV", "", "", "Bible"),     writing(346, 2, "Council")};
  sections = {{Value(5836), Value(807), Value("Matthew 1")},   {Value(12794), Value(816), Value("Summary")},
              {Value(32122), Value(1371), Value("Intro")},     {Value(100), Value(3760), Value("Psalm 115")},
              {Value(200), Value(3737), Value("Audio")},        {Value(300), Value(346), Value("Council")}};
  // The first link agrees with the books table: book_id=47 is Matthew's gateway number and
  // chapter=1 is the row's chapter. Paragraph 6 carries person 2, the same as its writing 346. The
  // ids 1 to 6 are unique and none is 0.
  paragraphs = {paragraph(1, 5836, 807, "The book of the genealogy", 1, "Matthew", 1, 1,
                          "/passage/?book_id=47&chapter=1&version=31", 1),
                paragraph(2, 12794, 816, "Summary text", 1),
                paragraph(3, 32122, 1371, "", 1),
                paragraph(4, 100, 3760, "Not unto us, O Jehovah", 1, "Psalms", 115, 1),
                paragraph(5, 200, 3737, "Talk", 1, "", 0, 0, "talk.mp3"),
                paragraph(6, 300, 346, "Canons", 1, "", 0, 0, "", 2)};
  lib.table("partopar", layout::partopar);
  lib.table("books", layout::books, {{Value("Matthew"), Value(40), Value(47)}});
  lib.table("bbooks", layout::bbooks, {{Value(807), Value("Matthew")}});
  // Here and in usercat, yearsort and ftest the rows are stored out of order, so a sorted list can
  // be told from one in table order.
  lib.table("tutor", layout::tutor, {{Value(2), Value("Second")}, {Value(1), Value("First")}});
  lib.table("usercat", layout::usercat, {{Value("Saints")}, {Value("Prayer")}});
  lib.table("yearsort", layout::yearsort, {{Value("Apostolic"), Value(1)}, {Value("ALL"), Value(0)}});
  lib.table("events1", layout::events1,
            {{Value(1), Value("Pentecost"), Value(33), Value("Apostolic")}, {Value(2), Value("Nicaea"), Value(325), Value("Nicene")}});
  lib.table("ftest", layout::ftest, {{Value(2), Value("Second quiz")}, {Value(1), Value("First quiz")}});
  lib.table("images", layout::images);
  lib.table("sectconv", layout::sectconv);
  lib.table("download", layout::download, {{Value(806), Value(""), Value(false), Value("")}});
  lib.table("t50", layout::t50, {{Value(1)}});
  lib.table("prefs", layout::prefs, {{Value(1), Value(false), Value(true)}});
  lib.table("canon", layout::canon());
}

// Takes the vectors as they stand now; later edits reach the disk only through another call.
void StartLibrary::write() {
  lib.table("writings", layout::writings, writings);
  const auto linkpar = lib.table("linkpar", layout::linkpar, paragraphs);
  const auto sections_file = lib.table("sections", layout::sections, sections);
  lib.table("person", layout::person, persons);
  // The tags are added to the finished files, after the rows are in.
  if (with_tags) {
    auto tags = [](std::initializer_list<const char*> fields) {
      std::vector<xbase::TagDef> out;
      // Each tag bears the name of the field it indexes, so the name serves as both members.
      for (const char* f : fields) out.push_back({f, f});
      return out;
    };
    xbase::Table::open(linkpar)->add_tags(tags({"sectionid", "linkparid", "writingid"}));
    xbase::Table::open(sections_file)->add_tags(tags({"sectionid", "writingid"}));
  }
  // Keeps run() from writing again, which would undo what a test has since changed in these files.
  written_ = true;
}

// env is built over the other three members, so it must stay declared after them. The public
// variables are declared before any start uses the state.
StartLibrary::Run::Run(const std::filesystem::path& folder) : session(folder), env(session, ui, state) {
  state.declare();
  // Addresses in these libraries carry no host, so that the tests read them as paths.
  env.site_prefix = [](std::string_view) { return std::string(); };
}

// The Run is held by pointer, so the members env was built over keep their addresses. A second
// call opens a new session on the same files and sees what the first start left in them.
std::unique_ptr<StartLibrary::Run> StartLibrary::run() {
  if (!written_) write();
  return std::make_unique<Run>(lib.folder());
}

}  // namespace tessarine::startup::testing

namespace tessarine::startup::testing {
// Deleted rows are included, since no deletion mark is looked at. The cast drops any fraction.
std::vector<long long> numbers(xbase::Session& s, std::string_view table, std::string_view field) {
  std::vector<long long> out;
  const auto& t = s.use(table).table();
  for (std::size_t r = 1; r <= t.record_count(); ++r) out.push_back(static_cast<long long>(t.get(r, field).number()));
  return out;
}
// Trimmed because character fields are padded to their width.
std::vector<std::string> texts(xbase::Session& s, std::string_view table, std::string_view field) {
  std::vector<std::string> out;
  const auto& t = s.use(table).table();
  for (std::size_t r = 1; r <= t.record_count(); ++r) out.push_back(xbase::trim(t.get(r, field).text()));
  return out;
}
}  // namespace tessarine::startup::testing
