// The classic-book import: tceverlast adds one whole book, by a writer of whom the library
// already holds another book, as a new writing. It reads the book's contents page at the online
// library of classic books, fetches one page per chapter into download/Everlast/, turns each page
// into paragraphs with the chapter's fixed trims, and, unless the library holds the book already,
// appends the writing (a copy of the writer's other book under the new title), one section per
// chapter and the paragraphs.
//
// Unlike the document routines it looks up no writing by its own name, merges into no existing
// paragraph and saves no copy of ff. Its scratch tables (ff, ffchest, toc1, writings9, sections9,
// linkpar9) stay in the current folder until the next run.
#pragma once

#include <string>
#include <string_view>

#include "common/env.h"
#include "import/routines.h"

namespace tessarine::import {

struct ClassicBookSettings {
  // The new writing's short and long title, and the key of the test whether the library has it.
  std::string book_title = "Everlast";
  // The short title (its beginning) of the writer's other book, whose row the new one copies. It
  // must not begin with the book's title, or the other book would pass for this one. The sample
  // library holds it.
  std::string template_title = "The Practice of Presence";
  // The book's contents page on the default prefix of the classic-book site; its chapter pages
  // lie in the same folder.
  std::string contents_address = "https://classics.example/everlast/tc-index.htm";
};
// The settings the routine reads; the program (or a test) may change them.
ClassicBookSettings& classic_book_settings();

// The folder of the chapter pages: the contents address up to and including its last "/".
std::string chapter_folder_address(std::string_view contents_address);

// A chapter's file name that may name a local file and a page of the book's own folder:
// letters, digits, ".", "_" and "-" only, not beginning with "." (so no "..", no folder, no
// other site, no query).
bool is_plain_chapter_name(std::string_view name);

// How a chapter's page furniture is trimmed, chosen by its file name.
struct ChapterTrim {
  enum class First { Keep, Delete, Drop, AfterDoubleBlank, DeleteAndDropSecond };
  const char* key = "";  // a prefix of the file name padded to its field's width
  First first = First::Keep;
  std::size_t drop = 0;  // characters dropped (Drop), or from the second paragraph
  const char* cut = "";  // the first record whose f1 begins with this, and all after it, go
};
// The trim for a chapter file name, or nullptr when the chapter keeps all its paragraphs.
const ChapterTrim* chapter_trim(std::string_view file_name);
// Applies a trim to ff (records as the page processor left them; deleted ones stay until pack).
void apply_chapter_trim(xbase::Table& ff, const ChapterTrim& trim);

// Runs the import. True when the book was added or was in the library already; false, after a
// message, when the library lacks the template or its writer (before anything is fetched), or
// when the contents page did not arrive or gave no chapters.
bool tceverlast(common::Env& env);

// Adds the classic-book routine to a registry.
void register_classic_routines(RoutineRegistry& registry);

}  // namespace tessarine::import
