// The Strong's number pages, reached by the links that page templates write: the number's own
// page, its usage page, and the New and Old Testament verses whose tagged text uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "reader/controls.h"

namespace tessarine::xbase {
class Session;
class Table;
}  // namespace tessarine::xbase
namespace tessarine::platform {
class PageEngine;
}

namespace tessarine::reader {

class MainWindow;

// The verse pages offer to keep this many verses when they find more.
inline constexpr std::size_t kStrongCap = 500;
// The first book of the New Testament in `bookseq`.
inline constexpr long long kFirstNewTestamentBook = 48;

struct StrongPages {
  // Links STRONGID, STRONGUSEID, STRONGOT and STRONGNT (value: a Strong's number).
  void showstrongform(MainWindow& window, const std::string& value);
  void showstronguseform(MainWindow& window, const std::string& value);
  void showstrongotform(MainWindow& window, const std::string& value);
  void showstrongntform(MainWindow& window, const std::string& value);

  // The verse list of `strongtest` (HTML), from its first row.
  std::string buildstronglist(MainWindow& window);

 private:
  void number_page(MainWindow& window, const std::string& value, const char* template_name);
  void verse_page(MainWindow& window, const std::string& value, bool new_testament);
};

// How the tagged texts write a number: "<25>", or "(25)" for the numbers whose rtype is "T".
std::string strong_tag(std::string_view digits, std::string_view rtype);

// A tagged verse as HTML: the words escaped, each number a link to its number page.
std::string strong_links(std::string_view tagged);

// Registers `strongtext(linkparid)` with the page engine: the tagged text of that verse with its
// numbers as links, or "" when the verse has no tagged text. Section pages call it per verse.
void register_strong_functions(platform::PageEngine& engine, xbase::Session& session);

}  // namespace tessarine::reader
