// The user-interface port: everything the core shows to the user or asks of them.
// src/gui implements it with Qt; tests/support has a scripted version.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessarine::platform {

enum class Buttons { Ok, YesNo, YesNoCancel };
enum class Icon { None, Stop, Question, Exclamation, Information };
enum class DefaultButton { First, Second, Third };
enum class Answer { Ok, Yes, No, Cancel };

// Texts are Windows-1252 bytes, as the library stores them; the Qt layer converts.
struct MessageBox {
  std::string text;
  std::string title;
  Buttons buttons = Buttons::Ok;
  Icon icon = Icon::None;
  DefaultButton default_button = DefaultButton::First;
};

// The runtime's numeric message-box sums (buttons + icon + default, e.g. 4 + 16 + 256).
MessageBox message_box_from_code(std::string text, int code, std::string title = {});
// The answer of the box's default button, as a run without a user takes it (a default past the
// box's last button is its last button).
Answer default_answer(const MessageBox& box);

// A table shown in a grid window (column captions and rows as text).
struct GridTable {
  std::string title;
  std::vector<std::string> captions;
  std::vector<std::vector<std::string>> rows;
};

// A modal dialog's model (a chooser, a list of new books, a bookmark dialog, ...). The dialog
// runs until it releases itself (release()), from one of its own buttons.
class Dialog {
 public:
  virtual ~Dialog() = default;
  // Names the dialog's view: the Qt layer picks the widget that draws it, and a scripted test
  // picks the handler that plays the user.
  virtual std::string kind() const = 0;
  bool released() const { return released_; }
  void release() { released_ = true; }

 private:
  bool released_ = false;
};

class Ui {
 public:
  virtual ~Ui() = default;

  virtual Answer message(const MessageBox& box) = 0;
  Answer message(std::string text, std::string title = {}, Buttons b = Buttons::Ok, Icon i = Icon::None,
                 DefaultButton d = DefaultButton::First) {
    return message(MessageBox{std::move(text), std::move(title), b, i, d});
  }

  // The transient message window: shows a text without waiting; an empty text clears it.
  virtual void transient(const std::string& text) = 0;
  // The transient message that waits for a key (or a click) before it goes away.
  virtual void transient_wait(const std::string& text) = 0;

  // The file-save dialog: returns the chosen path, or nothing when cancelled.
  virtual std::optional<std::filesystem::path> save_file(const std::string& prompt,
                                                         const std::filesystem::path& default_path,
                                                         const std::string& type) = 0;

  // Opens an address in the desktop's browser. Only http and https are handed over; anything
  // else is refused with a message and false is returned.
  virtual bool open_in_desktop_browser(const std::string& address) = 0;

  // Shows a table's rows and returns when the window is closed.
  virtual void show_table(const GridTable& table) = 0;

  // Runs a modal dialog until it releases itself (or the user closes its window).
  virtual void run_modal(Dialog& dialog) = 0;

  // Lets the window repaint and handle pending events during a long loop.
  virtual void process_events() = 0;

  // Lets events run for about `ms` milliseconds while waiting for something outside (the web
  // view loading a page), handling each as it arrives. False when this Ui has no event loop to
  // wait on: it has only handled what was pending, and the caller sleeps instead.
  virtual bool wait_events(int ms) {
    (void)ms;
    process_events();
    return false;
  }
};

// A window's Ui with nobody before it (a start that makes a screenshot, a benchmark's or a
// test's walk): a subclass says how messages are answered; dialogs end at once, nothing is
// saved or handed to the desktop, a waiting message shows as a plain one, and the events
// still run through the window's own Ui, so pages load as they do for a person.
class UnattendedUi : public Ui {
 public:
  explicit UnattendedUi(Ui& window) : window_(window) {}
  using Ui::message;
  void transient(const std::string& text) override { window_.transient(text); }
  void transient_wait(const std::string& text) override { window_.transient(text); }
  std::optional<std::filesystem::path> save_file(const std::string&, const std::filesystem::path&,
                                                 const std::string&) override {
    return {};
  }
  bool open_in_desktop_browser(const std::string&) override { return false; }
  void show_table(const GridTable&) override {}
  void run_modal(Dialog& dialog) override { dialog.release(); }
  void process_events() override { window_.process_events(); }
  bool wait_events(int ms) override { return window_.wait_events(ms); }

 private:
  Ui& window_;
};

// Refuses anything but http:// and https:// addresses (checked without regard to case).
bool is_web_address(const std::string& address);
// The message shown when an address is refused for the desktop's browser.
std::string refused_address_message(const std::string& address);

}  // namespace tessarine::platform
