// What the tests read out of a page or a file: whether a text holds a part, how often, the
// bytes of a file the repository's library/ folder ships (a template, the start page), and the
// bytes of any file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tessarine::support {

bool has(const std::string& page, const std::string& part);
// The places `part` begins in `page`, overlapping ones counted.
std::size_t count_of(const std::string& page, const std::string& part);
// The file's bytes; empty when it cannot be read.
std::string library_file(const char* name);
// Any file's bytes (empty when it cannot be read), and a file made to hold exactly `bytes`.
std::string slurp(const std::filesystem::path& p);
void spit(const std::filesystem::path& p, const std::string& bytes);

}  // namespace tessarine::support
