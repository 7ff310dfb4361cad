// Shared helpers of the GUI tests: waiting on the event loop, the sample library, screenshots,
// and the reader's whole window over a copy of the sample library.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "common/env.h"
#include "common/public_state.h"
#include "gui/main_window_view.h"
#include "gui/qt_browser.h"
#include "gui/qt_previewer.h"
#include "gui/qt_ui.h"
#include "platform/ui.h"
#include "reader/main_window.h"
#include "support/fixture.h"
#include "xbase/session.h"

namespace tessarine::gui::testing {

// Runs the event loop until `done` holds or `ms` have passed; false on time-out.
bool wait_until(const std::function<bool()>& done, int ms = 15000);
// Lets the window (and the web engine's compositor) catch up for a while.
void settle(int ms = 300);
// The sample library built by the library tests (or by scripts/run); empty when none is built.
std::filesystem::path sample_library();
// Saves a picture of the widget under the build folder's screenshots/.
void shoot(QWidget& w, const std::string& name);
// The bytes of the file a browser address names (its anchor dropped); empty when unreadable.
std::string file_text(const std::string& address);

// Clicks the row whose text is exactly `text`, making it the current row first; false when
// the list holds no such row.
bool pick(QListWidget* list, const QString& text);
// Runs `script` in the browser's page and waits for its result, given as text.
QString js(QtBrowser& browser, const QString& script);

// Answers the next modal message boxes in turn, each by a real click on its button once the box
// is on show (NoButton: the box's default button), keeping each box's text and taking a
// screenshot where one is named. Make it before the action that brings the boxes up; done()
// then waits for the last answer and fails the test when a box never came.
class BoxAnswers {
 public:
  struct Answer {
    QMessageBox::StandardButton button = QMessageBox::NoButton;
    const char* shot = nullptr;
  };
  explicit BoxAnswers(std::vector<Answer> answers);
  ~BoxAnswers();
  BoxAnswers(const BoxAnswers&) = delete;
  BoxAnswers& operator=(const BoxAnswers&) = delete;

  bool done(int ms = 15000);
  // The texts of the boxes answered so far, in order.
  const std::vector<QString>& texts() const { return texts_; }

 private:
  void look();

  std::vector<Answer> answers_;
  std::vector<QString> texts_;
  QPointer<QMessageBox> last_;
  QTimer timer_;
};

// The window's Ui, but questions take their default button and plain messages are only
// recorded: a modal box would wait for a user who is not there.
class AnsweringUi : public platform::UnattendedUi {
 public:
  explicit AnsweringUi(QtUi& inner) : platform::UnattendedUi(inner) {}
  platform::Answer message(const platform::MessageBox& box) override;
  using platform::UnattendedUi::message;
  void transient(const std::string& text) override;
  // Records the address; a web address counts as opened.
  bool open_in_desktop_browser(const std::string& address) override;

  std::vector<std::string> messages, transients, opened;
};

// What differs between the walks through the reader's window.
struct ReaderOptions {
  // Creates cache/ in the library copy before the session opens it.
  bool make_cache = false;
  // Runs once Env is built, before the browser and the window exist: the tables the program's
  // start would make (createency2, createlstfiles...).
  std::function<void(common::Env&)> before_window;
  // Folders the browser may show besides the cache, known once the window exists.
  std::function<std::vector<std::filesystem::path>(reader::MainWindow&)> more_trusted;
  // Gives the window a report previewer (parented to the view).
  bool previewer = false;
};

namespace detail {
// A Ui that is a QtUi is the window's Ui itself; any other wraps a QtUi handed to it.
template <class U, bool = std::is_base_of_v<QtUi, U>>
struct UiPair {
  U ui;
  QtUi& qt_ui = ui;
};
template <class U>
struct UiPair<U, false> {
  QtUi qt_ui;
  U ui{qt_ui};
};
}  // namespace detail

// The reader's window over a fresh copy of the sample library, shown and opened on its start
// page. The members come up in the order the program builds them and go down in reverse, so the
// view is gone before the window, the window before the browser, the Env before the session.
// Check sample_library() first: without a built library the harness has nothing to copy.
template <class U = QtUi>
class ReaderHarness {
 public:
  explicit ReaderHarness(ReaderOptions options = {})
      : options_(std::move(options)),
        home_(copy_sample()),
        session(home_),
        ui(uis_.ui),
        qt_ui(uis_.qt_ui),
        state_ready_(declare_state()),
        env(session, ui, state),
        prepared_(prepare()),
        window(env, browser),
        view(window, browser) {
    if (options_.previewer) {
      previewer = std::make_unique<QtPreviewer>(&view);
      env.previewer = previewer.get();
    }
    qt_ui.set_parent(&view);
    std::vector<std::filesystem::path> trusted{state.cache};
    if (options_.more_trusted)
      for (auto& folder : options_.more_trusted(window)) trusted.push_back(std::move(folder));
    browser.set_trusted_folders(std::move(trusted));
    view.resize(1400, 900);
    view.show();
    window.open();
    view.sync();
  }
  ReaderHarness(const ReaderHarness&) = delete;
  ReaderHarness& operator=(const ReaderHarness&) = delete;

  // The page has finished loading and its address ends with `suffix`.
  bool on_page(const std::string& suffix) {
    const std::string at = browser.location();
    return browser.ready_state() == platform::Browser::kReadyComplete && at.size() >= suffix.size() &&
           at.compare(at.size() - suffix.size(), suffix.size(), suffix) == 0 && page_answers();
  }
  // A page of the cache has finished loading.
  bool on_cached_page() {
    return browser.ready_state() == platform::Browser::kReadyComplete && window.road().in_cache(browser.location()) &&
           page_answers();
  }
  // A page of the cache other than `before` has finished loading.
  bool on_new_page(const std::string& before) {
    return browser.location() != before && on_cached_page();
  }
  // The page's script answers from the loaded page. Right after a page the engine loaded a
  // second time (see the browser's reload of a load ended without cause), its first answers
  // may still come from the page's empty start, with no body yet, while the person already
  // sees the page.
  bool page_answers() {
    return js(browser, "document.readyState == 'complete' && document.body ? 'yes' : ''") == "yes";
  }

  bool wait_for_page(const std::string& suffix) { return wait_until([&] { return on_page(suffix); }); }
  bool wait_for_cached_page() { return wait_until([&] { return on_cached_page(); }); }
  bool wait_for_new_page(const std::string& before) { return wait_until([&] { return on_new_page(before); }); }

  // The page on show holds `text` (the web engine's own find).
  bool page_holds(const QString& text);

 private:
  ReaderOptions options_;
  support::TempLibrary lib_;
  std::filesystem::path home_;

 public:
  const support::TempLibrary& lib() const { return lib_; }

  xbase::Session session;

 private:
  detail::UiPair<U> uis_;

 public:
  U& ui;
  QtUi& qt_ui;
  common::PublicState state;

 private:
  bool state_ready_;

 public:
  common::Env env;

 private:
  bool prepared_;

 public:
  QtBrowser browser;
  reader::MainWindow window;
  MainWindowView view;
  std::unique_ptr<QtPreviewer> previewer;  // only with ReaderOptions::previewer

 private:
  std::filesystem::path copy_sample() {
    namespace fs = std::filesystem;
    fs::copy(sample_library(), lib_.folder(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    if (options_.make_cache) fs::create_directories(lib_.folder() / "cache");
    return lib_.folder();
  }
  bool declare_state() {
    state.declare();
    state.set_home(home_);
    return true;
  }
  bool prepare() {
    if (options_.before_window) options_.before_window(env);
    return true;
  }
};

// Asks the web engine to find `text` in the page on show; false when it is not there.
bool find_in_page(QtBrowser& browser, const QString& text);

template <class U>
bool ReaderHarness<U>::page_holds(const QString& text) {
  return find_in_page(browser, text);
}

}  // namespace tessarine::gui::testing
