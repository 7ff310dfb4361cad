// The navigator's library search in Qt: the search dialog drawn by its view, a word typed and
// Search Now clicked, and the results report shown in the previewer; screenshots of both.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>

#include "common/env.h"
#include "gui/nav_search_view.h"
#include "gui/qt_previewer.h"
#include "gui/qt_ui.h"
#include "gui_support.h"
#include "navigator/report_dispatch.h"
#include "platform/page_engine.h"
#include "support/fixture.h"

namespace tessarine::gui {
namespace {

namespace fs = std::filesystem;
using testing::settle;
using testing::shoot;
using testing::wait_until;

TEST(NavDialogsGui, LibrarySearchDialogAndItsResults) {
  support::TempLibrary lib;
  // The rows are linked by key: paragraphs 1000 and 1001 both name section 9, writing 10 and
  // person 1, so a hit can be traced to Augustine's Sermons. Only paragraph 1000 holds the
  // searched word.
  lib.table("master", {{"masterid", 'N', 10}, {"group", 'C', 30}, {"menuname", 'C', 60}}, {{1, "Bible", "Bibles"}});
  lib.table("person", {{"personid", 'N', 10}, {"father1", 'C', 60}}, {{1, "Augustine"}});
  lib.table("writings", {{"writingid", 'N', 10}, {"personid", 'N', 10}, {"titlelong", 'C', 150}, {"web", 'C', 1}, {"year", 'N', 6}},
            {{10, 1, "Sermons", "", 400}});
  lib.table("sections", {{"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"subtitle1", 'C', 100}}, {{9, 10, "On the Lamb"}});
  lib.table("linkpar",
            {{"linkparid", 'N', 10}, {"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"personid", 'N', 10},
             {"partext", 'M'}, {"book", 'C', 20}, {"chapter", 'N', 5}, {"verse", 'N', 5}, {"bookseq", 'N', 10},
             {"link1", 'C', 200}, {"refind", 'C', 1}},
            {{1000, 9, 10, 1, "Behold the Lamb of God. He takes away sin.", "EA"},
             {1001, 9, 10, 1, "Another sermon without the word.", "EA"}});
  lib.table("prefs", {{"prefkey", 'N', 5}, {"download", 'L'}, {"newtab", 'L'}, {"tnote", 'M'}, {"tnote2", 'M'}}, {{1, false, false}});
  lib.table("crossref", {{"book", 'C', 20}, {"chapter", 'N', 5}, {"verse", 'N', 5}});
  // The report files come from the source tree and must be in the folder before the report is run
  // from it.
  for (const auto& e : fs::directory_iterator(fs::path(TESSARINE_SOURCE_DIR) / "library" / "reports"))
    fs::copy_file(e.path(), lib.folder() / e.path().filename(), fs::copy_options::overwrite_existing);

  xbase::Session session(lib.folder());
  QtUi ui;
  register_nav_dialog_views(ui);
  common::PublicState state;
  state.declare();
  state.set_home(lib.folder());
  common::Env env(session, ui, state);
  QtPreviewer previewer;
  env.previewer = &previewer;
  previewer.create();
  previewer.resize(900, 600);
  previewer.show();
  platform::PageEngine engine;
  navigator::Navigator nav{env, engine, {}, {}};

  bool played = false;
  // Queued before runreport, because that call stays in the dialog until it is closed. The timer
  // fires inside the dialog's own event loop and plays the operator.
  QTimer::singleShot(100, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // Hidden windows and other top-level widgets, such as the previewer, are passed over. The
      // return after the click keeps the failure below for the case where no dialog was found.
      if (w->objectName() != "search1" || !w->isVisible()) continue;
      auto* word = w->findChild<QLineEdit*>("Text1");
      ASSERT_NE(word, nullptr);
      word->setText("lamb");
      w->resize(620, 320);
      settle(200);
      shoot(*w, "navdialogs_search1.png");
      // Set before the click, so it records that the dialog was reached whatever the search then
      // does.
      played = true;
      w->findChild<QPushButton*>("cmdSearch")->click();
      return;
    }
    ADD_FAILURE() << "no search1 window";
  });
  // Runs report 1 with an empty key and returns after the dialog has been played, so the checks
  // below can read its outcome directly.
  navigator::runreport(nav, 1, {}, &previewer);
  EXPECT_TRUE(played);
  EXPECT_EQ(nav.last_error, "");
  ASSERT_GE(previewer.tab_count(), 1u);
  EXPECT_EQ(previewer.tabs()->tabText(previewer.tabs()->currentIndex()).toStdString(), "Results");
  // Nothing here waits for a load signal; the pause gives the results page time to be drawn before
  // the screenshot.
  settle(1500);
  shoot(previewer, "navdialogs_results.png");
  previewer.hide();
}

}  // namespace
}  // namespace tessarine::gui
