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
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>

#include "common/env.h"
#include "common/public_state.h"
#include "gui/front_end.h"
#include "gui/main_window_view.h"
#include "gui/qt_browser.h"
#include "gui/qt_previewer.h"
#include "gui/qt_text.h"
#include "gui/qt_ui.h"
#include "gui/window_start.h"
#include "help_and_version.h"
#include "platform/heap.h"
#include "platform/sites.h"
#include "reader/main_window.h"
#include "startup/demo.h"
#include "startup/user_library.h"
#include "xbase/session.h"
#include "xbase/text.h"

namespace fs = std::filesystem;
using namespace tessarine;

namespace {

// The Qt Ui, but a question gets its default button instead of waiting for a user.
class DefaultAnswerUi : public platform::UnattendedUi {
 public:
  using platform::UnattendedUi::UnattendedUi;
  using platform::UnattendedUi::message;
  platform::Answer message(const platform::MessageBox& box) override {
    std::cerr << "tessarine: " << box.text << "\n";
    return platform::default_answer(box);
  }
};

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

bool wait_for(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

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

  try {
    gui::FrontEnd front;
    gui::QtUi& qt_ui = front.ui;
    DefaultAnswerUi unattended(qt_ui);
    platform::Ui& ui = screenshot ? static_cast<platform::Ui&>(unattended) : qt_ui;
    startup::HomeChoice home;
    try {
      home = startup::choose_home(given);
    } catch (const std::exception& e) {
      ui.message(xbase::utf8_to_cp1252(e.what()));
      return 1;
    }
    if (home.made) ui.message(startup::library_made_text(home.folder));
    xbase::Session session(home.folder);
    front.set_home(home.folder);
    common::PublicState state;
    // The start-up checks run beside the web engine's start: their messages reach the window's
    // thread through this Ui.
    gui::MainThreadUi checks_ui(ui);
    common::Env env(session, checks_ui, state);
    front.attach(env);

    auto main_window = [&](common::Env& e, gui::QtBrowser& browser) -> int {
      reader::MainWindow window(e, browser);
      window.view.quit = [] { QCoreApplication::quit(); };
      window.txtUrl.text = platform::site_prefix(e.session, "maker");
      gui::MainWindowView view(window, browser);
      gui::QtPreviewer previewer(&view);
      e.previewer = &previewer;
      front.set_parent(&view);
      // Only pages the program wrote (its cache folder, the quiz's answers preview) get the
      // window's script object.
      browser.set_trusted_folders({e.state.cache, window.current_folder() + reader::TestTab::kPreviewFile});
      window.open();
      view.sync();
      if (QGuiApplication::platformName() == "offscreen") {
        view.resize(1400, 900);
        view.show();
      } else {
        view.showMaximized();
      }
      if (!screenshot) return app.exec();

      bool loaded = wait_for([&] { return browser.ready_state() == platform::Browser::kReadyComplete; }, 15000);
      if (loaded) std::cerr << "tessarine: start page shown" << std::endl;
      wait_for([] { return false; }, 700);  // let the page paint
      fs::create_directories(screenshot->parent_path());
      bool saved = view.grab().save(gui::path_to_qt(*screenshot));
      std::cerr << "tessarine: " << (saved ? "saved " : "could not save ") << screenshot->string()
                << (loaded ? "" : " (the page did not finish loading)") << "\n";
      return saved ? 0 : 1;
    };
    return gui::run_startup_beside_web_engine(env, checks_ui, startup::StartupHooks{}, main_window);
  } catch (const std::exception& e) {
    std::cerr << "tessarine: " << e.what() << "\n";
    return 1;
  }
}
