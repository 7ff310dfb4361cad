/*
 * Plays the user's side of the interface without a window: replies come from queues and handlers
 * that the test fills, and what was shown goes into shown_. The query methods filter that one
 * list, so their results keep the order of display. A mismatch with the script is a non-fatal
 * gtest failure, so the code under test carries on with a default reply or an unplayed dialog.
 */
#include "support/scripted_ui.h"

#include <gtest/gtest.h>

namespace tessarine::support {

using platform::Answer;
using platform::Buttons;

namespace {
bool allowed(const platform::MessageBox& box, Answer a) {
  switch (box.buttons) {
    case Buttons::Ok: return a == Answer::Ok;
    case Buttons::YesNo: return a == Answer::Yes || a == Answer::No;
    case Buttons::YesNoCancel: return a == Answer::Yes || a == Answer::No || a == Answer::Cancel;
  }
  // Reached only for a buttons value outside the enumerators above; no answer fits it.
  return false;
}
}  // namespace

Answer ScriptedUi::message(const platform::MessageBox& box) {
  Answer a = Answer::Ok;
  if (box.buttons != Buttons::Ok) {
    if (answers_.empty()) {
      if (!by_default_) ADD_FAILURE() << "unanswered question: " << box.text;
      a = platform::default_answer(box);
    } else {
      a = answers_.front();
      answers_.pop_front();
      // The misfit is already popped, so it cannot spoil later questions: with Cancel then Yes
      // queued, a Yes/No box fails and takes its default, and the next one gets Yes.
      if (!allowed(box, a)) {
        ADD_FAILURE() << "scripted answer does not fit the buttons of: " << box.text;
        a = platform::default_answer(box);
      }
    }
  }
  Shown s{Shown::Kind::Message, box.text};
  s.box = box;
  s.answer = a;
  shown_.push_back(std::move(s));
  return a;
}

void ScriptedUi::transient(const std::string& text) {
  transient_ = text;
  shown_.push_back({Shown::Kind::Transient, text});
}

void ScriptedUi::transient_wait(const std::string& text) {
  // The scripted user presses a key at once: the window is gone when the call returns.
  transient_.clear();
  shown_.push_back({Shown::Kind::TransientWait, text});
}

std::optional<std::filesystem::path> ScriptedUi::save_file(const std::string& prompt,
                                                           const std::filesystem::path& default_path,
                                                           const std::string& type) {
  // Recorded before the queue is read, so a cancelled save shows up too.
  shown_.push_back({Shown::Kind::SaveFile, prompt});
  shown_.back().default_path = default_path;
  shown_.back().type = type;
  if (saves_.empty()) return std::nullopt;
  auto p = saves_.front();
  saves_.pop_front();
  return p;
}

bool ScriptedUi::open_in_desktop_browser(const std::string& address) {
  if (!platform::is_web_address(address)) {
    // A refused address leaves a Message record and no OpenAddress one, so opened_addresses()
    // omits it.
    message(platform::refused_address_message(address));
    return false;
  }
  shown_.push_back({Shown::Kind::OpenAddress, address});
  return true;
}

void ScriptedUi::show_table(const platform::GridTable& table) {
  Shown s{Shown::Kind::Table, table.title};
  s.table = table;
  shown_.push_back(std::move(s));
  if (table_handler_) table_handler_(table);
}

void ScriptedUi::run_modal(platform::Dialog& dialog) {
  std::string kind = dialog.kind();
  // Recorded before the handler runs, so boxes raised inside the dialog come after it in shown_.
  shown_.push_back({Shown::Kind::Dialog, kind});
  auto it = dialogs_.find(kind);
  if (it == dialogs_.end()) {
    if (by_default_)
      dialog.release();
    else
      ADD_FAILURE() << "no handler for dialog " << kind;
    return;
  }
  it->second(dialog);
  if (!dialog.released()) ADD_FAILURE() << "dialog " << kind << " was left open by its handler";
}

// The pointers refer into shown_, so use them before anything more is recorded or clear_record()
// is called.
std::vector<const Shown*> ScriptedUi::shown(Shown::Kind kind) const {
  std::vector<const Shown*> out;
  for (const auto& s : shown_)
    if (s.kind == kind) out.push_back(&s);
  return out;
}

std::vector<std::string> ScriptedUi::texts(Shown::Kind kind) const {
  std::vector<std::string> out;
  for (const auto& s : shown_)
    if (s.kind == kind) out.push_back(s.text);
  return out;
}

std::vector<std::string> ScriptedUi::messages() const { return texts(Shown::Kind::Message); }
std::vector<std::string> ScriptedUi::opened_addresses() const { return texts(Shown::Kind::OpenAddress); }
std::vector<std::string> ScriptedUi::dialogs_run() const { return texts(Shown::Kind::Dialog); }

// texts() takes a single kind, so this loops itself to keep both kinds interleaved as they were
// shown.
std::vector<std::string> ScriptedUi::transients() const {
  std::vector<std::string> out;
  for (const auto& s : shown_)
    if (s.kind == Shown::Kind::Transient || s.kind == Shown::Kind::TransientWait) out.push_back(s.text);
  return out;
}

}  // namespace tessarine::support
