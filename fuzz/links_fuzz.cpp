// The link parsers on any address a page may hold: the reader's "lnkx://" links with their
// numbers, and the navigator's report links with their keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "navigator/report_dispatch.h"
#include "reader/link_dispatch.h"

using namespace tessarine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view address(reinterpret_cast<const char*>(data), size);
  reader::ParsedLink link = reader::parse_link(address);
  (void)reader::link_number(link.value);
  (void)reader::link_number(address);
  if (auto report = navigator::parse_report_link(address)) (void)navigator::key_number(report->key);
  (void)navigator::key_number(address);
  // A report link made by the program reads back as it was made.
  const long long code = static_cast<long long>(size % 1000);
  auto back = navigator::parse_report_link(navigator::report_link(code, address));
  if (!back || back->code != code || back->key != address) std::abort();
  return 0;
}
