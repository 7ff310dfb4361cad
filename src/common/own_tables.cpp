/*
 * Holds the list of own table names and hands it to a session with the process's folder.
 */
#include "common/own_tables.h"

#include "platform/scratch.h"

namespace tessarine::common {

const std::vector<std::string>& own_table_names() {
  // Built on the first call, so the returned reference stays valid afterwards.
  static const std::vector<std::string> names = {
      // the import routines'
      "ff", "ffchest", "toc1", "writings9", "sections9", "linkpar9", "tmplinkpar",
      // the navigator's reports'
      "para1", "parto", "strongs", "strongtest"};
  return names;
}

void keep_own_tables(xbase::Session& session) { session.keep_own(platform::own_folder(), own_table_names()); }

}  // namespace tessarine::common
