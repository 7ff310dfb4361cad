// The "Print Preview/Export" button on the sample library, offscreen: the dialog, the writing's
// print preview in the previewer saved as PDF, then the chapter exported for a handheld device.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "common/env.h"
#include "gui/main_window_view.h"
#include "gui/print_dialog_view.h"
#include "gui/qt_browser.h"
#include "gui/qt_previewer.h"
#include "gui/qt_text.h"
#include "gui/qt_ui.h"
#include "reader/main_window.h"
#include "support/fixture.h"
#include "xbase/session.h"

namespace tessarine::gui {
namespace {

namespace fs = std::filesystem;

bool wait_until(const std::function<bool()>& done, int ms = 15000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

fs::path sample_library() {
  for (fs::path p : {fs::path(TESSARINE_BINARY_DIR) / "tests" / "library" / "home", fs::path(TESSARINE_BINARY_DIR) / "library"})
    if (fs::exists(p / "t50.dbf")) return p;
  return {};
}

void shoot(QWidget& w, const std::string& name) {
  fs::path folder = fs::path(TESSARINE_BINARY_DIR) / "screenshots";
  fs::create_directories(folder);
  wait_until([] { return false; }, 400);
  EXPECT_TRUE(w.grab().save(path_to_qt(folder / name))) << name;
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string pdf_text(const fs::path& pdf) {
  fs::path txt = pdf;
  txt.replace_extension(".txt");
  std::string command = "pdftotext -layout '" + pdf.string() + "' '" + txt.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  return read_file(txt);
}

// The Qt Ui with the save dialog answered by the test.
class TestUi : public QtUi {
 public:
  std::optional<fs::path> save_file(const std::string& prompt, const fs::path& default_path,
                                    const std::string& type) override {
    prompts.push_back(prompt);
    defaults.push_back(default_path);
    (void)type;
    return answer;
  }
  std::optional<fs::path> answer;
  std::vector<std::string> prompts;
  std::vector<fs::path> defaults;
};

// Runs `step` on the next turns of the event loop until it returns true (inside modal loops).
void when(std::function<bool()> step) {
  auto* timer = new QTimer;
  timer->setInterval(50);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
    if (step()) timer->deleteLater();
  });
  timer->start();
}

PrintDialogView* open_dialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<PrintDialogView*>(w); d && d->isVisible()) return d;
  return nullptr;
}

TEST(PrintExportGui, WritingPreviewSavedAsPdfAndChapterExported) {
  fs::path sample = sample_library();
  if (sample.empty()) GTEST_SKIP() << "no sample library built (the library tests build it)";
  support::TempLibrary lib;
  fs::copy(sample, lib.folder(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::create_directories(lib.folder() / "cache");

  xbase::Session session(lib.folder());
  TestUi ui;
  common::PublicState state;
  state.declare();
  state.set_home(lib.folder());
  common::Env env(session, ui, state);
  QtBrowser browser;
  reader::MainWindow window(env, browser);
  MainWindowView view(window, browser);
  QtPreviewer previewer(&view);
  env.previewer = &previewer;
  ui.set_parent(&view);
  browser.set_trusted_folders({state.cache});
  view.resize(1400, 900);
  view.show();
  window.open();
  view.sync();
  ASSERT_TRUE(wait_until([&] { return browser.ready_state() == 4; }));

  // A writing of several sections held locally.
  QListWidget* writers = view.writers_list();
  for (int i = 0; i < writers->count(); ++i)
    if (writers->item(i)->text().startsWith("Augustine")) emit writers->itemClicked(writers->item(i));
  QListWidget* writings = view.writings_list();
  for (int i = 0; i < writings->count(); ++i)
    if (writings->item(i)->text().startsWith("Confessions")) emit writings->itemClicked(writings->item(i));
  ASSERT_TRUE(wait_until([&] { return browser.ready_state() == 4 && window.road().in_cache(browser.location()); }));
  auto* button = qobject_cast<QPushButton*>(view.control("Command5"));
  ASSERT_NE(button, nullptr);

  // Current Writing to the printer: the dialog, then the previewer; the PDF is saved from it.
  const fs::path pdf = lib.folder() / "preview.pdf";
  bool dialog_seen = false, previewer_seen = false, saved = false;
  when([&] {
    PrintDialogView* d = open_dialog();
    if (!d) return false;
    dialog_seen = true;
    EXPECT_EQ(d->windowTitle(), "Print Preview/Export");
    d->option(0, 2)->click();
    shoot(*d, "print_dialog.png");
    d->continue_button()->click();
    when([&] {
      if (!previewer.isVisible()) return false;
      previewer_seen = previewer.wait_loaded();
      shoot(previewer, "print_preview.png");
      saved = previewer.save_pdf(pdf);
      previewer.accept();
      return true;
    });
    return true;
  });
  button->click();
  ASSERT_TRUE(dialog_seen);
  ASSERT_TRUE(previewer_seen);
  ASSERT_TRUE(saved);
  EXPECT_EQ(previewer.tab_count(), 1u);
  EXPECT_EQ(previewer.tabs()->tabText(0), "Print Preview");
  std::string text = pdf_text(pdf);
  EXPECT_NE(text.find("Contents"), std::string::npos) << text.substr(0, 400);
  EXPECT_NE(text.find("Book One"), std::string::npos) << text.substr(0, 400);
  EXPECT_NE(text.find("our heart has no rest"), std::string::npos) << text.substr(0, 400);

  // Current Chapter to a handheld device: the file is written and shown.
  const fs::path out = lib.folder() / "export" / "chapter.htm";
  ui.answer = out;
  when([&] {
    PrintDialogView* d = open_dialog();
    if (!d) return false;
    d->option(0, 3)->click();
    d->option(1, 2)->click();
    d->continue_button()->click();
    return true;
  });
  button->click();
  ASSERT_EQ(ui.prompts, std::vector<std::string>{"PDA File Name:"});
  EXPECT_EQ(ui.defaults[0].parent_path(), lib.folder() / "export");
  ASSERT_TRUE(fs::exists(out));
  ASSERT_TRUE(wait_until([&] { return browser.ready_state() == 4 && browser.location() == out.string(); }));
  EXPECT_EQ(read_file(out).find("lnkx:"), std::string::npos);
  shoot(view, "print_export_chapter.png");
}

}  // namespace
}  // namespace tessarine::gui
