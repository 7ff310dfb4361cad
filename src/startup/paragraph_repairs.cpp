// Repairs of paragraph ids, of a moved summary section, of council writers and of writings
// left without paragraphs.
#include <unordered_map>
#include <unordered_set>

#include "common/library_ids.h"
#include "xbase/table_walks.h"
#include "startup/repairs.h"
#include "xbase/text.h"

namespace tessarine::startup {

using xbase::field_of;
using xbase::id_at;
using xbase::put_if_changed;
using xbase::Value;
namespace ids = common::ids;

// Numbers the rows whose paragraph id is 0. It closes every open work area first, so a caller
// cannot count on a table it opened earlier still being open.
void fixlinkpar(common::Env& env) {
  auto& s = env.session;
  s.close_all();
  auto shared = s.use("linkpar").shared_table();
  xbase::Table& linkpar = *shared;
  int f = field_of(linkpar, "linkparid");
  std::size_t n = linkpar.record_count();
  // Where the ids are not found through tags, the repairs after this one walk the writing ids:
  // they are read in the same walk.
  if (!xbase::has_id_tag(linkpar, "linkparid") || !xbase::has_id_tag(linkpar, "writingid"))
    xbase::read_id_columns(shared, {"linkparid", "writingid"});
  const std::vector<std::size_t> zero = xbase::rows_with(shared, "linkparid", 0);
  if (zero.empty()) return;
  const xbase::IdColumn& column = xbase::id_column(shared, "linkparid");
  // Every row without an id is numbered, not only the first run of them, and no number already
  // in use is handed out again: a later start would otherwise number the rest from the same
  // start value and give two paragraphs one id.
  std::unordered_set<long long> used;
  used.reserve(n);
  // The ids are copied into the set before the first row is written, so the numbering below no
  // longer looks at the column.
  for (long long id : column) used.insert(id);
  long long next = ids::kFirstNumberedParagraph;
  for (std::size_t r : zero) {
    // The number is raised before it is tested, so the start value itself is never given out. If
    // start+1 and start+3 are in use, three rows get start+2, start+4 and start+5. As next only
    // grows, new numbers need not be added to the set.
    do ++next;
    while (used.count(next));
    linkpar.put(r, f, Value(next));
  }
}

// Moves the writing's paragraphs from the old summary section to the new one, then detaches the
// old section from the writing.
void fixsumm(common::Env& env) {
  auto& s = env.session;
  auto shared = s.use("linkpar").shared_table();
  xbase::Table& linkpar = *shared;
  int l_sec = field_of(linkpar, "sectionid");
  std::vector<std::size_t> rows = xbase::rows_with(shared, "writingid", ids::kMovedWriting);
  // The first paragraph already in the new section means the work is done. With no paragraphs at
  // all the test is passed over and the sections table is still corrected.
  if (!rows.empty() && id_at(linkpar, rows.front(), l_sec) == ids::kNewSummarySection) return;
  for (std::size_t r : rows)
    if (id_at(linkpar, r, l_sec) == ids::kOldSummarySection) linkpar.put(r, l_sec, Value(ids::kNewSummarySection));
  xbase::Table& sections = s.use("sections").table();
  int s_sec = field_of(sections, "sectionid");
  int s_wid = field_of(sections, "writingid");
  // The section row stays and keeps its section id; only its writing id becomes 0.
  for (std::size_t r : xbase::rows_with(sections, "writingid", ids::kMovedWriting))
    if (id_at(sections, r, s_sec) == ids::kOldSummarySection) put_if_changed(sections, r, s_wid, Value(0));
}

// Gives every paragraph of a council's writings the council's own person id, following person to
// writings to linkpar.
void fixec(common::Env& env) {
  auto& s = env.session;
  auto shared = s.use("linkpar").shared_table();
  xbase::Table& linkpar = *shared;
  int l_pid = field_of(linkpar, "personid");
  std::size_t first = xbase::first_row_with(shared, "writingid", ids::kCouncilTestWriting);
  // The repair is needed only while the test writing's first paragraph still carries the test
  // person. If that writing has no paragraphs, the repair runs.
  if (first != 0 && id_at(linkpar, first, l_pid) != ids::kCouncilTestPerson) return;

  xbase::Table& person = s.use("person").table();
  xbase::Table& writings = s.use("writings").table();
  int p_council = field_of(person, "councilno");
  int p_pid = field_of(person, "personid");
  int p_name = field_of(person, "father1");
  int w_pid = field_of(writings, "personid");
  int w_wid = field_of(writings, "writingid");
  std::unordered_map<long long, std::vector<std::size_t>> paragraphs;
  const auto& of_writing = xbase::id_column(shared, "writingid");
  // Entry i of the column belongs to record i + 1, since records count from 1. Grouping the rows
  // once spares a search of linkpar for each writing.
  for (std::size_t i = 0; i < of_writing.size(); ++i) paragraphs[of_writing[i]].push_back(i + 1);

  for (std::size_t p = 1, n = person.record_count(); p <= n; ++p) {
    // A council number of 0 marks a person who is not a council.
    if (id_at(person, p, p_council) == 0) continue;
    long long council = id_at(person, p, p_pid);
    env.ui.transient("Correcting " + xbase::trim(person.get(p, p_name).text()));
    for (std::size_t w = 1, m = writings.record_count(); w <= m; ++w) {
      if (id_at(writings, w, w_pid) != council) continue;
      auto it = paragraphs.find(id_at(writings, w, w_wid));
      if (it == paragraphs.end()) continue;
      // Only the person id changes, so the grouping by writing id stays valid through the whole
      // walk.
      for (std::size_t r : it->second) put_if_changed(linkpar, r, l_pid, Value(council));
    }
  }
}

// Clears the writer and both titles of each writing that has no paragraph in linkpar.
void fixmiss(common::Env& env) {
  auto& s = env.session;
  xbase::Table& writings = s.use("writings").table();
  std::size_t test = xbase::first_row_with(writings, "writingid", ids::kMissingTestWriting);
  // The loop below blanks short titles, so a blank one on the test writing shows that it has run.
  // A library without the test writing is left alone.
  if (test == 0 || xbase::blank(writings.get(test, "titleshort").text())) return;

  const auto& of_writing = xbase::id_column(s.use("linkpar").shared_table(), "writingid");
  // Repeated ids collapse into one entry, which leaves a single lookup per writing. If linkpar has
  // no rows the set is empty and every writing is cleared.
  std::unordered_set<long long> with_paragraphs(of_writing.begin(), of_writing.end());

  int w_wid = field_of(writings, "writingid");
  int w_pid = field_of(writings, "personid");
  int w_short = field_of(writings, "titleshort");
  int w_long = field_of(writings, "titlelong");
  std::size_t n = writings.record_count();
  for (std::size_t w = 1; w <= n; ++w) {
    env.ui.transient("Removing duplicates " + std::to_string(w) + " of " + std::to_string(n));
    if (with_paragraphs.count(id_at(writings, w, w_wid))) continue;
    // The record is emptied, not removed: its writing id and the record numbers of the other
    // writings stay as they were.
    put_if_changed(writings, w, w_pid, Value(0));
    put_if_changed(writings, w, w_short, Value(""));
    put_if_changed(writings, w, w_long, Value(""));
  }
  env.ui.transient("Ready");
}

}  // namespace tessarine::startup
