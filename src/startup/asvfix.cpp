// The corrected rows of the ASV translation, copied over the library's rows with the same ids.
#include <filesystem>
#include <optional>

#include "common/library_ids.h"
#include "xbase/table_walks.h"
#include "startup/repairs.h"
#include "xbase/text.h"

namespace tessarine::startup {

using xbase::field_of;
using xbase::id_at;
namespace ids = common::ids;

namespace {

// The library row where the corrected rows begin, when every corrected row lines up with the
// library row at the same distance from it (same id); nothing otherwise. No corrected rows
// line up anywhere.
std::optional<std::size_t> aligned_start(const xbase::Table& fixes, const xbase::Table& library, std::string_view key) {
  if (fixes.record_count() == 0) return 1;
  int fk = field_of(fixes, key);
  int lk = field_of(library, key);
  std::size_t start = xbase::first_row_with(library, key, id_at(fixes, 1, fk));
  if (start == 0) return std::nullopt;
  if (start + fixes.record_count() - 1 > library.record_count()) return std::nullopt;
  for (std::size_t i = 0; i < fixes.record_count(); ++i)
    if (id_at(fixes, i + 1, fk) != id_at(library, start + i, lk)) return std::nullopt;
  return start;
}

void copy_in_step(const xbase::Table& fixes, xbase::Table& library, std::size_t start) {
  for (std::size_t i = 0; i < fixes.record_count(); ++i) xbase::copy_row_by_name(fixes, i + 1, library, start + i);
}

bool repaired(const std::shared_ptr<xbase::Table>& shared) {
  xbase::Table& linkpar = *shared;
  int f_book = field_of(linkpar, "book");
  int f_chapter = field_of(linkpar, "chapter");
  int f_verse = field_of(linkpar, "verse");
  for (std::size_t r : xbase::rows_with(shared, "writingid", ids::kAsv)) {
    if (!xbase::search_equal(linkpar.get(r, f_book).text(), "Psalm")) continue;
    if (id_at(linkpar, r, f_chapter) != 115 || id_at(linkpar, r, f_verse) != 1) continue;
    return !xbase::blank(linkpar.get(r, "partext").text());
  }
  return false;
}

}  // namespace

void asvfix(common::Env& env) {
  auto& s = env.session;
  xbase::WorkArea& lp = s.use("linkpar");
  if (repaired(lp.shared_table())) return;

  env.ui.transient("ASV fix");
  auto exists = [&](const char* name) { return std::filesystem::exists(s.path_of(name)); };
  if (!exists("asvfix") || !exists("asvsect")) {
    env.ui.transient_wait("Not right");
    return;
  }
  const xbase::Table& fixes = s.use("asvfix").table();
  const xbase::Table& sect_fixes = s.use("asvsect").table();
  xbase::WorkArea& linkpar = s.use("linkpar");
  xbase::WorkArea& sections = s.use("sections");
  linkpar.set_order_off();
  sections.set_order_off();

  // Both tables are checked before anything is written: a copy that stopped half way would
  // leave the tested verse empty, and every later start would meet the same mismatch.
  auto row_start = aligned_start(fixes, linkpar.table(), "linkparid");
  auto sect_start = aligned_start(sect_fixes, sections.table(), "sectionid");
  if (!row_start || !sect_start) {
    env.ui.transient_wait("Not right");
    return;
  }
  copy_in_step(fixes, linkpar.table(), *row_start);
  copy_in_step(sect_fixes, sections.table(), *sect_start);
  env.ui.transient("Ready");
}

}  // namespace tessarine::startup
