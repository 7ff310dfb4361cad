#include "platform/file_mode.h"

#include <sys/stat.h>

#include <fstream>
#include <mutex>
#include <string>

namespace tessarine::platform {

namespace {

// The umask as the kernel reports it. Setting it to read it back would, for that moment, give
// files that another thread creates the wrong mode.
mode_t read_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) != 0) continue;
    try {
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8)) & 0777;
    } catch (const std::exception&) {
      break;
    }
  }
  static std::mutex once;
  std::lock_guard<std::mutex> lock(once);
  mode_t m = ::umask(022);
  ::umask(m);
  return m;
}

}  // namespace

mode_t usual_file_mode() { return 0666 & ~read_umask(); }

bool give_usual_mode(int fd) { return ::fchmod(fd, usual_file_mode()) == 0; }

bool give_usual_mode(const std::filesystem::path& file) { return ::chmod(file.c_str(), usual_file_mode()) == 0; }

}  // namespace tessarine::platform
