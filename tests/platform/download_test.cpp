/*
 * Checks downloads over real sockets on the loopback interface: whole pages, failures, redirects,
 * cancels, silences, file modes and the stall setting. Two servers take part: a small one defined
 * here, which answers on its own thread from a fixed set of paths, and the one from support, whose
 * paths a test registers before asking for them. The tests download into a temporary library
 * folder and then compare the result's code, message or final address with what the folder holds.
 * What a failure leaves behind matters as much as the code it gives.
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

#include <sys/stat.h>

#include <chrono>

#include "platform/download.h"
#include "platform/sites.h"
#include "support/fixture.h"
#include "support/loopback_server.h"

namespace tessarine::platform {
namespace {

namespace fs = std::filesystem;

// A loopback HTTP server for one test: "/page.htm" is served whole, "/cut.htm" promises more
// than it sends, "/slow.htm" never answers, everything else is 404.
class LoopbackServer {
 public:
  LoopbackServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The zeroed address leaves the port at 0, so the kernel picks a free one; getsockname reads
    // it back for url().
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(fd_, 8);
    // Started last, when the socket already listens: a client may connect as soon as the
    // constructor returns, and waits in the backlog until the first accept.
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    // Set before the shutdown, which makes a blocked accept return with an error on Linux, so that
    // serve() leaves its loop and the join below can finish.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // serve() appends to held_ without a lock, so the held connections are closed only after its
    // thread has ended.
    thread_.join();
    for (int c : held_) ::close(c);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // The bytes 0x93 and 0x94 are not valid UTF-8 here, so a download that re-encoded the text would
  // fail the comparison.
  static constexpr const char* kBody = "<html><body>Paragraph 1 \x93quoted\x94</body></html>";

 private:
  // Handles one connection at a time and reads each request with a single recv, which is enough
  // for the short GET requests of these tests.
  void serve() {
    while (!stop_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buf[2048];
      ssize_t n = ::recv(c, buf, sizeof buf - 1, 0);
      std::string req(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
      // Assumes a three-letter method: in "GET /page.htm HTTP/1.1" the path starts at 4 and the
      // next space is at 13, giving 9 characters.
      std::string path = req.substr(4, req.find(' ', 4) - 4);
      std::string body = kBody, head;
      if (path == "/page.htm") {
        head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
      } else if (path == "/cut.htm") {
        // The body sent is far shorter than 100000 bytes and the socket is then closed, which the
        // client sees as a transfer cut short.
        head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n";
      } else if (path == "/slow.htm") {
        held_.push_back(c);  // kept open without a word until the server goes
        // Skips the close but keeps accepting, so the cases after the silent one are still served.
        continue;
      } else {
        body = "<html>Not Found</html>";
        head = "HTTP/1.1 404 Not Found\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
      }
      // The header tells the client not to reuse a connection that is closed right after the
      // reply; MSG_NOSIGNAL keeps a client that has gone from killing the test with SIGPIPE.
      std::string reply = head + "Connection: close\r\n\r\n" + body;
      ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
      ::close(c);
    }
  }
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> held_;
  // Written by the test's thread and read by the server's, hence atomic.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Gives a port that refuses connections: the kernel assigns a free one, its number is noted while
// the socket is open, and listen is not called.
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

// A file that cannot be opened reads as an empty string, so a comparison with real content also
// fails when nothing was written.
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

  // Uses the page just fetched as the source of a file address, so it has to follow the first
  // download.
  fs::path copy = lib.path("copy.htm");
  EXPECT_EQ(download_to_file("file://" + target.string(), copy), 0);
  EXPECT_EQ(read(copy), LoopbackServer::kBody);
}

TEST(Download, FailuresLeaveNoFileAndKeepAnOlderOne) {
  LoopbackServer server;
  support::TempLibrary lib;
  DownloadOptions quick;
  quick.connect_timeout_ms = 2000;
  // This figure comes back in the expected message: 400 ms is reported as "0.4 s".
  quick.stall_ms = 400;
  CurlDownloader downloader(quick);
  // Each failure says why in words a person can act on.
  struct Case {
    std::string address;
    int code;
    std::string cause;
  };
  // The codes are libcurl's own, such as 22 for an HTTP error and 28 for a timeout; both refused
  // schemes give 1.
  const Case cases[] = {
      {server.url("/missing.htm"), 22, "404 Not Found"},
      {server.url("/cut.htm"), 18, "the transfer was cut short"},
      {server.url("/slow.htm"), 28, "no answer for 0.4 s"},  // connected, then not a byte
      {"http://127.0.0.1:" + std::to_string(refused_port()) + "/page.htm", 7, "connection refused"},
      {"file://" + lib.path("nosuch.htm").string(), 37, "the file is not there"},
      {"ftp://127.0.0.1/page.htm", 1, "only http and https addresses are fetched"},
      {"scp://127.0.0.1/etc/passwd", 1, "only http and https addresses are fetched"},
  };
  for (const auto& c : cases) {
    fs::path target = lib.path("new.htm");
    DownloadResult r = downloader.download(c.address, target);
    EXPECT_EQ(r.code, c.code) << c.address << ": " << r.message;
    EXPECT_EQ(r.message, c.cause) << c.address;
    EXPECT_TRUE(names(lib.folder()).empty()) << c.address;

    // The second attempt aims at a file that already exists, whose content must survive. It is
    // removed afterwards because the next case expects an empty folder.
    fs::path old = lib.file("old.htm", "kept");
    EXPECT_NE(downloader.download(c.address, old).code, 0);
    EXPECT_EQ(read(old), "kept") << c.address;
    fs::remove(old);
  }
  EXPECT_EQ(downloader.download(server.url("/missing.htm"), lib.path("x.htm")).http_status, 404);
}

// A server that keeps sending, however slowly, is waited for: only a silence fails a download.
TEST(Download, AMovingTransferHasNoCapAndAStallFailsWithoutWaitingLonger) {
  support::LoopbackServer server;
  support::TempLibrary lib;
  const std::string body(4000, 'x');
  server.trickle("/slow-but-moving.htm", body, 6, 300);  // 1.5 s in all, never 0.6 s silent
  server.stall("/silent.htm");
  DownloadOptions options;
  // Twice the 300 ms gap between pieces but less than half of the 1.5 s total, so a limit on the
  // whole transfer would fail here while a limit on silence does not.
  options.stall_ms = 600;
  CurlDownloader downloader(options);
  DownloadResult moving = downloader.download(server.url("/slow-but-moving.htm"), lib.path("moving.htm"));
  EXPECT_TRUE(moving.ok()) << moving.message;
  EXPECT_EQ(read(lib.path("moving.htm")), body);

  DownloadResult silent = downloader.download(server.url("/silent.htm"), lib.path("silent.htm"));
  EXPECT_EQ(silent.message, "no answer for 0.6 s");
  EXPECT_FALSE(fs::exists(lib.path("silent.htm")));
}

TEST(Download, ACancelStopsTheTransferItselfAndLeavesNoFile) {
  support::LoopbackServer server;
  support::TempLibrary lib;
  server.stall("/silent.htm");
  DownloadOptions options;  // the default 30 s stall limit: only the Cancel ends this one
  int asked = 0;
  // Says yes at the fifth question. The count checked below shows that the question is repeated
  // while the server is silent, and not put again after a yes.
  options.cancelled = [&] { return ++asked >= 5; };
  DownloadResult r = CurlDownloader(options).download(server.url("/silent.htm"), lib.path("page.htm"));
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.message, "cancelled");
  EXPECT_EQ(asked, 5);
  EXPECT_TRUE(names(lib.folder()).empty());
}

TEST(Download, RedirectsAreFollowedAndNamedAndALoopFails) {
  support::LoopbackServer server;
  support::TempLibrary lib;
  server.page("/new/page.htm", "moved here");
  server.redirect("/old/page.htm", "/new/page.htm");
  // The same server under another host name: the redirect leads to another host.
  std::string other = "http://localhost:" + server.prefix().substr(server.prefix().rfind(':') + 1);
  // The text after the last colon of the prefix carries the port over, so just the host name
  // differs.
  server.redirect("/elsewhere.htm", other + "/new/page.htm");
  server.redirect("/loop-a.htm", "/loop-b.htm");
  server.redirect("/loop-b.htm", "/loop-a.htm");
  CurlDownloader downloader;
  DownloadResult same = downloader.download(server.url("/old/page.htm"), lib.path("a.htm"));
  EXPECT_TRUE(same.ok()) << same.message;
  // The redirect was registered as a bare path, yet the final address is a full one.
  EXPECT_EQ(same.final_address, server.url("/new/page.htm"));
  DownloadResult moved = downloader.download(server.url("/elsewhere.htm"), lib.path("b.htm"));
  EXPECT_TRUE(moved.ok()) << moved.message;
  EXPECT_EQ(address_host(moved.final_address), address_host(other));
  // Gives the line above its weight: if both host names compared equal, it would prove nothing.
  EXPECT_NE(address_host(moved.final_address), address_host(server.prefix()));
  DownloadResult loop = downloader.download(server.url("/loop-a.htm"), lib.path("c.htm"));
  EXPECT_EQ(loop.message, "too many redirects");
  EXPECT_FALSE(fs::exists(lib.path("c.htm")));
}

TEST(Download, AnUnknownHostIsNamedAsSuch) {
  support::TempLibrary lib;
  DownloadOptions options;
  options.connect_timeout_ms = 10000;
  // The top-level name "invalid" is reserved and does not resolve. A resolver that fails to answer
  // gives another message, and the test is then skipped.
  DownloadResult r = CurlDownloader(options).download("http://no-such-host.invalid/page.htm", lib.path("p.htm"));
  if (r.message.starts_with("no connection")) GTEST_SKIP() << "this machine's resolver does not answer";
  EXPECT_EQ(r.message, "the host name is not known");
}

// A downloaded page is an ordinary file of the library's, not a private temporary one.
TEST(Download, APageGetsTheModeTheUmaskGives) {
  support::LoopbackServer server;
  support::TempLibrary lib;
  server.page("/page.htm", "text");
  // The umask belongs to the whole process, so it is put back before the checks. With 0666 as the
  // base, 022 leaves 0644 and 027 leaves 0640.
  mode_t before = ::umask(022);
  EXPECT_EQ(CurlDownloader().download(server.url("/page.htm"), lib.path("page.htm")).code, 0);
  ::umask(027);
  EXPECT_EQ(CurlDownloader().download(server.url("/page.htm"), lib.path("other.htm")).code, 0);
  ::umask(before);
  EXPECT_EQ(fs::status(lib.path("page.htm")).permissions() & fs::perms::all, static_cast<fs::perms>(0644));
  EXPECT_EQ(fs::status(lib.path("other.htm")).permissions() & fs::perms::all, static_cast<fs::perms>(0640));
}

TEST(DownloadSettings, TheStallLimitIsTheLibrarysSetting) {
  support::TempLibrary lib;
  EXPECT_EQ(download_options(lib.folder()).stall_ms, 30000);
  // The setting is written in seconds and read in milliseconds: "1.5" becomes 1500. Zero, negative
  // and non-numeric values fall back to 30000.
  write_sites(lib.folder(), {{"publisher", "http://127.0.0.1:1"}, {"stall", "1.5"}});
  EXPECT_EQ(download_options(lib.folder()).stall_ms, 1500);
  for (const char* bad : {"0", "-3", "soon"}) {
    write_sites(lib.folder(), {{"stall", bad}});
    EXPECT_EQ(download_options(lib.folder()).stall_ms, 30000) << bad;
  }
}

TEST(Download, AMissingFolderIsAFailureNotACrash) {
  LoopbackServer server;
  support::TempLibrary lib;
  EXPECT_NE(download_to_file(server.url("/page.htm"), lib.path("no/such/folder/page.htm")), 0);
  // Missing parent folders are not created on the way to the failure.
  EXPECT_FALSE(fs::exists(lib.path("no")));
}

}  // namespace
}  // namespace tessarine::platform
