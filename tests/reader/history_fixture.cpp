/*
 * Adds a history to the reader fixture: the constructor appends a writer's rows and fills the
 * pictures, and write_all writes them with the tables only the History tab and its pages need.
 * Events, pictures, references and quotations are tied together by plain numbers, so an id changed
 * in one table must be changed in the others and in the tests' expectations. Several tables are
 * deliberately out of display order, so that a missing sort shows up.
 */
#include "history_fixture.h"
#include "support/page_text.h"

#include <fstream>
#include <sstream>

namespace tessarine::reader::testing {

namespace {

using support::library_file;

// The rows of events1 in write_all are given by position, so a column added or moved here has to
// be added or moved in each of them.
const std::vector<support::Field> events_layout{
    {"eventid", 'N', 10}, {"title", 'C', 100}, {"years", 'C', 30},    {"year", 'N', 6},     {"yearsort", 'C', 30},
    {"rectype", 'C', 20}, {"summary", 'M', 10}, {"image1", 'N', 10},  {"cathency", 'N', 10}, {"personid", 'N', 10},
    {"keyquotes", 'C', 1}, {"refkey", 'N', 10}, {"map1", 'N', 10},    {"searchkey", 'C', 60}};
// The pictures filled in the constructor follow this column order.
const std::vector<support::Field> images_layout{{"imageid", 'I', 4},  {"bimage", 'G', 10}, {"bcaption", 'M', 10},
                                                {"ftype", 'C', 3},    {"artist", 'C', 40}, {"year", 'N', 4},
                                                {"subject", 'C', 40}, {"link1", 'M', 10}};

}  // namespace

HistoryLibrary::HistoryLibrary() {
  persons.push_back(person(kThreeWritings, "Basil", 330, "sf"));
  for (long long w : {50, 51, 52}) writings.push_back(writing(w, kThreeWritings, "Basil " + std::to_string(w)));
  // Writing 50 gets two sections, so that the read list has a section it must leave out.
  for (auto [id, w] : std::initializer_list<std::pair<long long, long long>>{{500, 50}, {501, 50}, {510, 51}, {520, 52}})
    sections.push_back(section(id, w, "Homily " + std::to_string(id)));
  // Puts the paragraph's number within its section into the sixth column. Numbers start again in
  // each section: 5000 and 5005 are both number 1 in writing 50, yet only 5000 may appear in the
  // read list.
  auto numbered = [this](long long id, long long sec, long long w, long long par, const std::string& text) {
    auto row = paragraph(id, sec, w, kThreeWritings, text);
    row[5] = xbase::Value(par);
    paragraphs.push_back(row);
  };
  numbered(5000, 500, 50, 1, "Basil fifty begins.");
  numbered(5001, 500, 50, 2, "Basil fifty goes on.");
  numbered(5005, 501, 50, 1, "Basil fifty, a second homily.");
  numbered(5100, 510, 51, 1, "Basil fifty-one begins.");
  numbered(5200, 520, 52, 1, "Basil fifty-two begins.");
  // Pictures 9 and 10 share the subject "Councils" and differ in year, 1600 and 1700, so newest
  // first means 10 before 9. Only 8 has a page address.
  pictures = {{7, "GIF89a-portrait", "St Augustine", "gif", "Unknown artist", 1480, "Saints", ""},
              {8, "GIF89a-map", "The Roman Empire", "gif", "", 2010, "Maps", "http://example.org/maps/rome"},
              {9, "GIF89a-hall", "The council hall", "gif", "", 1600, "Councils", ""},
              {10, "GIF89a-bishops", "The bishops", "gif", "", 1700, "Councils", ""},
              {11, "GIF89a-creed", "The creed", "gif", "", 1500, "Art", ""}};
}

void HistoryLibrary::write_all() {
  write();
  // Writings carry their year, pictures their subject and page.
  std::vector<support::Field> writings_layout = layout::writings;
  writings_layout.push_back({"year", 'N', 4});
  // The year goes into a copy, so the writings member keeps its own columns and a second call does
  // not widen the rows again. The year is the first column times ten: 50 gives 500. A first column
  // of 1000 or more would no longer fit the four digits.
  support::Rows dated = writings;
  for (auto& row : dated) row.push_back(xbase::Value(static_cast<long long>(row[0].number()) * 10));
  lib.table("writings", writings_layout, dated);
  lib.table("images", images_layout, pictures);
  lib.table("lstyearsort", layout::yearsort,
            {{"all events", 0}, {"Early Church", 1}, {"Middle Ages", 2}, {"Modern", 3}});
  // Ephesus (431) stands after Trent (1545) in the table, so a list in table order fails the
  // tests. Zero or an empty text in a link column means the event has no such link.
  lib.table("events1", events_layout,
            {{1, "Ecumenical Council: Nicaea", "325", 325, "Early Church", "Council", "The Son is of one substance.",
              7, 100, 1, "Y", 1, 8, "Nicaea"},
             {2, "Papal Election of Leo", "440", 440, "Early Church", "Papal Election", "Leo is chosen.", 0, 0, 0, "",
              0, 0, ""},
             {3, "Ecumenical Council: Trent", "1545-1563", 1545, "Modern", "Council", "Reform and renewal by grace.", 0,
              0, 3, "Y", 0, 0, ""},
             {4, "Ecumenical Council: Ephesus", "431", 431, "Early Church", "Council", "Mary is the Mother of God.", 0, 0,
              0, "", 0, 0, ""},
             {5, "Death of Jerome", "420", 420, "Middle Ages", "Event", "Jerome dies at Bethlehem.", 0, 0, 0, "", 1, 0,
              "Bethlehem"},
             {6, "Papal Election of Gregory", "590", 590, "Middle Ages", "Papal Election", "Gregory the monk, by grace.", 0,
              0, 0, "", 2, 0, "Gregory"}});
  lib.table("lstEvents2", {{"title", 'C', 100}}, {{"(events)"}});
  // The four pictures of event 1 are listed as 11, 9, 7, 10, which is neither id order nor the
  // expected page order 7, 10, 9, 11.
  lib.table("eventim", {{"eventid", 'N', 10}, {"imageid", 'N', 10}}, {{1, 11}, {1, 9}, {1, 7}, {1, 10}, {4, 9}});
  support::Rows refs{{1, 1010, "Of my boyhood"}, {1, 1000, "Great art thou"}, {1, 1000, "Great art thou, again"},
                     {1, 99999, "A paragraph the library lacks"}};
  // One more than the 500 above which the user is asked whether to show only the first ones.
  for (int i = 0; i < 501; ++i) refs.push_back({2, 2000, "Whether God exists"});
  lib.table("eventref", {{"eventid", 'N', 10}, {"linkparid", 'N', 10}, {"text1", 'C', 100}}, refs);
  // For person 1 only paragraphs 1010 and 1001 may be listed: rows 2 and 3 drop out by their
  // description, and row 5 has the same "Prayer" as row 4 but cites paragraph 2000, which must not
  // appear.
  lib.table("docref",
            {{"docrefid", 'N', 10}, {"docid", 'N', 10}, {"linkparid", 'N', 10}, {"rectype", 'C', 20},
             {"partext", 'M', 10}, {"descr", 'C', 100}},
            {{1, 1, 1010, "Early", "Of my boyhood, grace.", "Grace"},
             {2, 1, 1020, "Early", "The stars rule nothing.", "Astrology and Fate"},
             {3, 2, 1000, "Early", "God made the world.", "Creation of the World"},
             {4, 3, 1001, "Early", "Man desires to praise.", "Prayer"},
             {5, 3, 2000, "Early", "God exists.", "Prayer"}});
  for (const char* name : {"history.pgt", "imagee.pgt", "read.pgt", "showref.pgt", "showquote.pgt", "map.pgt"})
    lib.file(name, library_file(name));
}

}  // namespace tessarine::reader::testing
