#include "navigator_fixture.h"

#include <filesystem>

#include "xbase/text.h"

namespace tessarine::navigator::testing {

namespace fs = std::filesystem;
using support::Field;

NavigatorLibrary::NavigatorLibrary() {
  lib.table("master", {{"masterid", 'N', 10}, {"group", 'C', 30}, {"menuname", 'C', 60}},
            {{24, "Writers", "Writers-Alpha"}, {26, "Writers", "Early Church Fathers"}, {28, "Church", "Encyclicals"},
             {30, "Bible", "Apocrypha"}, {1, "Bible", "Bible Translations"}});
  // Clement's ency value, 31, is the section that holds his encyclopedia article, paragraph 3100.
  lib.table("person",
            {{"personid", 'N', 10}, {"father1", 'C', 60}, {"name", 'C', 100}, {"born", 'N', 6}, {"saint", 'C', 1},
             {"father", 'C', 1}, {"doctor", 'C', 1}, {"writer", 'C', 1}, {"popeno", 'N', 5}, {"councilno", 'N', 5},
             {"rectype", 'C', 20}, {"ency", 'N', 10}},
            {{1, "Augustine", "Augustine of Hippo", 354, "Y", "Y", "Y", "Y", 0, 0, "Person", 0},
             {2, "Clement", "Clement of Rome", 35, "Y", "Y", "", "Y", 4, 0, "Person", 31},
             {3, "Trent", "Council of Trent", 1545, "", "", "", "", 0, 19, "Council", 0},
             {59, "Apocrypha", "Apocrypha", 0, "", "", "", "", 0, 0, "Group", 0},
             {8, "Nobody", "Nobody Writes", 1900, "", "", "", "Y", 0, 0, "Person", 0}});
  // Writing 18 belongs to person 8 but carries popeno 4, the number of Clement, so a search by
  // pope and one by person give different lists. Only writing 13 has a web mark and an import
  // routine.
  lib.table("writings",
            {{"writingid", 'N', 10}, {"personid", 'N', 10}, {"titleshort", 'C', 60}, {"titlelong", 'C', 150},
             {"rectype", 'C', 20}, {"web", 'C', 1}, {"routine", 'C', 30}, {"link", 'C', 200}, {"year", 'N', 6},
             {"yearsort", 'C', 30}, {"popeno", 'N', 5}, {"councilno", 'N', 5}},
            {{10, 1, "Confessions", "Confessions", "Early Church", "", "", "", 400, "400"},
             {11, 1, "City", "City of God", "Early Church", "", "", "", 420, "420"},
             {12, 2, "Letter", "Letter to the Corinthians", "Encyclical", "", "", "", 96, "96", 4},
             {13, 2, "Letters", "Second Letter", "Encyclicals", "Y", "tcsome", "https://x.example/a", 97, "97"},
             {14, 3, "Decrees", "Decrees of Trent", "Council Document", "", "", "", 1563, "1563", 0, 19},
             {15, 59, "Tobit", "Tobit", "Apocrypha", "", "", "", 0, ""},
             {16, 1, "Bible A", "Bible Version A", "Bible", "", "", "", 1, ""},
             {17, 1, "Bible B", "Bible Version B", "Bible", "", "", "", 2, ""},
             {18, 8, "Bull", "A Papal Bull", "Papal", "", "", "", 1000, "1000", 4}});
  lib.table("sections",
            {{"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"subtitle1", 'C', 100}, {"sublink1", 'C', 200},
             {"minid", 'N', 10}},
            {{100, 10, "Book One"}, {101, 10, "Book Two"}, {102, 10, "Book Three"}, {103, 10, "Book Four"},
             {104, 10, "Book Five"}, {110, 11, "Whole City"}, {120, 12, ""}, {160, 16, "Matthew 1"},
             {170, 17, "Matthew 1"}, {31, 13, "Clement"}, {22294, 13, "Encyclopedia"}});
  // Rows for linkpar. The section comes from an integer division: i = 13 still gives 100, i = 14
  // gives 101 and i = 69 gives 104. The last value, i + 1, numbers the paragraphs through the
  // whole writing and does not restart with a section.
  support::Rows paras;
  // Writing 10: paragraphs 1000..1069 over five sections, 14 per section.
  for (int i = 0; i < 70; ++i)
    paras.push_back({1000 + i, 100 + i / 14, 10, 1, "Paragraph " + std::to_string(1000 + i) + ".", i + 1});
  paras.push_back({1100, 110, 11, 1, "The city of God.", 1});
  paras.push_back({1200, 120, 12, 2, "Faith is a gift.", 1});
  // The same two verses appear in both Bible versions, so a verse is not unique by book, chapter
  // and number; the writing has to tell them apart.
  paras.push_back({1600, 160, 16, 1, "Verse one in A.", 1, "Matthew", 1, 1, "Mt"});
  paras.push_back({1601, 160, 16, 1, "Verse two in A.", 2, "Matthew", 1, 2, "Mt"});
  paras.push_back({1700, 170, 17, 1, "Verse one in B.", 1, "Matthew", 1, 1, "Mt"});
  paras.push_back({1701, 170, 17, 1, "Verse two in B.", 2, "Matthew", 1, 2, "Mt"});
  paras.push_back({3100, 31, 13, 2, "Clement's article.", 1});
  paras.push_back({2229, 22294, 13, 2, "Encyclopedia introduction.", 1});
  lib.table("linkpar",
            {{"linkparid", 'N', 10}, {"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"personid", 'N', 10},
             {"partext", 'M'}, {"par", 'N', 10}, {"book", 'C', 20}, {"chapter", 'N', 5}, {"verse", 'N', 5},
             {"abbrev", 'C', 10}, {"bookseq", 'N', 10}, {"link1", 'C', 200}, {"refind", 'C', 1}},
            paras);
  lib.table("prefs", {{"prefkey", 'N', 5}, {"download", 'L'}, {"newtab", 'L'}, {"tnote", 'M'}, {"tnote2", 'M'}},
            {{1, false, false}});
  // The children of 1200 are written against their sortid, 1100 with 2 before 1000 with 1.
  // Paragraphs 1000 and 1200 also refer to each other.
  lib.table("partopar", {{"linkparid", 'N', 10}, {"childid", 'N', 10}, {"sortid", 'N', 10}},
            {{1200, 1100, 2}, {1200, 1000, 1}, {1000, 1200, 1}});
  // Both rows have 0 as linkparid2, so the target is given only by book, chapter and verse. The
  // second target, Matthew 9:9, has no paragraph in this library.
  lib.table("crossref",
            {{"book", 'C', 20}, {"chapter", 'N', 5}, {"verse", 'N', 5}, {"linkparid2", 'N', 10}, {"book2", 'C', 20},
             {"chapter2", 'N', 5}, {"verse2", 'N', 5}},
            {{"Matthew", 1, 1, 0, "Matthew", 1, 2}, {"Matthew", 1, 1, 0, "Matthew", 9, 9}});
  lib.table("sectconv", {{"sectionid", 'N', 10}, {"faithtrad", 'C', 40}});
  lib.table("religions", {{"religion", 'C', 40}, {"adherants", 'N', 12}, {"founded", 'C', 30}, {"note", 'C', 100}},
            {{"Small", 10}, {"Large", 1000}});
  // Empty, but it has to exist: a test removes this table to make code 567 fail.
  lib.table("tutor", {{"tutorid", 'N', 10}, {"title1", 'C', 100}, {"link1", 'C', 200}});
  for (const auto& e : fs::directory_iterator(fs::path(TESSARINE_SOURCE_DIR) / "library" / "reports"))
    fs::copy_file(e.path(), lib.folder() / e.path().filename(), fs::copy_options::overwrite_existing);

  session = std::make_unique<xbase::Session>(lib.folder());
  state.declare();
  state.set_home(lib.folder());
  env = std::make_unique<common::Env>(*session, ui, state);
  env->site_prefix = [](std::string_view kind) { return "https://" + std::string(kind) + ".example"; };
  env->previewer = &previewer;
  // Set before any report runs, because a previewer that is not on show would be shown modally.
  previewer.set_visible(true);
  // Comes last, since it is given *env, which in turn needs the session, the UI and the state.
  nav = std::make_unique<Navigator>(Navigator{*env, engine, {}, {}});
}

// Returns the last tab of the shared previewer, so the code must have delivered one there. The
// tests read the result before they run another code.
const support::ScriptedPreviewer::Tab& NavigatorLibrary::run(int code, std::string_view key) {
  runreport(*nav, code, key, &previewer);
  return previewer.tabs().back();
}

// Turns one field of a cursor into strings in row order. Numbers become plain text and other
// values lose their padding, so both compare with short literals. Records count from 1, and a
// cursor without rows gives an empty list.
std::vector<std::string> NavigatorLibrary::column(std::string_view cursor, std::string_view field) {
  std::vector<std::string> out;
  xbase::WorkArea& a = session->area(cursor);
  for (std::size_t r = 1; r <= a.reccount(); ++r) {
    xbase::Value v = a.table().get(r, field);
    out.push_back(v.is_number() ? platform::number_text(v.number()) : xbase::trim(v.text()));
  }
  return out;
}

}  // namespace tessarine::navigator::testing
