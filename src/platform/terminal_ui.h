// The user-interface port on a terminal, for the command-line programs: messages and the
// transient message window are written to the output, the progress window as a percentage, and
// questions are answered by a line read from the input.
//
// The rule for answers: a line beginning with y or n (either case) answers Yes or No, c answers
// Cancel where a box has it, and an empty line or the end of the input takes the box's default
// button. So a run with its input not on a terminal (a pipe, /dev/null) answers what it is
// given and otherwise takes every default, without waiting for anybody.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <string>

#include "platform/progress.h"
#include "platform/ui.h"

namespace tessarine::platform {

class TerminalUi : public Ui, public ProgressView {
 public:
  // `interactive`: the output is a terminal, so the transient message and the progress share
  // one line that is redrawn in place; otherwise each is written as a line of its own.
  TerminalUi(std::istream& in, std::ostream& out, bool interactive);

  // Plays the operator in a modal dialog of that kind; a dialog without a handler is reported
  // and closed.
  void on_dialog(const std::string& kind, std::function<void(Dialog&, TerminalUi&)> handler) {
    dialogs_[kind] = std::move(handler);
  }
  // A line of the input (trimmed of its line break), or nothing at its end.
  bool read_line(std::string& line);
  // Writes a line of library text (Windows-1252) to the output.
  void say(const std::string& text);

  Answer message(const MessageBox& box) override;
  using Ui::message;
  void transient(const std::string& text) override;
  void transient_wait(const std::string& text) override;
  std::optional<std::filesystem::path> save_file(const std::string& prompt, const std::filesystem::path& default_path,
                                                 const std::string& type) override;
  bool open_in_desktop_browser(const std::string& address) override;
  void show_table(const GridTable& table) override;
  void run_modal(Dialog& dialog) override;
  void process_events() override {}

  void shown(const ThermometerBar& bar) override { changed(bar); }
  void changed(const ThermometerBar& bar) override;
  void released(const ThermometerBar& bar) override;

 private:
  void end_status_line();
  void draw_status_line();

  std::istream& in_;
  std::ostream& out_;
  bool interactive_;
  bool status_shown_ = false;  // the redrawn line is on the screen, not ended
  std::string transient_;
  int percent_ = -1;  // no progress window
  std::map<std::string, std::function<void(Dialog&, TerminalUi&)>> dialogs_;
};

// The answer a line gives to a box with these buttons, by the rule above.
Answer terminal_answer(const std::string& line, const MessageBox& box);

}  // namespace tessarine::platform
