// What the tests read out of a page or a file: whether a text holds a part, how often, and the
// bytes of a file the repository's library/ folder ships (a template, the start page).
#pragma once

#include <cstddef>
#include <string>

namespace tessarine::support {

bool has(const std::string& page, const std::string& part);
// The places `part` begins in `page`, overlapping ones counted.
std::size_t count_of(const std::string& page, const std::string& part);
// The file's bytes; empty when it cannot be read.
std::string library_file(const char* name);

}  // namespace tessarine::support
