/*
 * Wraps forwarded calls in lambdas for on_window, which runs them directly or queues them to the
 * application object's thread and blocks until they finish. The blocked caller keeps its arguments
 * alive, so capturing by reference works, and results and exceptions come back through locals on
 * its stack. attach must have found a progress view before the progress methods are called, as
 * they go through progress_.
 */
#include "gui/main_thread_ui.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace tessarine::gui {

bool on_window_thread() {
  // Without an application object there is no other thread to hand work to, so the caller counts
  // as the window's thread.
  QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

namespace {

// Runs `f` on the window's thread and waits for it; an exception it throws reaches the caller.
template <class F>
auto on_window(F&& f) -> decltype(f()) {
  // A blocking queued call to the caller's own thread would deadlock, so this case must leave
  // first.
  if (on_window_thread()) return f();
  using R = decltype(f());
  std::exception_ptr error;
  if constexpr (std::is_void_v<R>) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
          // An exception must not escape into Qt's event loop, so it is stored here and thrown
          // again on the waiting thread.
          try {
            f();
          } catch (...) {
            error = std::current_exception();
          }
        },
        Qt::BlockingQueuedConnection);
    if (error) std::rethrow_exception(error);
  } else {
    // The optional lets R lack a default constructor. It stays empty if f threw, and the rethrow
    // then leaves before it is read.
    std::optional<R> result;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
          try {
            result.emplace(f());
          } catch (...) {
            error = std::current_exception();
          }
        },
        Qt::BlockingQueuedConnection);
    if (error) std::rethrow_exception(error);
    return std::move(*result);
  }
}

}  // namespace

void MainThreadUi::attach(common::Env& env) {
  // Attaching again to the same env would make progress_ point to this object, and a progress call
  // would then call itself without end.
  if (env.progress_view == this) return;
  progress_ = env.progress_view;
  if (progress_) env.progress_view = this;
}

platform::Answer MainThreadUi::message(const platform::MessageBox& box) {
  return on_window([&] { return window_.message(box); });
}
void MainThreadUi::transient(const std::string& text) {
  on_window([&] { window_.transient(text); });
}
void MainThreadUi::transient_wait(const std::string& text) {
  on_window([&] { window_.transient_wait(text); });
}
std::optional<std::filesystem::path> MainThreadUi::save_file(const std::string& prompt,
                                                             const std::filesystem::path& default_path,
                                                             const std::string& type) {
  return on_window([&] { return window_.save_file(prompt, default_path, type); });
}
bool MainThreadUi::open_in_desktop_browser(const std::string& address) {
  return on_window([&] { return window_.open_in_desktop_browser(address); });
}
void MainThreadUi::show_table(const platform::GridTable& table) {
  on_window([&] { window_.show_table(table); });
}
void MainThreadUi::run_modal(platform::Dialog& dialog) {
  on_window([&] { window_.run_modal(dialog); });
}
void MainThreadUi::process_events() {
  if (on_window_thread()) window_.process_events();
}
// Off the window's thread this returns false at once, without waiting out ms.
bool MainThreadUi::wait_events(int ms) { return on_window_thread() ? window_.wait_events(ms) : false; }

void MainThreadUi::shown(const platform::ThermometerBar& bar) {
  on_window([&] { progress_->shown(bar); });
}
void MainThreadUi::changed(const platform::ThermometerBar& bar) {
  on_window([&] { progress_->changed(bar); });
}
void MainThreadUi::released(const platform::ThermometerBar& bar) {
  on_window([&] { progress_->released(bar); });
}
void MainThreadUi::cancellable_changed(const platform::ThermometerBar& bar) {
  on_window([&] { progress_->cancellable_changed(bar); });
}
bool MainThreadUi::cancel_pressed() {
  return on_window([&] { return progress_->cancel_pressed(); });
}

}  // namespace tessarine::gui
