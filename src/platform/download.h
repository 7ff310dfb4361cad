// The blocking download of one address to one file. Only http, https and file addresses are
// fetched. The file is written under a temporary name beside the target and renamed only when
// the whole body arrived, so a failed download never leaves a partial or stale-looking file.
#pragma once

#include <filesystem>
#include <string>

namespace tessarine::platform {

struct DownloadOptions {
  long connect_timeout_ms = 15000;
  long timeout_ms = 300000;  // the whole transfer
};

struct DownloadResult {
  int code = 0;          // 0: success; otherwise the transfer library's error number
  long http_status = 0;  // the server's status, when there was one
  std::string message;   // why it failed, for a message box or a log
  bool ok() const { return code == 0; }
};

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
