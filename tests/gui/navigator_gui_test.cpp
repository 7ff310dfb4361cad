// The report navigator on the sample library, offscreen: the master index in the previewer, a
// click on one of its entries runs that entry's report into the next tab; screenshots of both.
#include <gtest/gtest.h>

#include <QTabWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <filesystem>
#include <memory>

#include "common/env.h"
#include "gui/qt_previewer.h"
#include "gui/qt_ui.h"
#include "gui_support.h"
#include "navigator/navigator_entry.h"
#include "navigator/report_dispatch.h"
#include "platform/page_engine.h"
#include "support/fixture.h"
#include "xbase/session.h"

namespace tessarine::gui {
namespace {

namespace fs = std::filesystem;
using testing::sample_library;
using testing::settle;
using testing::shoot;
using testing::wait_until;

TEST(NavigatorWindow, ShowsTheMasterIndexAndFollowsAReportLinkIntoANewTab) {
  fs::path sample = sample_library();
  if (sample.empty()) GTEST_SKIP() << "no sample library built (scripts/run builds it)";
  support::TempLibrary lib;
  fs::copy(sample, lib.folder(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);

  xbase::Session session(lib.folder());
  QtUi ui;
  common::PublicState state;
  state.declare();
  state.set_home(lib.folder());
  common::Env env(session, ui, state);
  navigator::prepare_navigator_state(env);
  state.set_newtab(true);
  platform::PageEngine engine;

  QtPreviewer previewer;
  previewer.resize(900, 700);
  // On show already, so the first report returns instead of waiting in a modal loop.
  previewer.show();
  navigator::Navigator nav{env, engine, [&previewer]() -> platform::Previewer* { return &previewer; }, {}};
  int followed = 0;
  previewer.set_link_handler([&](const std::string& url) {
    if (auto link = navigator::parse_report_link(url)) {
      ++followed;
      navigator::runreport(nav, link->code, link->key, &previewer);
    }
  });

  navigator::runreport(nav);
  ASSERT_EQ(previewer.tab_count(), 1u);
  EXPECT_EQ(previewer.tabs()->tabText(0), "Master");
  ASSERT_TRUE(previewer.wait_loaded());
  settle();
  shoot(previewer, "navigator_master_index.png");

  // The first entry of the sample menu is the list of Bibles.
  previewer.current_view()->page()->runJavaScript("document.querySelector('a').click();");
  ASSERT_TRUE(wait_until([&] { return previewer.tab_count() == 2; }));
  EXPECT_EQ(followed, 1);
  EXPECT_EQ(previewer.tabs()->tabText(1), "Bibles");
  ASSERT_TRUE(previewer.wait_loaded());
  QString text;
  bool got = false;
  previewer.current_view()->page()->toPlainText([&](const QString& t) {
    text = t;
    got = true;
  });
  ASSERT_TRUE(wait_until([&] { return got; }));
  EXPECT_TRUE(text.contains("Bibles")) << text.toStdString();
  settle();
  shoot(previewer, "navigator_bibles.png");
}

}  // namespace
}  // namespace tessarine::gui
