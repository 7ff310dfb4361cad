// Tools for the people who build the library; nothing in the program offers them, each is run by
// name: tsfixpartopar carries scripture links over to new paragraph ids after a re-import,
// tsload writes the run commands of the "ts" routines, and htmlit dumps one writing as HTML.
#pragma once

#include <string>
#include <vector>

#include "common/env.h"
#include "import/routines.h"
#include "platform/ui.h"

namespace tessarine::import {

// The table window in which the operator picks the paragraph that an old one became.
class ParagraphPick : public platform::Dialog {
 public:
  static constexpr const char* kKind = "linkparbrowse";
  std::string kind() const override { return kKind; }
  std::string text;                  // the old paragraph's text, shown above the rows
  std::vector<std::size_t> rows;     // linkpar records offered, from the writing's first one
  std::vector<std::string> texts;    // their texts
  std::size_t chosen = 0;            // index into rows where the operator leaves the window
};

bool tsfixpartopar(common::Env& env);
bool tsload(common::Env& env, const RoutineRegistry& registry = RoutineRegistry::global());
bool htmlit(common::Env& env);

void register_authors_tools(RoutineRegistry& registry);

}  // namespace tessarine::import
