// Every family of import routines, for the registry the program runs them from.
#include "import/authors_tools.h"
#include "import/bible_parsers.h"
#include "import/canon_law.h"
#include "import/catechism.h"
#include "import/classic_book.h"
#include "import/council_documents.h"
#include "import/encyclicals.h"
#include "import/papal_documents.h"
#include "import/routines.h"
#include "import/scripture_links.h"

namespace tessarine::import {

// Passes the same registry to each family in turn, and each adds its own routine names to it, so a
// new family needs its register call here before this function can make it runnable by name. The
// names that tsload lists come from a registry filled this way.
void register_all_routines(RoutineRegistry& registry) {
  register_canon_law_routines(registry);
  register_catechism_routines(registry);
  register_council_routines(registry);
  register_papal_routines(registry);
  register_encyclical_routines(registry);
  register_classic_routines(registry);
  register_authors_tools(registry);
  register_bible_parsers(registry);
  register_scripture_linker(registry);
}

}  // namespace tessarine::import
