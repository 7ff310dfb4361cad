/*
 * Turns the exception that ends a program into words for a person, going by phrases in its message
 * unless it is an AdvisedError. ending_text puts the message before the advice from what_to_do,
 * which asks who_holds for names when a table is in use. The phrases must match the message's
 * wording exactly.
 */
#include "common/failure_text.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/file_holders.h"

namespace tessarine::common {

namespace {

// The engine puts the system's own words for a failed call into its messages.
bool says(std::string_view what, int error) { return what.find(std::strerror(error)) != std::string_view::npos; }
bool says(std::string_view what, const char* words) { return what.find(words) != std::string_view::npos; }

// The engine's words for a table another program holds, after the table's path.
constexpr const char* kInUse = ": the table is in use";

}  // namespace

std::string who_holds(const std::exception& e) {
  const std::string_view what = e.what();
  // The message must begin with the table's path, since all that stands before the phrase is
  // looked up as the file.
  const std::size_t at = what.find(kInUse);
  if (at == std::string_view::npos) return {};
  const auto holders = platform::file_holders(std::filesystem::path(std::string(what.substr(0, at))));
  if (holders.empty()) return {};
  std::string out = "It is open in ";
  // Holders a, b and c give "a, b and c"; a lone holder gets no joining word.
  for (std::size_t i = 0; i < holders.size(); ++i) out += (i == 0 ? "" : i + 1 == holders.size() ? " and " : ", ") + holders[i];
  return out + ".";
}

std::string what_to_do(const std::exception& e, std::string_view program) {
  if (const auto* advised = dynamic_cast<const AdvisedError*>(&e)) return advised->advice();
  const std::string_view what = e.what();
  const std::string another = "start the program with another library (" + std::string(program) + " FOLDER)";
  // The first match wins. strerror follows the locale, so the message must have been made under
  // the same one.
  if (says(what, ENOSPC) || says(what, EDQUOT))
    return "The disk is full. Free some space on it, then start the program again.";
  if (says(what, EROFS) || says(what, EACCES) || says(what, EPERM) || says(what, "may not be written") ||
      says(what, "open read-only"))
    return "The library's folder may not be written. Make the folder and its files writable for you, or " + another +
           ".";
  if (says(what, kInUse)) {
    const std::string holders = who_holds(e);
    return (holders.empty() ? "Another program has the table open." : holders) +
           " Wait until it has finished, or close it, then start the program again.";
  }
  // Any message that matched nothing above ends here, whatever its cause.
  return "The library is damaged or incomplete. Put the file back from a copy of the library, or " + another + ".";
}

std::string ending_text(const std::exception& e, std::string_view program) {
  return std::string(e.what()) + "\n\n" + what_to_do(e, program);
}

}  // namespace tessarine::common
