// A small library in which every start-up repair counts as made, and a user interface that
// records what the start shows and answers its questions from a script.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/env.h"
#include "platform/ui.h"
#include "support/fixture.h"
#include "xbase/session.h"

namespace tessarine::startup::testing {

// Answers questions in order (No once the script runs out) and records every message.
class RecordingUi : public platform::Ui {
 public:
  std::deque<platform::Answer> answers;
  std::vector<platform::MessageBox> boxes;
  std::vector<std::string> transients;  // cleared texts left out
  std::vector<std::string> waits;
  std::map<std::string, std::function<void(platform::Dialog&)>> dialogs;  // by kind
  std::vector<std::string> dialogs_run;

  platform::Answer message(const platform::MessageBox& box) override;
  using platform::Ui::message;
  void transient(const std::string& text) override {
    if (!text.empty()) transients.push_back(text);
  }
  void transient_wait(const std::string& text) override { waits.push_back(text); }
  std::optional<std::filesystem::path> save_file(const std::string&, const std::filesystem::path&,
                                                 const std::string&) override {
    return std::nullopt;
  }
  bool open_in_desktop_browser(const std::string&) override { return false; }
  void show_table(const platform::GridTable&) override {}
  void run_modal(platform::Dialog& d) override;
  void process_events() override {}

  bool shown(const std::string& text) const;  // in a box, a transient or a wait
  std::vector<std::string> questions() const;  // texts of the Yes/No boxes
};

// Layouts of the library tables the start reads.
namespace layout {
extern const std::vector<support::Field> writings, person, sections, linkpar, partopar, books, bbooks, tutor,
    usercat, yearsort, events1, ftest, images, sectconv, download, t50, prefs;
std::vector<support::Field> canon();
// An add-on layout: the library layout plus the delivery's own keys.
std::vector<support::Field> with(std::vector<support::Field> base, std::vector<std::string> keys);
}  // namespace layout

// A writings row in the field order of layout::writings.
support::Rows::value_type writing(long long id, long long person, const std::string& title, const std::string& web = "",
                                  const std::string& routine = "", const std::string& rectype = "");
// A linkpar row in the field order of layout::linkpar.
support::Rows::value_type paragraph(long long id, long long section, long long writing, const std::string& text = "",
                                    long long par = 0, const std::string& book = "", long long chapter = 0,
                                    long long verse = 0, const std::string& link1 = "", long long person = 0);

// The library: tables whose rows make every repair count as made. Tests replace a table with
// rows of their own before they open the session.
class StartLibrary {
 public:
  StartLibrary();
  support::TempLibrary lib;
  std::vector<support::Rows::value_type> writings, paragraphs, sections, persons;
  // The paragraphs and sections get the index tags a built library ships with, writing ids
  // among them.
  bool with_tags = false;
  // Writes the tables (writings, linkpar, sections, person from the vectors above); run()
  // writes them when no test has.
  void write();

  // A session, state and environment over the library, with the recording user interface.
  struct Run {
    explicit Run(const std::filesystem::path& folder);
    xbase::Session session;
    RecordingUi ui;
    common::PublicState state;
    common::Env env;
  };
  std::unique_ptr<Run> run();

 private:
  bool written_ = false;
};

}  // namespace tessarine::startup::testing

namespace tessarine::startup::testing {
// A field of every row of a table, in physical order: numbers as whole numbers, texts trimmed.
std::vector<long long> numbers(xbase::Session& s, std::string_view table, std::string_view field);
std::vector<std::string> texts(xbase::Session& s, std::string_view table, std::string_view field);
}  // namespace tessarine::startup::testing
