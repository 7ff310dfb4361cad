#include "startup/restore.h"

#include <system_error>

#include "common/staging_table.h"
#include "xbase/table_walks.h"
#include "import/routines.h"
#include "xbase/text.h"

namespace tessarine::startup {

using xbase::field_of;
using xbase::id_at;
using xbase::Value;

std::vector<RestoreCandidate> restore_candidates(common::Env& env) {
  auto& s = env.session;
  std::vector<RestoreCandidate> out;
  const xbase::Table& writings = s.use("writings").table();
  xbase::WorkArea& lp = s.use("linkpar");
  const xbase::Table& linkpar = lp.table();
  std::filesystem::path home = linkpar.path().parent_path();
  int w_routine = field_of(writings, "routine");
  int w_web = field_of(writings, "web");
  int w_id = field_of(writings, "writingid");
  int l_text = field_of(linkpar, "partext");

  std::vector<RestoreCandidate> maybe;
  for (std::size_t r = 1, n = writings.record_count(); r <= n; ++r) {
    std::string routine = writings.get(r, w_routine).text();
    if (xbase::begins_with_blank(routine)) continue;
    if (xbase::begins_with_blank(writings.get(r, w_web).text())) continue;
    // The routine names a folder: only a plain name may, never a path of its own.
    if (!import::is_plain_routine_name(routine)) continue;
    auto saved = common::saved_staging_table(home, xbase::trim(routine));
    if (saved.empty()) continue;
    maybe.push_back({r, id_at(writings, r, w_id), 0, saved});
  }
  if (maybe.empty()) return out;
  std::vector<long long> ids;
  for (const auto& c : maybe) ids.push_back(c.writingid);
  const auto first = xbase::first_rows_of(lp.shared_table(), "writingid", ids);
  for (auto& c : maybe) {
    auto it = first.find(c.writingid);
    if (it != first.end()) {
      // One with text there that is still read online was restored before and came up short,
      // or was stopped: a restore again would do no better, and the download offer lists it.
      if (!xbase::blank(linkpar.get(it->second, l_text).text())) continue;
      c.first_paragraph = it->second;
    }
    out.push_back(c);
  }
  return out;
}

bool restore_writing(common::Env& env, const RestoreCandidate& c) {
  auto& s = env.session;
  platform::ThermometerBar bar(env.progress_view);
  bar.show();
  xbase::close_if_open(s, "ff");
  std::shared_ptr<xbase::Table> saved;
  xbase::Table& writings = s.use("writings").table();
  std::string title = xbase::trim(writings.get(c.writing_recno, "titleshort").text());
  try {
    saved = xbase::Table::open(c.saved, xbase::OpenMode::ReadOnly);
  } catch (const std::exception& e) {
    bar.release();
    env.ui.message(title + ": the saved copy cannot be read (" + e.what() + ")", "", platform::Buttons::Ok,
                   platform::Icon::Exclamation);
    return false;
  }
  env.ui.transient(title);

  xbase::Table& linkpar = s.use("linkpar").table();
  int l_text = field_of(linkpar, "partext");
  int f_text = saved->field_index("partext");
  std::size_t count = saved->record_count();
  std::size_t written = 0;
  // The writing's paragraphs by writing id in paragraph order, wherever they lie: a re-import
  // appends the paragraphs that are new at the end of the table, after other writings' rows.
  const std::vector<std::size_t> paragraphs = xbase::rows_with_ordered_by(linkpar, "writingid", c.writingid, "par");
  platform::ProgressStep step(bar, 1, 100);
  for (std::size_t r = 1; r <= count; ++r) {
    step.at(r, count);
    if (written == paragraphs.size()) continue;
    std::string text = f_text >= 0 ? xbase::trim(saved->get(r, f_text).text()) : std::string();
    linkpar.put(paragraphs[written++], l_text, Value(text));
  }
  saved.reset();
  bar.release();

  // Held locally only when the whole saved text is in place; a writing with fewer paragraphs
  // than saved rows (or none) stays read online, where its full text still is.
  bool complete = count > 0 && written == count;
  if (complete) {
    xbase::put_if_changed(writings, c.writing_recno, "web", Value(" "));
    env.ui.transient("Completed");
  } else {
    env.ui.message(title + ": " + std::to_string(written) + " of " + std::to_string(count) +
                       " saved paragraphs restored; it is still read online",
                   "", platform::Buttons::Ok, platform::Icon::Exclamation);
  }
  return complete;
}

// The second button is the default, so a restore needs a deliberate Yes. Without candidates no
// question is asked.
void restore_offer(common::Env& env) {
  if (restore_candidates(env).empty()) return;
  auto answer = env.ui.message("Would you like to restore them now?", "Document(s) already exists on local drive",
                               platform::Buttons::YesNo, platform::Icon::Question, platform::DefaultButton::Second);
  if (answer != platform::Answer::Yes) return;
  // Walked again under the same rules, as the question may have taken a while.
  for (const auto& c : restore_candidates(env)) restore_writing(env, c);
}

}  // namespace tessarine::startup
