#include "gui/single_reader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QLocalSocket>
#include <iostream>
#include <system_error>

#include "gui/qt_text.h"
#include "platform/scratch.h"

namespace tessarine::gui {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRequest = "front\n";
constexpr const char* kRequestMade = "front made\n";
constexpr const char* kAnswer = "ok\n";

// Held while a start looks for a reader and, finding none, becomes it. flock goes with the
// process, so a crash leaves no lock behind.
class ClaimLock {
 public:
  explicit ClaimLock(const fs::path& file) : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~ClaimLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  ClaimLock(const ClaimLock&) = delete;
  ClaimLock& operator=(const ClaimLock&) = delete;

 private:
  int fd_;
};

}  // namespace

SingleReader::~SingleReader() { server_.close(); }

fs::path SingleReader::socket_path(const fs::path& library) {
  std::error_code ec;
  fs::path canonical = fs::canonical(library, ec);
  if (ec) canonical = fs::absolute(library).lexically_normal();
  // A hash keeps the name within a socket address's length, whatever the folder's.
  const QByteArray hash =
      QCryptographicHash::hash(QByteArray::fromStdString(canonical.string()), QCryptographicHash::Sha256).toHex().left(32);
  return platform::scratch_folder() / ("reader-" + hash.toStdString() + ".socket");
}

SingleReader::Claim SingleReader::claim(const fs::path& library, bool made) {
  fs::path socket;
  try {
    socket = socket_path(library);
  } catch (const std::exception& e) {
    std::cerr << "tessarine: " << e.what() << "; this reader does not check for another one" << std::endl;
    return Claim::Mine;
  }
  fs::path lock_file = socket;
  lock_file.replace_extension(".lock");
  ClaimLock lock(lock_file);

  QLocalSocket other;
  other.connectToServer(path_to_qt(socket));
  if (other.waitForConnected(2000)) {
    other.write(made ? kRequestMade : kRequest);
    other.flush();
    QByteArray reply;
    while (!reply.contains('\n') && other.waitForReadyRead(kAnswerMs)) reply += other.readAll();
    other.disconnectFromServer();
    return reply == kAnswer ? Claim::HandedOver : Claim::NoAnswer;
  }
  // Nobody answers at that name: a socket left by a reader that crashed is taken over.
  QLocalServer::removeServer(path_to_qt(socket));
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(path_to_qt(socket))) {
    std::cerr << "tessarine: " << server_.errorString().toStdString() << "; this reader does not check for another one"
              << std::endl;
    return Claim::Mine;
  }
  connect(&server_, &QLocalServer::newConnection, this, [this] { answer(); });
  return Claim::Mine;
}

void SingleReader::answer() {
  while (QLocalSocket* peer = server_.nextPendingConnection()) {
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    auto read = [this, peer] {
      if (!peer->canReadLine()) return;
      const QByteArray line = peer->readLine();
      if (line != kRequest && line != kRequestMade) {
        peer->disconnectFromServer();
        return;
      }
      peer->write(kAnswer);
      peer->flush();
      bring_to_front();
      if (line == kRequestMade && on_made) on_made();
    };
    connect(peer, &QLocalSocket::readyRead, peer, read);
    read();
  }
}

void SingleReader::bring_to_front() {
  std::cerr << "tessarine: another start on this library came to this reader's window" << std::endl;
  // A question of the start-up, or a dialog, stands over the window: it comes first.
  QWidget* target = QApplication::activeModalWidget();
  if (!target) target = window_;
  if (!target) return;  // the window opens when the start-up is done
  target->setWindowState((target->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  target->show();
  target->raise();
  target->activateWindow();
}

}  // namespace tessarine::gui
