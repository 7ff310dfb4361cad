/*
 * Downloads from a small HTTP server on its own thread and from file addresses, then checks the
 * result code, the target's bytes and what the folder holds. The server picks its reply by path,
 * so a test chooses success or a kind of failure through the address alone. One test covers whole
 * transfers, another runs a table of failures against both a new and an existing target, and the
 * last uses a folder that does not exist.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/download.h"
#include "support/fixture.h"

namespace tessarine::platform {
namespace {

namespace fs = std::filesystem;

// A loopback HTTP server for one test: "/page.htm" is served whole, "/cut.htm" promises more
// than it sends, "/slow.htm" never answers, everything else is 404.
class LoopbackServer {
 public:
  // The port is left at zero, so the system picks a free one and getsockname reads it back for
  // url(). The socket listens before the thread starts, so a client that connects early waits in
  // the queue instead of being refused.
  LoopbackServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(fd_, 8);
    thread_ = std::thread([this] { serve(); });
  }
  // The shutdown wakes a thread blocked in accept, which then returns an error and ends serve().
  // The held connections are closed after the join because the server thread adds to held_ without
  // a lock.
  ~LoopbackServer() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
    for (int c : held_) ::close(c);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // The bytes 0x93 and 0x94 are not valid UTF-8 here, so a download that re-encoded the text would
  // fail the comparison.
  static constexpr const char* kBody = "<html><body>Paragraph 1 \x93quoted\x94</body></html>";

 private:
  void serve() {
    while (!stop_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buf[2048];
      ssize_t n = ::recv(c, buf, sizeof buf - 1, 0);
      std::string req(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
      // Skips the four characters of "GET " and stops at the next space: in "GET /page.htm
      // HTTP/1.1" that space is at 13, so 9 characters are taken.
      std::string path = req.substr(4, req.find(' ', 4) - 4);
      std::string body = kBody, head;
      if (path == "/page.htm") {
        head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
      } else if (path == "/cut.htm") {
        // The short body follows as usual and the connection closes, so the client sees the
        // transfer end far below 100000 bytes.
        head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n";
      } else if (path == "/slow.htm") {
        held_.push_back(c);  // kept open without a word until the server goes
        continue;
      } else {
        body = "<html>Not Found</html>";
        head = "HTTP/1.1 404 Not Found\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
      }
      std::string reply = head + "Connection: close\r\n\r\n" + body;
      ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
      ::close(c);
    }
  }
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> held_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Binds to a port the system picks, notes its number and closes the socket without listening, so a
// connection there is refused.
int refused_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);  // nobody listens there now
  return ntohs(a.sin_port);
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Only the target itself may be in the folder afterwards: no temporary file is ever left.
std::vector<std::string> names(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  return out;
}

TEST(Download, FetchesAWholePageUnderItsName) {
  LoopbackServer server;
  support::TempLibrary lib;
  fs::path target = lib.path("page.htm");
  EXPECT_EQ(download_to_file(server.url("/page.htm"), target), 0);
  EXPECT_EQ(read(target), LoopbackServer::kBody);
  EXPECT_EQ(names(lib.folder()), (std::vector<std::string>{"page.htm"}));

  // The page just fetched serves as the source of a file address, which must go through the same
  // function.
  fs::path copy = lib.path("copy.htm");
  EXPECT_EQ(download_to_file("file://" + target.string(), copy), 0);
  EXPECT_EQ(read(copy), LoopbackServer::kBody);
}

TEST(Download, FailuresLeaveNoFileAndKeepAnOlderOne) {
  LoopbackServer server;
  support::TempLibrary lib;
  DownloadOptions quick;
  quick.connect_timeout_ms = 2000;
  // The /slow.htm connection is accepted but never answered, so this limit ends that case, not the
  // connect limit.
  quick.timeout_ms = 400;
  CurlDownloader downloader(quick);
  struct Case {
    std::string address;
    int code;
  };
  // The numbers are libcurl's result codes, which the downloader passes on in code.
  const Case cases[] = {
      {server.url("/missing.htm"), 22},                                          // HTTP error
      {server.url("/cut.htm"), 18},                                              // body cut short
      {server.url("/slow.htm"), 28},                                             // time-out
      {"http://127.0.0.1:" + std::to_string(refused_port()) + "/page.htm", 7},  // refused
      {"file://" + lib.path("nosuch.htm").string(), 37},                        // missing file
      {"ftp://127.0.0.1/page.htm", 1},                                           // other schemes
      {"scp://127.0.0.1/etc/passwd", 1},
  };
  for (const auto& c : cases) {
    fs::path target = lib.path("new.htm");
    DownloadResult r = downloader.download(c.address, target);
    EXPECT_EQ(r.code, c.code) << c.address << ": " << r.message;
    EXPECT_FALSE(r.message.empty()) << c.address;
    EXPECT_TRUE(names(lib.folder()).empty()) << c.address;

    // The second half repeats the failure over an existing file, whose content must survive. It is
    // removed afterwards because the next round expects an empty folder.
    fs::path old = lib.file("old.htm", "kept");
    EXPECT_NE(downloader.download(c.address, old).code, 0);
    EXPECT_EQ(read(old), "kept") << c.address;
    fs::remove(old);
  }
  EXPECT_EQ(downloader.download(server.url("/missing.htm"), lib.path("x.htm")).http_status, 404);
}

TEST(Download, AMissingFolderIsAFailureNotACrash) {
  LoopbackServer server;
  support::TempLibrary lib;
  EXPECT_NE(download_to_file(server.url("/page.htm"), lib.path("no/such/folder/page.htm")), 0);
  // The missing folders must not be created on the way to the failure.
  EXPECT_FALSE(fs::exists(lib.path("no")));
}

}  // namespace
}  // namespace tessarine::platform
