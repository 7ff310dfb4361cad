// Repairs of whole writings: the removed audio writing and the NRSV held locally.
#include <unordered_set>

#include "common/library_ids.h"
#include "xbase/table_walks.h"
#include "startup/repairs.h"
#include "xbase/text.h"

namespace tessarine::startup {

using xbase::field_of;
using xbase::id_at;
using xbase::OpenMode;
namespace ids = common::ids;

namespace {

// This only marks the rows; they leave the table when the caller packs it.
void delete_rows_of(xbase::Table& t, long long writing) {
  for (std::size_t r : xbase::rows_with(t, "writingid", writing)) t.set_deleted(r, true);
}

}  // namespace

// Removes one writing with its sections and their sectconv rows. Its row in writings is the test
// for whether there is work. The tables are reopened for exclusive use before rows are marked and
// packed.
void fixaudio(common::Env& env) {
  auto& s = env.session;
  if (xbase::first_row_with(s.use("writings").table(), "writingid", ids::kRemovedWriting) == 0) return;

  xbase::Table& writings = s.reopen("writings", OpenMode::Exclusive).table();
  delete_rows_of(writings, ids::kRemovedWriting);
  writings.pack();

  xbase::Table& sectconv = s.reopen("sectconv", OpenMode::Exclusive).table();
  xbase::Table& sections = s.reopen("sections", OpenMode::Exclusive).table();
  std::unordered_set<long long> removed;
  int s_sec = field_of(sections, "sectionid");
  // Rows of sectconv are matched by sectionid alone, so the writing's section ids must be
  // collected while its sections rows are still there.
  for (std::size_t r : xbase::rows_with(sections, "writingid", ids::kRemovedWriting)) removed.insert(id_at(sections, r, s_sec));
  int c_sec = field_of(sectconv, "sectionid");
  for (std::size_t r = 1, n = sectconv.record_count(); r <= n; ++r)
    if (removed.count(id_at(sectconv, r, c_sec))) sectconv.set_deleted(r, true);
  s.close_all();

  // The table references taken earlier end with close_all, so both tables are opened anew here.
  // The sectconv rows marked above are removed by the pack that follows.
  xbase::Table& sections2 = s.use("sections", OpenMode::Exclusive).table();
  delete_rows_of(sections2, ids::kRemovedWriting);
  sections2.pack();
  s.use("sectconv", OpenMode::Exclusive).table().pack();
  s.close_all();
}

// A blank web field marks a writing as held locally. If the writing is absent, nothing is changed.
void fixnrsv2(common::Env& env) {
  xbase::Table& writings = env.session.use("writings").table();
  std::size_t r = xbase::first_row_with(writings, "writingid", ids::kNrsv);
  if (r != 0) xbase::put_if_changed(writings, r, "web", xbase::Value(" "));
}

}  // namespace tessarine::startup
