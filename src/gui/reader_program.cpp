#include "gui/reader_program.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "common/env.h"
#include "common/failure_text.h"
#include "common/own_tables.h"
#include "common/public_state.h"
#include "gui/front_end.h"
#include "gui/main_window_view.h"
#include "gui/qt_browser.h"
#include "gui/qt_previewer.h"
#include "gui/qt_text.h"
#include "gui/qt_ui.h"
#include "gui/single_reader.h"
#include "gui/window_start.h"
#include "platform/sites.h"
#include "reader/main_window.h"
#include "startup/demo.h"
#include "startup/user_library.h"
#include "xbase/session.h"
#include "xbase/text.h"

namespace tessarine::gui {

namespace fs = std::filesystem;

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

}  // namespace

int run_reader(const ReaderCommand& command) {
  const std::optional<fs::path>& given = command.home;
  const std::optional<fs::path>& screenshot = command.screenshot;
  // An error that ends the reader is shown in a box (the line on standard error stays), unless
  // nobody is there to read it.
  FrontEnd front;
  try {
    QtUi& qt_ui = front.ui;
    DefaultAnswerUi unattended(qt_ui);
    platform::Ui& ui = screenshot ? static_cast<platform::Ui&>(unattended) : qt_ui;
    startup::HomeChoice home = startup::choose_home(given);
    // A second reader on a library would rebuild the first one's work tables under it: the
    // first one's window comes to the front instead (and says that the library was made, when
    // this start made it).
    SingleReader single;
    switch (single.claim(home.folder, home.made)) {
      case SingleReader::Claim::Mine: break;
      case SingleReader::Claim::HandedOver:
        if (!screenshot) return 0;
        throw std::runtime_error("A reader has the library " + home.folder.string() + " open; no picture was taken.");
      case SingleReader::Claim::NoAnswer:
        throw common::AdvisedError(
            "A reader has the library " + home.folder.string() + " open, but it did not answer.",
            "Switch to its window, or close it, then start the program again.");
    }
    const std::string made_text = startup::library_made_text(home.folder);
    single.on_made = [&ui, made_text] { ui.message(made_text); };
    if (home.made) ui.message(made_text);
    xbase::Session session(home.folder);
    common::keep_own_tables(session);
    front.set_home(home.folder);
    common::PublicState state;
    // The start-up checks run beside the web engine's start: their messages reach the window's
    // thread through this Ui.
    MainThreadUi checks_ui(ui);
    common::Env env(session, checks_ui, state);
    front.attach(env);

    auto main_window = [&](common::Env& e, QtBrowser& browser) -> int {
      reader::MainWindow window(e, browser);
      window.view.quit = [] { QCoreApplication::quit(); };
      window.txtUrl.text = platform::site_prefix(e.session, "maker");
      MainWindowView view(window, browser);
      QtPreviewer previewer(&view);
      e.previewer = &previewer;
      front.set_parent(&view);
      single.set_window(&view);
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
      if (!screenshot) return QApplication::exec();

      bool loaded = run_events_until([&] { return browser.ready_state() == platform::Browser::kReadyComplete; }, 15000);
      if (loaded) std::cerr << "tessarine: start page shown" << std::endl;
      run_events_until([] { return false; }, 700);  // let the page paint
      fs::create_directories(screenshot->parent_path());
      bool saved = view.grab().save(path_to_qt(*screenshot));
      std::cerr << "tessarine: " << (saved ? "saved " : "could not save ") << screenshot->string()
                << (loaded ? "" : " (the page did not finish loading)") << "\n";
      return saved ? 0 : 1;
    };
    return run_startup_beside_web_engine(env, checks_ui, startup::StartupHooks{}, main_window);
  } catch (const std::exception& e) {
    return front.end_with(e, "tessarine", !screenshot);
  }
}

}  // namespace tessarine::gui
