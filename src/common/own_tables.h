// The scratch tables that a program builds again for itself whenever it needs them and that no
// other program reads: the staging table ff and the import routines' other work tables, and the
// navigator's report tables. The reader, the navigator and the import command may run at once on
// one library; each keeps these in a folder of its own, so that none rebuilds a table that
// another has open (or fills it under the other's import).
#pragma once

#include <string>
#include <vector>

#include "xbase/session.h"

namespace tessarine::common {

const std::vector<std::string>& own_table_names();

// Gives the session this process's own folder for those tables (platform::own_folder()).
void keep_own_tables(xbase::Session& session);

}  // namespace tessarine::common
