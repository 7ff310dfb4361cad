#include "gui/window_start.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <atomic>
#include <exception>
#include <thread>

#include "common/end_program.h"

namespace tessarine::gui {

namespace {
constexpr int kWarmUpMs = 10000;
}

int run_startup_beside_web_engine(common::Env& env, MainThreadUi& ui, startup::StartupHooks hooks,
                                  const std::function<int(common::Env&, QtBrowser&)>& main_window) {
  ui.attach(env);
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
    ~Join() {
      while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
      if (t.joinable()) t.join();
    }
  } join{checks, done};
  QtBrowser browser;
  browser.warm_up();
  // The first page waits for the empty one (see QtBrowser::warming), but not for ever.
  bool gave_up = false;
  QTimer::singleShot(kWarmUpMs, &waker, [&] { gave_up = true; });
  while (!done || (browser.warming() && !gave_up))
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  checks.join();
  if (error) std::rethrow_exception(error);
  if (!reached_window) return status;
  try {
    return main_window(env, browser);
  } catch (const common::EndProgram& end) {
    return end.status();
  }
}

}  // namespace tessarine::gui
