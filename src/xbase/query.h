// Typed queries over work areas: no query text is ever parsed, search words stay values.
//
//   Query::from(session.area("linkpar"))
//       .where([&](const Row& r) { return icontains(r.str("partext"), word); })
//       .join(session.area("writings"), "writingid")
//       .select({"linkparid", "bookseq", "titleshort", as("partext", "text1")})
//       .order_by({"bookseq", "linkparid"})
//       .into_table(session, "linkpar2");
//
// Whatever order the calls come in, a query runs as a statement would: the source rows (the
// first table, rows marked deleted left out when the session hides them), then the joins and
// filters in the order given, then the columns (or groups), then having, distinct, order and
// top. Filters and join keys see the source rows; having, order and distinct see the columns.
//
// Text keys of a join match by query_equal (as far as the shorter text reaches); numbers match
// by value. Ordering compares texts byte by byte as stored and numbers by value; it is stable,
// so rows with equal keys keep the order in which the sources gave them (table order).
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/session.h"
#include "xbase/table.h"
#include "xbase/value.h"

namespace tessarine::xbase {

// One row as a query sees it: the current record of each source table (the first table and the
// joined ones), or, after the columns are made, the result's own values. Fields are found by
// name without regard to case; "alias.field" names one source's field; an unqualified name is
// found in the first source that has it (the left side wins on equal names).
class Row {
 public:
  struct Source {
    const Table* table = nullptr;
    std::string alias;  // lower case
  };

  Value get(std::string_view field) const;  // throws XbaseError for an unknown field
  std::string str(std::string_view field) const;
  double num(std::string_view field) const;
  long long id(std::string_view field) const { return int64_or_none(num(field)); }
  bool logical(std::string_view field) const;
  bool has(std::string_view field) const;
  // Record number of the first source's row (0 for a result row).
  std::size_t recno() const;

  // Used by the query engine.
  Row(const std::vector<Source>* sources, const std::size_t* recnos);
  Row(const std::vector<FieldDef>* names, const std::vector<Value>* values);

 private:
  const std::vector<Source>* sources_ = nullptr;
  const std::size_t* recnos_ = nullptr;
  const std::vector<FieldDef>* names_ = nullptr;
  const std::vector<Value>* values_ = nullptr;
};

using RowPredicate = std::function<bool(const Row&)>;
using RowExpr = std::function<Value(const Row&)>;

// One result column: a source field (kept under its name or an alias), a computed value, or an
// aggregate over a group.
struct Column {
  enum class Kind { Field, Computed, Count, Min, Max, Sum };
  Kind kind = Kind::Field;
  std::string source;            // field read (Field, Min, Max, Sum); may be "alias.field"
  std::string name;              // the result's field name (defaults to the source's name)
  RowExpr expr;                  // Computed
  std::optional<FieldDef> def;   // type and width; deduced from the source or the values when absent

  Column(const char* field) : source(field) {}
  Column(std::string field) : source(std::move(field)) {}
  Column(std::string_view field) : source(field) {}
  Column() = default;
};

// Column helpers, so that a select reads like its sentence.
Column as(std::string source, std::string name);                      // field under another name
Column computed(std::string name, RowExpr expr);                       // type deduced from values
Column computed(std::string name, FieldDef def, RowExpr expr);         // def.name is ignored
Column count(std::string name = "cnt");                                // rows of the group
Column min_of(std::string source, std::string name = {});
Column max_of(std::string source, std::string name = {});
Column sum_of(std::string source, std::string name = {});

struct OrderKey {
  std::string column;
  bool descending = false;
  OrderKey(const char* c) : column(c) {}
  OrderKey(std::string c, bool desc = false) : column(std::move(c)), descending(desc) {}
};
inline OrderKey descending(std::string column) { return OrderKey(std::move(column), true); }

class Query {
 public:
  // Rows of a work area's table in physical order (rows marked deleted left out when its
  // session hides them; the area's filter and order do not apply, as in a statement).
  static Query from(const WorkArea& area);
  // The same, among the given rows only (record numbers in physical order; those beyond the
  // table's end are left out): a caller that already knows which rows can match spares the
  // walk over all the others.
  static Query from(const WorkArea& area, std::vector<std::size_t> rows);
  // Rows of a table in physical order; `hide_deleted` leaves rows marked deleted out.
  static Query from(std::shared_ptr<Table> table, std::string alias = {}, bool hide_deleted = false);

  Query& where(RowPredicate p);
  // Inner join on a key: rows of `other` whose `right_key` matches this row's `left_key`
  // (the same name on both sides when `right_key` is empty), in `other`'s table order.
  Query& join(const WorkArea& other, std::string left_key, std::string right_key = {});
  Query& join(std::shared_ptr<Table> other, std::string alias, std::string left_key,
              std::string right_key = {}, bool hide_deleted = false);
  // Inner join on a condition over the joined row (for conditions that are not one key).
  Query& join_on(const WorkArea& other, RowPredicate on);

  // The result's columns. Without select, every field of every source (left side first, a
  // name already taken is left out).
  Query& select(std::vector<Column> columns);
  // Groups on the given columns of the select; the select's aggregates are taken per group.
  // Aggregates without group_by make one row over all rows.
  Query& group_by(std::vector<std::string> columns);
  Query& having(RowPredicate p);
  Query& distinct();
  Query& order_by(std::vector<OrderKey> keys);
  Query& top(std::size_t n);

  // Writes the result to a table file in the session's folder (overwriting it, closing a table
  // open under that name first), opens it and selects it, positioned on its first row.
  // A scratch list (built again before every read of it) may skip the flush (see Durability).
  WorkArea& into_table(Session& session, std::string_view name, Durability durability = Durability::Flushed);
  // The result as an in-memory cursor under `alias`, selected and on its first row.
  WorkArea& into_cursor(Session& session, std::string_view alias);
  // The result as a memory table, outside any session.
  std::shared_ptr<Table> into_memory(std::string name = "query");
  // The number of result rows.
  std::size_t count();

  struct Plan;
  Query(const Query&);
  Query& operator=(const Query&);
  Query(Query&&) noexcept;
  Query& operator=(Query&&) noexcept;
  ~Query();

 private:
  Query();
  std::unique_ptr<Plan> plan_;
};

}  // namespace tessarine::xbase
