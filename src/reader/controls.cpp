/*
 * Reads a list's rows and selection directly from the table it names, caching nothing, so both
 * follow that table's current order and row.
 */
#include "reader/controls.h"

#include "xbase/session.h"
#include "xbase/text.h"

namespace tessarine::reader {

std::vector<ListRow> list_rows(xbase::Session& session, const ListBox& list) {
  std::vector<ListRow> rows;
  if (list.alias.empty()) return rows;
  xbase::WorkArea* area = session.find(list.alias);
  // A closed table or an unknown field gives an empty list, not an error.
  if (!area || !area->has_field(list.field)) return rows;
  const xbase::Table& t = area->table();
  int field = t.field_index(list.field);
  auto add = [&](std::size_t r) {
    if (area->visible(r)) rows.push_back({r, xbase::trim(t.get(r, field).text())});
  };
  // Without an active order the rows come in record order.
  if (area->order().empty()) {
    for (std::size_t r = 1; r <= t.record_count(); ++r) add(r);
  } else {
    for (std::size_t r : t.tag_order(area->order())) add(r);
  }
  return rows;
}

std::size_t list_selection(xbase::Session& session, const ListBox& list) {
  if (list.alias.empty()) return 0;
  xbase::WorkArea* area = session.find(list.alias);
  if (!area || area->eof() || area->reccount() == 0) return 0;
  return area->recno();
}

}  // namespace tessarine::reader
