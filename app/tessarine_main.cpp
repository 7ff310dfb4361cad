// The reader: the link scheme is registered before the application exists, the start-up runs,
// and the main window opens maximised over the home folder.
//
//   tessarine [home folder] [--screenshot file.png]
//   tessarine --help | --version
//
// Without a folder the current folder is the home folder when it holds a library; elsewhere (a
// start from the desktop's menu) it is the user's own library, which the first start copies from
// the sample library installed with the program. With --screenshot the reader starts, saves a
// picture of its window once the start page is on show, and ends; questions the start-up asks on
// the way take their default answers, since nobody is there to answer them.
#include <QApplication>
#include <QGuiApplication>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "gui/qt_browser.h"
#include "gui/reader_program.h"
#include "help_and_version.h"
#include "platform/heap.h"

namespace fs = std::filesystem;
using namespace tessarine;

namespace {

constexpr const char* kHelp =
    "usage: tessarine [FOLDER] [--screenshot FILE.png]\n"
    "       tessarine --help | --version\n"
    "\n"
    "The reader of the Tessarine library of Christian texts.\n"
    "\n"
    "  FOLDER                 the library to open. Without it: the current folder when it\n"
    "                         holds a library, else your own library,\n"
    "                         $XDG_DATA_HOME/tessarine/library (~/.local/share/tessarine/library),\n"
    "                         which the first start copies from the installed sample library\n"
    "  --screenshot FILE.png  start, save a picture of the window once the start page is\n"
    "                         shown, and end; questions take their default answers\n"
    "  --help                 show this, and end\n"
    "  --version              show the version, and end\n";

}  // namespace

int main(int argc, char** argv) {
  if (auto status = app::answer_help_or_version(argc, argv, "tessarine", kHelp)) return *status;
  platform::return_large_blocks_when_freed();
  gui::prepare_web_engine();
  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName("org.tessarine.Tessarine");
  std::optional<fs::path> given;
  std::optional<fs::path> screenshot;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--screenshot" && i + 1 < argc)
      screenshot = fs::absolute(argv[++i]);
    else if (!a.empty() && a[0] != '-')
      given = fs::absolute(a);
    else {
      std::cerr << "usage: tessarine [home folder] [--screenshot file.png]\n";
      return 2;
    }
  }

  return gui::run_reader({given, screenshot});
}
