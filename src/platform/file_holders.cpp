/*
 * Finds the other processes that hold an flock() lock on a file by matching its device and inode
 * against /proc/locks, then names each through its own /proc entry.
 */
#include "platform/file_holders.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace tessarine::platform {

std::vector<std::string> file_holders(const std::filesystem::path& file) {
  std::vector<std::string> out;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return out;
  // /proc/locks names each lock's file as major:minor:inode, the device numbers in hex.
  char id[64];
  std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  std::set<long> seen;
  std::string line;
  while (std::getline(locks, line)) {
    // "1: FLOCK  ADVISORY  READ 7443 fe:00:10968237 0 EOF"; a waiting lock's line begins "1: ->".
    std::istringstream in(line);
    std::string n, kind, mode, access, where;
    long pid = 0;
    if (!(in >> n >> kind)) continue;
    if (kind == "->") continue;
    // POSIX record locks are listed under another kind and are passed over here.
    if (kind != "FLOCK" || !(in >> mode >> access >> pid >> where) || where != id) continue;
    // Leaves out this process itself, and names a process with several locks on the file once.
    if (pid <= 0 || pid == ::getpid() || !seen.insert(pid).second) continue;
    std::error_code ec;
    // The exe link can be unreadable, for instance for another user's process; the short name in
    // comm then serves instead.
    auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    std::string name = ec ? std::string() : exe.filename().string();
    if (name.empty()) {
      std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
      std::getline(comm, name);
    }
    out.push_back((name.empty() ? std::string("a program") : name) + " (process " + std::to_string(pid) + ")");
  }
  return out;
}

}  // namespace tessarine::platform
