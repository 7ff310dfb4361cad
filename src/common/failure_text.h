// What a person reads when a program cannot go on: the engine's own words (which file, what is
// wrong) and then what they can do about it, so that someone who started the program from the
// desktop's menu is not left with a window that vanished.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tessarine::common {

// An error whose thrower knows best what the person can do (a folder that holds no library).
class AdvisedError : public std::runtime_error {
 public:
  AdvisedError(const std::string& what, std::string advice) : std::runtime_error(what), advice_(std::move(advice)) {}
  const std::string& advice() const { return advice_; }

 private:
  std::string advice_;
};

// What the person can do about an error that ends `program` (its command, "tessarine" or
// "tessarine-navigator"): free some space, make the folder writable, close the other program,
// or start with another library.
std::string what_to_do(const std::exception& e, std::string_view program);

// For an error about a table in use: "It is open in tessarine-navigator (process 1234)." naming
// the programs that hold it; empty for any other error, or when none can be told.
std::string who_holds(const std::exception& e);

// The error's words, a blank line, and what to do (UTF-8, as the engine's paths are).
std::string ending_text(const std::exception& e, std::string_view program);

}  // namespace tessarine::common
