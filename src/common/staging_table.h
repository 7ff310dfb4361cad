// The staging table ff: the rows a routine has read from a document, before they become
// paragraphs. The start-up makes it empty at every start and the imports fill it.
#pragma once

#include <vector>

#include "common/env.h"
#include "xbase/value.h"

namespace tessarine::common {

// The staging table's 59 fields, in order.
const std::vector<xbase::FieldDef>& ff_fields();
// Creates ff empty with its tag "par" and leaves it open and selected. With `remove_first`
// (the classic-book import) a table open as ff is closed and its files are deleted first.
void createff(Env& env, bool remove_first = false);

}  // namespace tessarine::common
