// Which programs hold a file open under a lock (the engine locks every table it opens): for a
// message that names who has a table that this program cannot have, so that the person knows
// which program to wait for or to close.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tessarine::platform {

// "tessarine-navigator (process 1234)" for every other process that holds a whole-file lock on
// the file, as the system lists them; empty when none can be told (or the file is gone).
std::vector<std::string> file_holders(const std::filesystem::path& file);

}  // namespace tessarine::platform
