// The reader: the link scheme is registered before the application exists, then one window.
#include <QApplication>
#include <exception>
#include <iostream>

#include "gui/frame.h"
#include "gui/qt_browser.h"
#include "platform/scratch.h"

int main(int argc, char** argv) {
  tessarine::gui::prepare_web_engine();
  QApplication app(argc, argv);
  try {
    tessarine::gui::FrameWindow window;
    window.resize(1024, 720);
    window.show();
    window.show_page(tessarine::gui::write_frame_page(tessarine::platform::scratch_folder()));
    return app.exec();
  } catch (const std::exception& e) {
    std::cerr << "tessarine: " << e.what() << "\n";
    return 1;
  }
}
