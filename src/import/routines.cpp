/*
 * Keeps the import routines in one map under their trimmed, upper-case names, so that registration
 * and lookup meet at the same key. Both ways of adding check the name first and share the map, so
 * a later routine replaces an earlier one of the same name even when only one of them takes an
 * argument.
 */
#include "import/routines.h"

#include <stdexcept>

#include "xbase/text.h"

namespace tessarine::import {

RoutineRegistry& RoutineRegistry::global() {
  // Filled once, on first use, with every family's routines: a registration object per family
  // file would be dropped by the linker from a program that names none of its functions.
  static RoutineRegistry registry = [] {
    RoutineRegistry r;
    register_all_routines(r);
    return r;
  }();
  return registry;
}

void RoutineRegistry::add(std::string_view name, Routine routine, std::string summary) {
  if (!is_plain_routine_name(name)) throw std::invalid_argument("not a plain routine name: " + std::string(name));
  // The key folds case while the entry keeps the spelling: " Abc " is stored under ABC with the
  // name Abc.
  routines_[xbase::upper(xbase::trim(name))] = RoutineEntry{xbase::trim(name), std::move(summary), std::move(routine), {}, {}};
}

void RoutineRegistry::add_with_argument(std::string_view name, std::string argument, ArgumentRoutine routine,
                                        std::string summary) {
  if (!is_plain_routine_name(name)) throw std::invalid_argument("not a plain routine name: " + std::string(name));
  routines_[xbase::upper(xbase::trim(name))] =
      RoutineEntry{xbase::trim(name), std::move(summary), {}, std::move(routine), std::move(argument)};
}

// The pointer leads into the map itself: it survives later additions, but adding the same name
// overwrites the entry it points to.
const RoutineEntry* RoutineRegistry::entry(std::string_view name) const {
  auto it = routines_.find(xbase::upper(xbase::trim(name)));
  return it == routines_.end() ? nullptr : &it->second;
}

const Routine* RoutineRegistry::find(std::string_view name) const {
  const RoutineEntry* e = entry(name);
  return e != nullptr && e->run ? &e->run : nullptr;
}

std::vector<std::string> RoutineRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& [name, e] : routines_)
    if (e.run) out.push_back(name);
  return out;
}

std::vector<const RoutineEntry*> RoutineRegistry::entries() const {
  std::vector<const RoutineEntry*> out;
  for (const auto& [name, e] : routines_) out.push_back(&e);
  return out;
}

bool is_plain_routine_name(std::string_view name) {
  std::string_view n = xbase::trim_view(name);
  if (n.empty()) return false;
  // Explicit ranges keep the test independent of the locale; a blank inside the name fails, since
  // only the outer ones were trimmed.
  for (unsigned char c : n) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace tessarine::import
