#include "gui/qt_browser.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <cstdlib>
#include <memory>

#include "gui/long_print.h"
#include "gui/qt_text.h"

namespace tessarine::gui {

namespace fs = std::filesystem;

void prepare_web_engine() {
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  static bool registered = false;
  if (registered) return;
  registered = true;
  QWebEngineUrlScheme scheme(kLinkScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(scheme);
}

// Holds a window's repaints back while a navigation takes its first few short turns of this
// thread (the engine's answer to leaving the page, the request, the hand-over to the page
// process): the repaint that the same input caused would otherwise go first, and the page
// process start that much later. The window keeps what is to be painted, and it is painted on
// release: once the new page is committed, once the load ends either way, or after a short
// while at the latest. Paints the window is sent at once (its first showing) are not held.
class PaintHold : public QObject {
 public:
  explicit PaintHold(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &PaintHold::release);
  }
  void hold(QWidget* window) {
    if (!window) return;
    if (window_ != window) {
      release();
      window_ = window;
      window->installEventFilter(this);
    }
    timer_.start(kLongestMs);
  }
  void release() {
    timer_.stop();
    if (!window_) return;
    QWidget* w = window_;
    window_ = nullptr;
    w->removeEventFilter(this);
    // The window asks for one repaint and then waits for it: the one held back is asked again.
    if (held_) {
      held_ = false;
      QCoreApplication::postEvent(w, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_ || event->type() != QEvent::UpdateRequest) return false;
    held_ = true;
    return true;
  }

 private:
  static constexpr int kLongestMs = 150;
  QPointer<QWidget> window_;
  bool held_ = false;
  QTimer timer_;
};

namespace {

constexpr int kWarmUpMs = 10000;
// How often a page of the program's own that the engine ended without cause is loaded again.
constexpr int kReloads = 2;

// Without a handler the engine blanks the page on a script-made click; the navigation hook has
// already dealt with the link, so the request itself is simply refused.
class LinkSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

class Page : public QWebEnginePage {
 public:
  Page(QWebEngineProfile* profile, QtBrowser& owner) : QWebEnginePage(profile, nullptr), owner_(owner) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool main_frame) override {
    return owner_.accept_navigation(url, main_frame);
  }

 private:
  QtBrowser& owner_;
};

QString web_channel_script() {
  QFile f(":/qtwebchannel/qwebchannel.js");
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

bool under(const fs::path& file, const fs::path& folder) {
  auto f = file.begin(), d = folder.begin();
  for (; d != folder.end(); ++d, ++f) {
    if (d->empty()) continue;  // a trailing separator
    if (f == file.end() || *f != *d) return false;
  }
  return true;
}

}  // namespace

QString WindowBridge::call(const QString& name, const QStringList& args) {
  // Checked on every call, not only at the hand-over: the page on show may have changed since.
  if (!owner_.view() || !owner_.trusted(owner_.view()->url())) return {};
  std::vector<std::string> a;
  for (const auto& s : args) a.push_back(from_qt(s));
  auto result = owner_.call_method(from_qt(name), a);
  return result ? to_qt(*result) : QString();
}

void WindowBridge::handed(bool ok) { emit handedOver(ok); }

QtBrowser::QtBrowser(QWidget* parent) : QObject(parent) {
  // A profile of its own, kept off the disk: parallel runs never share cache files.
  profile_ = new QWebEngineProfile(this);
  profile_->installUrlSchemeHandler(kLinkScheme, new LinkSchemeHandler(profile_));
  QString channel_js = web_channel_script();
  if (!channel_js.isEmpty()) {
    QWebEngineScript script;
    script.setName("qwebchannel");
    script.setSourceCode(channel_js);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    profile_->scripts()->insert(script);
  }
  view_ = new QWebEngineView(parent);
  auto* page = new Page(profile_, *this);
  page_ = page;
  view_->setPage(page);
  channel_ = new QWebChannel(this);
  bridge_ = new WindowBridge(*this);
  bridge_->setParent(this);
  channel_->registerObject("window", bridge_);
  page->setWebChannel(channel_);

  connect(page, &QWebEnginePage::loadStarted, this, [this] {
    if (warming_) return;
    if (ready_ != 1) ready_before_ = ready_;
    ready_ = 1;
  });
  connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    if (loading_.isEmpty() || info.url().adjusted(QUrl::RemoveFragment) != loading_.adjusted(QUrl::RemoveFragment))
      return;
    using Info = QWebEngineLoadingInfo;
    const bool ended_unexplained = info.status() == Info::LoadStoppedStatus ||
                                   (info.status() == Info::LoadFailedStatus && info.errorDomain() == Info::NoErrorDomain);
    if (info.status() == Info::LoadSucceededStatus || !ended_unexplained || reloads_ >= kReloads) {
      if (info.status() != Info::LoadStartedStatus) loading_.clear();
      return;
    }
    // Loaded again on the next turn, unless another page has been asked for meanwhile.
    ++reloads_;
    QTimer::singleShot(0, this, [this, url = loading_] {
      if (url != loading_) return;
      ready_ = 1;
      last_cancelled_ = false;
      view_->load(url);
    });
  });
  paint_hold_ = new PaintHold(this);
  connect(page, &QWebEnginePage::urlChanged, paint_hold_, &PaintHold::release);
  connect(page, &QWebEnginePage::loadFinished, paint_hold_, &PaintHold::release);
  connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
    if (warming_) {
      end_warm_up();
      return;
    }
    if (forget_warm_up_ && ok) {
      forget_warm_up_ = false;
      page_->history()->clear();  // keeps the page on show
    }
    if (ok) {
      ready_ = platform::Browser::kReadyComplete;
    } else if (last_cancelled_) {
      // A navigation the callback cancelled also ends in loadFinished(false): the page on show
      // is still the one that was there.
      ready_ = ready_before_;
    }
  });
}

QtBrowser::~QtBrowser() {
  // The page must go before its profile, also when the window that held the view has already
  // deleted the view (the page is no child of it).
  if (view_) view_->setPage(nullptr);
  delete page_.data();
  delete view_.data();
  delete profile_;
  profile_ = nullptr;
}

void QtBrowser::set_trusted_folders(std::vector<fs::path> folders) {
  trusted_.clear();
  for (auto& f : folders) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(f, ec);
    trusted_.push_back(ec ? f : c);
  }
}

bool QtBrowser::trusted(const QUrl& url) const {
  if (!url.isLocalFile()) return false;
  std::error_code ec;
  fs::path file = fs::weakly_canonical(path_from_qt(url.toLocalFile()), ec);
  if (ec) return false;
  for (const auto& folder : trusted_)
    if (under(file, folder)) return true;
  return false;
}

std::string QtBrowser::callback_form(const QUrl& url) {
  if (url.isLocalFile()) {
    std::string path = url.toLocalFile().toStdString();
    if (url.hasFragment()) path += "#" + url.fragment(QUrl::FullyEncoded).toStdString();
    return path;
  }
  return url.toString(QUrl::FullyEncoded).toStdString();
}

void QtBrowser::warm_up(const QUrl& page) {
  warming_ = forget_warm_up_ = true;
  warm_page_ = page.isEmpty() ? QUrl(QStringLiteral("about:blank")) : page;
  // A warm-up that never ends must not keep the first page back for good.
  QTimer::singleShot(kWarmUpMs, this, [this] {
    if (warming_) end_warm_up();
  });
  page_->setUrl(warm_page_);
}

void QtBrowser::end_warm_up() {
  warming_ = false;
  if (after_warm_up_.isEmpty()) return;
  const QUrl url = after_warm_up_;
  after_warm_up_.clear();
  load(url);
}

void QtBrowser::load(const QUrl& url) {
  loading_ = url.isLocalFile() ? url : QUrl();
  reloads_ = 0;
  view_->load(url);
}

bool QtBrowser::accept_navigation(const QUrl& url, bool main_frame) {
  (void)main_frame;
  if (warming_ && url == warm_page_) return true;
  // The window object stays with the view for good (a channel taken off and put back never
  // reaches a page again); each call is checked against the page on show instead.
  bool cancel = before_navigate(callback_form(url));
  last_cancelled_ = cancel;
  return !cancel;
}

void QtBrowser::navigate(const std::string& target) {
  std::string t = platform::navigation_target(target);
  if (t.empty()) return;
  QUrl url;
  if (platform::has_scheme(t)) {
    url = QUrl::fromUserInput(QString::fromStdString(t));
  } else {
    platform::FileTarget ft = platform::split_file_target(t);
    std::error_code ec;
    fs::path abs = fs::absolute(ft.path, ec);
    url = QUrl::fromLocalFile(path_to_qt(ec ? fs::path(ft.path) : abs));
    if (!ft.anchor.empty()) url.setFragment(QString::fromStdString(ft.anchor));
  }
  // A jump to an anchor of the page on show loads nothing (the engine reports no finished load):
  // the page scrolls there and stays complete.
  if (ready_ == platform::Browser::kReadyComplete && url.hasFragment() &&
      url.adjusted(QUrl::RemoveFragment) == view_->url().adjusted(QUrl::RemoveFragment)) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    const QString anchor = url.fragment(QUrl::FullyEncoded);
    if (plain.match(anchor).hasMatch()) {
      view_->page()->runJavaScript(QStringLiteral("location.hash = '%1';").arg(anchor));
      return;
    }
  }
  // Until the new page has loaded, the old one must not pass for it.
  ready_before_ = ready_;
  ready_ = 1;
  last_cancelled_ = false;
  paint_hold_->hold(view_->window());
  if (warming_) {
    after_warm_up_ = url;
    return;
  }
  load(url);
}

void QtBrowser::go_back() {
  if (view_->history()->canGoBack()) paint_hold_->hold(view_->window());
  view_->back();
}

void QtBrowser::post(std::function<void()> work) { QTimer::singleShot(0, this, std::move(work)); }

std::string QtBrowser::location() const { return callback_form(view_->url()); }

void QtBrowser::print_preview() { preview_page(view_, view_); }

bool QtBrowser::set_ref() {
  if (ready_ != platform::Browser::kReadyComplete || !trusted(view_->url())) return false;
  static const QString script = QStringLiteral(R"js(
(function () {
  if (typeof SetRef !== 'function') return 'no SetRef';
  if (typeof QWebChannel === 'undefined' || typeof qt === 'undefined' || !qt.webChannelTransport) return 'no channel';
  new QWebChannel(qt.webChannelTransport, function (channel) {
    var w = channel.objects.window;
    try { SetRef(w); w.handed(true); } catch (e) { w.handed(false); }
  });
  return 'started';
})())js");
  // The page answers asynchronously; the state outlives this call in case an answer comes late.
  struct State {
    bool done = false, ok = false;
    QPointer<QEventLoop> loop;
  };
  auto state = std::make_shared<State>();
  QEventLoop loop;
  state->loop = &loop;
  auto finish = [state](bool ok) {
    if (state->done) return;
    state->done = true;
    state->ok = ok;
    if (state->loop) state->loop->quit();
  };
  auto c = connect(bridge_, &WindowBridge::handedOver, &loop, finish);
  view_->page()->runJavaScript(script, [finish](const QVariant& result) {
    if (result.toString() != "started") finish(false);
  });
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  if (!state->done) loop.exec();
  disconnect(c);
  state->loop = nullptr;
  bool ok = state->done && state->ok;
  state->done = true;  // a late answer changes nothing
  return ok;
}

}  // namespace tessarine::gui
