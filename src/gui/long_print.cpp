/*
 * Prints, previews and saves a web page as PDF, turning the engine's asynchronous work into calls
 * that return when it is done or cancelled. Each wait runs a local event loop while a Busy object
 * shows the cursor and the Cancel window. Previewing and saving first call take_whole_page and
 * stop if it returns false. Cancel ends only the wait, not the engine's work, so whatever a late
 * callback touches is held by shared pointers or copied, never left on the stack.
 */
#include "gui/long_print.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "gui/qt_text.h"
#include "platform/file_mode.h"

namespace tessarine::gui {

namespace {

// The busy cursor and, after a moment, a window with Cancel; ends the loop on Cancel.
class Busy {
 public:
  // The range 0 to 0 shows activity without a percentage. The cancel handler captures this and the
  // loop, so a Busy is declared after its loop and destroyed before it.
  Busy(const QString& text, QWidget* parent, QEventLoop& loop) : dialog_(text, "Cancel", 0, 0, parent) {
    dialog_.setObjectName("printBusy");
    dialog_.setWindowTitle("Tessarine");
    dialog_.setWindowModality(Qt::WindowModal);
    dialog_.setMinimumDuration(800);
    dialog_.setAutoClose(false);
    dialog_.setAutoReset(false);
    QObject::connect(&dialog_, &QProgressDialog::canceled, &loop, [this, &loop] {
      cancelled_ = true;
      loop.quit();
    });
    QApplication::setOverrideCursor(Qt::BusyCursor);
  }
  ~Busy() { QApplication::restoreOverrideCursor(); }
  bool cancelled() const { return cancelled_; }

 private:
  QProgressDialog dialog_;
  bool cancelled_ = false;
};

}  // namespace

std::shared_ptr<QPrinter> screen_printer() { return std::make_shared<QPrinter>(QPrinter::ScreenResolution); }

Painted paint_page(QWebEngineView* view, QPrinter* printer, std::shared_ptr<QPrinter> owner, QWidget* parent) {
  if (!view || !printer) return Painted::Failed;
  auto done = std::make_shared<bool>(false);
  auto ok = std::make_shared<bool>(false);
  // Stays until the engine reports the end, holding the printer for as long as it may be used.
  auto* keeper = new QObject(view);
  // This connection is made before the one that quits the loop, so the flags are set by the time
  // the wait ends. The captured owner keeps the printer alive after a cancelled call has returned.
  QObject::connect(view, &QWebEngineView::printFinished, keeper, [keeper, done, ok, owner, printer](bool success) {
    *done = true;
    *ok = success;
    (void)owner;
    (void)printer;
    keeper->deleteLater();
  });
  QEventLoop loop;
  // The keeper is a child of the view, so if the view is destroyed the wait still ends, and the
  // result is Failed.
  QObject::connect(keeper, &QObject::destroyed, &loop, &QEventLoop::quit);
  QObject::connect(view, &QWebEngineView::printFinished, &loop, &QEventLoop::quit);
  Busy busy("Preparing the pages...", parent, loop);
  view->print(printer);
  // A quit sent before exec has no effect, so the loop is entered only while the end is still to
  // come.
  if (!*done) loop.exec();
  if (!*done && busy.cancelled()) {
    // The engine paints on: its late pages go into a file nobody reads.
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QDir::temp().filePath(QString("tessarine-cancelled-%1.pdf").arg(QApplication::applicationPid())));
    // The file name is copied, so the removal does not need the printer.
    QObject::connect(view, &QWebEngineView::printFinished, view,
                     [file = printer->outputFileName()] { QFile::remove(file); }, Qt::SingleShotConnection);
  }
  // A finished print counts by its own result, even if Cancel was pressed at the same moment.
  if (!*done) return busy.cancelled() ? Painted::Cancelled : Painted::Failed;
  return *ok ? Painted::All : Painted::Failed;
}

// Asks the page to complete itself through its own wholePage function and polls until it has. A
// page without that function counts as whole at once; Cancel gives false.
bool take_whole_page(QWebEngineView* view, QWidget* parent) {
  if (!view) return false;
  struct State {
    bool whole = false;
  };
  auto state = std::make_shared<State>();  // outlives the wait: an answer may come after it
  QEventLoop loop;
  QPointer<QEventLoop> waiting(&loop);
  auto answer = [state, waiting](const QVariant& result) {
    // Anything but "waiting" counts as whole, an empty result included, so a script that fails
    // does not hold up the print.
    if (result.toString() != "waiting") state->whole = true;
    if (state->whole && waiting) waiting->quit();
  };
  view->page()->runJavaScript(QStringLiteral(
      "(function () {"
      "  if (typeof wholePage !== 'function') return 'whole';"
      "  window.pageIsWhole = false;"
      "  wholePage(function () { window.pageIsWhole = true; });"
      "  return window.pageIsWhole ? 'whole' : 'waiting';"
      "})()"), answer);
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, &loop, [view, answer] {
    view->page()->runJavaScript(QStringLiteral("window.pageIsWhole === false ? 'waiting' : 'whole'"), answer);
  });
  Busy busy("Taking in the whole page...", parent, loop);
  poll.start();
  if (!state->whole) loop.exec();
  poll.stop();
  return state->whole;
}

void preview_page(QWebEngineView* view, QWidget* parent) {
  if (!take_whole_page(view, parent)) return;
  std::shared_ptr<QPrinter> printer = screen_printer();
  QPrintPreviewDialog dialog(printer.get(), parent);
  dialog.setObjectName("printPreview");
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [view, printer, &dialog](QPrinter* p) {
    // The preview can ask for its pages more than once, and each request paints afresh. The reject
    // is queued so that this handler returns before the dialog closes.
    if (paint_page(view, p, printer, &dialog) == Painted::Cancelled)
      QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
  });
  dialog.exec();
}

bool save_page_pdf(QWebEngineView* view, const QString& file, QWidget* parent) {
  if (!take_whole_page(view, parent)) return false;
  auto done = std::make_shared<bool>(false);
  auto ok = std::make_shared<bool>(false);
  auto cancelled = std::make_shared<bool>(false);
  QEventLoop loop;
  // The page is the context, not the loop, so the handler still runs after a cancelled call has
  // returned and can delete the late file.
  QObject::connect(
      view->page(), &QWebEnginePage::pdfPrintingFinished, view->page(),
      [done, ok, cancelled, file](const QString&, bool success) {
        *done = true;
        *ok = success;
        if (*cancelled) QFile::remove(file);
      },
      Qt::SingleShotConnection);
  QObject::connect(view->page(), &QWebEnginePage::pdfPrintingFinished, &loop, &QEventLoop::quit);
  Busy busy("Writing the PDF file...", parent, loop);
  // The margins are in points, the default unit of QPageLayout: 15 / 72 inch, about 5 mm.
  view->page()->printToPdf(file, QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15)));
  if (!*done) loop.exec();
  // Set only when the engine has not finished; the handler above reads it later through the shared
  // pointer.
  if (!*done) *cancelled = true;
  bool saved = *done && *ok && !*cancelled;
  // The engine writes the file private to its owner; it is the person's document like any other.
  if (saved) platform::give_usual_mode(path_from_qt(file));
  return saved;
}

}  // namespace tessarine::gui
