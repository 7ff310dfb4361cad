/*
 * Builds the rows of a reader library in memory, writes them out as tables and page templates, and
 * offers helpers that read lists and tables back from a running reader. The constructor adds its
 * rows to vectors that MassImagesLibrary gets from its base and writes none of them itself.
 * write_all turns them into files, so a test can change the rows before calling it. Rows are
 * positional: a value must stand at the place its column has in the layout.
 */
#include "massimages_fixture.h"
#include "support/page_text.h"

#include <fstream>
#include <sstream>

namespace tessarine::reader::testing {

namespace {

using xbase::Value;

using support::library_file;

// picture() fills these columns by position, so a column added or moved here needs the same change
// there.
const std::vector<support::Field> kImages{
    {"imageid", 'I', 4},  {"bimage", 'G', 10},  {"bcaption", 'M', 10}, {"ftype", 'C', 3},   {"link1", 'M', 10},
    {"rectype", 'C', 10}, {"linkparid", 'N', 10}, {"sectionid", 'N', 10}, {"book", 'C', 20}, {"chapter", 'N', 5},
    {"verse", 'N', 5},    {"artist", 'C', 40},  {"year", 'N', 4},      {"subject", 'C', 30}};

// Makes one row in the order of kImages. The picture bytes carry the id, as in GIF89a-36 for 36,
// so pictures with different ids differ in content. The defaults leave a picture tied to no
// section and no verse.
support::Rows::value_type picture(long long id, const std::string& caption, const std::string& rectype,
                                  const std::string& subject, long long year, long long sectionid = 0,
                                  const std::string& book = "", long long chapter = 0, long long verse = 0) {
  return {id, "GIF89a-" + std::to_string(id), caption, "gif", "", rectype, 0, sectionid, book, chapter, verse,
          "Library Studio", year, subject};
}

}  // namespace

MassImagesLibrary::MassImagesLibrary() {
  persons.push_back(person(5, "The Church", 100, ""));
  persons.push_back(person(6, "Translators", 1952, ""));
  writings.push_back(writing(3711, 5, "Mass"));
  writings.push_back(writing(729, 6, "RSV", "", "Bible"));
  writings.push_back(writing(811, 6, "KJV", "", "Bible"));
  for (auto [id, title] : std::initializer_list<std::pair<long long, const char*>>{
           {500, "Introductory Rites"}, {501, "Introductory Rites"}, {502, "Liturgy of the Word"},
           {503, "Liturgy"}, {504, ""}, {505, "Sign of \"Peace\" & <Rite>"}})
    sections.push_back(section(id, 3711, title));
  sections.push_back(section(7290, 729, "John 3"));
  sections.push_back(section(8110, 811, "John 3"));

  struct MassParagraph {
    long long id, section;
    const char* text;
    const char* abbrev;
    const char* refind;
  };
  for (const MassParagraph& p : std::initializer_list<MassParagraph>{
           {5001, 500, "The people are greeted.", "", ""},
           {5000, 500, "In the name of the Father.", "X25", "R"},
           {5002, 501, "Lord, have mercy.", "x30", ""},
           {5003, 502, "The Gospel of the Lord.", "X0", "R"},
           {5004, 503, "The homily follows.", "Xabc", ""},
           {5005, 504, "Silence.", "", ""},
           {5006, 505, "Peace be with you.", "", ""}}) {
    auto row = paragraph(p.id, p.section, 3711, 5, p.text);
    // Places 9 and 12, counted from 0, take abbrev and refind; both are set before the row is
    // copied into paragraphs.
    row[9] = Value(p.abbrev);
    row[12] = Value(p.refind);
    paragraphs.push_back(row);
  }
  // Both rows are John 3:16. The one of writing 811 comes first in table order, so a look-up that
  // ignores the writing would meet 8116 before 7316.
  paragraphs.push_back(paragraph(8116, 8110, 811, 6, "For God so loved the world (KJV).", "John", 3, 16));
  paragraphs.push_back(paragraph(7316, 7290, 729, 6, "For God so loved the world.", "John", 3, 16));
  paragraphs.push_back(paragraph(9000, 102, 10, 1, "A talk.", "", 0, 0, " http://example.org/talk.mp3 "));
  paragraphs.push_back(paragraph(9001, 102, 10, 1, "A talk without a recording."));
  paragraphs.push_back(paragraph(9002, 102, 10, 1, "A local file.", "", 0, 0, "file:///etc/passwd"));

  // Stored order matters for the caption search: 36 comes before 34 and 35.
  pictures = {picture(7, "St Augustine", "Art", "Writers", 1480),
              picture(36, "Chapel cross", "Church", "Chapels", 1950, 101),
              picture(25, "The chalice", "Art", "Mass", 2010),
              picture(30, "Mary at prayer", "Art", "Mary", 1500),
              picture(31, "Mary Magdalene at the tomb", "Art", "Mary Magdalene", 1600),
              picture(32, "Mary crowned", "Art", "Mary", 1700),
              picture(33, "A village chapel", "Church", "Chapels", 1900, 101),
              picture(34, "The CROSS of Christ", "Art", "Life of Christ", 1400, 0, "John", 3, 16),
              picture(35, "The cross at Calvary", "Art", "Life of Christ", 1450, 0, "Mark", 15, 24)};
}

void MassImagesLibrary::write_all(bool prefs_row) {
  write();
  // The writings with their year, which orders the Mass's paragraphs.
  std::vector<support::Field> writings_layout = layout::writings;
  writings_layout.push_back({"year", 'N', 6});
  // The year goes onto copies of the rows and the layout, so writings keeps its own columns and a
  // second write_all does not add the year twice.
  support::Rows years = writings;
  for (auto& row : years) row.push_back(2010);
  lib.table("writings", writings_layout, years);
  lib.table("images", kImages, pictures);
  // Without prefs_row the table still has one row, but its key is 2, so a search for key 1 fails
  // on a table that is not empty.
  lib.table("prefs", {{"prefkey", 'N', 5}, {"download", 'L', 1}, {"tnote", 'M', 10}},
            {{prefs_row ? 1 : 2, false, "a note"}});
  // The last subtitle matches no section title the constructor adds.
  lib.table("lstMass", {{"subtitle1", 'C', 100}},
            {{Value("Introductory Rites")}, {Value(" Liturgy of the Word ")}, {Value("Concluding Rites")}});
  lib.table("tutor", {{"tutorid", 'N', 10}, {"title1", 'C', 100}, {"link1", 'C', 200}},
            {{2, "Praying the Hours", "http://example.org/hours.htm"},
             {1, "Finding your way", " https://example.org/tour.htm "}});
  lib.table("lstImageType", {{"rectype", 'C', 10}}, {{Value("Art")}, {Value("Church")}, {Value("Map")}});
  lib.table("lstImageSubject2", {{"subject", 'C', 30}});
  for (const char* name : {"themass.pgt", "images.pgt", "imagesearch.pgt", "image.pgt", "imagem.pgt"})
    lib.file(name, library_file(name));
}

std::vector<std::string> list_texts(ReaderRun& run, const ListBox& list) {
  std::vector<std::string> out;
  for (const auto& r : list_rows(run.session, list)) out.push_back(r.text);
  return out;
}

// n counts from 0, and at() throws if the list has fewer rows.
std::size_t list_recno(ReaderRun& run, const ListBox& list, std::size_t n) {
  return list_rows(run.session, list).at(n).recno;
}

std::vector<long long> table_ids(ReaderRun& run, const std::string& alias, const std::string& field) {
  std::vector<long long> out;
  const xbase::Table& t = run.session.area(alias).table();
  for (std::size_t r = 1; r <= t.record_count(); ++r) out.push_back(static_cast<long long>(t.get(r, field).number()));
  return out;
}

// Counts matches that do not overlap, since each search resumes behind the last match: aa occurs
// once in aaa. part must not be empty, or the search would stay at the same place forever.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace tessarine::reader::testing
