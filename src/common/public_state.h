// The program's public variables, declared by the entry program and read by templates, page
// methods and later routines through the named-variable store.
#pragma once

#include <filesystem>
#include <string>

#include "platform/variables.h"

namespace tessarine::common {

struct PublicState {
  // The store that templates and page scopes see: mcache, mnewtab, mhomepath, mcachepath and
  // whatever later routines declare.
  platform::Variables vars;

  // The same folders as real paths, for code. The variables hold them in single quotes, the
  // form that templates paste into their expressions.
  std::filesystem::path home;
  std::filesystem::path cache;

  // Declares the entry program's variables: mcache "X" (it begins no address, so the first
  // download is never skipped), mnewtab false, mhomepath and mcachepath empty.
  void declare();
  void set_newtab(bool on);
  // Sets the home folder, its cache folder, and their quoted forms.
  void set_home(const std::filesystem::path& folder);
};

// A text in single quotes, as the templates expect their path variables.
std::string single_quoted(const std::string& text);

}  // namespace tessarine::common
