// "End the program": thrown where a routine ends the whole run (a missing installation, an
// import whose page is missing). Only the caller of the entry program catches it.
#pragma once

#include <stdexcept>
#include <string>

namespace tessarine::common {

class EndProgram : public std::runtime_error {
 public:
  explicit EndProgram(const std::string& why = "end of program", int status = 1)
      : std::runtime_error(why), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

}  // namespace tessarine::common
