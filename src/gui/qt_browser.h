// The real Browser: a QWebEngineView whose page hands every navigation, script-made clicks on
// lnkx:// links included, to the before-navigate callback first. The window's script object
// (a QWebChannel) reaches only pages the program generated: local files under the trusted
// folders (its home and cache folders), never a web address.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/browser.h"

class QWebChannel;
class QWebEngineProfile;
class QWebEnginePage;
#include <QWebEngineView>
class QWidget;

namespace tessarine::gui {

inline constexpr const char* kLinkScheme = "lnkx";

// Must run before the QApplication is created: registers the program's link scheme with the
// web engine and, only when running as root (where the engine refuses to start otherwise),
// turns its sandbox off.
void prepare_web_engine();

class QtBrowser;
class PaintHold;

// The object the page's script receives through SetRef.
class WindowBridge : public QObject {
  Q_OBJECT
 public:
  explicit WindowBridge(QtBrowser& owner) : owner_(owner) {}
  // Calls a window method registered on the browser; "" when the page may not or the name is unknown.
  Q_INVOKABLE QString call(const QString& name, const QStringList& args);
  // The hand-over script reports whether SetRef ran.
  Q_INVOKABLE void handed(bool ok);

 signals:
  void handedOver(bool ok);

 private:
  QtBrowser& owner_;
};

class QtBrowser : public QObject, public platform::Browser {
  Q_OBJECT
 public:
  explicit QtBrowser(QWidget* parent = nullptr);
  ~QtBrowser() override;

  QWebEngineView* view() const { return view_; }
  // Pages under these folders are the program's own and may receive the window object.
  void set_trusted_folders(std::vector<std::filesystem::path> folders);
  bool trusted(const QUrl& url) const;

  // Starts the engine's page process on `page` (an empty page when it is empty), so that the
  // first page shown does not wait for it; warmed on the page the window shows first, the engine
  // also has that page's fonts ready for it. The page is seen by no one: no navigation callback,
  // no ready state, no entry to go back to.
  // A page asked for meanwhile waits for it (the engine would report the two as one load, ending
  // when either ends) and is loaded once it has loaded, or after a while at the latest.
  void warm_up(const QUrl& page = QUrl());
  // The warm-up page is still loading.
  bool warming() const { return warming_; }

  void navigate(const std::string& target) override;
  void go_back() override;
  int ready_state() const override { return ready_; }
  std::string location() const override;
  void print_preview() override;
  bool set_ref() override;

  // The callback's form of an address: a local file as its path (and "#anchor"), anything else
  // as the address in its encoded form.
  static std::string callback_form(const QUrl& url);
  // Runs by the page's navigation hook; false cancels.
  bool accept_navigation(const QUrl& url, bool main_frame);

 protected:
  void post(std::function<void()> work) override;

 private:
  QWebEngineProfile* profile_ = nullptr;
  QPointer<QWebEngineView> view_;  // a parent window may delete it first
  QPointer<QWebEnginePage> page_;
  QWebChannel* channel_ = nullptr;
  WindowBridge* bridge_ = nullptr;
  std::vector<std::filesystem::path> trusted_;
  int ready_ = 0;
  int ready_before_ = 0;
  bool last_cancelled_ = false;
  bool warming_ = false;        // the page of warm_up() is loading
  bool forget_warm_up_ = false;  // its history entry goes once the first page has loaded
  PaintHold* paint_hold_ = nullptr;
  QUrl warm_page_;    // the page of warm_up()
  QUrl after_warm_up_;  // the page asked for while it loads
  void end_warm_up();
  // The program's own page being loaded, and how often it was asked again. Now and then the
  // engine ends such a load as stopped, or as failed without any error, when it comes right
  // after a cancelled navigation (a link of ours whose handler opens a page): the page then
  // never shows, or shows while the browser still counts it as loading, and the window waits in
  // vain. Nothing in the program stops a load, so the page is then loaded once more.
  QUrl loading_;
  int reloads_ = 0;
  void load(const QUrl& url);
};

}  // namespace tessarine::gui
