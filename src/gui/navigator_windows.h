// The report navigator's windows as the program makes them: the start form with its two
// buttons, and a previewer per call that needs one, whose report links run the next report in
// it and whose "Master Menu" button shows the master index in it again.
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "gui/qt_previewer.h"
#include "navigator/report_dispatch.h"
#include "navigator/start_form.h"

class QPushButton;

namespace tessarine::gui {

class NavigatorWindows {
 public:
  explicit NavigatorWindows(navigator::Navigator& nav);
  ~NavigatorWindows();
  NavigatorWindows(const NavigatorWindows&) = delete;
  NavigatorWindows& operator=(const NavigatorWindows&) = delete;

  QWidget& form() { return form_; }
  navigator::StartForm& start() { return start_; }
  QPushButton* master_button() const { return master_; }
  QPushButton* close_button() const { return close_; }
  // The previewer windows made so far, the first one first.
  const std::vector<std::unique_ptr<QtPreviewer>>& previewers() const { return windows_; }

 private:
  navigator::Navigator& nav_;
  QWidget form_;
  QPushButton* master_ = nullptr;
  QPushButton* close_ = nullptr;
  std::vector<std::unique_ptr<QtPreviewer>> windows_;
  navigator::StartForm start_;
};

}  // namespace tessarine::gui
