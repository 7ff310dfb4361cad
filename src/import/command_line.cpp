#include "import/command_line.h"

#include <algorithm>
#include <filesystem>
#include <istream>
#include <ostream>

#include "common/end_program.h"
#include "common/env.h"
#include "common/failure_text.h"
#include "common/own_tables.h"
#include "common/public_state.h"
#include "common/staging_table.h"
#include "import/authors_tools.h"
#include "import/download_offer.h"
#include "platform/terminal_ui.h"
#include "xbase/session.h"
#include "xbase/text.h"

namespace tessarine::import {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: tessarine-import --list\n"
    "       tessarine-import HOME NAME [ARGUMENT]\n";

// The first walk finds the widest name with its argument, the second pads to it. A seven-letter
// name with the argument PAGE counts 12, so if it is the widest every summary starts after 14
// characters.
void list(std::ostream& out, const RoutineRegistry& routines) {
  std::size_t width = 0;
  for (const RoutineEntry* e : routines.entries())
    width = std::max(width, e->name.size() + (e->argument.empty() ? 0 : e->argument.size() + 1));
  for (const RoutineEntry* e : routines.entries()) {
    std::string head = e->name + (e->argument.empty() ? "" : " " + e->argument);
    out << head << std::string(width + 2 - head.size(), ' ') << e->summary << "\n";
  }
}

// The operator picks the paragraph an old one became by its number in the list; an empty line
// or the end of the input leaves the first one chosen.
void pick_paragraph(platform::Dialog& dialog, platform::TerminalUi& ui) {
  // The cast holds because this handler is registered for ParagraphPick::kKind only.
  auto& pick = static_cast<ParagraphPick&>(dialog);
  ui.say("Which paragraph is now: " + pick.text);
  for (std::size_t i = 0; i < pick.texts.size(); ++i) ui.say(std::to_string(i + 1) + ") " + pick.texts[i]);
  std::string line;
  while (ui.read_line(line)) {
    std::string t = xbase::trim(line);
    if (t.empty()) break;
    // At most nine digits reach stoul, so it cannot overflow; any other answer becomes 0, which is
    // out of range and asks again.
    bool digits = t.size() <= 9 && t.find_first_not_of("0123456789") == std::string::npos;
    std::size_t n = digits ? std::stoul(t) : 0;
    if (n >= 1 && n <= pick.texts.size()) {
      // The list is shown from 1 but chosen counts from 0: the answer 3 stores 2.
      pick.chosen = n - 1;
      break;
    }
    ui.say("A number from 1 to " + std::to_string(pick.texts.size()) + ", please.");
  }
}

}  // namespace

int import_command(const std::vector<std::string>& args, std::istream& in, std::ostream& out, bool interactive,
                   const RoutineRegistry& routines) {
  // Asked for anywhere on the line ("tessarine-import LIB --list" too), the list is the answer.
  if (std::find(args.begin(), args.end(), "--list") != args.end()) {
    list(out, routines);
    return 0;
  }
  if (args.size() < 2 || args.size() > 3) {
    out << kUsage;
    return 2;
  }
  fs::path home = args[0];
  std::error_code ec;
  if (!fs::is_directory(home, ec) || !fs::exists(xbase::find_file(home, "writings.dbf"), ec)) {
    out << "tessarine-import: " << home.string() << " is no library folder (it holds no writings table)\n";
    return 2;
  }
  const RoutineEntry* entry = routines.entry(args[1]);
  bool with_argument = entry != nullptr && !entry->argument.empty();
  if (entry != nullptr && with_argument != (args.size() == 3)) {
    out << entry->name << (with_argument ? " takes " + entry->argument : " takes no argument") << "\n" << kUsage;
    return 2;
  }
  // A page named relative to where the command was given, before anything else reads it.
  std::string argument = args.size() == 3 ? args[2] : std::string();
  if (with_argument && entry->argument == "PAGE") argument = fs::absolute(argument, ec).string();

  xbase::Session session(home);
  // The reader and the navigator may be at work on the same library meanwhile.
  common::keep_own_tables(session);
  platform::TerminalUi ui(in, out, interactive);
  ui.on_dialog(ParagraphPick::kKind, pick_paragraph);
  common::PublicState state;
  state.declare();
  state.set_home(home);
  common::Env env(session, ui, state);
  env.progress_view = &ui;
  try {
    // The routines start from the staging table the start-up leaves: empty, with its tag.
    common::createff(env);
    if (entry == nullptr) {
      ui.message(xbase::trim(args[1]) + " not found");
      return 2;
    }
    if (!with_argument) return run_routine_as_chooser(env, routines, args[1]) ? 0 : 1;
    std::string result = entry->run_with(env, argument);
    if (!result.empty()) ui.say(result);
    return 0;
  } catch (const common::EndProgram&) {
    return 1;  // the routine has said why
  } catch (const std::exception& e) {
    // A table that another program holds: which one, so that the operator knows whom to wait for.
    const std::string holders = common::who_holds(e);
    ui.message(holders.empty() ? std::string(e.what()) : std::string(e.what()) + "\n" + holders);
    return 1;
  }
}

}  // namespace tessarine::import
