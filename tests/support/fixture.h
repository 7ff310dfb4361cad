// Small libraries for tests: a temporary folder (removed with the object) holding tables made
// from field lists and rows written in the test.
//
//   support::TempLibrary lib;
//   lib.table("writings", {{"writingid", 'N', 10}, {"titleshort", 'C', 40}, {"web", 'C', 1}},
//             {{1, "Genesis", ""}, {2, "Exodus", "Y"}});
//   xbase::Session session(lib.folder());
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace tessarine::support {

// A field as a test writes it: name, type letter ('C', 'N', 'F', 'L', 'D', 'M', 'I', 'B', 'G',
// 'T', 'Y'), width and decimals. Widths of types with a fixed width may be left 0.
struct Field {
  std::string name;
  char type = 'C';
  int width = 0;
  int decimals = 0;
};

using Rows = std::vector<std::vector<xbase::Value>>;

class TempLibrary {
 public:
  TempLibrary();
  ~TempLibrary();
  TempLibrary(const TempLibrary&) = delete;
  TempLibrary& operator=(const TempLibrary&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path path(std::string_view name) const { return folder_ / std::string(name); }

  // Creates (overwriting) table `name` (".dbf" added when missing) with the fields and rows;
  // values are given in field order and a short row leaves its last fields blank. Rows whose
  // record numbers (from 1) are in `deleted` are marked deleted. Returns the table's path.
  std::filesystem::path table(std::string_view name, const std::vector<Field>& fields,
                              const Rows& rows = {}, const std::vector<std::size_t>& deleted = {});
  // Writes a plain file (a template, a page) and returns its path; folders are created.
  std::filesystem::path file(std::string_view name, std::string_view content);
  // Makes a sub-folder and returns its path.
  std::filesystem::path folder(std::string_view name);

  static std::vector<xbase::FieldDef> defs(const std::vector<Field>& fields);

 private:
  std::filesystem::path folder_;
};

}  // namespace tessarine::support
