/*
 * Turns each call on the user interface into plain text on one stream and, where an answer is
 * needed, a line read from another. In an interactive run the transient text and the progress
 * percentage share one line that stays open on the screen; status_shown_ records that, and say,
 * message and save_file end the line before they write. A modal dialog is passed to the handler
 * registered for its kind. Library text is held as Windows-1252 and converted to UTF-8 only when
 * it is written, so text a caller has already converted must not be passed in.
 */
#include "platform/terminal_ui.h"

#include <istream>
#include <ostream>

#include "xbase/text.h"

namespace tessarine::platform {

namespace {

std::string utf8(const std::string& cp1252) { return xbase::cp1252_to_utf8(cp1252); }

// The capital letter shows what an empty line will choose, so these cases must agree with
// default_answer. In a YesNo box a Third default shows "[y/N]", and default_answer gives No for it
// too.
const char* choices(const MessageBox& box) {
  switch (box.buttons) {
    case Buttons::Ok: return "";
    case Buttons::YesNo: return box.default_button == DefaultButton::First ? " [Y/n] " : " [y/N] ";
    case Buttons::YesNoCancel:
      return box.default_button == DefaultButton::First    ? " [Y/n/c] "
             : box.default_button == DefaultButton::Second ? " [y/N/c] "
                                                           : " [y/n/C] ";
  }
  return "";
}

const char* name_of(Answer a) {
  switch (a) {
    case Answer::Ok: return "OK";
    case Answer::Yes: return "Yes";
    case Answer::No: return "No";
    case Answer::Cancel: return "Cancel";
  }
  return "";
}

}  // namespace

Answer terminal_answer(const std::string& line, const MessageBox& box) {
  std::string t = xbase::trim(line);
  if (box.buttons == Buttons::Ok || t.empty()) return default_answer(box);
  // Setting bit 0x20 turns an ASCII capital into its small letter: 'Y' (0x59) becomes 'y' (0x79).
  // Only this first character counts, so "yes" and "Yep" are both Yes.
  char c = static_cast<char>(t[0] | 0x20);
  if (c == 'y') return Answer::Yes;
  if (c == 'n') return Answer::No;
  // In a box without Cancel a "c" falls through to the default like any other unknown letter.
  if (c == 'c' && box.buttons == Buttons::YesNoCancel) return Answer::Cancel;
  return default_answer(box);
}

TerminalUi::TerminalUi(std::istream& in, std::ostream& out, bool interactive)
    : in_(in), out_(out), interactive_(interactive) {}

bool TerminalUi::read_line(std::string& line) {
  if (!std::getline(in_, line)) return false;
  // getline removes only the "\n", so a line with a Windows line break would otherwise keep its
  // "\r".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void TerminalUi::say(const std::string& text) {
  end_status_line();
  out_ << utf8(text) << "\n" << std::flush;
}

void TerminalUi::end_status_line() {
  if (status_shown_) out_ << "\n";
  status_shown_ = false;
}

void TerminalUi::draw_status_line() {
  // Zero is a real percentage and is drawn as "[0%] "; only the negative value means that no bar
  // is shown.
  std::string line = percent_ >= 0 ? "[" + std::to_string(percent_) + "%] " : std::string();
  line += utf8(transient_);
  // Carriage return and "erase to the end of the line": the line is redrawn in place.
  out_ << "\r\033[K" << line << std::flush;
  status_shown_ = true;
}

Answer TerminalUi::message(const MessageBox& box) {
  end_status_line();
  std::string head = box.title.empty() ? std::string() : box.title + ": ";
  out_ << utf8(head + box.text);
  if (box.buttons == Buttons::Ok) {
    out_ << "\n" << std::flush;
    // An Ok box reads nothing, so piped input keeps its lines for the questions that do need an
    // answer.
    return Answer::Ok;
  }
  out_ << choices(box) << std::flush;
  std::string line;
  Answer a = read_line(line) ? terminal_answer(line, box) : default_answer(box);
  // The answer stands in the output too, whoever gave it.
  out_ << (interactive_ ? "" : "\n") << "-> " << name_of(a) << "\n" << std::flush;
  return a;
}

void TerminalUi::transient(const std::string& text) {
  transient_ = text;
  // An empty text still redraws the interactive line, which clears the old text and leaves the
  // percentage standing.
  if (interactive_) {
    draw_status_line();
  } else if (!text.empty()) {
    out_ << utf8(text) << "\n";
  }
}

void TerminalUi::transient_wait(const std::string& text) {
  say(text);
  out_ << "(press Enter) " << std::flush;
  std::string line;
  // The result is ignored on purpose: the end of the input counts as Enter, so an unattended run
  // goes on.
  read_line(line);
}

std::optional<std::filesystem::path> TerminalUi::save_file(const std::string& prompt,
                                                           const std::filesystem::path& default_path,
                                                           const std::string& type) {
  end_status_line();
  out_ << utf8(prompt) << " (" << type << ", empty line: " << default_path.string() << ", end of input: cancel) "
       << std::flush;
  std::string line;
  // The end of the input cancels here, while in message it takes the default; only an empty line
  // accepts default_path.
  if (!read_line(line)) {
    out_ << "\n-> cancelled\n" << std::flush;
    return std::nullopt;
  }
  std::string t = xbase::trim(line);
  return t.empty() ? default_path : std::filesystem::path(t);
}

bool TerminalUi::open_in_desktop_browser(const std::string& address) {
  if (!is_web_address(address)) {
    message(refused_address_message(address));
    return false;
  }
  say("Open in a browser: " + address);
  return true;
}

void TerminalUi::show_table(const GridTable& table) {
  if (!table.title.empty()) say(table.title);
  std::string head;
  for (const std::string& c : table.captions) head += (head.empty() ? "" : "\t") + c;
  say(head);
  for (const auto& row : table.rows) {
    std::string line;
    // The tab depends on the column's index, so an empty cell still holds its place.
    for (std::size_t i = 0; i < row.size(); ++i) line += (i ? "\t" : "") + xbase::trim(row[i]);
    say(line);
  }
}

void TerminalUi::run_modal(Dialog& dialog) {
  auto it = dialogs_.find(dialog.kind());
  if (it == dialogs_.end()) {
    say("The window \"" + dialog.kind() + "\" cannot be shown on a terminal; it is closed.");
    dialog.release();
    return;
  }
  it->second(dialog, *this);
  // Released even if the handler did not do it, so the dialog has ended whenever this method
  // returns.
  dialog.release();
}

void TerminalUi::changed(const ThermometerBar& bar) {
  // shown() comes through here as well; skipping an equal value keeps a plain log from repeating
  // the same progress line.
  if (bar.value() == percent_) return;
  percent_ = bar.value();
  if (interactive_)
    draw_status_line();
  else
    out_ << "Progress " << bar.caption() << "\n";
}

void TerminalUi::released(const ThermometerBar&) {
  // Back to -1, so that a later bar starting at the same value counts as a change.
  percent_ = -1;
  if (interactive_) draw_status_line();
}

}  // namespace tessarine::platform
