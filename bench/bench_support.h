// The headless ports the benchmarks run the program's code with: a Ui that answers No to every
// question (OK to a plain message) and closes every dialog, and a browser that has loaded every
// page at once.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/browser.h"
#include "platform/ui.h"

namespace tessarine::bench {

class NoUi : public platform::Ui {
 public:
  platform::Answer message(const platform::MessageBox& b) override {
    return b.buttons == platform::Buttons::Ok ? platform::Answer::Ok : platform::Answer::No;
  }
  void transient(const std::string&) override {}
  void transient_wait(const std::string&) override {}
  std::optional<std::filesystem::path> save_file(const std::string&, const std::filesystem::path&,
                                                 const std::string&) override {
    return {};
  }
  bool open_in_desktop_browser(const std::string&) override { return false; }
  void show_table(const platform::GridTable&) override {}
  void run_modal(platform::Dialog& d) override { d.release(); }
  void process_events() override {}
};

class InstantBrowser : public platform::Browser {
 public:
  void navigate(const std::string& target) override {
    if (!before_navigate(target)) location_ = target;
  }
  void go_back() override {}
  int ready_state() const override { return kReadyComplete; }
  std::string location() const override { return location_; }
  void print_preview() override {}
  bool set_ref() override { return true; }

 protected:
  void post(std::function<void()> work) override { work(); }

 private:
  std::string location_;
};

}  // namespace tessarine::bench
