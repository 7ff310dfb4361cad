// Runs the import routines from a terminal, by name (see import/command_line.h).
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "help_and_version.h"
#include "import/command_line.h"

namespace {

// Printed exactly as it stands, so the text carries its own final newline. Of the options listed,
// --list is not answered in this program's main but handed on with the other arguments.
constexpr const char* kHelp =
    "usage: tessarine-import --list\n"
    "       tessarine-import HOME NAME [ARGUMENT]\n"
    "       tessarine-import --help | --version\n"
    "\n"
    "Runs the Tessarine library's import routines by name, as the reader's download chooser\n"
    "runs them, with their messages and progress on the terminal.\n"
    "\n"
    "  --list     list every routine by name, with a line of what it does\n"
    "  HOME       the library's folder\n"
    "  NAME       the routine to run\n"
    "  ARGUMENT   what the routine takes, as --list shows it: a parser takes the path of a\n"
    "             saved page, the scripture linker a writing's id\n"
    "  --help     show this, and end\n"
    "  --version  show the version, and end\n"
    "\n"
    "A question takes a line of input: y, n, c (cancel), or an empty line or the end of\n"
    "the input for the default answer.\n";

}  // namespace

int main(int argc, char** argv) {
  // The test is whether a status is present, not its value: an answered --help gives 0 and still
  // ends here.
  if (auto status = tessarine::app::answer_help_or_version(argc, argv, "tessarine-import", kHelp)) return *status;
  // Drops the program's name: "tessarine-import lib x 12" gives {"lib", "x", "12"}, and no
  // arguments give an empty list.
  std::vector<std::string> args(argv + 1, argv + argc);
  // Asks about standard output alone; input may still be piped.
  return tessarine::import::import_command(args, std::cin, std::cout, ::isatty(STDOUT_FILENO) != 0);
}
