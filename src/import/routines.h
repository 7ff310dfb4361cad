// Import routines run by name: the download chooser, the navigator, the batch runners and the
// command-line program tessarine-import call a routine by the name a table (or the operator)
// gives. Only names registered here can run; a name is compared without regard to case and
// without surrounding blanks.
//
// A routine finds its own writing, marks it held locally once its pages are processed, leaves
// its paragraphs as table ff in download/<its name>/, and returns whether it succeeded.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/env.h"

namespace tessarine::import {

using Routine = std::function<bool(common::Env&)>;
// A routine an operator runs with one argument (a saved page's path, a writing id); it gives
// back the text it returns, empty when it returns none.
using ArgumentRoutine = std::function<std::string(common::Env&, const std::string& argument)>;

struct RoutineEntry {
  std::string name;      // as registered
  std::string summary;   // one line of what it does
  Routine run;           // set for a routine run without argument
  ArgumentRoutine run_with;
  std::string argument;  // what run_with takes ("PAGE", "WRITINGID"); empty for run
};

class RoutineRegistry {
 public:
  // The registry the program runs routines from; the import families add theirs to it.
  static RoutineRegistry& global();

  // Adds (or replaces) a routine. The name must be a plain name (see is_plain_routine_name).
  void add(std::string_view name, Routine routine, std::string summary = {});
  void add_with_argument(std::string_view name, std::string argument, ArgumentRoutine routine, std::string summary);
  // The routine of that name that runs without argument (what a table may name), or nullptr.
  const Routine* find(std::string_view name) const;
  bool has(std::string_view name) const { return find(name) != nullptr; }
  // Any routine of that name, or nullptr.
  const RoutineEntry* entry(std::string_view name) const;
  // The names of the routines that run without argument, in upper case, in name order.
  std::vector<std::string> names() const;
  // Every routine, in name order.
  std::vector<const RoutineEntry*> entries() const;

 private:
  std::map<std::string, RoutineEntry> routines_;  // key: trimmed upper-case name
};

// Adds every import family's routines to a registry (all_routines.cpp names each family).
void register_all_routines(RoutineRegistry& registry);

// A routine name that may become a folder name under download/: letters, digits, "_" and "-",
// at least one of them, and nothing else (no blanks, dots or slashes). Surrounding blanks of a
// padded field are not part of the name.
bool is_plain_routine_name(std::string_view name);

}  // namespace tessarine::import
