#include "gui/qt_previewer.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include "gui/long_print.h"
#include "gui/qt_text.h"

namespace tessarine::gui {

namespace {
constexpr const char* kLoaded = "tessarineLoaded";
constexpr const char* kDocument = "tessarineDocument";  // the file the view is to show
constexpr const char* kRetries = "tessarineRetries";
// A whole Bible takes the engine a while to lay out before it can be printed.
constexpr int kLongLoadMs = 10 * 60 * 1000;

// The engine asks for a handler of the program's scheme before it offers a navigation to it;
// this one loads nothing, the click is dealt with by the page below.
class RefusingSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

// A document's page: only its own file loads; a click on a program link goes to the handler,
// queued, since the handler may replace this very page.
class DocumentPage : public QWebEnginePage {
 public:
  // Takes the address of the dialog's handler, not a copy, so a handler set after the page was
  // made is still the one called.
  DocumentPage(std::function<void(const std::string&)>* handler, QObject* parent)
      : QWebEnginePage(parent), handler_(handler) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) override {
    // Loads started by the program pass here. A clicked local link goes on to the last line, which
    // lets it through only with a fragment: document1.htm#v3 passes, document1.htm alone is
    // refused.
    if (url.isLocalFile() && type != NavigationTypeLinkClicked) return true;
    if (url.scheme() == "lnkx" && handler_ && *handler_) {
      std::string address = url.toString(QUrl::FullyEncoded).toStdString();
      auto* handler = handler_;
      // The page is the timer's context, so the call is dropped if the page is deleted first. The
      // handler is tested again because it may have been cleared since the click.
      QTimer::singleShot(0, this, [handler, address] {
        if (*handler) (*handler)(address);
      });
    }
    (void)main_frame;
    return url.isLocalFile() && url.hasFragment();
  }

 private:
  std::function<void(const std::string&)>* handler_;
};
}

QtPreviewer::QtPreviewer(QWidget* parent) : QDialog(parent) {
  setObjectName("previewer");
  setWindowTitle("Report Preview");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  toolbar_ = new QToolBar(this);
  toolbar_->setObjectName("toolbar");
  master_action_ = toolbar_->addAction("Master Menu");
  master_action_->setObjectName("master");
  master_action_->setVisible(false);
  connect(master_action_, &QAction::triggered, this, [this] {
    // Queued: the handler shows a document in this very window.
    QTimer::singleShot(0, this, [this] {
      if (master_handler_) master_handler_();
    });
  });
  QAction* print_action = toolbar_->addAction("Print...");
  print_action->setObjectName("print");
  connect(print_action, &QAction::triggered, this, [this] { print(); });
  QAction* pdf_action = toolbar_->addAction("Save as PDF...");
  pdf_action->setObjectName("pdf");
  connect(pdf_action, &QAction::triggered, this, [this] { save_as_pdf(); });
  QAction* close_action = toolbar_->addAction("Close");
  close_action->setObjectName("close");
  connect(close_action, &QAction::triggered, this, &QDialog::accept);
  layout->addWidget(toolbar_);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("documents");
  tabs_->setTabsClosable(true);
  tabs_->setDocumentMode(true);
  // removeTab only takes the view out of the tabs and does not delete it; deleteLater frees it
  // once the signal has been dealt with.
  connect(tabs_, &QTabWidget::tabCloseRequested, this, [this](int index) {
    QWidget* w = tabs_->widget(index);
    tabs_->removeTab(index);
    if (w) w->deleteLater();
  });
  layout->addWidget(tabs_, 1);
  resize(900, 1000);
}

void QtPreviewer::set_master_handler(std::function<void()> handler) {
  master_handler_ = std::move(handler);
  // An empty handler hides the button again.
  master_action_->setVisible(static_cast<bool>(master_handler_));
}

void QtPreviewer::create() {
  // One window for the program's life: a second preview adds to its tabs.
}

void QtPreviewer::set_toolbar_mode(int mode) { toolbar_->setVisible(mode != 0); }

QWebEngineView* QtPreviewer::make_view() {
  auto* view = new QWebEngineView(tabs_);
  QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
  if (!profile->urlSchemeHandler("lnkx")) profile->installUrlSchemeHandler("lnkx", new RefusingSchemeHandler(profile));
  view->setPage(new DocumentPage(&link_handler_, view));
  view->setProperty(kLoaded, false);
  // Loaded means the document file has loaded. A click on a report link is a navigation that the
  // page refuses, and the engine may report its start after the next document (shown for that
  // click) has finished: only the loads of the documents' own files count. The same refused
  // navigation, ending late, can cut short the load of the document shown for the click: that
  // document is loaded again (a few times at most), or the click would seem to do nothing.
  connect(view->page(), &QWebEnginePage::loadingChanged, view, [view](const QWebEngineLoadingInfo& info) {
    if (!info.url().isLocalFile()) return;
    const QUrl wanted = view->property(kDocument).toUrl();
    switch (info.status()) {
      case QWebEngineLoadingInfo::LoadStartedStatus:
        view->setProperty(kLoaded, false);
        break;
      case QWebEngineLoadingInfo::LoadSucceededStatus:
        view->setProperty(kLoaded, true);
        view->setProperty(kRetries, 0);
        break;
      case QWebEngineLoadingInfo::LoadStoppedStatus:
      case QWebEngineLoadingInfo::LoadFailedStatus: {
        const int retries = view->property(kRetries).toInt();
        if (info.url() != wanted || retries >= 3) break;
        view->setProperty(kRetries, retries + 1);
        QTimer::singleShot(50, view, [view, wanted] {
          if (view->property(kDocument).toUrl() == wanted && !view->property(kLoaded).toBool()) view->load(wanted);
        });
        break;
      }
    }
  });
  return view;
}

void QtPreviewer::show_document(const platform::ReportDocument& document, const std::string& caption, bool new_tab) {
  QString file = files_.filePath(QString("document%1.htm").arg(++documents_));
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      out.write(document.html.data(), static_cast<qint64>(document.html.size())) !=
          static_cast<qint64>(document.html.size())) {
    QMessageBox::warning(this, windowTitle(), "The report could not be written to " + file);
    return;
  }
  out.close();
  QWebEngineView* view = new_tab ? nullptr : current_view();
  if (!view) {
    view = make_view();
    tabs_->addTab(view, to_qt(caption));
  } else {
    tabs_->setTabText(tabs_->indexOf(view), to_qt(caption));
  }
  tabs_->setCurrentWidget(view);
  // Not loaded from here on: the engine reports the start of the load only later, and until then
  // the view would still count as holding the document it is about to replace.
  view->setProperty(kLoaded, false);
  view->setProperty(kDocument, QUrl::fromLocalFile(file));
  view->setProperty(kRetries, 0);
  view->load(QUrl::fromLocalFile(file));
}

std::size_t QtPreviewer::tab_count() const { return static_cast<std::size_t>(tabs_->count()); }

void QtPreviewer::show_modal() { exec(); }

QWebEngineView* QtPreviewer::current_view() const { return qobject_cast<QWebEngineView*>(tabs_->currentWidget()); }

bool QtPreviewer::wait_loaded(int ms) const {
  QElapsedTimer t;
  t.start();
  for (;;) {
    // Looked up anew on each pass, since the events handled below may close the tab or switch to
    // another.
    QWebEngineView* view = current_view();
    if (!view) return false;
    if (view->property(kLoaded).toBool()) return true;
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

// False when no tab is open or the document has not loaded in time; otherwise the result of
// writing the PDF.
bool QtPreviewer::save_pdf(const std::filesystem::path& file) {
  QWebEngineView* view = current_view();
  if (!view || !wait_loaded(kLongLoadMs)) return false;
  return save_page_pdf(view, path_to_qt(file), this);
}

void QtPreviewer::save_as_pdf() {
  if (!current_view()) {
    QMessageBox::information(this, windowTitle(), "There is no report on show to save as PDF.");
    return;
  }
  // The program's own dialog, a window of this one: it comes up over the previewer whatever the
  // desktop (or none) offers, and it is the dialog the tests answer.
  QString name = tabs_->tabText(tabs_->currentIndex()).trimmed();
  name.replace('/', '-');
  if (name.isEmpty()) name = "Report";
  QFileDialog dialog(this, "Save as PDF", name + ".pdf", "PDF files (*.pdf)");
  dialog.setObjectName("savePdf");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix("pdf");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString file = dialog.selectedFiles().front();
  if (!wait_loaded(kLongLoadMs)) {
    QMessageBox::warning(this, windowTitle(), "The report has not finished loading; the PDF file was not written: " + file);
    return;
  }
  if (!save_pdf(path_from_qt(file)))
    QMessageBox::warning(this, windowTitle(),
                         "The PDF file could not be written: " + file +
                             "\nCheck that the folder exists, that you may write in it and that the disk is not full.");
}

void QtPreviewer::print() {
  QWebEngineView* view = current_view();
  // Without a tab, or when the wait runs out, no preview opens and nothing is said.
  if (!view || !wait_loaded(kLongLoadMs)) return;
  preview_page(view, this);
}

}  // namespace tessarine::gui
