// The reader fixture library with what the Mass, Tutorials and Art and Images tabs show:
//
// writings: the fixture's, with their year, and 3711 "The Mass", 729 "RSV" (the verse links'
//   translation), 811 "KJV".
// sections of 3711, in table order: 500 "Introductory Rites", 501 "Introductory Rites",
//   502 "Liturgy of the Word", 503 "Liturgy" (the beginning of the title before it), 504 "",
//   505 a title with a quote, an ampersand and angle brackets
// linkpar of 3711: 5001 (stored first) and 5000 in 500, 5002 in 501, 5003 in 502, 5004 in 503,
//   5005 in 504, 5006 in 505; abbrev and refind as written in the .cpp.
// verses: 7316 John 3:16 of 729, 8116 John 3:16 of 811 (stored before it).
// audio paragraphs: 9000 (a web address), 9001 (none), 9002 (a file address).
// images (imageid subject rectype year, caption): see kPictures in the .cpp.
// lstMass: "Introductory Rites", " Liturgy of the Word ", "Concluding Rites".
// tutor: 2 "Praying the Hours" (http), 1 "Finding your way" (https, with blanks around).
#pragma once

#include "reader_fixture.h"

namespace tessarine::reader::testing {

struct MassImagesLibrary : ReaderLibrary {
  MassImagesLibrary();
  // Writes the tables and templates; `prefs_row` false leaves the preferences without row 1.
  void write_all(bool prefs_row = true);
};

// The rows a list shows, as texts, and the record of its n-th row.
std::vector<std::string> list_texts(ReaderRun& run, const ListBox& list);
std::size_t list_recno(ReaderRun& run, const ListBox& list, std::size_t n);
// The ids of a table's rows in table order.
std::vector<long long> table_ids(ReaderRun& run, const std::string& alias, const std::string& field);
// How often `part` occurs in `text`.
std::size_t occurrences(const std::string& text, const std::string& part);

}  // namespace tessarine::reader::testing
