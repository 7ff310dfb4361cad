// New rows whose ids (or keys) follow from the rows already in the table: the largest id plus
// one, a batch's base id, a name added only when no row has it yet.
//
// The reader, the navigator and an import may add rows to one table at once. Each reads the
// rows on disk and appends in one hold of the table, so that no two of them read the same
// largest id and both append it plus one: a NewIdsHold is that hold. It locks a byte of the
// table file beside the header's (header_lock.h), which the appends inside it take and let go
// of themselves, and it takes in the rows another program appended before it was granted.
// While it lives the table cannot be packed or replaced under it.
//
// Holds are taken one table at a time and never nested on one table (a second hold on the same
// table waits for the first, in this process too).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/header_lock.h"
#include "xbase/table.h"
#include "xbase/table_walks.h"
#include "xbase/value.h"

namespace tessarine::xbase {

class NewIdsHold {
 public:
  // Waits for the hold (about half a minute at most, then throws XbaseError naming the file);
  // throws as an append would when the table may not be written. A table in memory or open
  // exclusively needs none and gets none.
  explicit NewIdsHold(Table& t);
  ~NewIdsHold();
  NewIdsHold(const NewIdsHold&) = delete;
  NewIdsHold& operator=(const NewIdsHold&) = delete;

 private:
  int fd_ = -1;  // the table file opened once more: the lock is held by this open file alone
  std::optional<detail::HeaderLock> lock_;
};

// Calls append(largest) in a hold of the table, `largest` being the largest value of the id
// field over every row on disk (rows marked deleted included; 0 for an empty table), and
// returns what it returns. Everything `append` adds is on disk before the next holder reads.
template <class Append>
decltype(auto) with_largest_id(Table& t, std::string_view id_field, Append&& append) {
  NewIdsHold hold(t);
  return std::forward<Append>(append)(max_id(t, id_field));
}

// Appends one row whose id is one above the largest on disk (1 in an empty table), the row
// written whole at once. `row` holds the other values by field number; its id field is set
// here. Returns the new row's record number and its id.
struct NewRow {
  std::size_t recno = 0;
  long long id = 0;
};
NewRow append_with_new_id(Table& t, std::string_view id_field, std::vector<Value> row);

}  // namespace tessarine::xbase
