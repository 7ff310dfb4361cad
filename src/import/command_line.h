// The command-line program tessarine-import over the routine registry:
//
//   tessarine-import --list                   every routine by name, with a line of what it does
//   tessarine-import HOME NAME [ARGUMENT]     runs one on the library in HOME as the download
//                                             chooser runs it; a parser takes the page's path,
//                                             the scripture linker a writing id
//
// Messages, the transient message and the progress go to the output; questions are answered
// from the input by the terminal's rule (platform/terminal_ui.h).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "import/routines.h"

namespace tessarine::import {

// The exit status: 0 when the routine succeeded, 1 when it did not (or ended the program),
// 2 for a wrong command line, an unknown name or a folder that holds no library.
int import_command(const std::vector<std::string>& args, std::istream& in, std::ostream& out, bool interactive,
                   const RoutineRegistry& routines = RoutineRegistry::global());

}  // namespace tessarine::import
