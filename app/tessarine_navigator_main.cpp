// The report navigator: the start form over the home folder, the previewer with the master
// index, and every report link followed into the next report.
//
//   tessarine-navigator [home folder]
//   tessarine-navigator --help | --version
//
// Without a folder the home folder is found as the reader finds it: the current folder when it
// holds a library, else the user's own library (copied from the sample library on a first start).
#include <QApplication>
#include <QGuiApplication>
#include <filesystem>
#include <optional>

#include "gui/navigator_program.h"
#include "gui/qt_browser.h"
#include "help_and_version.h"
#include "platform/heap.h"

namespace fs = std::filesystem;
using namespace tessarine;

namespace {

constexpr const char* kHelp =
    "usage: tessarine-navigator [FOLDER]\n"
    "       tessarine-navigator --help | --version\n"
    "\n"
    "The Tessarine library as reports.\n"
    "\n"
    "  FOLDER     the library to open. Without it: the current folder when it holds a\n"
    "             library, else your own library, $XDG_DATA_HOME/tessarine/library\n"
    "             (~/.local/share/tessarine/library), which the first start copies from\n"
    "             the installed sample library\n"
    "  --help     show this, and end\n"
    "  --version  show the version, and end\n";

}  // namespace

int main(int argc, char** argv) {
  if (auto status = app::answer_help_or_version(argc, argv, "tessarine-navigator", kHelp)) return *status;
  platform::return_large_blocks_when_freed();
  gui::prepare_web_engine();
  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName("org.tessarine.Tessarine.Navigator");
  std::optional<fs::path> given;
  if (argc > 1) given = fs::path(argv[1]);
  return gui::run_navigator(given);
}
