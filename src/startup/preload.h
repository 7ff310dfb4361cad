// The work and list tables rebuilt at every start: the empty staging table ff, the
// encyclopedia's letter ranges ency2, the empty visited-pages table historyt, and the list
// tables the main window shows when it opens.
#pragma once

#include <string>
#include <vector>

#include "common/env.h"
#include "xbase/value.h"

namespace tessarine::startup {

void preload(common::Env& env);

// The 26 rows of ency2: letter, ")", a blank, the first article's title, " - ", the last one's.
const std::vector<std::string>& ency2_rows();
void createency2(common::Env& env);
void createhistoryt(common::Env& env);
void createlstfiles(common::Env& env);
// Opens lsttests, or rebuilds it from ftest when it cannot be opened.
void lsttests(common::Env& env);

}  // namespace tessarine::startup
