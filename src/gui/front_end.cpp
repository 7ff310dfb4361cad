/*
 * Ties the Qt message boxes and progress window to the core, sets the program's icon, and turns an
 * error that ends the program into a message and an exit status.
 */
#include "gui/front_end.h"

#include <QApplication>
#include <QIcon>
#include <iostream>

#include "common/failure_text.h"

#include "gui/qt_text.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace tessarine::gui {

void FrontEnd::set_home(const std::filesystem::path& home) {
  std::filesystem::path icon = xbase::find_file(home, kIcon);
  // With the error code a missing icon throws nothing, and the icon set before stays.
  std::error_code ec;
  if (std::filesystem::is_regular_file(icon, ec)) QApplication::setWindowIcon(QIcon(path_to_qt(icon)));
}

// The core gets a plain pointer, so this object must outlive its use through env.
void FrontEnd::attach(common::Env& env) { env.progress_view = &progress; }

void FrontEnd::set_parent(QWidget* window) {
  ui.set_parent(window);
  progress.set_over(window);
}

}  // namespace tessarine::gui

namespace tessarine::gui {

int FrontEnd::end_with(const std::exception& e, const char* program, bool in_window) {
  // Written first, so the error is on record even if the box cannot be shown.
  std::cerr << program << ": " << e.what() << std::endl;
  if (in_window) {
    // The window the box stood over may be gone with the error: the box stands alone.
    set_parent(nullptr);
    platform::MessageBox box;
    box.text = xbase::utf8_to_cp1252(common::ending_text(e, program));
    box.title = "Tessarine";
    box.icon = platform::Icon::Stop;
    ui.message(box);
  }
  return 1;
}

}  // namespace tessarine::gui
