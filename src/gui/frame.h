// The program's frame for now: one window with the browser showing a generated page. The reader's
// main window takes its place later; main() stays small and the set-up lives here.
#pragma once

#include <QWidget>
#include <filesystem>
#include <memory>

#include "gui/qt_browser.h"
#include "gui/qt_ui.h"

namespace tessarine::gui {

// Writes the generated start page into `folder` and returns its path.
std::filesystem::path write_frame_page(const std::filesystem::path& folder);

class FrameWindow : public QWidget {
  Q_OBJECT
 public:
  explicit FrameWindow(QWidget* parent = nullptr);
  QtBrowser& browser() { return *browser_; }
  QtUi& ui() { return ui_; }
  // Shows the generated page and hands it the window's script object once it has loaded.
  void show_page(const std::filesystem::path& page);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<QtBrowser> browser_;
  QtUi ui_;
};

}  // namespace tessarine::gui
