// The reader fixture library with an encyclopedia (writing 3663) added: its editor, four
// articles after the other writings' sections, paragraphs, the letter ranges and the stand-by
// topics table, and the encyclopedia's and results pages' templates.
//
// sections, in table order: the reader fixture's (100-112 for writer 1, 200 for writer 2), then
//   300 "Aaron", 301 "Augustine of Hippo", 302 "Baal", 303 "abbot"   writing 3663
// ency2: "A) Aaron - Azymes", "B) Baal - Byzantine Rite", "C) Caaba - Cyrus" (no article under C)
#pragma once

#include <string>

#include "reader_fixture.h"

namespace tessarine::reader::testing {

inline constexpr long long kEncyWriting = 3663;
inline constexpr long long kEditors = 4;

struct EncyLibrary : ReaderLibrary {
  // online: the encyclopedia is read online (its paragraphs carry addresses).
  explicit EncyLibrary(bool online = false);
  // Writes the tables and templates; a ReaderRun made afterwards finds them.
  void write_all();
};

// The rows a list shows, as texts.
std::vector<std::string> shown_rows(ReaderRun& run, const ListBox& list);

}  // namespace tessarine::reader::testing
