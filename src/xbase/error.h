// The one error the table engine throws: a file that cannot be read or written as asked (a
// truncated or foreign file, a memo pointer past the end, a write refused), its message naming
// the file.
#pragma once

#include <stdexcept>

namespace tessarine::xbase {

class XbaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tessarine::xbase
