// The blocking download of one address to one file. Only http, https and file addresses are
// fetched. The file is written under a temporary name beside the target and renamed only when
// the whole body arrived, so a failed download never leaves a partial or stale-looking file.
//
// A download fails on a stall, not on a clock: once connected, a server that sends no byte for
// the stall limit has failed, while a transfer that keeps moving may take as long as it needs.
// Connecting has a limit of its own. A caller may stop a transfer while it runs (Cancel).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace tessarine::platform {

struct DownloadOptions {
  static constexpr long kDefaultStallMs = 30000;
  long connect_timeout_ms = 15000;
  long stall_ms = kDefaultStallMs;  // no byte for this long after connecting is a failure
  // Asked several times a second while the transfer runs or waits; true stops it.
  std::function<bool()> cancelled;
};

// The download options of a library: the stall limit is the setting "stall" of the home
// folder's sites table (seconds, 30 when it is not set).
DownloadOptions download_options(const std::filesystem::path& home_folder);

struct DownloadResult {
  int code = 0;          // 0: success; otherwise the transfer library's error number
  long http_status = 0;  // the server's status, when there was one
  // Why it failed, in words a person can act on: "404 Not Found", "no answer for 30 s",
  // "connection refused", "too many redirects", "the host name is not known", ...
  std::string message;
  // The address the body came from after redirects (empty when nothing was fetched).
  std::string final_address;
  bool cancelled = false;  // stopped by the caller
  bool ok() const { return code == 0; }
};

// "host" or "host:port" of an address, in lower case; empty when it has none.
std::string address_host(const std::string& address);

// The download port: the import layer calls it, tests script it.
class Downloader {
 public:
  virtual ~Downloader() = default;
  virtual DownloadResult download(const std::string& address, const std::filesystem::path& target) = 0;
};

// The real one (libcurl). A 404 or any other HTTP error is a failure, as is a refused or timed-out
// connection, a missing file:// source and any other scheme.
class CurlDownloader : public Downloader {
 public:
  explicit CurlDownloader(DownloadOptions options = {}) : options_(options) {}
  DownloadResult download(const std::string& address, const std::filesystem::path& target) override;

 private:
  DownloadOptions options_;
};

// The one-call form: returns 0 on success, as the system's download call did.
int download_to_file(const std::string& address, const std::filesystem::path& target,
                     const DownloadOptions& options = {});

// One process-wide real downloader for code that has none handed in.
Downloader& system_downloader();

}  // namespace tessarine::platform
