// The Bible chapter parsers: an operator runs one with the path of a saved chapter page of the
// web layout it knows; it converts the page into lines, keeps the lines between its layout's
// markers, cleans them and leaves one row per verse in ff (text in partext and f1, the verse
// number in verse where the layout gives it). They neither stamp the rows nor merge them into
// the library. A page that is missing or empty shows its path followed by " not found" and
// ends the program.
#pragma once

#include <string>

#include "common/env.h"
#include "import/routines.h"

namespace tessarine::import {

// After a "<h4>" heading line, up to the first empty line; the rows removed stay in ff marked
// deleted, and ff is shown to the operator. Returns mtitle as it stands.
std::string htmlbib1(common::Env& env, const std::string& ppfile);
// As htmlbib1, the heading line kept as the first row, packed, nothing shown.
std::string htmlbibv(common::Env& env, const std::string& ppfile);
// After the "Copyr" line, from three rows above verse 4 up to the first empty line; returns the
// page's title (its first line after the copyright line).
std::string htmlbibg(common::Env& env, const std::string& ppfile);
// After the "<BLOCKQUOTE>" line, the lines that begin with a verse number, each verse's first
// note marker removed. Returns mtitle as it stands.
std::string htmlbibc(common::Env& env, const std::string& ppfile);
// A table of two cells per verse (number, text): one row per verse. Returns empty text.
std::string htmlbibx(common::Env& env, const std::string& ppfile);

// Adds the five parsers, each run with the path of its page.
void register_bible_parsers(RoutineRegistry& registry);

}  // namespace tessarine::import
