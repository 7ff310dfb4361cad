// The start-up's two dialogs in their Qt windows: the download chooser and the list of new books,
// driven through the real Ui as the start runs them.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/end_program.h"
#include "common/env.h"
#include "common/staging_table.h"
#include "gui/front_end.h"
#include "gui/gtest9_view.h"
#include "gui/newbooks_view.h"
#include "gui/qt_ui.h"
#include "gui_support.h"
#include "import/download_offer.h"
#include "platform/sites.h"
#include "startup/add_on_merge.h"
#include "support/fixture.h"
#include "support/loopback_server.h"
#include "xbase/session.h"
#include "xbase/text.h"

namespace tessarine::gui {
namespace {

namespace fs = std::filesystem;
using xbase::Value;

// Creates the folder on demand, because QPixmap::save makes no directories and would only return
// false.
fs::path screenshot(const std::string& name) {
  fs::path folder = fs::path(TESSARINE_BINARY_DIR) / "screenshots";
  fs::create_directories(folder);
  return folder / name;
}

// Plays the user once the dialog's window is up; a window still open after a while is closed,
// so that a failing test ends instead of waiting.
template <typename View>
void when_shown(const char* name, std::function<void(View&)> play) {
  // The timer fires only once an event loop runs, so when_shown has to be called before run_modal,
  // which blocks until the dialog ends. The name and the play function are captured by value
  // because when_shown has returned by then; what play itself captures by reference must live
  // until run_modal returns.
  QTimer::singleShot(50, [name, play] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == name && w->isVisible())
        if (auto* view = dynamic_cast<View*>(w)) return play(*view);
    // Reached only when no visible window has both the name and the type, since a match returns
    // from the lambda together with play.
    ADD_FAILURE() << "no window " << name;
  });
  // This timer is not cancelled when play succeeds. It looks the windows up afresh by name and
  // keeps no pointer, so a view destroyed in the meantime does it no harm.
  QTimer::singleShot(10000, [name] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == name && w->isVisible()) w->hide();
  });
}

// The caption is compared with its mnemonic mark: "&Download" matches, "Download" gives null. Most
// callers click the result directly, so a changed caption has to be changed here in the tests as
// well.
QPushButton* button(QWidget& view, const QString& caption) {
  for (auto* b : view.findChildren<QPushButton*>())
    if (b->text() == caption) return b;
  return nullptr;
}

// Three offered books that differ in the web mark of their writing: A and C have "Y", B has none.
// The tests expect A and C to come up ticked and "Available", and B unticked and "Complete". A and
// B share the routine "alpha", C has "beta".
struct ChooserLibrary {
  support::TempLibrary lib;
  ChooserLibrary() {
    lib.table("writings", {{"writingid", 'N', 10}, {"titleshort", 'C', 60}, {"web", 'C', 1}, {"routine", 'C', 20}},
              {{Value(1), Value("Book A"), Value("Y")}, {Value(2), Value("Book B"), Value("")},
               {Value(3), Value("Book C"), Value("Y")}});
    // Every row starts with yes_no false and an empty status, so the ticks and statuses the tests
    // see were set by prepare(), not by this data.
    lib.table("download",
              {{"writingid", 'N', 10}, {"routine", 'C', 20}, {"yes_no", 'L'}, {"status", 'C', 10}, {"writer", 'C', 40},
               {"title", 'C', 60}, {"weburl", 'C', 200}, {"year", 'N', 5}, {"rectype", 'C', 20}},
              {{Value(1), Value("alpha"), Value(false), Value(""), Value("Writer A"), Value("Book A"),
                Value("http://example.org/a.htm"), Value(1891), Value("Encyclical")},
               {Value(2), Value("alpha"), Value(false), Value(""), Value("Writer B"), Value("Book B"),
                Value("http://example.org/b.htm"), Value(1965), Value("Council")},
               {Value(3), Value("beta"), Value(false), Value(""), Value("Writer C"), Value("Book C"),
                Value("http://example.org/c.htm"), Value(1983), Value("Canon")}});
  }
};

// The grid counts rows from 0 and the table counts records from 1: grid row 2 is record 3, Book C.
TEST(StartupDialogs, DownloadChooserShowsItsGridAndRunsTheTickedAvailableRows) {
  ChooserLibrary lib;
  xbase::Session session(lib.lib.folder());
  QtUi ui;
  common::PublicState state;
  common::Env env(session, ui, state);
  std::vector<std::string> ran;
  import::RoutineRegistry routines;
  routines.add("alpha", [&](common::Env&) { ran.push_back("alpha"); return true; });
  routines.add("beta", [&](common::Env&) { ran.push_back("beta"); return true; });
  import::DownloadChooser chooser(env, routines);
  chooser.prepare();

  when_shown<DownloadChooserView>("GridForm", [&](DownloadChooserView& view) {
    EXPECT_EQ(view.windowTitle(), "Detail");
    EXPECT_TRUE(view.windowState() & Qt::WindowMaximized);
    QAbstractItemModel* m = view.grid()->model();
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c) headers << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Include", "Status", "Writer", "Title", "WebURL", "Year", "Type"}));
    EXPECT_EQ(view.grid()->columnWidth(4), 340);
    // The window is maximized, so size() would depend on the screen; normalGeometry is the size it
    // returns to when restored.
    EXPECT_EQ(view.normalGeometry().size(), QSize(950, 640));
    // A failed ASSERT leaves only this lambda, not the test. The dialog then stays open until the
    // ten-second timer of when_shown hides it.
    ASSERT_EQ(m->rowCount(), 3);
    auto ticked = [&](int r) { return m->data(m->index(r, 0), Qt::CheckStateRole).toInt() == Qt::Checked; };
    EXPECT_TRUE(ticked(0));
    EXPECT_FALSE(ticked(1));
    EXPECT_TRUE(ticked(2));
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), "Available");
    EXPECT_EQ(m->data(m->index(1, 1)).toString(), "Complete");
    EXPECT_EQ(m->data(m->index(2, 5)).toString(), "1983");
    // Untick the third row and tick the "Complete" one: neither runs.
    m->setData(m->index(2, 0), Qt::Unchecked, Qt::CheckStateRole);
    m->setData(m->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    // Asks the chooser itself, not the model, so that a tick changed in the grid is known to have
    // reached the object that decides what runs.
    EXPECT_FALSE(chooser.included(2));
    EXPECT_TRUE(chooser.included(1));
    EXPECT_FALSE(ticked(2));
    for (const char* caption : {"&Select All", "D&eselect All", "&Download", "&Exit"})
      EXPECT_NE(button(view, caption), nullptr) << caption;
    // The picture has to be taken before the click below, which sets off the downloads and ends
    // the dialog.
    EXPECT_TRUE(view.grab().save(QString::fromStdString(screenshot("download_chooser.png").string())));
    button(view, "&Download")->click();
  });
  ui.run_modal(chooser);

  EXPECT_TRUE(chooser.released());
  // Exactly one "alpha" settles both cases: record 1 ran, while record 2, with the same routine
  // and a tick, was passed over as "Complete". A second "alpha" would mean that the status was
  // ignored, and a "beta" that the removed tick was.
  EXPECT_EQ(ran, std::vector<std::string>{"alpha"});
  const auto& download = session.use("download").table();
  // The routine only returned true, so it is the chooser that turned "Available" into "Complete".
  EXPECT_EQ(xbase::trim(download.get(1, "status").text()), "Complete");
  EXPECT_EQ(xbase::trim(download.get(3, "status").text()), "Available");
  // Removing the tick in the grid is stored in the table too, not just shown.
  EXPECT_FALSE(download.get(3, "yes_no").logical());
}

TEST(StartupDialogs, DownloadChooserButtonsTickAndUntickEveryRowAndExitKeepsThem) {
  ChooserLibrary lib;
  xbase::Session session(lib.lib.folder());
  QtUi ui;
  common::PublicState state;
  common::Env env(session, ui, state);
  import::RoutineRegistry routines;
  routines.add("alpha", [](common::Env&) { return true; });
  routines.add("beta", [](common::Env&) { return true; });
  import::DownloadChooser chooser(env, routines);
  chooser.prepare();
  when_shown<DownloadChooserView>("GridForm", [&](DownloadChooserView& view) {
    QAbstractItemModel* m = view.grid()->model();
    auto ticks = [&] {
      int n = 0;
      // Each comparison adds 0 or 1, so the sum is the number of ticked rows.
      for (int r = 0; r < m->rowCount(); ++r) n += m->data(m->index(r, 0), Qt::CheckStateRole).toInt() == Qt::Checked;
      return n;
    };
    button(view, "&Select All")->click();
    EXPECT_EQ(ticks(), 3);
    button(view, "D&eselect All")->click();
    EXPECT_EQ(ticks(), 0);
    // Exit is pressed with all three rows ticked, a state that differs from the two ticks
    // prepare() sets. A true yes_no in record 2 can therefore only come from the button.
    button(view, "&Select All")->click();
    button(view, "&Exit")->click();
  });
  ui.run_modal(chooser);
  EXPECT_TRUE(chooser.released());
  const auto& download = session.use("download").table();
  for (std::size_t r = 1; r <= 3; ++r) EXPECT_TRUE(download.get(r, "yes_no").logical()) << r;
  // Record 1 is ticked and has a routine, so it would read "Complete" had Exit run anything.
  EXPECT_EQ(xbase::trim(download.get(1, "status").text()), "Available");
}

// A routine that ends the program ends the chooser: the end reaches the caller of the dialog
// (not Qt's event loop), and the rows after it do not run.
TEST(StartupDialogs, ARoutineThatEndsTheProgramEndsTheChooserAndReachesItsCaller) {
  ChooserLibrary lib;
  xbase::Session session(lib.lib.folder());
  QtUi ui;
  common::PublicState state;
  common::Env env(session, ui, state);
  std::vector<std::string> ran;
  import::RoutineRegistry routines;
  // The return type is spelled out because a body that only throws would be deduced as void, while
  // a routine returns bool.
  routines.add("alpha", [&](common::Env&) -> bool {
    ran.push_back("alpha");
    throw common::EndProgram("page missing");
  });
  routines.add("beta", [&](common::Env&) { ran.push_back("beta"); return true; });
  import::DownloadChooser chooser(env, routines);
  chooser.prepare();
  when_shown<DownloadChooserView>("GridForm", [](DownloadChooserView& view) { button(view, "&Download")->click(); });
  EXPECT_THROW(ui.run_modal(chooser), common::EndProgram);
  // Record 3 was ticked by prepare() and would have added "beta" had the chooser gone on after the
  // throw.
  EXPECT_EQ(ran, std::vector<std::string>{"alpha"});
  // The next dialog runs normally.
  import::DownloadChooser again(env, routines);
  again.prepare();
  when_shown<DownloadChooserView>("GridForm", [](DownloadChooserView& view) { button(view, "&Exit")->click(); });
  // Also fails if the end thrown by the first chooser were kept somewhere and thrown again by the
  // next dialog.
  EXPECT_NO_THROW(ui.run_modal(again));
}

// A document run from the chooser fetches under the progress window: while its server says
// nothing the chooser takes no click (nothing starts over halfway through), and Cancel stops the
// transfer, says so and leaves the library and the row as they were.
TEST(StartupDialogs, ADocumentRunFromTheChooserCanBeCancelledWhileItsServerIsSilent) {
  support::LoopbackServer server;
  // The server takes the request and leaves it unanswered, which holds the import at the point
  // where the person can cancel it.
  server.stall("/doc/tslumen_gen.htm");
  support::TempLibrary lib;
  // A chooser started over would wait on the server too: it then fails in seconds, not hangs.
  platform::write_sites(lib.folder(), {{"publisher", server.prefix()}, {"stall", "5"}});
  lib.table("writings",
            {{"writingid", 'N', 10}, {"personid", 'N', 10}, {"titleshort", 'C', 40}, {"web", 'C', 1},
             {"routine", 'C', 30}, {"link", 'C', 200}},
            {{Value(7), Value(70), Value("Light of the Nations"), Value("Y"), Value("tslumen_gen"),
              Value("https://publisher.example/doc/tslumen_gen.htm")}});
  lib.table("sections", {{"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"subtitle1", 'C', 100}},
            {{Value(501), Value(7), Value("Light of the Nations")}});
  // A single paragraph with empty text: the import would fill or add to it, so one record that is
  // still empty at the end shows that nothing was written.
  lib.table("linkpar",
            {{"linkparid", 'N', 10}, {"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"personid", 'N', 10},
             {"partext", 'M'}, {"par", 'N', 10}, {"refind", 'C', 1}, {"book", 'C', 20}, {"chapter", 'N', 5},
             {"verse", 'N', 5}, {"abbrev", 'C', 10}, {"bookseq", 'N', 10}, {"link1", 'C', 200}},
            {{Value(90000), Value(501), Value(7), Value(70), Value(""), Value(1)}});
  // The address names publisher.example, but the "publisher" site set above leads to the loopback
  // server, which therefore sees the path /doc/tslumen_gen.htm.
  lib.table("download",
            {{"writingid", 'N', 10}, {"routine", 'C', 20}, {"yes_no", 'L'}, {"status", 'C', 10}, {"writer", 'C', 40},
             {"title", 'C', 60}, {"weburl", 'C', 200}, {"year", 'N', 5}, {"rectype", 'C', 20}},
            {{Value(7), Value("tslumen_gen"), Value(false), Value(""), Value("Council"),
              Value("Light of the Nations"), Value("https://publisher.example/doc/tslumen_gen.htm"), Value(1964),
              Value("Council")}});
  FrontEnd front;
  xbase::Session session(lib.folder());
  common::PublicState state;
  common::Env env(session, front.ui, state);
  // The front end is attached after env exists, since env is itself built on front.ui.
  front.attach(env);
  common::createff(env);
  import::DownloadChooser chooser(env, import::RoutineRegistry::global());
  chooser.prepare();

  // A QPointer turns null when the button is destroyed with its window, so a late tick of the
  // timer below finds null and not a dangling pointer.
  QPointer<QPushButton> download;
  when_shown<DownloadChooserView>("GridForm", [&](DownloadChooserView& view) {
    download = button(view, "&Download");
    QTest::mouseClick(download, Qt::LeftButton);
  });
  bool cancelled = false, offered = false;
  std::size_t requests_after_second_click = 0;
  // Polls from within the event loops that run while run_modal blocks. Being declared after the
  // locals its lambda refers to, the timer is destroyed before them.
  QTimer press;
  QObject::connect(&press, &QTimer::timeout, [&] {
    // Acts once, and only when the request has reached the server. Cancelling earlier would test a
    // transfer that had not begun.
    if (cancelled || !front.progress.isVisible() || server.requests().empty() || !download) return;
    // The person clicks Download again while the page is awaited, as the window system brings
    // the click: the chooser is not started over.
    QWidget* chooser_window = download->window();
    // The click goes to the QWindow, so it passes through Qt's window-system handling, where a
    // modal window blocks the others. A click sent to the widget would be delivered straight to
    // the button and would get round that block. The position is the button's centre, mapped to
    // window coordinates.
    QTest::mouseClick(chooser_window->windowHandle(), Qt::LeftButton, {},
                      download->mapTo(chooser_window, download->rect().center()));
    requests_after_second_click = server.requests().size();
    QPushButton* cancel = front.progress.cancel_button();
    // Read before the click, since cancelling may change the state of the button.
    offered = cancel->isEnabled();
    testing::shoot(front.progress, "chooser_document_cancel.png");
    QTest::mouseClick(cancel, Qt::LeftButton);
    cancelled = true;
  });
  press.start(50);
  // Has to be in place before run_modal, because the message box appears while that call is still
  // blocking.
  testing::BoxAnswers answers({testing::BoxAnswers::Answer{QMessageBox::Ok, "chooser_document_cancelled.png"}});
  front.ui.run_modal(chooser);
  ASSERT_TRUE(answers.done());
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(offered);
  // The one request is the first download's own; a chooser started over would have asked for the
  // page again.
  EXPECT_EQ(requests_after_second_click, 1u);
  EXPECT_EQ(answers.texts(), std::vector<QString>{"The import of Light of the Nations was cancelled. Nothing was imported."});
  // Checked once more after the dialog has ended, which also rules out a second fetch after the
  // cancel.
  EXPECT_EQ(server.requests(), std::vector<std::string>{"/doc/tslumen_gen.htm"});
  EXPECT_FALSE(front.progress.isVisible());
  EXPECT_TRUE(chooser.released());
  // "Available" was set by prepare(); a cancelled import must not count as done, so the row can be
  // chosen again.
  EXPECT_EQ(xbase::trim(session.use("download").table().get(1, "status").text()), "Available");
  EXPECT_EQ(session.use("writings").table().get(1, "web").text(), "Y");
  const auto& lp = session.use("linkpar").table();
  EXPECT_EQ(lp.record_count(), 1u);
  EXPECT_EQ(xbase::trim(lp.get(1, "partext").text()), "");
}

// A writingid of 0 marks a writing that is not in the library yet. The third row has 807 and must
// stay out of the list, which leaves two of the three rows. The persona number leads to the
// author's name.
struct NewBooksLibrary {
  support::TempLibrary lib;
  NewBooksLibrary() {
    lib.table("persona", {{"persona", 'N', 10}, {"father1", 'C', 40}},
              {{Value(1), Value("Augustine of Hippo")}, {Value(2), Value("Thomas a Kempis")}});
    lib.table("writingsa", {{"writingsa", 'N', 10}, {"persona", 'N', 10}, {"writingid", 'N', 10}, {"titleshort", 'C', 60}},
              {{Value(1), Value(1), Value(0), Value("Confessions")},
               {Value(2), Value(2), Value(0), Value("The Imitation of Christ")},
               {Value(3), Value(1), Value(807), Value("Already in the library")}});
  }
};

TEST(StartupDialogs, NewBooksListShowsTheNewWritingsAndAddClosesEveryTable) {
  // Both ways out must leave the same state behind, so each pass starts with a fresh library,
  // session and dialog.
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Add");
    NewBooksLibrary lib;
    xbase::Session session(lib.lib.folder());
    QtUi ui;
    common::PublicState state;
    common::Env env(session, ui, state);
    startup::build_checkit(env);
    startup::NewBooksDialog dialog(env);
    when_shown<NewBooksView>("gtest", [&](NewBooksView& view) {
      EXPECT_EQ(view.size(), QSize(600, 350));
      EXPECT_FALSE(view.windowFlags() & Qt::WindowCloseButtonHint);
      QTableWidget* grid = view.grid();
      EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "Adding");
      ASSERT_EQ(grid->rowCount(), 2);
      EXPECT_EQ(grid->item(0, 0)->text(), "Augustine of Hippo");
      EXPECT_EQ(grid->item(1, 1)->text(), "The Imitation of Christ");
      grid->selectRow(1);
      if (escape) {
        // The call goes through QDialog, where reject is public; it is virtual, so an override in
        // the view still runs.
        static_cast<QDialog&>(view).reject();  // what the Escape key does
        return;
      }
      EXPECT_TRUE(view.grab().save(QString::fromStdString(screenshot("new_books.png").string())));
      button(view, "&Add")->click();
    });
    ui.run_modal(dialog);
    EXPECT_TRUE(dialog.released());
    // Checked after Escape as well as after Add: a table left open by either would still be held
    // by the session.
    EXPECT_FALSE(session.is_open("checkit"));
    EXPECT_FALSE(session.is_open("writingsa"));
  }
}

}  // namespace
}  // namespace tessarine::gui
