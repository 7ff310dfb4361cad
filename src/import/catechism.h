// The catechism: its pages (table ccclinks) are fetched into download/ccc/, loaded line by line
// into table ccc, numbered, their note marks turned into references, their broken lines joined
// into paragraphs by fixed rules and exceptions, a few passages repaired by number and position,
// and the texts written into the writing's skeleton paragraphs by position.
//
// The steps work on the rows in memory (one CccRow per row of ccc, in order); ccc is written once
// they are done, before the paragraphs are.
#pragma once

#include <string>
#include <vector>

#include "common/env.h"
#include "import/page_lists.h"
#include "import/routines.h"
#include "platform/progress.h"

namespace tessarine::import {

inline constexpr long long kCatechismWriter = 72;

struct CccRow {
  std::string f1;        // up to 250 characters of the current text, for the tests below
  std::string f32;       // the cleaned line
  std::string partext;
  std::string newtext;   // the raw line
  long long verse = 0;   // the catechism's paragraph number where a numbered paragraph starts
  long long par = 0;
  long long sectionid = 0;
  std::string subtitle1;
  long long linkparid = 0;
  bool marked = false;
};
using CccRows = std::vector<CccRow>;

// The whole import, run by name. False, with the user told why, when a page (the commandments'
// page too) cannot be fetched or is missing, the fetching was cancelled, or the pages do not
// have the layout the fixed repairs are made for: nothing in the library changes then and the
// writing stays read online.
bool ccc(common::Env& env);
// Fetches the pages again, without question or progress window.
bool tsvatican2(common::Env& env);

struct CccProgress {
  platform::ThermometerBar* bar = nullptr;
  int start = 0, end = 0;
};

// Fetches the listed pages and the commandments' page; the failure names the first that could
// not be fetched.
PageListResult cccdown(common::Env& env, CccProgress p);
// False when a listed page is missing (after a message); rows is then left empty.
bool cccproc(common::Env& env, CccRows& rows, CccProgress p = {});
void cccproc2(common::Env& env, CccRows& rows, CccProgress p = {});
void cccproc3(CccRows& rows);
void cccproc4(CccRows& rows);
// False (nothing changed) when the rows it repairs are not there.
bool cccproc5(CccRows& rows);
// False (nothing changed) when the rows it rebuilds are not there.
bool cccproc6(common::Env& env, CccRows& rows);
void cccproc7(CccRows& rows);
void cccproc8(common::Env& env, CccProgress p);

// Folds into the first row of each paragraph number the given number of rows after it.
void fold_by_number(CccRows& rows, const std::vector<std::pair<long long, int>>& folds, bool trim_f1);
// Removes the marked rows and numbers the rest 1, 2, 3 ...
void remove_marked(CccRows& rows);
// The note marks of one text: "~12~ " becomes " (see note 12) ".
std::string note_references(const std::string& text);

void register_catechism_routines(RoutineRegistry& registry);

}  // namespace tessarine::import
