/*
 * Builds the navigator's objects in order of dependency, shows the start form and lets its init
 * run inside the event loop. The session, state and env are locals of run_navigator, so they
 * outlive the loop and are destroyed in reverse order after it. An exception caught here becomes
 * the exit status through front.end_with.
 */
#include "gui/navigator_program.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <exception>

#include "common/env.h"
#include "common/own_tables.h"
#include "common/public_state.h"
#include "gui/front_end.h"
#include "gui/nav_search_view.h"
#include "gui/navigator_windows.h"
#include "gui/qt_ui.h"
#include "navigator/navigator_entry.h"
#include "navigator/report_dispatch.h"
#include "navigator/start_form.h"
#include "platform/page_engine.h"
#include "startup/user_library.h"
#include "xbase/session.h"

namespace tessarine::gui {

namespace fs = std::filesystem;

int run_navigator(const std::optional<fs::path>& given) {
  // An error that ends the navigator is shown in a box; the line on standard error stays.
  FrontEnd front;
  try {
    QtUi& ui = front.ui;
    startup::HomeChoice choice = startup::choose_home(given);
    if (choice.made) ui.message(startup::library_made_text(choice.folder));
    const fs::path& home = choice.folder;
    xbase::Session session(home);
    common::keep_own_tables(session);
    front.set_home(home);
    register_nav_dialog_views(ui);
    common::PublicState state;
    state.declare();
    state.set_home(home);
    common::Env env(session, ui, state);
    front.attach(env);
    navigator::prepare_navigator_state(env);
    platform::PageEngine engine;

    navigator::Navigator nav{env, engine, {}, {}};
    // Keeps a reference to nav, so it is declared after it and destroyed before it.
    NavigatorWindows windows(nav);
    QWidget& form = windows.form();
    front.set_parent(&form);
    navigator::StartForm& start = windows.start();
    form.showMaximized();
    // The zero timer holds init back until exec is running. The captured references stay valid
    // because exec returns before these locals go.
    QTimer::singleShot(0, [&] {
      start.init();
      form.close();
    });
    return QApplication::exec();
  } catch (const std::exception& e) {
    return front.end_with(e, "tessarine-navigator", true);
  }
}

}  // namespace tessarine::gui
