// A small HTTP server on 127.0.0.1 for tests that fetch pages: each path answers with the page
// the test gave it, a path without one answers 404. A page can also be cut short (the server
// promises more than it sends), so a test can see that a broken transfer leaves no file behind;
// held without a word (the connection accepted, no byte sent), sent slowly in pieces, or
// redirected elsewhere.
//
//   support::LoopbackServer server;
//   server.page("/doc/page.htm", "<html>...</html>");
//   platform::write_sites(home, {{"publisher", server.prefix()}});
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessarine::support {

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Serves `body` with status 200 at `path` (the path as the request line has it, query included).
  void page(const std::string& path, std::string body);
  // Answers `path` with a status line of its own (404, 500, ...) and a short body.
  void status(const std::string& path, int code);
  // Promises more bytes than it sends at `path`, then closes the connection.
  void cut(const std::string& path, std::string body);
  // Accepts the request at `path` and never answers (the connection stays open until the
  // server goes); other requests are still served.
  void stall(const std::string& path);
  // Sends `body` in `pieces` parts with `gap_ms` between them.
  void trickle(const std::string& path, std::string body, int pieces, int gap_ms);
  // Answers `path` with a redirect (302) to `location`, a path here or a whole address.
  void redirect(const std::string& path, std::string location);

  // "http://127.0.0.1:<port>", the form of a site prefix.
  std::string prefix() const;
  std::string url(const std::string& path) const { return prefix() + path; }
  // The paths requested so far, in order.
  std::vector<std::string> requests() const;

 private:
  struct Reply {
    Reply(int c = 200, std::string b = {}, bool k = false) : code(c), body(std::move(b)), cut(k) {}
    int code = 200;
    std::string body;
    bool cut = false;
    bool stall = false;
    int pieces = 1, gap_ms = 0;
    std::string location;
  };
  void serve();
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::vector<std::string> requests_;
  std::vector<int> held_;  // stalled connections, closed when the server goes
  std::thread thread_;
};

}  // namespace tessarine::support
