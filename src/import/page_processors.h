// The page processors: one downloaded page becomes the staging table ff with one row per
// paragraph, in page order. The page is converted into lines, script blocks are removed, the
// title is taken, each line is cleaned and the lines between empty lines are joined.
//
// Each returns the page's title (empty when it has none) and leaves it in the public variable
// mtitle; ff is left selected, open exclusively, with no order in force. A page that is missing
// or empty shows its path followed by " not found" and ends the program (EndProgram).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/env.h"
#include "xbase/value.h"

namespace tessarine::import {

// Council documents and encyclicals.
std::string tshtmlproc(common::Env& env, const std::string& page);
// The catechism's commandments page and the classic book: each paragraph is cleaned twice.
std::string htmlproc(common::Env& env, const std::string& page);
// Papal documents: the title's line stays one of the lines of the first paragraph.
std::string tsvq3_htmlproc2(common::Env& env, const std::string& page);
// Canon-law pages: anchors and lists go with their content.
std::string htmlproc3(common::Env& env, const std::string& page);

using PageProcessor = std::function<std::string(common::Env&, const std::string&)>;

// A processed page held in memory: the rows a processor writes to ff, in page order.
struct StagedRow {
  std::string line;     // the line as loaded
  std::string newtext;  // the joined paragraph carried by this row
  std::string partext;  // the row's text; f1 holds its first 250 characters
  bool newpar = false;
};
struct StagedPage {
  std::string title;
  std::vector<StagedRow> rows;
};

// What every written row gets besides its own text: fixed values, and its number (from 1) in
// `number_field` when that is set.
struct RowStamp {
  std::vector<std::pair<int, xbase::Value>> fields;
  int number_field = -1;
};

// Does what `processor` does up to writing ff (ff is emptied, mtitle set) and hands the rows
// back instead, so that a road can fix them up before the table is written.
// Nothing for a processor that is not one of the four above. A missing page ends the program
// as the processor would.
std::optional<StagedPage> stage_page(common::Env& env, const PageProcessor& processor, const std::string& page);
// Appends staged rows to ff as the processors write them.
void write_staged(xbase::Table& ff, const std::vector<StagedRow>& rows, const RowStamp& stamp = {});

// Opens ff for exclusive use (reopening a shared one), with its tag "par" and no order in force,
// and selects it.
xbase::WorkArea& open_ff_exclusive(common::Env& env);

// The lines of a converted page: split at line feeds, a carriage return before one dropped;
// a line break at the very end makes no extra line.
std::vector<std::string> split_lines(const std::string& text);

}  // namespace tessarine::import
