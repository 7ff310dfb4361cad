// The scripture-reference linker: finds references of the form book, chapter, colon, verse
// (with an optional range after a dash) in the paragraphs of one writing, marks each paragraph
// that cites a known book with refind "R", and links it and each cited verse of the RSV to each
// other in partopar, in both directions and never twice.
#pragma once

#include <string>

#include "common/env.h"
#include "import/routines.h"

namespace tessarine::import {

void tsvq3_partopar(common::Env& env, long long writingid);

// Adds the linker, run with a writing id.
void register_scripture_linker(RoutineRegistry& registry);

// The number a text begins with: leading blanks skipped, then its digits (0 when none, and 0
// when there are more digits than any number holds: no chapter, verse or note is that large).
long long leading_number(std::string_view text);

}  // namespace tessarine::import
