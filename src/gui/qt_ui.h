// The real Ui: Qt message boxes, a transient message window, the save dialog, the desktop's
// browser, a grid window, and modal dialogs drawn by views registered per dialog kind.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/ui.h"

class QPushButton;

namespace tessarine::gui {

// A view of a dialog model: made when the dialog runs, destroyed when it ends. Its widgets call
// the model's methods, and the model's release() ends the run.
using DialogViewFactory = std::function<std::unique_ptr<QDialog>(platform::Dialog& model, QWidget* parent)>;

// Qt cannot carry an exception through its event loop: a dialog's event handler hands it over
// here, and run_modal throws it again once the dialog's loop has ended.
void defer_exception(std::exception_ptr e);

// Runs a dialog model's button: an exception is deferred as above, and a model that has released
// itself hides its window.
void press(QDialog* view, platform::Dialog& model, const std::function<void()>& work);
// A dialog's button that Enter does not press unless it is the default.
QPushButton* dialog_button(const std::string& caption, const QString& name, QWidget* parent);

class QtUi : public QObject, public platform::Ui {
 public:
  // Comes with the views of the start-up's dialogs (the download chooser, the list of new books).
  explicit QtUi(QWidget* parent = nullptr);
  ~QtUi() override;

  void set_parent(QWidget* parent) { parent_ = parent; }
  void register_dialog_view(const std::string& kind, DialogViewFactory factory) { views_[kind] = std::move(factory); }

  platform::Answer message(const platform::MessageBox& box) override;
  using platform::Ui::message;
  void transient(const std::string& text) override;
  void transient_wait(const std::string& text) override;
  std::optional<std::filesystem::path> save_file(const std::string& prompt, const std::filesystem::path& default_path,
                                                 const std::string& type) override;
  bool open_in_desktop_browser(const std::string& address) override;
  void show_table(const platform::GridTable& table) override;
  void run_modal(platform::Dialog& dialog) override;
  void process_events() override;
  bool wait_events(int ms) override;

  // Said when no browser of the desktop could be started for an address (which follows).
  static constexpr const char* kNoBrowserMessage = "No web browser could be started to open ";
  // How long a transient message stays when nothing else ends it.
  static constexpr int kTransientMs = 4000;

  // The transient window, for tests and for the window that places it.
  QLabel* transient_window() const { return transient_; }
  // The window of the message that waits for a key, while it waits.
  QWidget* wait_window() const { return wait_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* ensure_transient();
  void hide_transient();
  QWidget* parent_;
  QPointer<QLabel> transient_;
  QPointer<QLabel> wait_;
  QTimer transient_timer_;
  bool filtering_ = false;
  std::map<std::string, DialogViewFactory> views_;
};

// Runs this thread's event loop until `done` holds or `ms` have passed; false on time-out. For
// waits that must see a condition come true (a page loaded, a window shown), not a fixed pause.
bool run_events_until(const std::function<bool()>& done, int ms);

}  // namespace tessarine::gui
