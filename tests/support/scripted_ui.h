// A headless Ui for tests: questions are answered from a queue the test fills, modal dialogs are
// played by handlers registered per dialog kind, and everything shown is recorded in order.
//
//   support::ScriptedUi ui;
//   ui.answer(platform::Answer::Yes);           // the next Yes/No question
//   ui.on_dialog("chooser", [](platform::Dialog& d) { ...; d.release(); });
//   run_the_code(ui);
//   EXPECT_EQ(ui.messages(), (std::vector<std::string>{"Would you like to restore them now?"}));
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace tessarine::support {

struct Shown {
  enum class Kind { Message, Transient, TransientWait, SaveFile, OpenAddress, Table, Dialog };
  Kind kind;
  std::string text;  // message text, transient text, save prompt, address, table title, dialog kind
  platform::MessageBox box;                 // Message
  platform::Answer answer = platform::Answer::Ok;  // Message
  platform::GridTable table;                // Table
  std::filesystem::path default_path;       // SaveFile
  std::string type;                         // SaveFile
};

class ScriptedUi : public platform::Ui {
 public:
  // Answers for the next questions (Yes/No and Yes/No/Cancel boxes), taken in order. A plain OK
  // box takes nothing from the queue. A question with an empty queue fails the test and gets its
  // default button.
  void answer(platform::Answer a) { answers_.push_back(a); }
  void answers(std::initializer_list<platform::Answer> list) { answers_.insert(answers_.end(), list); }
  std::size_t answers_left() const { return answers_.size(); }
  // Choices for the next save dialogs; nothing (or an empty queue) cancels.
  void save_answer(std::optional<std::filesystem::path> path) { saves_.push_back(std::move(path)); }
  // Plays the user in a modal dialog of that kind; the handler normally ends with release().
  void on_dialog(const std::string& kind, std::function<void(platform::Dialog&)> handler) {
    dialogs_[kind] = std::move(handler);
  }
  // Default answers, for a run that only watches what is shown: a question with an empty queue
  // takes its default button and a dialog without a handler is closed at once, both without
  // failing the test.
  void answer_by_default(bool on = true) { by_default_ = on; }
  // Plays the operator in a table window (optional).
  void on_table(std::function<void(const platform::GridTable&)> handler) { table_handler_ = std::move(handler); }

  platform::Answer message(const platform::MessageBox& box) override;
  using platform::Ui::message;
  void transient(const std::string& text) override;
  void transient_wait(const std::string& text) override;
  std::optional<std::filesystem::path> save_file(const std::string& prompt, const std::filesystem::path& default_path,
                                                 const std::string& type) override;
  bool open_in_desktop_browser(const std::string& address) override;
  void show_table(const platform::GridTable& table) override;
  void run_modal(platform::Dialog& dialog) override;
  void process_events() override { ++events_; }

  // Everything shown, in order.
  const std::vector<Shown>& shown() const { return shown_; }
  std::vector<const Shown*> shown(Shown::Kind kind) const;
  // Texts of the message boxes, of the transient messages (waiting or not; a clear is ""), the
  // addresses handed to the desktop's browser, the kinds of dialogs run.
  std::vector<std::string> messages() const;
  std::vector<std::string> transients() const;
  std::vector<std::string> opened_addresses() const;
  std::vector<std::string> dialogs_run() const;
  // The transient window's text now ("" when cleared or never shown).
  const std::string& transient_text() const { return transient_; }
  int events_processed() const { return events_; }
  void clear_record() { shown_.clear(); }

 private:
  std::vector<std::string> texts(Shown::Kind kind) const;
  std::deque<platform::Answer> answers_;
  std::deque<std::optional<std::filesystem::path>> saves_;
  std::map<std::string, std::function<void(platform::Dialog&)>> dialogs_;
  std::function<void(const platform::GridTable&)> table_handler_;
  std::vector<Shown> shown_;
  std::string transient_;
  int events_ = 0;
  bool by_default_ = false;
};

}  // namespace tessarine::support
