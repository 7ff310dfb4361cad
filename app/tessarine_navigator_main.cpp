// The report navigator: the start form over the home folder, the previewer with the master
// index, and every report link followed into the next report.
//
//   tessarine-navigator [home folder]
//   tessarine-navigator --help | --version
//
// Without a folder the home folder is found as the reader finds it: the current folder when it
// holds a library, else the user's own library (copied from the sample library on a first start).
#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "common/env.h"
#include "common/own_tables.h"
#include "common/public_state.h"
#include "gui/front_end.h"
#include "gui/nav_search_view.h"
#include "gui/navigator_windows.h"
#include "gui/qt_browser.h"
#include "gui/qt_previewer.h"
#include "gui/qt_ui.h"
#include "help_and_version.h"
#include "navigator/navigator_entry.h"
#include "navigator/report_dispatch.h"
#include "navigator/start_form.h"
#include "platform/heap.h"
#include "platform/page_engine.h"
#include "startup/user_library.h"
#include "xbase/session.h"
#include "xbase/text.h"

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
  // An error that ends the navigator is shown in a box; the line on standard error stays.
  gui::FrontEnd front;
  try {
    gui::QtUi& ui = front.ui;
    startup::HomeChoice choice = startup::choose_home(given);
    if (choice.made) ui.message(startup::library_made_text(choice.folder));
    const fs::path& home = choice.folder;
    xbase::Session session(home);
    common::keep_own_tables(session);
    front.set_home(home);
    gui::register_nav_dialog_views(ui);
    common::PublicState state;
    state.declare();
    state.set_home(home);
    common::Env env(session, ui, state);
    front.attach(env);
    navigator::prepare_navigator_state(env);
    platform::PageEngine engine;

    navigator::Navigator nav{env, engine, {}, {}};
    gui::NavigatorWindows windows(nav);
    QWidget& form = windows.form();
    front.set_parent(&form);
    navigator::StartForm& start = windows.start();
    form.showMaximized();
    QTimer::singleShot(0, [&] {
      start.init();
      form.close();
    });
    return app.exec();
  } catch (const std::exception& e) {
    return front.end_with(e, "tessarine-navigator", true);
  }
}
