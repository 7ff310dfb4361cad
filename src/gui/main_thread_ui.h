// A Ui (and progress window) that may be called from another thread than the window's: each call
// is carried out by the window's thread, which must keep running its event loop meanwhile, and
// the caller waits for its answer. Calls from the window's thread go straight through.
#pragma once

#include "common/env.h"
#include "platform/progress.h"
#include "platform/ui.h"

namespace tessarine::gui {

class MainThreadUi : public platform::Ui, public platform::ProgressView {
 public:
  explicit MainThreadUi(platform::Ui& window) : window_(window) {}

  // Takes over the progress window of `env` (its front end's), which is then drawn by the
  // window's thread as well.
  void attach(common::Env& env);

  using platform::Ui::message;
  platform::Answer message(const platform::MessageBox& box) override;
  void transient(const std::string& text) override;
  void transient_wait(const std::string& text) override;
  std::optional<std::filesystem::path> save_file(const std::string& prompt, const std::filesystem::path& default_path,
                                                 const std::string& type) override;
  bool open_in_desktop_browser(const std::string& address) override;
  void show_table(const platform::GridTable& table) override;
  void run_modal(platform::Dialog& dialog) override;
  // Off the window's thread these do nothing: that thread is already handling its events.
  void process_events() override;
  bool wait_events(int ms) override;

  void shown(const platform::ThermometerBar& bar) override;
  void changed(const platform::ThermometerBar& bar) override;
  void released(const platform::ThermometerBar& bar) override;
  void cancellable_changed(const platform::ThermometerBar& bar) override;
  bool cancel_pressed() override;

 private:
  platform::Ui& window_;
  platform::ProgressView* progress_ = nullptr;
};

// True on the thread that runs the application's event loop.
bool on_window_thread();

}  // namespace tessarine::gui
