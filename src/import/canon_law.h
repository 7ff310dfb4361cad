// The code of canon law: its pages (table codeofcanon) are fetched into download/canon/, each
// page becomes paragraphs through the canon-law page processor, the paragraphs are collected and
// cleaned in table canon and written into the writing's skeleton paragraphs by position; then
// the writing's contents are rebuilt from canon.
#pragma once

#include "common/env.h"
#include "import/page_lists.h"
#include "import/routines.h"
#include "platform/progress.h"

namespace tessarine::import {

inline constexpr long long kCanonLawWriter = 270;

// The whole import, run by name. False, with the user told why, when a page could not be
// fetched, the pages could not all be processed or gave no paragraphs, or the fetching was
// cancelled: the library's paragraphs are then untouched and the writing stays read online.
bool canon(common::Env& env);

// The steps, each given the progress window and its range.
PageListResult canondown(common::Env& env, platform::ThermometerBar* bar, int start, int end);
bool canproc(common::Env& env, platform::ThermometerBar* bar, int start, int end);
void canproc2(common::Env& env);
void canproc3(common::Env& env, platform::ThermometerBar* bar, int start, int end);

// The online text library's name, whose navigation labels canproc2 removes: the first part of
// its site's host name.
std::string text_library_name(common::Env& env);

void register_canon_law_routines(RoutineRegistry& registry);

}  // namespace tessarine::import
