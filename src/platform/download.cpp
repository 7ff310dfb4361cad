/*
 * Streams a response body through a callback into a uniquely named temporary file, then flushes,
 * closes and renames it, in that order. A failure once that file exists removes it and comes back
 * as a nonzero code with a message. The one-call function and the shared instance both use this
 * same path.
 */
#include "platform/download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>

namespace tessarine::platform {

namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  int fd = -1;
  bool failed = false;
};

size_t write_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t total = size * count;
  size_t done = 0;
  // A write may take fewer bytes than asked, so the loop goes on from what is done; an interrupted
  // call is repeated.
  while (done < total) {
    ssize_t n = ::write(sink->fd, data + done, total - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      sink->failed = true;
      return 0;  // makes the transfer fail with a write error
    }
    done += static_cast<size_t>(n);
  }
  return total;
}

struct CurlHandle {
  CURL* h = curl_easy_init();
  ~CurlHandle() {
    if (h) curl_easy_cleanup(h);
  }
};

}  // namespace

DownloadResult CurlDownloader::download(const std::string& address, const std::filesystem::path& target) {
  global_init();
  DownloadResult result;
  // A path such as "media/" names a folder but no file, so there would be nothing to rename to.
  if (target.empty() || target.filename().empty()) {
    result.code = CURLE_WRITE_ERROR;
    result.message = "no file to download to";
    return result;
  }

  // The body goes to a hidden temporary file beside the target, so the rename is atomic and an
  // interrupted or failed transfer leaves the target as it was.
  std::filesystem::path folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  std::string pattern = (folder / ("." + target.filename().string() + ".part-XXXXXX")).string();
  Sink sink;
  sink.fd = ::mkstemp(pattern.data());
  if (sink.fd < 0) {
    result.code = CURLE_WRITE_ERROR;
    result.message = "cannot write in " + folder.string() + ": " + std::strerror(errno);
    return result;
  }
  // mkstemp has replaced the X's in place, so the pattern now holds the real file name.
  const std::string temp = pattern;

  CurlHandle curl;
  CURLcode rc = CURLE_FAILED_INIT;
  char error[CURL_ERROR_SIZE] = {0};
  if (curl.h) {
    curl_easy_setopt(curl.h, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl.h, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // Narrower than the list above: a web server must not redirect the transfer to a local file.
    curl_easy_setopt(curl.h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.h, CURLOPT_MAXREDIRS, 10L);
    // Without this a 404's error page would count as a delivered body and replace the target.
    curl_easy_setopt(curl.h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl.h, CURLOPT_CONNECTTIMEOUT_MS, options_.connect_timeout_ms);
    curl_easy_setopt(curl.h, CURLOPT_TIMEOUT_MS, options_.timeout_ms);
    curl_easy_setopt(curl.h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.h, CURLOPT_USERAGENT, "Tessarine/0.1");
    curl_easy_setopt(curl.h, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(curl.h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl.h, CURLOPT_ERRORBUFFER, error);
    rc = curl_easy_perform(curl.h);
    curl_easy_getinfo(curl.h, CURLINFO_RESPONSE_CODE, &result.http_status);
  }

  bool ok = rc == CURLE_OK && !sink.failed;
  // The data is flushed before the rename, or a crash could leave the target's name on incomplete
  // content.
  if (ok && ::fsync(sink.fd) != 0) ok = false;
  // Runs after a failure too, so the descriptor is not leaked; an error reported only here still
  // counts.
  if (::close(sink.fd) != 0) ok = false;
  if (ok) {
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
      ok = false;
      rc = CURLE_WRITE_ERROR;
      std::snprintf(error, sizeof error, "%s", ec.message().c_str());
    }
  }
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    // A failed flush or close leaves the transfer's own code at CURLE_OK, which would read as
    // success.
    result.code = rc == CURLE_OK ? CURLE_WRITE_ERROR : static_cast<int>(rc);
    result.message = error[0] ? error : curl_easy_strerror(static_cast<CURLcode>(result.code));
  }
  return result;
}

int download_to_file(const std::string& address, const std::filesystem::path& target, const DownloadOptions& options) {
  return CurlDownloader(options).download(address, target).code;
}

Downloader& system_downloader() {
  static CurlDownloader downloader;
  return downloader;
}

}  // namespace tessarine::platform
