// Runs the import routines from a terminal, by name (see import/command_line.h).
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "import/command_line.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return tessarine::import::import_command(args, std::cin, std::cout, ::isatty(STDOUT_FILENO) != 0);
}
