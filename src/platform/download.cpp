/*
 * Fetches one address into one file with libcurl, driving the transfer in short turns so that
 * stalls and cancellation are noticed between them. libcurl hands what arrives to write_body and
 * read_header, which share one Sink: the first fills a temporary file, and both stamp the time
 * that the loop in download() measures a stall from. A finished body is synced, closed and renamed
 * over the target; after a failure the temporary file is removed and cause() turns the code into
 * words. Codes are CURLcode values, so a file error after a good transfer is reported as
 * CURLE_WRITE_ERROR.
 */
#include "platform/download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>

#include "platform/file_mode.h"
#include "platform/sites.h"

namespace tessarine::platform {

namespace {

using Clock = std::chrono::steady_clock;

// call_once makes other threads wait until the first one has finished the set-up, so no handle is
// created before libcurl is ready.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Shared by the two callbacks and the loop in download(). It does not own fd: download() opens and
// closes it.
struct Sink {
  int fd = -1;
  bool failed = false;
  Clock::time_point last_byte{};  // when the server last sent anything (head or body)
  std::string status_line;        // the last "HTTP/1.1 404 Not Found" the server sent
};

// libcurl takes a return value other than the size offered as a failure, so this returns the whole
// total or 0.
size_t write_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t total = size * count;
  sink->last_byte = Clock::now();
  size_t done = 0;
  // write() may take fewer bytes than offered, so it is repeated from where it stopped; an
  // interrupted call is tried again.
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

// libcurl calls this with one complete header line at a time. After a redirect the next response
// brings its own status line, which replaces the one before.
size_t read_header(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t total = size * count;
  sink->last_byte = Clock::now();
  // The data has no terminating zero, so the length must be given.
  std::string line(data, total);
  if (line.rfind("HTTP/", 0) == 0) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    sink->status_line = line;
  }
  return total;
}

struct CurlHandle {
  CURL* h = curl_easy_init();
  ~CurlHandle() {
    if (h) curl_easy_cleanup(h);
  }
};

struct MultiHandle {
  CURLM* m = curl_multi_init();
  ~MultiHandle() {
    if (m) curl_multi_cleanup(m);
  }
};

// Whole seconds are written without a fraction: 30000 gives "30 s", 1500 gives "1.5 s".
std::string seconds_text(long ms) {
  char buf[32];
  if (ms % 1000 == 0)
    std::snprintf(buf, sizeof buf, "%ld s", ms / 1000);
  else
    std::snprintf(buf, sizeof buf, "%.1f s", ms / 1000.0);
  return buf;
}

// An unlisted status gives an empty text, and status_text then shows the number alone.
const char* standard_reason(long status) {
  switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
  }
}

// "404 Not Found": the status and the server's own words for it (HTTP/2 sends none: then the
// usual words for the status).
std::string status_text(long status, const std::string& status_line) {
  std::string reason;
  std::size_t sp = status_line.find(' ');
  if (sp != std::string::npos) {
    // In "HTTP/1.1 404 Not Found" the spaces at 8 and 12 enclose the status, and the reason is
    // what follows the second.
    std::size_t sp2 = status_line.find(' ', sp + 1);
    if (sp2 != std::string::npos) reason = status_line.substr(sp2 + 1);
  }
  while (!reason.empty() && std::isspace(static_cast<unsigned char>(reason.back()))) reason.pop_back();
  if (reason.empty()) reason = standard_reason(status);
  std::string out = std::to_string(status);
  if (!reason.empty()) out += " " + reason;
  return out;
}

// The cause of a failed transfer in words.
std::string cause(CURLcode rc, long status, const Sink& sink, bool connected, const DownloadOptions& options,
                  long os_errno, const char* detail) {
  switch (rc) {
    case CURLE_HTTP_RETURNED_ERROR: return status_text(status, sink.status_line);
    // This code comes both from libcurl's connect limit and from the stall check in download();
    // whether a connection was made tells the two apart.
    case CURLE_OPERATION_TIMEDOUT:
      return connected ? "no answer for " + seconds_text(options.stall_ms)
                       : "no connection within " + seconds_text(options.connect_timeout_ms);
    case CURLE_COULDNT_CONNECT:
      // With no system error recorded (0) there is nothing for strerror to explain, so it gets the
      // plain wording too.
      if (os_errno == ECONNREFUSED || os_errno == 0) return "connection refused";
      return std::string("the server cannot be reached (") + std::strerror(static_cast<int>(os_errno)) + ")";
    case CURLE_COULDNT_RESOLVE_HOST: return "the host name is not known";
    case CURLE_COULDNT_RESOLVE_PROXY: return "the proxy's host name is not known";
    case CURLE_TOO_MANY_REDIRECTS: return "too many redirects";
    case CURLE_PARTIAL_FILE: return "the transfer was cut short";
    case CURLE_GOT_NOTHING: return "the server closed the connection without an answer";
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR: return "the connection was broken";
    case CURLE_UNSUPPORTED_PROTOCOL: return "only http and https addresses are fetched";
    case CURLE_URL_MALFORMAT: return "the address is not well formed";
    case CURLE_FILE_COULDNT_READ_FILE: return "the file is not there";
    case CURLE_ABORTED_BY_CALLBACK: return "cancelled";
    case CURLE_PEER_FAILED_VERIFICATION: return "the server's certificate cannot be trusted";
    case CURLE_SSL_CONNECT_ERROR: return "the secure connection failed";
    default: break;
  }
  // libcurl's message for this very transfer is more exact than the general text for the code, but
  // the buffer may be empty.
  if (detail && detail[0]) return detail;
  return curl_easy_strerror(rc);
}

}  // namespace

std::string address_host(const std::string& address) {
  std::size_t at = address.find("://");
  if (at == std::string::npos) return {};
  std::string rest = address.substr(at + 3);
  // The path is cut off before the "@" is looked for, so an "@" in a path or query is not taken
  // for the end of a user name.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (std::size_t user = rest.rfind('@'); user != std::string::npos) rest = rest.substr(user + 1);
  // The unsigned char parameter matters: tolower is undefined for negative values other than EOF.
  std::transform(rest.begin(), rest.end(), rest.begin(), [](unsigned char c) { return std::tolower(c); });
  return rest;
}

DownloadOptions download_options(const std::filesystem::path& home_folder) {
  DownloadOptions options;
  if (std::optional<std::string> stall = site_setting(home_folder, "stall")) {
    try {
      // Fractions count: "2.5" becomes 2500 ms. stod also takes a number followed by other text,
      // and throws when there is none at the start.
      double seconds = std::stod(*stall);
      // A setting of nothing or less would fail every download at once.
      if (std::isfinite(seconds) && seconds > 0 && seconds < 86400) options.stall_ms = std::lround(seconds * 1000);
    } catch (const std::exception&) {
      // Not a number: the default stands.
    }
  }
  return options;
}

DownloadResult CurlDownloader::download(const std::string& address, const std::filesystem::path& target) {
  global_init();
  DownloadResult result;
  // A path that ends in a slash has an empty file name and is refused here as well.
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
  // mkstemp replaces the six X in place, so from here on pattern holds the name of the file it
  // created.
  sink.fd = ::mkstemp(pattern.data());
  if (sink.fd < 0) {
    result.code = CURLE_WRITE_ERROR;
    result.message = "cannot write in " + folder.string() + ": " + std::strerror(errno);
    return result;
  }
  const std::string temp = pattern;
  // mkstemp makes the file private; the page is an ordinary file of the library's.
  give_usual_mode(sink.fd);

  CurlHandle curl;
  MultiHandle multi;
  // Stands as the result when a handle could not be made or the loop breaks on a
  // curl_multi_perform error.
  CURLcode rc = CURLE_FAILED_INIT;
  bool connected = false;
  long os_errno = 0;
  char error[CURL_ERROR_SIZE] = {0};
  if (curl.h && multi.m) {
    curl_easy_setopt(curl.h, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl.h, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // Narrower than the line above: a file address may be asked for directly, but a server cannot
    // redirect the download to one.
    curl_easy_setopt(curl.h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.h, CURLOPT_MAXREDIRS, 10L);
    // Without this an HTTP error page would count as a good body and replace the target.
    curl_easy_setopt(curl.h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl.h, CURLOPT_CONNECTTIMEOUT_MS, options_.connect_timeout_ms);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(curl.h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.h, CURLOPT_USERAGENT, "Tessarine/0.1");
    curl_easy_setopt(curl.h, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(curl.h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl.h, CURLOPT_HEADERFUNCTION, read_header);
    curl_easy_setopt(curl.h, CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(curl.h, CURLOPT_ERRORBUFFER, error);
    curl_multi_add_handle(multi.m, curl.h);

    // The transfer runs in short turns, so that the stall limit is measured from the last byte
    // (not from the start) and the caller can stop it at any time.
    Clock::time_point connected_at{};
    const auto stall = std::chrono::milliseconds(options_.stall_ms);
    bool done = false;
    while (!done) {
      int running = 0;
      if (curl_multi_perform(multi.m, &running) != CURLM_OK) break;
      if (running == 0) {
        int queued = 0;
        // The outcome of the transfer is found only in this message queue; curl_multi_perform
        // reports just the state of the multi handle.
        while (CURLMsg* msg = curl_multi_info_read(multi.m, &queued))
          if (msg->msg == CURLMSG_DONE) rc = msg->data.result;
        done = true;
        break;
      }
      if (options_.cancelled && options_.cancelled()) {
        rc = CURLE_ABORTED_BY_CALLBACK;
        result.cancelled = true;
        break;
      }
      curl_off_t connect_time = 0;
      curl_easy_getinfo(curl.h, CURLINFO_CONNECT_TIME_T, &connect_time);
      Clock::time_point now = Clock::now();
      // The connect time stays 0 until a connection is made, so until then only libcurl's connect
      // limit applies.
      if (connect_time > 0 && !connected) {
        connected = true;
        connected_at = now;
      }
      // Before the first byte last_byte is still the clock's zero point, so the later of the two
      // times is used. With a 30 s limit, a connection at 2 s and a last byte at 10 s, the
      // transfer fails just after 40 s.
      if (connected && now - std::max(connected_at, sink.last_byte) > stall) {
        rc = CURLE_OPERATION_TIMEDOUT;
        break;
      }
      // Returns early on network activity and after 50 ms at the latest, which keeps the cancel
      // and stall checks running on a silent connection.
      curl_multi_poll(multi.m, nullptr, 0, 50, nullptr);
    }
    // Asked again because a quick transfer can end within a turn, before the loop has seen the
    // connection.
    curl_off_t connect_time = 0;
    curl_easy_getinfo(curl.h, CURLINFO_CONNECT_TIME_T, &connect_time);
    connected = connected || connect_time > 0;
    curl_easy_getinfo(curl.h, CURLINFO_RESPONSE_CODE, &result.http_status);
    curl_easy_getinfo(curl.h, CURLINFO_OS_ERRNO, &os_errno);
    char* effective = nullptr;
    curl_easy_getinfo(curl.h, CURLINFO_EFFECTIVE_URL, &effective);
    // The text belongs to the curl handle, so it is copied while the handle still lives.
    if (effective) result.final_address = effective;
    curl_multi_remove_handle(multi.m, curl.h);
  }

  bool ok = rc == CURLE_OK && !sink.failed;
  // Synced before the rename, so that after a crash the target's name does not stand for a body
  // that never reached the disk.
  if (ok && ::fsync(sink.fd) != 0) ok = false;
  // Closed on every outcome, or the descriptor would leak; close can also report a late write
  // error.
  if (::close(sink.fd) != 0) ok = false;
  std::string write_error;
  if (ok) {
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
      ok = false;
      write_error = "cannot write " + target.string() + ": " + ec.message();
    }
  } else if (rc == CURLE_OK || rc == CURLE_WRITE_ERROR) {
    // Covers a failed write, sync or close. For other codes write_error stays empty and cause()
    // supplies the words.
    write_error = "cannot write in " + folder.string();
  }
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    // A failed sync, close or rename leaves rc at CURLE_OK, which would read as success.
    result.code = rc == CURLE_OK ? CURLE_WRITE_ERROR : static_cast<int>(rc);
    result.message = !write_error.empty()
                         ? write_error
                         : cause(static_cast<CURLcode>(result.code), result.http_status, sink, connected, options_,
                                 os_errno, error);
  }
  return result;
}

// Passes on the code alone; the message, status and final address are dropped.
int download_to_file(const std::string& address, const std::filesystem::path& target, const DownloadOptions& options) {
  return CurlDownloader(options).download(address, target).code;
}

// Built on the first call with the default options: a 30 s stall limit and no way to cancel.
Downloader& system_downloader() {
  static CurlDownloader downloader;
  return downloader;
}

}  // namespace tessarine::platform
