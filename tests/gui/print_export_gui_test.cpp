// The "Print Preview/Export" button on the sample library, offscreen: the dialog, the writing's
// print preview in the previewer saved as PDF, then the chapter exported for a handheld device.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTest>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "platform/file_mode.h"
#include "gui/print_dialog_view.h"
#include "gui/qt_ui.h"
#include "gui_support.h"
#include "platform/page_engine.h"
#include "xbase/session.h"
#include "xbase/text.h"

namespace tessarine::gui {
namespace {

namespace fs = std::filesystem;

using testing::sample_library;
using testing::shoot;
using testing::wait_until;

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so a caller that
// looks for the absence of a text must first check that the file exists.
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Needs the pdftotext program. The text is written beside the PDF, preview.pdf giving preview.txt,
// and a failed command returns an empty string, which makes the searches for expected words fail.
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
  // No file dialog opens: the call is recorded and the preset answer returned, which is nullopt
  // until a test sets it. Prompt and default path are pushed together, so both lists share their
  // indexes.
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
  // The timer has no parent and owns a copy of the step. It tries again every 50 ms and deletes
  // itself once the step returns true; deleteLater is used because this runs inside the timer's
  // own signal.
  auto* timer = new QTimer;
  timer->setInterval(50);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
    if (step()) timer->deleteLater();
  });
  timer->start();
}

// Returns null while no dialog is on show, which tells a polling step to try again.
PrintDialogView* open_dialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<PrintDialogView*>(w); d && d->isVisible()) return d;
  return nullptr;
}

TEST(PrintExportGui, WritingPreviewSavedAsPdfAndChapterExported) {
  if (sample_library().empty()) GTEST_SKIP() << "no sample library built (the library tests build it)";
  testing::ReaderOptions options;
  options.make_cache = true;
  options.previewer = true;
  testing::ReaderHarness<TestUi> h(std::move(options));
  auto& lib = h.lib();
  auto& ui = h.ui;
  auto& browser = h.browser;
  auto& window = h.window;
  auto& view = h.view;
  QtPreviewer& previewer = *h.previewer;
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
  // The person's own file, readable as other files they make are (the engine writes it 0600).
  EXPECT_EQ(static_cast<unsigned>(fs::status(pdf).permissions() & fs::perms::all),
            static_cast<unsigned>(platform::usual_file_mode()));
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


// A long result list shows its first rows and takes in the rest as the reader scrolls; printed
// (to a PDF file, from the window's print preview) or exported for a handheld device straight
// after the search, it still holds every row, its last one among them.
TEST(PrintExportGui, ALongResultListIsPrintedAndExportedWhole) {
  if (sample_library().empty()) GTEST_SKIP() << "no sample library built (the library tests build it)";
  testing::ReaderOptions options;
  options.make_cache = true;
  testing::ReaderHarness<TestUi> h(std::move(options));
  auto& browser = h.browser;
  auto& view = h.view;
  ASSERT_TRUE(h.wait_for_page("open1.htm"));

  // Every row of a common word: No to "Only show first 500?".
  view.tabs()->widget(0)->findChild<QPushButton*>("Command4")->click();
  auto* word1 = view.tabs()->widget(0)->findChild<QLineEdit*>("txtWordtoSearch");
  ASSERT_NE(word1, nullptr);
  word1->setText("Israel");
  emit word1->textEdited("Israel");
  std::string before = browser.location();
  {
    testing::BoxAnswers no({testing::BoxAnswers::Answer{QMessageBox::No}});
    view.tabs()->widget(0)->findChild<QPushButton*>("cmdSearchGo")->click();
    ASSERT_TRUE(no.done());
  }
  ASSERT_TRUE(h.wait_for_new_page(before)) << browser.location();
  auto shown = [&] { return testing::js(browser, "String(document.querySelectorAll('div.result').length)").toInt(); };
  EXPECT_EQ(shown(), 200);

  // The last row, told by what the page shows of it, and not among the first screen's rows.
  const xbase::Table& results = h.session.area("linkpar2").table();
  auto where_of = [&](std::size_t r) {
    std::string where = xbase::trim(results.get(r, "book").text());
    if (results.get(r, "chapter").number() > 0)
      where += " " + platform::number_text(results.get(r, "chapter").number()) + ":" +
               platform::number_text(results.get(r, "verse").number());
    return where;
  };
  // (the last row, by its place, is not on the first screen)
  const QStringList first_screen =
      testing::js(browser, "[...document.querySelectorAll('p.where')].map(p => p.textContent).join('\\n')").split('\n');
  ASSERT_EQ(first_screen.size(), 200);

  // The window's page to the printer: its print preview, printed from there to a PDF file.
  auto* button = qobject_cast<QPushButton*>(view.control("Command5"));
  ASSERT_NE(button, nullptr);
  const fs::path pdf = h.lib().folder() / "results.pdf";
  bool previewed = false;
  int shown_in_preview = 0;
  when([&] {
    PrintDialogView* d = open_dialog();
    if (!d) return false;
    d->option(0, 1)->click();
    d->option(1, 1)->click();
    QTest::mouseClick(d->continue_button(), Qt::LeftButton);
    when([&] {
      QPrintPreviewDialog* preview = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<QPrintPreviewDialog*>(w); p && p->isVisible()) preview = p;
      if (!preview) return false;
      previewed = true;
      shown_in_preview = shown();
      shoot(*preview, "print_long_list_preview.png");
      preview->printer()->setOutputFormat(QPrinter::PdfFormat);
      preview->printer()->setOutputFileName(QString::fromStdString(pdf.string()));
      // What its Print does once the PDF file is named (the file dialog it asks with is left out).
      auto* pages = preview->findChild<QPrintPreviewWidget*>();
      if (pages) {
        pages->print();
        preview->accept();
        return true;
      }
      ADD_FAILURE() << "no pages in the preview";
      preview->reject();
      return true;
    });
    return true;
  });
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(previewed);
  ASSERT_GT(results.record_count(), 2200u);
  EXPECT_EQ(static_cast<std::size_t>(shown_in_preview), results.record_count());
  const std::string last = where_of(results.record_count());
  ASSERT_FALSE(first_screen.contains(QString::fromStdString(last))) << last;
  ASSERT_TRUE(fs::exists(pdf));
  // The printer's pages are pictures of the page (no text to read back): a page holds about a
  // dozen results, so fewer than a page for every twenty rows is a part of the list.
  const std::string text = pdf_text(pdf);
  const auto pages = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\f'));
  EXPECT_GE(pages * 20, results.record_count()) << pages << " pages";

  // The window's page for a handheld device: one page with every row, and nothing to take in.
  const fs::path out = h.lib().folder() / "export" / "results.htm";
  h.ui.answer = out;
  when([&] {
    PrintDialogView* d = open_dialog();
    if (!d) return false;
    d->option(0, 1)->click();
    d->option(1, 2)->click();
    QTest::mouseClick(d->continue_button(), Qt::LeftButton);
    return true;
  });
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(fs::exists(out));
  const std::string page = read_file(out);
  std::size_t count = 0;
  for (std::size_t at = page.find("<div class=\"result\">"); at != std::string::npos; at = page.find("<div class=\"result\">", at + 1))
    ++count;
  EXPECT_EQ(count, results.record_count());
  EXPECT_NE(page.find("lnkx://LinkparID/" + std::to_string(results.get(results.record_count(), "linkparid").integer())),
            std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
}

}  // namespace
}  // namespace tessarine::gui
