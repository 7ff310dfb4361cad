#include "support/fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "xbase/table.h"

namespace tessarine::support {

namespace fs = std::filesystem;

namespace {

// CTest runs each test in a process of its own, many at once, and the program's scratch files
// (the downloaded page, the text cut from it) have fixed names in the user's scratch folder.
// Each test process therefore gets a scratch folder of its own, so that two tests never read
// each other's page.
struct PrivateScratch {
  fs::path folder;
  PrivateScratch() {
    std::string tmpl = (fs::temp_directory_path() / "tessarine-run-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return;
    folder = tmpl;
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  }
  ~PrivateScratch() {
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
  }
};
const PrivateScratch private_scratch;

}  // namespace

TempLibrary::TempLibrary() {
  std::string tmpl = (fs::temp_directory_path() / "tessarine-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
  folder_ = tmpl;
}

TempLibrary::~TempLibrary() {
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

std::vector<xbase::FieldDef> TempLibrary::defs(const std::vector<Field>& fields) {
  std::vector<xbase::FieldDef> out;
  for (const auto& f : fields) {
    xbase::FieldDef d;
    d.name = f.name;
    d.type = static_cast<xbase::FieldType>(f.type);
    d.width = f.width;
    d.decimals = f.decimals;
    if (d.width == 0 && (f.type == 'C')) d.width = 10;
    if (d.width == 0 && (f.type == 'N' || f.type == 'F')) d.width = 10;
    out.push_back(d);
  }
  return out;
}

fs::path TempLibrary::table(std::string_view name, const std::vector<Field>& fields, const Rows& rows,
                            const std::vector<std::size_t>& deleted) {
  fs::path p = folder_ / std::string(name);
  if (!p.has_extension()) p += ".dbf";
  auto t = xbase::Table::create(p, defs(fields));
  t->append_rows(rows);
  for (std::size_t r : deleted) t->set_deleted(r, true);
  return t->path();
}

fs::path TempLibrary::file(std::string_view name, std::string_view content) {
  fs::path p = folder_ / std::string(name);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
  return p;
}

fs::path TempLibrary::folder(std::string_view name) {
  fs::path p = folder_ / std::string(name);
  fs::create_directories(p);
  return p;
}

}  // namespace tessarine::support
