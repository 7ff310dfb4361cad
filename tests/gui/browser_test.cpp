#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <filesystem>
#include <functional>

#include "gui_support.h"
#include "gui/qt_browser.h"
#include "gui/qt_ui.h"
#include "gui/thermometer.h"
#include "support/fixture.h"

namespace tessarine::gui {
namespace {

namespace fs = std::filesystem;

bool wait_for(const std::function<bool()>& done, int ms = 10000) { return run_events_until(done, ms); }

// runJavaScript hands its result to a callback run from the event loop, so events are pumped until
// it comes. On a time-out the returned variant is still the invalid one it began as.
QVariant run_js(QtBrowser& b, const QString& js) {
  QVariant out;
  bool done = false;
  b.view()->page()->runJavaScript(js, [&](const QVariant& v) {
    out = v;
    done = true;
  });
  wait_for([&] { return done; });
  return out;
}

fs::path screenshot_path(const std::string& name) {
  fs::path folder = fs::path(TESSARINE_BINARY_DIR) / "screenshots";
  fs::create_directories(folder);
  return folder / name;
}

const char* kPage = R"(<!DOCTYPE html><html><head><meta charset="windows-1252"><title>Test page</title>
<script>
var win = null;
function SetRef(o) { win = o; document.getElementById('state').textContent = 'handed over'; }
function answer() {
  win.call('updateans', ['7', 'Gr\u00e2ce'], function (r) { document.getElementById('state').textContent = r; });
}
</script></head>
<body style="font-family: sans-serif"><h1>Generated page</h1>
<p><a id="link" href="lnkx://SectionID/5">Section 5</a></p>
<p id="state">waiting</p></body></html>)";

// The steps build on each other: `seen` and `got` gather across the whole test, so a navigation
// added in the middle shifts the counts expected later.
TEST(QtBrowser, LinksReachTheCallbackAndThePageCallsBackAfterTheHandOver) {
  support::TempLibrary lib;
  fs::path page = lib.file("cache/page.htm", kPage);
  lib.file("cache/plain.htm", "<html><body>no script here</body></html>");
  // Holds the same bytes as the trusted page, so only its folder can explain why set_ref() refuses
  // it.
  fs::path outside = lib.file("outside/page.htm", kPage);

  QWidget window;
  window.resize(640, 360);
  QtBrowser browser(&window);
  browser.view()->setGeometry(0, 0, 640, 360);
  browser.set_trusted_folders({lib.folder() / "cache"});
  std::vector<std::string> seen;
  browser.set_before_navigate([&](const std::string& url, bool& cancel) {
    seen.push_back(url);
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // prefix test.
    cancel = url.rfind("lnkx://", 0) == 0;
  });
  std::vector<std::string> got;
  browser.register_method("updateans", [&](const std::vector<std::string>& args) {
    got = args;
    return std::string("answer ") + args.at(0) + " taken";
  });
  window.show();

  // The blanks at the end must be dropped: the callback and location() are both expected to give
  // the bare path.
  browser.navigate(page.string() + "   ");
  EXPECT_EQ(browser.ready_state() == 4, false);  // the old state never passes for the new page
  ASSERT_TRUE(wait_for([&] { return browser.ready_state() == 4; }));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], page.string());

  // A script-made click on a program link: seen, cancelled, and the page stays loaded.
  run_js(browser, "document.getElementById('link').click()");
  ASSERT_TRUE(wait_for([&] { return seen.size() == 2; }));
  // The page writes SectionID, but the name stands in the host position of the address and arrives
  // in lower case, so link handling cannot rely on the case written in the page.
  EXPECT_EQ(seen[1], "lnkx://sectionid/5");
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  EXPECT_EQ(browser.ready_state(), 4);
  EXPECT_EQ(browser.location(), page.string());

  ASSERT_TRUE(browser.set_ref());
  EXPECT_EQ(run_js(browser, "document.getElementById('state').textContent").toString(), "handed over");
  run_js(browser, "answer()");
  ASSERT_TRUE(wait_for([&] { return !got.empty(); }));
  // The literal is split because a hex escape takes in every hex digit after it, and both c and e
  // are hex digits.
  EXPECT_EQ(got, (std::vector<std::string>{"7", "Gr\xe2" "ce"}));  // Windows-1252 on our side
  // The return value travels back to the page asynchronously, so its text is polled instead of
  // read once.
  ASSERT_TRUE(wait_for([&] {
    return run_js(browser, "document.getElementById('state').textContent").toString() == "answer 7 taken";
  }));
  // The compositor draws a moment after the page changes: wait for a frame that is not blank.
  QImage shot;
  // Grabs a new frame on each poll and leaves the last one in `shot`. Steps of 2 both ways look at
  // about a quarter of the pixels.
  auto drawn = [&] {
    shot = browser.view()->grab().toImage();
    for (int y = 0; y < shot.height(); y += 2)
      for (int x = 0; x < shot.width(); x += 2)
        if (qGray(shot.pixelColor(x, y).rgb()) < 100) return true;  // the heading's text
    return false;
  };
  EXPECT_TRUE(wait_for(drawn, 5000)) << "the page never showed in the view";
  QElapsedTimer settle;  // later frames bring the script's changes
  settle.start();
  while (settle.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  shot = browser.view()->grab().toImage();
  EXPECT_TRUE(shot.save(QString::fromStdString(screenshot_path("browser_page.png").string())));

  // A page without SetRef, and our own page outside the trusted folders, get no window object;
  // a call the outside page makes on its own reaches no window method.
  browser.navigate(page.parent_path().string() + "/plain.htm");
  ASSERT_TRUE(wait_for([&] { return browser.ready_state() == 4; }));
  EXPECT_FALSE(browser.set_ref());
  browser.navigate(outside.string());
  ASSERT_TRUE(wait_for([&] { return browser.ready_state() == 4; }));
  EXPECT_FALSE(browser.set_ref());
  // `got` still holds the earlier call's arguments and must be empty for the check below to mean
  // anything.
  got.clear();
  run_js(browser,
         "if (typeof qt !== 'undefined' && qt.webChannelTransport) new QWebChannel(qt.webChannelTransport, "
         "function (c) { c.objects.window.call('updateans', ['9', 'x'], function (r) { document.title = 'r:' + r; }); });");
  // A call that should not come cannot be waited for, so the page gets a fixed 700 ms to make it.
  QElapsedTimer calls;
  calls.start();
  while (calls.elapsed() < 700) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(got.empty());

  // An anchor is kept as the place in the page.
  browser.navigate(page.string() + "#link");
  ASSERT_TRUE(wait_for([&] { return browser.ready_state() == 4; }));
  EXPECT_EQ(seen.back(), page.string() + "#link");
}

// Counts its paints.
class PaintCount : public QWidget {
 public:
  using QWidget::QWidget;
  int paints = 0;

 protected:
  // Qt may merge several update() calls into one paint, so the test compares counts before and
  // after and expects no exact number.
  void paintEvent(QPaintEvent*) override { ++paints; }
};

// The window's repaints wait while a navigation starts; none may be lost, however the navigation
// ends: a new page, the page on show again (no new address), a link the callback cancels, Back,
// and a second page asked for before the first came.
// A link of the program's own scheme is cancelled and its handler opens a page. The engine
// starts the cancelled navigation all the same and ends it a little later: a page opened
// meanwhile (here: as soon as the cancelled one has started) loads and is reported as loaded.
TEST(QtBrowser, APageOpenedWhileACancelledLinkEndsLoads) {
  support::TempLibrary lib;
  std::vector<fs::path> pages;
  for (int i = 0; i < 4; ++i)
    pages.push_back(lib.file("cache/p" + std::to_string(i) + ".htm",
                             "<html><body><a id=\"link\" href=\"lnkx://SectionID/" + std::to_string(i) +
                                 "\">next</a><p id=\"n\">" + std::to_string(i) + "</p></body></html>"));
  QWidget window;
  window.resize(640, 360);
  QtBrowser browser(&window);
  browser.view()->setGeometry(0, 0, 640, 360);
  browser.set_trusted_folders({lib.folder() / "cache"});
  window.show();
  std::size_t next = 1;
  browser.set_before_navigate([&](const std::string& url, bool& cancel) { cancel = url.rfind("lnkx://", 0) == 0; });
  QObject::connect(browser.view()->page(), &QWebEnginePage::loadingChanged, &browser,
                   [&](const QWebEngineLoadingInfo& info) {
                     if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus && info.url().scheme() == "lnkx")
                       browser.navigate(pages[next].string());
                   });
  browser.navigate(pages[0].string());
  ASSERT_TRUE(wait_for([&] { return browser.ready_state() == 4; }));
  for (; next < pages.size(); ++next) {
    run_js(browser, "document.getElementById('link').click()");
    EXPECT_TRUE(wait_for([&] { return browser.ready_state() == 4 && browser.location() == pages[next].string(); }))
        << "page " << next << ": at " << browser.location() << ", ready state " << browser.ready_state();
    // The page's own text, read once the engine answers for the new page (right after a page
    // loaded a second time, the first answer may still be empty).
    EXPECT_TRUE(wait_for([&] {
      return run_js(browser, "document.getElementById('n') ? document.getElementById('n').textContent : ''").toString() ==
             QString::number(next);
    }, 3000)) << "page " << next;
  }
}

// The window's repaints wait while a navigation starts; none may be lost, however the navigation
// ends: a new page, the page on show again (no new address), a link the callback cancels, Back,
// and a second page asked for before the first came.
TEST(QtBrowser, ARepaintAskedWithANavigationIsPaintedHoweverTheNavigationEnds) {
  support::TempLibrary lib;
  fs::path first = lib.file("cache/first.htm", "<html><body><h1>First</h1></body></html>");
  fs::path second = lib.file("cache/second.htm", "<html><body><h1>Second</h1></body></html>");
  QWidget window;
  window.resize(640, 400);
  QtBrowser browser(&window);
  browser.view()->setGeometry(0, 0, 640, 300);
  auto* counter = new PaintCount(&window);
  counter->setGeometry(0, 300, 640, 100);
  browser.set_before_navigate([](const std::string& url, bool& cancel) { cancel = url.rfind("lnkx://", 0) == 0; });
  window.show();
  // The paint caused by show() is let through first, so that it is not credited to the first case.
  ASSERT_TRUE(wait_for([&] { return counter->paints > 0; }));
  browser.navigate(first.string());
  ASSERT_TRUE(wait_for([&] { return browser.ready_state() == 4; }));

  struct Case {
    const char* what;
    std::function<void()> go;
    std::string lands_on;
  };
  // The order matters, as each case starts on the page where the one before ended. Back reaches
  // the first page only if neither the repeated navigation nor the cancelled link added a history
  // entry.
  const std::vector<Case> cases{
      {"a new page", [&] { browser.navigate(second.string()); }, second.string()},
      {"the page on show again", [&] { browser.navigate(second.string()); }, second.string()},
      {"a cancelled link", [&] { browser.navigate("lnkx://SectionID/5"); }, second.string()},
      {"Back", [&] { browser.go_back(); }, first.string()},
      {"a page asked for twice over",
       [&] {
         // No events run between these two calls, so the second request arrives while the first is
         // still starting, and it must win.
         browser.navigate(second.string());
         browser.navigate(first.string());
       },
       first.string()},
  };
  for (const Case& c : cases) {
    const int before = counter->paints;
    c.go();
    // Asked for after the navigation began, so the request falls in the time when repaints are
    // held back.
    counter->update();
    EXPECT_TRUE(wait_for([&] { return counter->paints > before; }, 5000)) << c.what;
    EXPECT_TRUE(wait_for([&] { return browser.ready_state() == 4 && browser.location() == c.lands_on; }, 5000))
        << c.what << ": " << browser.location();
    // And the window paints on as before once it is over.
    const int after = counter->paints;
    counter->update();
    EXPECT_TRUE(wait_for([&] { return counter->paints > after; }, 1000)) << c.what;
  }
}

TEST(ThermometerWindow, DrawsTheBarToTheValue) {
  ThermometerWindow view;
  platform::ThermometerBar bar(&view);
  bar.show();
  bar.set_value(34);
  EXPECT_TRUE(view.isVisible());
  EXPECT_EQ(view.size(), QSize(408, 104));  // the bar's frame, and the Cancel row below it
  QImage shot = view.grab().toImage();
  shot.save(QString::fromStdString(screenshot_path("thermometer.png").string()));
  EXPECT_EQ(shot.pixelColor(14 + 5, 40), QColor(224, 0, 0));
  EXPECT_EQ(shot.pixelColor(14 + 129 + 5, 40), QColor(240, 240, 240));  // 34% of 380 is 129
  bar.set_value(100);
  shot = view.grab().toImage();
  EXPECT_EQ(shot.pixelColor(14 + 375, 40), QColor(224, 0, 0));
  bar.release();
  EXPECT_FALSE(view.isVisible());
}

TEST(QtUi, MessageBoxHonoursButtonsAndDefault) {
  QtUi ui;
  {
    // message() returns only when its box closes, so the press comes from this object's timer. The
    // code 4 + 16 + 256 = 276 makes a box whose default answers No; 3 + 32 = 35 below makes one
    // whose default answers Yes.
    testing::BoxAnswers press_default({testing::BoxAnswers::Answer{}});
    EXPECT_EQ(ui.message(platform::message_box_from_code("Only show first 500?", 4 + 16 + 256)), platform::Answer::No);
    EXPECT_TRUE(press_default.done());
  }
  {
    testing::BoxAnswers press_default({testing::BoxAnswers::Answer{}});
    EXPECT_EQ(ui.message(platform::message_box_from_code("Replace?", 3 + 32)), platform::Answer::Yes);
    EXPECT_TRUE(press_default.done());
  }

  ui.transient("One Moment...");
  ASSERT_NE(ui.transient_window(), nullptr);
  EXPECT_TRUE(ui.transient_window()->isVisible());
  EXPECT_EQ(ui.transient_window()->text(), "One Moment...");
  // An empty text hides the window but keeps the object, so it can still be asked whether it is
  // visible.
  ui.transient("");
  EXPECT_FALSE(ui.transient_window()->isVisible());
}

TEST(QtUi, AModalDialogRunsUntilItsModelReleasesItself) {
  struct Bookmark : platform::Dialog {
    std::string kind() const override { return "bookmark"; }
    int saved = 0;
  } model;
  QtUi ui;
  // The name must equal what kind() returns, and the static_cast below relies on only Bookmark
  // models using it.
  ui.register_dialog_view("bookmark", [](platform::Dialog& d, QWidget* parent) {
    auto view = std::make_unique<QDialog>(parent);
    auto* save = new QPushButton("Save", view.get());
    save->setObjectName("save");
    QObject::connect(save, &QPushButton::clicked, [&d] {
      static_cast<Bookmark&>(d).saved++;
      d.release();
    });
    return view;
  });
  // Scheduled before run_modal(), which blocks; the timer then fires inside the dialog's own event
  // loop. The click raises `saved` and releases the model, and that release ends the run.
  QTimer::singleShot(50, [] {
    auto* dialog = QApplication::activeModalWidget();
    if (dialog) dialog->findChild<QPushButton*>("save")->click();
  });
  ui.run_modal(model);
  EXPECT_TRUE(model.released());
  EXPECT_EQ(model.saved, 1);
}

}  // namespace
}  // namespace tessarine::gui
