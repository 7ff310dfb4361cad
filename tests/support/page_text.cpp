/*
 * Plain helpers that search a page held in memory and move whole files in and out in binary mode,
 * so that no byte is translated.
 */
#include "support/page_text.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tessarine::support {

bool has(const std::string& page, const std::string& part) { return page.find(part) != std::string::npos; }

std::size_t count_of(const std::string& page, const std::string& part) {
  std::size_t n = 0;
  // Moving on by one character, not by the length of the part, counts overlaps: "aa" occurs twice
  // in "aaa".
  for (std::size_t at = page.find(part); at != std::string::npos; at = page.find(part, at + 1)) ++n;
  return n;
}

std::string library_file(const char* name) {
  std::ifstream in(std::filesystem::path(TESSARINE_SOURCE_DIR) / "library" / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace tessarine::support
