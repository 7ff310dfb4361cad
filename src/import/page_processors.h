// The page processors: one downloaded page becomes the staging table ff with one row per
// paragraph, in page order. The page is converted into lines, script blocks are removed, the
// title is taken, each line is cleaned and the lines between empty lines are joined.
//
// Each returns the page's title (empty when it has none) and leaves it in the public variable
// mtitle; ff is left selected, open exclusively, with no order in force. A page that is missing
// or empty shows its path followed by " not found" and ends the program (EndProgram).
#pragma once

#include <string>
#include <vector>

#include "common/env.h"

namespace tessarine::import {

// Council documents and encyclicals.
std::string tshtmlproc(common::Env& env, const std::string& page);
// The catechism's commandments page and the classic book: each paragraph is cleaned twice.
std::string htmlproc(common::Env& env, const std::string& page);
// Papal documents: the title's line stays one of the lines of the first paragraph.
std::string tsvq3_htmlproc2(common::Env& env, const std::string& page);
// Canon-law pages: anchors and lists go with their content.
std::string htmlproc3(common::Env& env, const std::string& page);

// Opens ff for exclusive use (reopening a shared one), with its tag "par" and no order in force,
// and selects it.
xbase::WorkArea& open_ff_exclusive(common::Env& env);

// The lines of a converted page: split at line feeds, a carriage return before one dropped;
// a line break at the very end makes no extra line.
std::vector<std::string> split_lines(const std::string& text);

}  // namespace tessarine::import
