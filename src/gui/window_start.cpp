#include "gui/window_start.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <atomic>
#include <exception>
#include <filesystem>
#include <thread>

#include "common/end_program.h"
#include "gui/qt_text.h"
#include "reader/main_window.h"

namespace tessarine::gui {

namespace fs = std::filesystem;

int run_startup_beside_web_engine(common::Env& env, MainThreadUi& ui, startup::StartupHooks hooks,
                                  const std::function<int(common::Env&, QtBrowser&)>& main_window) {
  ui.attach(env);
  // Read before the checks' thread starts: it sets the session's folder.
  std::error_code ec;
  const fs::path start_file = env.session.folder() / reader::MainWindow::kStartPage;
  const QUrl start_page = fs::is_regular_file(start_file, ec) ? QUrl::fromLocalFile(path_to_qt(start_file)) : QUrl();
  bool reached_window = false;
  hooks.main_window = [&](common::Env&) {
    reached_window = true;
    return 0;
  };
  int status = 0;
  std::exception_ptr error;
  std::atomic<bool> done{false};
  QObject waker;  // lives on this thread: a call queued on it wakes this thread's loop
  std::thread checks([&] {
    try {
      status = startup::run_startup(env, hooks);
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
    QMetaObject::invokeMethod(&waker, [] {}, Qt::QueuedConnection);
  });

  // Whatever happens here, the checks' thread is waited for before anything it uses goes, with
  // this thread's events handled meanwhile: the checks may be waiting on a message it shows.
  struct Join {
    std::thread& t;
    const std::atomic<bool>& done;
    void wait() {
      while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
      if (t.joinable()) t.join();
    }
    ~Join() { wait(); }
  } join{checks, done};
  QtBrowser browser;
  // Warmed on the start page, the engine has its fonts ready when the window shows it: their
  // first use costs more than the page process's start. The window opens once the checks are
  // done; its first page waits for the warm-up page (see QtBrowser::warm_up) if need be.
  browser.warm_up(start_page);
  join.wait();
  if (error) std::rethrow_exception(error);
  if (!reached_window) return status;
  try {
    return main_window(env, browser);
  } catch (const common::EndProgram& end) {
    return end.status();
  }
}

}  // namespace tessarine::gui
