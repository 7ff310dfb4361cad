// The links of the program's own scheme inside generated pages: "lnkx://", a kind, "/", a value.
// The window's before-navigate event turns each into a page method and cancels the navigation.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tessarine::reader {

class MainWindow;

struct LinkKind {
  const char* key;     // compared with the link's kind in upper case, as far as the key reaches
  bool browse_first;   // the Writings tab is laid out for browsing before the handler runs
  void (*handler)(MainWindow& window, const std::string& value);
};

// The twenty kinds, in the order they are tried.
extern const std::array<LinkKind, 20> kLinkKinds;

struct ParsedLink {
  bool ours = false;             // the address begins with "lnkx://" in any case
  std::string kind;              // upper case; empty when no "/" follows it
  std::string value;             // all after the last "/"
  const LinkKind* row = nullptr; // the kind's row, or nullptr
};

ParsedLink parse_link(std::string_view address);

// A handler's id: the value URL-decoded, then its leading numeric value (0 when it does not
// begin with a number, xbase::kNoNumber, which no row holds, when it is beyond a number's range).
long long link_number(std::string_view value);

}  // namespace tessarine::reader
