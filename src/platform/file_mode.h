// Files the programs write for the person (downloaded pages, saved PDF files) get the mode a
// file made by any other program would get: 0666 less the process's umask. A temporary file
// made private by mkstemp is given that mode before it takes its final name.
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace tessarine::platform {

// 0666 less the umask (0644 under the usual umask 022), read without changing the umask.
mode_t usual_file_mode();
// Gives an open file or a file by path that mode; false when the system refuses.
bool give_usual_mode(int fd);
bool give_usual_mode(const std::filesystem::path& file);

}  // namespace tessarine::platform
