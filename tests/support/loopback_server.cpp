/*
 * Answers HTTP requests on the loopback address from a table of prepared replies. The constructor
 * opens the socket and starts one thread, which takes connections one after another, while the
 * test's thread fills the table and reads the request log. The mutex guards both the table and the
 * log.
 */
#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tessarine::support {

LoopbackServer::LoopbackServer() {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) throw std::runtime_error("loopback server: no socket");
  int one = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // The port stays 0, so the system picks a free one and tests running at once do not collide;
  // getsockname then reads back which it was.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("loopback server: bind");
  socklen_t len = sizeof a;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  ::listen(fd_, 16);
  // Started last, since serve() uses the listening socket at once.
  thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
  // The flag is set before the shutdown wakes a blocked accept, so the loop ends and join can
  // return.
  stop_ = true;
  ::shutdown(fd_, SHUT_RDWR);
  ::close(fd_);
  thread_.join();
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
    // A request may arrive in pieces; the blank line marks the end of its headers.
    while (req.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      req.append(buf, static_cast<std::size_t>(n));
    }
    std::string path;
    // For "GET /doc/page.htm HTTP/1.1" the spaces are at 3 and 17, so 13 characters from position
    // 4 are taken.
    if (std::size_t sp = req.find(' '); sp != std::string::npos) path = req.substr(sp + 1, req.find(' ', sp + 1) - sp - 1);
    Reply reply{404, "<html>Not Found</html>", false};
    {
      // The reply is copied under the lock, so a slow send does not hold up the test's thread.
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(path);
      if (auto it = replies_.find(path); it != replies_.end()) reply = it->second;
    }
    // A cut reply announces 100000 bytes more than follow, so the client sees the connection close
    // too early.
    std::size_t promised = reply.cut ? reply.body.size() + 100000 : reply.body.size();
    std::string head = "HTTP/1.1 " + std::to_string(reply.code) + (reply.code == 200 ? " OK" : " Error") +
                       "\r\nContent-Length: " + std::to_string(promised) + "\r\nConnection: close\r\n\r\n";
    std::string out = head + reply.body;
    ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
    ::close(c);
  }
}

}  // namespace tessarine::support
