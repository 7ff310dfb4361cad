/*
 * Runs a one-thread HTTP server: the constructor opens the listening socket and starts serve(),
 * which takes connections one after another. The test's calls file a Reply under a path in
 * replies_, a later call for the same path replacing the earlier, and serve() answers from its own
 * copy. mutex_ guards replies_ and requests_, which the test's thread and the server's share. A
 * trickled reply holds up the connections behind it, whereas a stalled one is set aside in held_
 * and does not.
 */
#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace tessarine::support {

LoopbackServer::LoopbackServer() {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) throw std::runtime_error("loopback server: no socket");
  int one = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // sin_port stays 0, so bind() lets the system pick a free port and tests running at once do not
  // collide; getsockname() then tells which one it was.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("loopback server: bind");
  socklen_t len = sizeof a;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  ::listen(fd_, 16);
  // Started last, because serve() reads fd_ and port_ without a lock.
  thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
  stop_ = true;
  ::shutdown(fd_, SHUT_RDWR);
  ::close(fd_);
  thread_.join();
  // Only after the join, when serve() can add no more to held_; until then a stalled client sees
  // its connection open.
  for (int c : held_) ::close(c);
}

void LoopbackServer::page(const std::string& path, std::string body) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_[path] = Reply{200, std::move(body), false};
}

void LoopbackServer::status(const std::string& path, int code) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_[path] = Reply{code, "<html>Error " + std::to_string(code) + "</html>", false};
}

void LoopbackServer::cut(const std::string& path, std::string body) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_[path] = Reply{200, std::move(body), true};
}

void LoopbackServer::stall(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  Reply r;
  r.stall = true;
  replies_[path] = r;
}

void LoopbackServer::trickle(const std::string& path, std::string body, int pieces, int gap_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  Reply r{200, std::move(body)};
  r.pieces = std::max(1, pieces);
  r.gap_ms = gap_ms;
  replies_[path] = r;
}

void LoopbackServer::redirect(const std::string& path, std::string location) {
  std::lock_guard<std::mutex> lock(mutex_);
  Reply r{302, "<html>Moved</html>"};
  r.location = std::move(location);
  replies_[path] = r;
}

namespace {

const char* reason(int code) {
  switch (code) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

}  // namespace

std::string LoopbackServer::prefix() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> LoopbackServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LoopbackServer::serve() {
  while (!stop_) {
    int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    std::string req;
    char buf[4096];
    while (req.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      req.append(buf, static_cast<std::size_t>(n));
    }
    std::string path;
    // The text between the first two spaces: in "GET /a?x=1 HTTP/1.1" they are at 3 and 10, so 6
    // characters from 4 give "/a?x=1".
    if (std::size_t sp = req.find(' '); sp != std::string::npos) path = req.substr(sp + 1, req.find(' ', sp + 1) - sp - 1);
    Reply reply{404, "<html>Not Found</html>", false};
    {
      // The lock ends with this block, before anything is sent, so a slow reply does not block a
      // test that calls requests() or page().
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(path);
      if (auto it = replies_.find(path); it != replies_.end()) reply = it->second;
      if (reply.stall) {
        held_.push_back(c);
        continue;
      }
    }
    std::size_t promised = reply.cut ? reply.body.size() + 100000 : reply.body.size();
    std::string head = "HTTP/1.1 " + std::to_string(reply.code) + " " + reason(reply.code) +
                       "\r\nContent-Length: " + std::to_string(promised) + "\r\n";
    if (!reply.location.empty())
      head += "Location: " + (reply.location.find("://") == std::string::npos ? prefix() + reply.location : reply.location) +
              "\r\n";
    head += "Connection: close\r\n\r\n";
    ::send(c, head.data(), head.size(), MSG_NOSIGNAL);
    // Rounded up, so no more than `pieces` parts are sent: 10 bytes in 3 pieces go as 4, 4 and 2.
    // An empty body gives a step of 0, but the loop then never runs.
    std::size_t piece = (reply.body.size() + reply.pieces - 1) / reply.pieces;
    for (std::size_t at = 0; at < reply.body.size(); at += piece) {
      if (at > 0 && reply.gap_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.gap_ms));
      std::size_t n = std::min(piece, reply.body.size() - at);
      ::send(c, reply.body.data() + at, n, MSG_NOSIGNAL);
    }
    ::close(c);
  }
}

}  // namespace tessarine::support
