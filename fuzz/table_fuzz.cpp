// The table engine on a table file and memo file made of the input: open, read every row, field
// and memo, then write a value into each field, append, delete and pack. Any failure must be a
// clean XbaseError; a crash, a leak or undefined behaviour is a fault.
//
// Input: two bytes (little-endian) giving the table file's length, the table file, then the
// memo file (none when nothing follows).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "xbase/table.h"

using namespace tessarine;

namespace {

void write(const std::filesystem::path& p, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Rows read and written per input: enough for every path, few enough to keep each run quick.
constexpr std::size_t kRows = 64;

void exercise(const std::filesystem::path& dbf) {
  auto t = xbase::Table::open(dbf, xbase::OpenMode::Exclusive);
  const std::size_t fields = t->fields().size();
  const std::size_t n = std::min(t->record_count(), kRows);
  for (std::size_t r = 1; r <= n; ++r) {
    (void)t->deleted(r);
    for (std::size_t f = 0; f < fields; ++f) (void)t->get(r, static_cast<int>(f)).text();
  }
  if (n > 0) {
    for (std::size_t f = 0; f < fields; ++f) {
      try {
        t->put(1, static_cast<int>(f), xbase::Value("12 fuzz"));
        (void)t->get(1, static_cast<int>(f)).text();
      } catch (const xbase::XbaseError&) {
      }
    }
    t->set_deleted(n, true);
  }
  std::size_t r = t->append_blank();
  (void)t->get(r, 0).text();
  t->pack();
  for (std::size_t k = 1; k <= std::min(t->record_count(), kRows); ++k)
    for (std::size_t f = 0; f < fields; ++f) (void)t->get(k, static_cast<int>(f)).text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t dbf_size = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
  const auto& folder = fuzz::scratch_folder();
  const auto dbf = folder / "t.dbf", fpt = folder / "t.fpt";
  std::error_code ec;
  std::filesystem::remove(fpt, ec);
  write(dbf, data + 2, dbf_size);
  if (size > 2 + dbf_size) write(fpt, data + 2 + dbf_size, size - 2 - dbf_size);
  try {
    exercise(dbf);
  } catch (const xbase::XbaseError&) {
  }
  return 0;
}
