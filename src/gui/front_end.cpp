/*
 * Passes the home folder's icon, the progress window and the parent window on to Qt and the core.
 */
#include "gui/front_end.h"

#include <QApplication>
#include <QIcon>

#include "gui/qt_text.h"
#include "xbase/table.h"

namespace tessarine::gui {

void FrontEnd::set_home(const std::filesystem::path& home) {
  std::filesystem::path icon = xbase::find_file(home, kIcon);
  std::error_code ec;
  // With the error code, a failed check does not throw; the icon then stays unchanged.
  if (std::filesystem::is_regular_file(icon, ec)) QApplication::setWindowIcon(QIcon(path_to_qt(icon)));
}

void FrontEnd::attach(common::Env& env) { env.progress_view = &progress; }

void FrontEnd::set_parent(QWidget* window) {
  ui.set_parent(window);
  progress.set_over(window);
}

}  // namespace tessarine::gui
