#include "import/encyclicals.h"

#include <functional>
#include <unordered_map>

#include "xbase/table_walks.h"
#include "import/fetchers.h"
#include "import/page_processors.h"
#include "import/paragraph_merge.h"
#include "xbase/text.h"

namespace tessarine::import {

using xbase::field_of;
using xbase::id_at;
using xbase::Value;

namespace {

constexpr const char* kLoading = "Loading Calverin 16 ";
constexpr const char* kFirstTitle = "On Christian Hope";
constexpr const char* kSecondTitle = "On Christian Love";

// A page's furniture cut away on ff as the processor left it. False, after a message, when the
// page does not have the layout the cuts expect; ff is then left as it is.
using Cuts = std::function<bool(common::Env&, xbase::Table& ff, const WritingRow& writing)>;

bool too_short(common::Env& env, const xbase::Table& ff, const WritingRow& w, std::size_t needed) {
  if (ff.record_count() >= needed) return false;
  env.ui.message(w.title + ": the downloaded page has " + std::to_string(ff.record_count()) +
                 " paragraphs, fewer than its import expects (" + std::to_string(needed) + "); nothing was imported");
  return true;
}

bool first_cuts(common::Env& env, xbase::Table& ff, const WritingRow& w) {
  if (too_short(env, ff, w, 136)) return false;
  for (std::size_t r : {1, 2, 3, 133}) drop(ff, r);
  cut_from(ff, 136);
  return true;
}

bool second_cuts(common::Env& env, xbase::Table& ff, const WritingRow& w) {
  if (too_short(env, ff, w, 3)) return false;
  const std::string footer = encyclical_settings().contact_email + "  ";
  int f1 = field_of(ff, "f1");
  std::size_t at = 0;
  for (std::size_t r = 1, n = ff.record_count(); r <= n && at == 0; ++r)
    if (xbase::search_equal(ff.get(r, f1).text(), footer)) at = r;
  // Without its footer the page has another layout: the tail cannot be told from the text.
  if (at == 0) {
    env.ui.message(w.title + ": the downloaded page has no paragraph beginning with " +
                   encyclical_settings().contact_email + "; nothing was imported");
    return false;
  }
  for (std::size_t r : {std::size_t{1}, std::size_t{2}, std::size_t{3}, at}) drop(ff, r);
  if (at + 3 <= ff.record_count()) cut_from(ff, at + 3);
  return true;
}

// The rows of the table in its current order.
std::vector<std::size_t> rows_in_order(const xbase::WorkArea& area) {
  if (!area.order().empty()) return area.table().tag_order(area.order());
  std::vector<std::size_t> out(area.table().record_count());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = i + 1;
  return out;
}

// Writes each ff row's text into the writing's paragraph of the same number; returns how many
// paragraphs were found.
std::size_t update_texts(common::Env& env, long long writingid, long long sectionid) {
  auto& s = env.session;
  xbase::WorkArea& lp = s.use("linkpar");
  xbase::Table& linkpar = lp.table();
  xbase::Table& ff = open_ff_exclusive(env).table();
  int l_wid = field_of(linkpar, "writingid"), l_par = field_of(linkpar, "par");
  std::unordered_map<long long, std::size_t> first_of_par;
  for (std::size_t r : rows_in_order(lp))
    if (lp.visible(r) && id_at(linkpar, r, l_wid) == writingid) first_of_par.emplace(id_at(linkpar, r, l_par), r);

  int f_par = field_of(ff, "par"), f_text = field_of(ff, "partext"), f_section = field_of(ff, "sectionid");
  std::size_t matched = 0;
  for (std::size_t r = 1, n = ff.record_count(); r <= n; ++r) {
    ff.put(r, f_section, Value(sectionid));
    auto it = first_of_par.find(id_at(ff, r, f_par));
    if (it == first_of_par.end()) continue;
    ++matched;
    linkpar.put(it->second, "partext", ff.get(r, f_text));
    for (const char* f : {"linkparid", "refind", "sectionid"}) ff.put(r, f, linkpar.get(it->second, f));
  }
  return matched;
}

bool run_encyclical(common::Env& env, const char* name, const char* title, const Cuts& cuts) {
  platform::ThermometerBar bar(env.progress_view);
  bar.show();
  std::string page = download_with_cancel(env, bar, name);
  env.ui.transient(std::string(kLoading) + title);
  if (page.empty()) return false;
  WritingRow writing = current_writing(env);
  tshtmlproc(env, page);
  xbase::Table& ff = open_ff_exclusive(env).table();
  if (!cuts(env, ff, writing)) return false;
  pack_and_number(env);
  stamp_ff(env, writing, "POPE", kEncyclicalYear);
  std::size_t matched = update_texts(env, writing.writingid, first_section(env, writing.writingid));
  save_ff(env, page);
  // A writing whose skeleton matched nothing would be marked held locally with no text at all,
  // and never be offered again.
  if (matched == 0) {
    env.ui.message(writing.title + ": no paragraph of the library matched the downloaded page; its text is only in " +
                   page);
    return false;
  }
  mark_held_locally(env, writing);
  return true;
}

}  // namespace

EncyclicalSettings& encyclical_settings() {
  static EncyclicalSettings settings;
  return settings;
}

bool tcspe_salvi(common::Env& env) { return run_encyclical(env, "tcspe_salvi", kFirstTitle, first_cuts); }
bool tcdeus_caritas(common::Env& env) { return run_encyclical(env, "tcDeus_Caritas", kSecondTitle, second_cuts); }

void register_encyclical_routines(RoutineRegistry& registry) {
  registry.add("tcspe_salvi", tcspe_salvi,
               "Encyclical: fetches its writing's page and matches its paragraphs to the library's");
  registry.add("tcdeus_caritas", tcdeus_caritas,
               "Encyclical: fetches its writing's page and matches its paragraphs to the library's");
}

}  // namespace tessarine::import
