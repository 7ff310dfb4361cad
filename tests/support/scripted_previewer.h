// A headless report previewer: records the documents it is given, tab by tab, and how it was
// shown. show_modal() runs an optional handler that plays the user, then "closes" the window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/previewer.h"

namespace tessarine::support {

class ScriptedPreviewer : public platform::Previewer {
 public:
  struct Tab {
    std::string caption;
    platform::ReportDocument document;
  };

  void create() override { ++creates_; }
  void set_toolbar_mode(int mode) override { toolbar_mode_ = mode; }
  void show_document(const platform::ReportDocument& document, const std::string& caption, bool new_tab) override;
  std::size_t tab_count() const override { return tabs_.size(); }
  bool visible() const override { return visible_; }
  void show_modal() override;
  // Nothing is rendered headless: there is no PDF to write.
  bool save_pdf(const std::filesystem::path&) override { return false; }

  // Plays the user while the window is shown modally.
  void on_modal(std::function<void(ScriptedPreviewer&)> handler) { on_modal_ = std::move(handler); }
  // A window that stays open (as one shown by an earlier report).
  void set_visible(bool on) { visible_ = on; }

  const std::vector<Tab>& tabs() const { return tabs_; }
  int creates() const { return creates_; }
  int modal_shows() const { return modal_shows_; }
  int toolbar_mode() const { return toolbar_mode_; }
  // Each show_document's new-tab flag, in order.
  const std::vector<bool>& new_tab_flags() const { return new_tab_flags_; }

 private:
  std::vector<Tab> tabs_;
  std::vector<bool> new_tab_flags_;
  std::function<void(ScriptedPreviewer&)> on_modal_;
  int creates_ = 0, modal_shows_ = 0, toolbar_mode_ = -1;
  bool visible_ = false;
};

}  // namespace tessarine::support
