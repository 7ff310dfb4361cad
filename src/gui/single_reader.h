// One reader per library. A reader holds a local socket named after its library's canonical path,
// in the user's private scratch folder; a second start on the same library connects to it, asks
// the first to bring its window to the front, and ends. The socket goes with the process that
// holds it, and one left by a crash is taken over by the next start (under a lock, so that two
// starts at once cannot both take it).
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>

namespace tessarine::gui {

class SingleReader : public QObject {
 public:
  enum class Claim {
    Mine,        // this process is the library's reader now
    HandedOver,  // a reader had it and has taken the request
    NoAnswer,    // a reader has it but did not answer
  };

  // How long a second start waits for the first reader's answer (it answers from its event loop,
  // which a long step of its start-up may hold up for a while).
  static constexpr int kAnswerMs = 15000;

  SingleReader() = default;
  SingleReader(const SingleReader&) = delete;
  SingleReader& operator=(const SingleReader&) = delete;
  ~SingleReader() override;

  // Claims `library` (an existing folder) for this process, or hands the request to the reader that
  // has it, saying whether this start has just made the library (the reader that has it then says
  // so). A socket that cannot be made leaves this process the reader, unguarded (said on standard
  // error).
  Claim claim(const std::filesystem::path& library, bool made = false);

  // The window that each request brings to the front (none yet while the start-up runs).
  void set_window(QWidget* window) { window_ = window; }
  // Called once a request from a start that made the library has been answered.
  std::function<void()> on_made;

  // The socket's file for a library.
  static std::filesystem::path socket_path(const std::filesystem::path& library);

 private:
  void answer();
  void bring_to_front();
  QLocalServer server_;
  QPointer<QWidget> window_;
};

}  // namespace tessarine::gui
