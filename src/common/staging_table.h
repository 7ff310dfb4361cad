// The staging table ff: the rows a routine has read from a document, before they become
// paragraphs. The start-up makes it empty at every start and the imports fill it.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "common/env.h"
#include "xbase/value.h"

namespace tessarine::common {

// The staging table's fields, in order: f1 (the first 250 characters of a row's text), then the
// paragraph's fields and the processors' working fields.
const std::vector<xbase::FieldDef>& ff_fields();
// The fields of a routine's saved copy of ff, a subset of ff_fields in the same order: what a
// paragraph carries into the library (its text, number, ids and mark), which the restore reads
// back by name. Saved copies of the wider layouts written before read the same way.
const std::vector<xbase::FieldDef>& saved_copy_fields();
// Creates ff empty with its tag "par" and leaves it open and selected. With `remove_first`
// (the classic-book import) a table open as ff is closed and its files are deleted first.
void createff(Env& env, bool remove_first = false);

// The copy of its staging table that an import routine saves: download/<routine>/ff.dbf under the
// home folder, each part found without regard to case; empty when there is none.
std::filesystem::path saved_staging_table(const std::filesystem::path& home, std::string_view routine);

}  // namespace tessarine::common
