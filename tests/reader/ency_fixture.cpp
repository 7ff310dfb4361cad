/*
 * Builds the encyclopedia's rows on top of the reader fixture's and turns them into tables. The
 * constructor only appends to the row vectors of the base fixture; tables and template files come
 * from write_all, which must therefore run before a ReaderRun is made. The rows are chosen so that
 * letter ranges, table order, searches and online addresses each have a case that tells right from
 * wrong.
 */
#include "ency_fixture.h"
#include "support/page_text.h"

#include <fstream>
#include <sstream>

namespace tessarine::reader::testing {

namespace {

using support::library_file;

}  // namespace

EncyLibrary::EncyLibrary(bool online) {
  persons.push_back(person(kEditors, "Editors", 1900, "s"));
  writings.push_back(writing(kEncyWriting, kEditors, "Encyclopedia", online ? "Y" : "", "Encyclopedia"));
  // Next and Previous step through the table order, so 303 must stay the last row: the tests
  // expect Next to stop there.
  for (auto [id, title] : std::initializer_list<std::pair<long long, const char*>>{
           {300, "Aaron"}, {301, "Augustine of Hippo"}, {302, "Baal"}, {303, "abbot"}})
    sections.push_back(section(id, kEncyWriting, title));
  auto link = [online](const char* address) { return std::string(online ? address : ""); };
  paragraphs.push_back(paragraph(3000, 300, kEncyWriting, kEditors, "Aaron was the brother of Moses.", "", 0, 0,
                                 link("http://example.org/ency/aaron")));
  paragraphs.push_back(paragraph(3010, 301, kEncyWriting, kEditors, "Augustine wrote much of grace.", "", 0, 0,
                                 link("http://example.org/ency/augustine")));
  // The second address of 301 differs from the first, which shows that an online article opens at
  // its first paragraph; the raw "&" and "<in>" check escaping.
  paragraphs.push_back(paragraph(3011, 301, kEncyWriting, kEditors, "Grace & nature <in> his books.", "", 0, 0,
                                 link("http://example.org/ency/augustine#2")));
  paragraphs.push_back(paragraph(3020, 302, kEncyWriting, kEditors, "Baal was worshipped.", "", 0, 0,
                                 link("http://example.org/ency/baal")));
  // "abbot" (303) has no paragraph.
  paragraphs.push_back(paragraph(1002, 100, 10, 1, "By grace I was found."));
}

void EncyLibrary::write_all() {
  write();
  lib.table("ency2", {{"arange", 'C', 206}},
            {{xbase::Value("A) Aaron - Azymes")}, {xbase::Value("B) Baal - Byzantine Rite")},
             {xbase::Value("C) Caaba - Cyrus")}});
  // No rows are given: the stand-by table starts empty, with the columns of sections.
  lib.table("lsttopics2", layout::sections);
  for (const char* name : {"enclist.pgt", "searchall.pgt"}) lib.file(name, library_file(name));
}

std::vector<std::string> shown_rows(ReaderRun& run, const ListBox& list) {
  std::vector<std::string> out;
  for (const auto& r : list_rows(run.session, list)) out.push_back(r.text);
  return out;
}

}  // namespace tessarine::reader::testing
