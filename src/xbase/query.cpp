/*
 * Builds a query step by step and runs it over tables, giving rows for a new table, a cursor, a
 * memory table or a count. The building calls only record sources, steps and options in a Plan; no
 * row is read until Plan::run(). There a row is a group of record numbers, one per source, which
 * the where and join steps filter and extend in the order they were called. Values are then read
 * into columns, grouped, and passed through having, distinct, order and top, in that order
 * whatever the order of the calls. Predicates and computed columns see a row through Row, which
 * looks fields up by name in the sources or, for having, in the finished columns.
 */
#include "xbase/query.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "xbase/text.h"

namespace tessarine::xbase {

// ----- Row -----

Row::Row(const std::vector<Source>* sources, const std::size_t* recnos) : sources_(sources), recnos_(recnos) {}
// A row of the result: names_ being set is what makes has() and get() search the columns instead
// of the sources. Only pointers are kept, so both vectors must outlive the Row.
Row::Row(const std::vector<FieldDef>* names, const std::vector<Value>* values) : names_(names), values_(values) {}

namespace {
// Splits at the first dot, "orders.total" into "orders" and "total". Without a dot it returns
// false and leaves both outputs untouched. The parts are views into `field` and live no longer
// than its text.
bool split_qualified(std::string_view field, std::string_view& alias, std::string_view& name) {
  const auto dot = field.find('.');
  if (dot == std::string_view::npos) return false;
  alias = field.substr(0, dot);
  name = field.substr(dot + 1);
  return true;
}
}  // namespace

bool Row::has(std::string_view field) const {
  // In a result row the whole name is compared, dot included, so an alias before a column name is
  // not understood here.
  if (names_) {
    for (const auto& d : *names_)
      if (iequal(d.name, field)) return true;
    return false;
  }
  std::string_view alias, name;
  const bool qualified = split_qualified(field, alias, name);
  for (std::size_t i = 0; i < sources_->size(); ++i) {
    const auto& s = (*sources_)[i];
    // Record number 0 marks a source that no join has reached yet; its fields do not exist for
    // this row.
    if (recnos_[i] == 0) continue;
    if (qualified && !iequal(s.alias, alias)) continue;
    if (s.table->field_index(qualified ? name : field) >= 0) return true;
  }
  return false;
}

Value Row::get(std::string_view field) const {
  if (names_) {
    for (std::size_t i = 0; i < names_->size(); ++i)
      if (iequal((*names_)[i].name, field)) return (*values_)[i];
    throw XbaseError("query: no column named " + std::string(field));
  }
  std::string_view alias, name;
  const bool qualified = split_qualified(field, alias, name);
  // An unqualified name goes to the first source that has it, in the order the sources were added.
  // A field of the same name in a later source needs its alias in front.
  for (std::size_t i = 0; i < sources_->size(); ++i) {
    const auto& s = (*sources_)[i];
    if (recnos_[i] == 0) continue;
    if (qualified && !iequal(s.alias, alias)) continue;
    const int f = s.table->field_index(qualified ? name : field);
    if (f >= 0) return s.table->get(recnos_[i], f);
  }
  throw XbaseError("query: no field named " + std::string(field));
}

std::string Row::str(std::string_view field) const { return get(field).text(); }
double Row::num(std::string_view field) const { return get(field).number(); }
bool Row::logical(std::string_view field) const { return get(field).logical(); }
// The record number in the first source, whatever was joined to it; 0 for a result row, which
// stands for no single record.
std::size_t Row::recno() const { return recnos_ ? recnos_[0] : 0; }

// ----- columns -----

Column as(std::string source, std::string name) {
  Column c(std::move(source));
  c.name = std::move(name);
  return c;
}

// Without a definition the column's type and width are worked out by deduce_def() from the values
// the expression gave.
Column computed(std::string name, RowExpr expr) {
  Column c;
  c.kind = Column::Kind::Computed;
  c.name = std::move(name);
  c.expr = std::move(expr);
  return c;
}

// The given definition sets type and width; its name is replaced by the column's name in run().
Column computed(std::string name, FieldDef def, RowExpr expr) {
  Column c = computed(std::move(name), std::move(expr));
  c.def = std::move(def);
  return c;
}

Column count(std::string name) {
  Column c;
  c.kind = Column::Kind::Count;
  c.name = std::move(name);
  return c;
}

namespace {
Column aggregate(Column::Kind kind, std::string source, std::string name) {
  Column c(std::move(source));
  c.kind = kind;
  c.name = std::move(name);
  return c;
}
}  // namespace

Column min_of(std::string source, std::string name) { return aggregate(Column::Kind::Min, std::move(source), std::move(name)); }
Column max_of(std::string source, std::string name) { return aggregate(Column::Kind::Max, std::move(source), std::move(name)); }
Column sum_of(std::string source, std::string name) { return aggregate(Column::Kind::Sum, std::move(source), std::move(name)); }

// ----- plan -----

struct Query::Plan {
  struct Src {
    std::shared_ptr<Table> table;
    std::string alias;
    // Copied when the source is added, so a later change of the session's setting does not reach
    // this query.
    bool hide_deleted = false;
    std::optional<std::vector<std::size_t>> only;  // the first source's rows, when not all
  };
  struct Step {
    enum Kind { Where, Join, JoinOn } kind = Where;
    RowPredicate pred;
    // Index into srcs of the table this step joins; a Where step does not use it.
    std::size_t src = 0;
    std::string left, right;
  };
  std::vector<Src> srcs;
  std::vector<Step> steps;
  // Not set means the fields of all sources, which differs from a list that is set but empty.
  std::optional<std::vector<Column>> columns;
  std::vector<std::string> group;
  RowPredicate having;
  bool distinct = false;
  std::vector<OrderKey> order;
  std::optional<std::size_t> top;

  struct Result {
    std::vector<FieldDef> defs;
    std::vector<std::vector<Value>> rows;
  };
  Result run() const;
};

Query::Query() : plan_(std::make_unique<Plan>()) {}
// Defaulted here, where Plan is complete, because a unique_ptr cannot delete an incomplete type.
Query::~Query() = default;
// The copy gets a plan of its own, so further steps on one query leave the other alone; the tables
// themselves are shared.
Query::Query(const Query& o) : plan_(std::make_unique<Plan>(*o.plan_)) {}
Query& Query::operator=(const Query& o) {
  plan_ = std::make_unique<Plan>(*o.plan_);
  return *this;
}
Query::Query(Query&&) noexcept = default;
Query& Query::operator=(Query&&) noexcept = default;

Query Query::from(const WorkArea& area) {
  return from(area.shared_table(), area.alias(), area.session().hide_deleted());
}

// The rows are taken in the order given, and a number listed twice gives two rows. Numbers below 1
// or above the record count are dropped in run(), and deleted rows are still hidden if the session
// hides them.
Query Query::from(const WorkArea& area, std::vector<std::size_t> rows) {
  Query q = from(area);
  q.plan_->srcs[0].only = std::move(rows);
  return q;
}

Query Query::from(std::shared_ptr<Table> table, std::string alias, bool hide_deleted) {
  Query q;
  // The name has to be read before the table pointer is moved into the plan on the next line.
  if (alias.empty()) alias = table->name();
  q.plan_->srcs.push_back({std::move(table), lower(alias), hide_deleted});
  return q;
}

// Each call adds a step, so several conditions must all hold. The predicate sees only sources
// joined before it: asking for a field of a table joined later throws.
Query& Query::where(RowPredicate p) {
  Plan::Step s;
  s.kind = Plan::Step::Where;
  s.pred = std::move(p);
  plan_->steps.push_back(std::move(s));
  return *this;
}

Query& Query::join(const WorkArea& other, std::string left_key, std::string right_key) {
  return join(other.shared_table(), other.alias(), std::move(left_key), std::move(right_key),
              other.session().hide_deleted());
}

Query& Query::join(std::shared_ptr<Table> other, std::string alias, std::string left_key,
                   std::string right_key, bool hide_deleted) {
  if (alias.empty()) alias = other->name();
  plan_->srcs.push_back({std::move(other), lower(alias), hide_deleted});
  Plan::Step s;
  s.kind = Plan::Step::Join;
  s.src = plan_->srcs.size() - 1;
  // An empty right key means the same field name on both sides. left_key is copied here, so this
  // must come before it is moved away.
  s.right = right_key.empty() ? left_key : std::move(right_key);
  s.left = std::move(left_key);
  plan_->steps.push_back(std::move(s));
  return *this;
}

// Tests the predicate on every pair of a row so far and a live record of `other`, so 1,000 rows
// against 1,000 records cost a million calls. join() on a key avoids that.
Query& Query::join_on(const WorkArea& other, RowPredicate on) {
  plan_->srcs.push_back({other.shared_table(), lower(other.alias()), other.session().hide_deleted()});
  Plan::Step s;
  s.kind = Plan::Step::JoinOn;
  s.src = plan_->srcs.size() - 1;
  s.pred = std::move(on);
  plan_->steps.push_back(std::move(s));
  return *this;
}

// Unlike where() and join(), which add up, this and the options below replace what an earlier call
// set.
Query& Query::select(std::vector<Column> columns) {
  plan_->columns = std::move(columns);
  return *this;
}
Query& Query::group_by(std::vector<std::string> columns) {
  plan_->group = std::move(columns);
  return *this;
}
Query& Query::having(RowPredicate p) {
  plan_->having = std::move(p);
  return *this;
}
Query& Query::distinct() {
  plan_->distinct = true;
  return *this;
}
Query& Query::order_by(std::vector<OrderKey> keys) {
  plan_->order = std::move(keys);
  return *this;
}
Query& Query::top(std::size_t n) {
  plan_->top = n;
  return *this;
}

namespace {

struct Resolved {
  Column col;
  int src = -1;    // Field/Min/Max/Sum: the source and its field
  int field = -1;
  FieldDef def;
  // A computed column without a definition; its type waits until the final rows are known.
  bool deduce = false;
};

bool is_aggregate(Column::Kind k) {
  return k == Column::Kind::Count || k == Column::Kind::Min || k == Column::Kind::Max || k == Column::Kind::Sum;
}

// Orders two values of one column: texts byte by byte as stored, everything else by its key.
int compare_values(const Value& a, const Value& b) {
  if (a.is_text() && b.is_text()) {
    const std::string& x = std::get<std::string>(a.storage());
    const std::string& y = std::get<std::string>(b.storage());
    const int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (a.is_number() && b.is_number()) {
    const double x = a.number(), y = b.number();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // Dates, logicals and pairs of different types end up here, so a column of mixed values still
  // has one fixed order.
  const IndexKey x = key_of(a), y = key_of(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Chooses a field definition that suits the values found. When types are mixed, the first match in
// the order text, number, logical, date, date and time decides.
FieldDef deduce_def(const std::string& name, const std::vector<std::vector<Value>>& rows, std::size_t col) {
  FieldDef d;
  d.name = name;
  std::size_t longest = 0;
  bool any_text = false, any_number = false, fractional = false, any_bool = false, any_date = false,
       any_datetime = false;
  double biggest = 0;
  for (const auto& r : rows) {
    const Value& v = r[col];
    if (v.is_text()) {
      any_text = true;
      longest = std::max(longest, std::get<std::string>(v.storage()).size());
    } else if (v.is_number()) {
      any_number = true;
      const double x = v.number();
      if (x != std::floor(x)) fractional = true;
      biggest = std::max(biggest, std::fabs(x));
    } else if (v.is_logical()) {
      any_bool = true;
    } else if (v.is_date()) {
      any_date = true;
    } else if (std::holds_alternative<DateTime>(v.storage())) {
      any_datetime = true;
    }
  }
  if (any_text) {
    // A character field holds at most 254 bytes, so one text of 255 makes the whole column a memo.
    if (longest > 254) {
      d.type = FieldType::Memo;
      d.width = 4;
    } else {
      d.type = FieldType::Character;
      d.width = static_cast<int>(std::max<std::size_t>(longest, 1));
    }
  } else if (any_number) {
    d.type = FieldType::Numeric;
    // Whole digits plus one place for a sign: 1234 has a log10 of about 3.09, giving 3 + 2 = 5.
    // Below 1 the count is 2, which also keeps log10 away from zero.
    const int digits = biggest >= 1 ? static_cast<int>(std::floor(std::min(std::log10(biggest), 20.0))) + 2 : 2;
    if (fractional) {
      // Seven more places hold the point and six decimals: 12345.5 needs 6 + 7 = 13. The width
      // stays between 12 and 20.
      d.width = std::min(20, std::max(digits + 7, 12));
      d.decimals = 6;
    } else {
      d.width = std::min(20, std::max(digits, 10));
    }
  } else if (any_bool) {
    d.type = FieldType::Logical, d.width = 1;
  } else if (any_date) {
    d.type = FieldType::Date, d.width = 8;
  } else if (any_datetime) {
    d.type = FieldType::DateTime, d.width = 8;
  } else {
    // No row, or only empty values: the narrowest character field stands in, since a table needs
    // some type.
    d.type = FieldType::Character, d.width = 1;
  }
  return d;
}

}  // namespace

// Leaves the plan unchanged, so it can run again and then reads the tables afresh. Unknown field,
// group or order names throw XbaseError here, not when the query is built.
Query::Plan::Result Query::Plan::run() const {
  const std::size_t k = srcs.size();
  std::vector<Row::Source> sources;
  for (const auto& s : srcs) sources.push_back({s.table.get(), s.alias});

  // Source rows: one record number per source and row.
  std::vector<std::size_t> tuples;
  {
    // The rows lie flat in `tuples`, k numbers each, row i starting at i * k. With two sources,
    // records 5 and 7 are stored as 5, 0, 7, 0; a join that finds records 3 and 9 turns that into
    // 5, 3, 7, 9.
    const Table& t = *srcs[0].table;
    const std::size_t n = t.record_count();
    auto take = [&](std::size_t r) {
      if (srcs[0].hide_deleted && t.deleted(r)) return;
      tuples.push_back(r);
      for (std::size_t j = 1; j < k; ++j) tuples.push_back(0);
    };
    if (srcs[0].only) {
      tuples.reserve(srcs[0].only->size() * k);
      for (std::size_t r : *srcs[0].only)
        if (r >= 1 && r <= n) take(r);
    } else {
      tuples.reserve(n * k);
      for (std::size_t r = 1; r <= n; ++r) take(r);
    }
  }
  auto rows_of = [&](const std::vector<std::size_t>& v) { return v.size() / k; };

  for (const auto& step : steps) {
    std::vector<std::size_t> next;
    if (step.kind == Step::Where) {
      for (std::size_t i = 0; i < rows_of(tuples); ++i) {
        const std::size_t* t = &tuples[i * k];
        // `t` points into `tuples`, so kept rows go to `next`; growing `tuples` itself could move
        // the memory under the pointer.
        if (step.pred(Row(&sources, t))) next.insert(next.end(), t, t + k);
      }
    } else {
      const Src& other = srcs[step.src];
      const Table& ot = *other.table;
      std::vector<std::size_t> live;
      auto read_live = [&] {
        for (std::size_t r = 1; r <= ot.record_count(); ++r)
          if (!(other.hide_deleted && ot.deleted(r))) live.push_back(r);
      };
      if (step.kind == Step::JoinOn) {
        read_live();
        std::vector<std::size_t> t(k);
        for (std::size_t i = 0; i < rows_of(tuples); ++i) {
          // `t` is a private copy of the row in which only the joined source's number changes from
          // one candidate to the next.
          std::copy(&tuples[i * k], &tuples[i * k] + k, t.begin());
          for (std::size_t r : live) {
            t[step.src] = r;
            if (step.pred(Row(&sources, t.data()))) next.insert(next.end(), t.begin(), t.end());
          }
        }
      } else {
        const int rf = ot.field_index(step.right);
        if (rf < 0) throw XbaseError("query: " + other.alias + " has no field named " + step.right);
        // Numbers match by value; texts as far as the shorter one reaches.
        std::unordered_map<double, std::vector<std::size_t>> by_number;
        std::map<std::string, std::vector<std::size_t>> by_text;
        bool read = false;
        // Reads the joined table once per step at most, and not at all when the index answers
        // every row. Values that are not text are filed under their number().
        auto read_all = [&] {
          if (read) return;
          read = true;
          read_live();
          for (std::size_t r : live) {
            Value v = ot.get(r, rf);
            if (v.is_text())
              by_text[v.text()].push_back(r);
            else
              by_number[v.number()].push_back(r);
          }
        };
        // A few rows joined to a large table with a number index on the field are looked up in
        // the index, instead of reading the whole table for them.
        std::string number_tag;
        // With 10 rows the index is used only if the table has more than 640 records. The tag must
        // be on the plain field with numeric keys; if several fit, the last one is taken.
        if ((ot.field(rf).type == FieldType::Numeric || ot.field(rf).type == FieldType::Float) &&
            rows_of(tuples) * 64 < ot.record_count())
          for (const TagDef& tag : ot.tags())
            if (!tag.key && iequal(tag.field, ot.field(rf).name) && ot.tag_numeric(tag.name)) number_tag = tag.name;
        std::vector<std::size_t> t(k);
        std::vector<std::size_t> matches;
        for (std::size_t i = 0; i < rows_of(tuples); ++i) {
          // The copy also sets the joined source's slot back to 0, so the left key is looked up
          // only in the sources joined before and never in the record matched last.
          std::copy(&tuples[i * k], &tuples[i * k] + k, t.begin());
          const Value lv = Row(&sources, t.data()).get(step.left);
          matches.clear();
          // Zero is left to the full read: a blank number field holds no key of its own.
          if (!number_tag.empty() && !lv.is_text() && lv.number() != 0) {
            const IndexKey key = key_of_number(lv.number());
            const auto& order = ot.tag_order(number_tag);
            // Equal keys stand together in the index: start at the first and stop at the first
            // different one. The field's number is compared as well, so the key alone does not
            // decide a match.
            for (std::size_t j = ot.tag_lower_bound(number_tag, key); j < order.size(); ++j) {
              if (ot.tag_key(number_tag, order[j]) != key) break;
              if (!(other.hide_deleted && ot.deleted(order[j])) && ot.get(order[j], rf).number() == lv.number())
                matches.push_back(order[j]);
            }
            // Back to record order, so that the result does not depend on whether the index or the
            // full read found the matches.
            std::sort(matches.begin(), matches.end());
          } else if (read_all(), lv.is_text()) {
            const std::string l = lv.text();
            // For "ABC" this loop finds "ABC" and longer texts such as "ABCD", which follow it
            // directly in the map; the next loop looks up "", "A" and "AB". The two sets cannot
            // overlap, so no record is matched twice.
            for (auto it = by_text.lower_bound(l); it != by_text.end() && search_equal(it->first, l); ++it)
              matches.insert(matches.end(), it->second.begin(), it->second.end());
            for (std::size_t len = 0; len < l.size(); ++len) {
              auto it = by_text.find(l.substr(0, len));
              if (it != by_text.end()) matches.insert(matches.end(), it->second.begin(), it->second.end());
            }
            // Records under one text are already in ascending order; only a mix of several texts
            // needs sorting.
            if (by_text.size() > 1) std::sort(matches.begin(), matches.end());
          } else {
            auto it = by_number.find(lv.number());
            if (it != by_number.end()) matches = it->second;
          }
          // A row without a match adds nothing to `next` and so drops out; one with three matches
          // becomes three rows.
          for (std::size_t r : matches) {
            t[step.src] = r;
            next.insert(next.end(), t.begin(), t.end());
          }
        }
      }
    }
    tuples.swap(next);
  }

  // Columns.
  std::vector<Column> cols;
  if (columns) {
    cols = *columns;
  } else {
    std::vector<std::string> taken;
    for (std::size_t s = 0; s < k; ++s)
      for (const auto& f : srcs[s].table->fields()) {
        bool dup = false;
        // Of fields with the same name only the first source's is shown. Its source is written
        // with the alias, while the column keeps the bare name.
        for (const auto& n : taken) dup = dup || iequal(n, f.name);
        if (dup) continue;
        taken.push_back(f.name);
        cols.push_back(Column(srcs[s].alias + "." + f.name));
        cols.back().name = f.name;
      }
  }
  std::vector<Resolved> res;
  for (const auto& c : cols) {
    Resolved r;
    r.col = c;
    if (c.kind == Column::Kind::Field || c.kind == Column::Kind::Min || c.kind == Column::Kind::Max ||
        c.kind == Column::Kind::Sum) {
      std::string_view alias, name;
      const bool qualified = split_qualified(c.source, alias, name);
      // Same rule as Row::get(): the first source with the field wins, so a column and a predicate
      // naming the same field read the same one.
      for (std::size_t s = 0; s < k && r.src < 0; ++s) {
        if (qualified && !iequal(srcs[s].alias, alias)) continue;
        const int f = srcs[s].table->field_index(qualified ? name : std::string_view(c.source));
        if (f >= 0) r.src = static_cast<int>(s), r.field = f;
      }
      if (r.src < 0) throw XbaseError("query: no field named " + c.source);
      r.def = srcs[r.src].table->field(r.field);
      if (c.name.empty()) r.col.name = std::string(qualified ? name : std::string_view(c.source));
      // A sum can outgrow its field, so it gets the widest number, 20 places, and keeps the
      // field's decimals.
      if (c.kind == Column::Kind::Sum) {
        r.def.type = FieldType::Numeric;
        r.def.width = 20;
        r.def.decimals = r.def.decimals > 0 ? r.def.decimals : 0;
      }
    } else if (c.kind == Column::Kind::Count) {
      r.def.type = FieldType::Numeric;
      r.def.width = 10;
      r.def.decimals = 0;
    } else {
      if (c.def)
        r.def = *c.def;
      else
        r.deduce = true;
    }
    // A definition given for a field or aggregate changes how the result stores it, not where its
    // value is read.
    if (c.def && c.kind != Column::Kind::Computed) r.def = *c.def;
    if (r.col.name.empty()) throw XbaseError("query: a computed column needs a name");
    r.def.name = r.col.name;
    // Having, group and order find columns by name, ignoring case, so names must be unique.
    // Selecting a.name and b.name needs a new name for one of them.
    for (const auto& o : res)
      if (iequal(o.def.name, r.def.name)) throw XbaseError("query: column " + r.def.name + " is named twice");
    res.push_back(std::move(r));
  }
  std::vector<FieldDef> defs;
  for (const auto& r : res) defs.push_back(r.def);

  auto value_of = [&](const Resolved& r, const std::size_t* t) -> Value {
    if (r.col.kind == Column::Kind::Computed) return r.col.expr(Row(&sources, t));
    // Only a placeholder: the real count is kept in `counts` and put in once all rows are grouped.
    if (r.col.kind == Column::Kind::Count) return Value(1);
    return srcs[r.src].table->get(t[r.src], r.field);
  };

  Result out;
  out.defs = defs;
  bool aggregated = !group.empty();
  for (const auto& r : res) aggregated = aggregated || is_aggregate(r.col.kind);

  if (!aggregated) {
    out.rows.reserve(rows_of(tuples));
    for (std::size_t i = 0; i < rows_of(tuples); ++i) {
      std::vector<Value> row;
      row.reserve(res.size());
      for (const auto& r : res) row.push_back(value_of(r, &tuples[i * k]));
      out.rows.push_back(std::move(row));
    }
  } else {
    // Grouping works on the output columns, so a group column must be selected, under its output
    // name, and cannot itself be an aggregate.
    std::vector<int> group_cols;
    for (const auto& g : group) {
      int found = -1;
      for (std::size_t c = 0; c < res.size(); ++c)
        if (iequal(res[c].def.name, g) && !is_aggregate(res[c].col.kind)) found = static_cast<int>(c);
      if (found < 0) throw XbaseError("query: group column " + g + " is not among the columns");
      group_cols.push_back(found);
    }
    std::vector<std::vector<Value>> groups;
    std::vector<std::size_t> counts;
    std::map<std::vector<IndexKey>, std::size_t> index;
    for (std::size_t i = 0; i < rows_of(tuples); ++i) {
      const std::size_t* t = &tuples[i * k];
      std::vector<Value> row;
      row.reserve(res.size());
      for (const auto& r : res) row.push_back(value_of(r, t));
      std::vector<IndexKey> gk;
      // Without group columns the key stays empty and equal for all rows, which puts them into one
      // group.
      for (int c : group_cols) gk.push_back(key_of(row[c]));
      auto [it, fresh] = index.emplace(gk, groups.size());
      // The first row of a group becomes its result row and the start for min, max and sum.
      // Columns that are neither grouped nor aggregated keep this row's value.
      if (fresh) {
        groups.push_back(row);
        counts.push_back(1);
        continue;
      }
      auto& g = groups[it->second];
      ++counts[it->second];
      for (std::size_t c = 0; c < res.size(); ++c) {
        switch (res[c].col.kind) {
          case Column::Kind::Min:
            if (compare_values(row[c], g[c]) < 0) g[c] = row[c];
            break;
          case Column::Kind::Max:
            if (compare_values(row[c], g[c]) > 0) g[c] = row[c];
            break;
          case Column::Kind::Sum: g[c] = Value(g[c].number() + row[c].number()); break;
          default: break;
        }
      }
    }
    for (std::size_t gi = 0; gi < groups.size(); ++gi)
      for (std::size_t c = 0; c < res.size(); ++c) {
        if (res[c].col.kind == Column::Kind::Count) groups[gi][c] = Value(static_cast<double>(counts[gi]));
        // A group of one row still holds the value as read from the field; this makes each sum a
        // plain number.
        if (res[c].col.kind == Column::Kind::Sum) groups[gi][c] = Value(groups[gi][c].number());
      }
    if (groups.empty() && group.empty()) {
      // Aggregates over no rows still make their one row.
      std::vector<Value> row;
      for (const auto& r : res) {
        if (r.col.kind == Column::Kind::Count || r.col.kind == Column::Kind::Sum)
          row.push_back(Value(0.0));
        else if (r.src >= 0)
          row.push_back(srcs[r.src].table->blank_value(r.field));
        else
          row.push_back(Value());
      }
      groups.push_back(std::move(row));
    }
    // Groups come out in the order of their keys.
    std::vector<std::size_t> idx;
    // The map is sorted by key, and each entry gives the group's place in `groups`, which is in
    // order of first appearance.
    for (const auto& [key, gi] : index) idx.push_back(gi);
    if (index.empty() && !groups.empty()) idx.push_back(0);  // a group-by over no rows has no groups
    for (std::size_t gi : idx) out.rows.push_back(std::move(groups[gi]));
  }

  // Runs on finished rows, so it can test counts and sums by column name; it sees no source fields
  // that were not selected.
  if (having) {
    std::vector<std::vector<Value>> kept;
    for (auto& r : out.rows)
      if (having(Row(&out.defs, &r))) kept.push_back(std::move(r));
    out.rows.swap(kept);
  }
  if (distinct) {
    std::map<std::vector<IndexKey>, bool> seen;
    std::vector<std::vector<Value>> kept;
    for (auto& r : out.rows) {
      std::vector<IndexKey> key;
      // The type's index leads each key, so values of different types never count as equal even if
      // their keys agree. The first of equal rows is kept.
      for (const auto& v : r) key.push_back(std::string(1, static_cast<char>(v.storage().index())) + key_of(v));
      if (seen.emplace(std::move(key), true).second) kept.push_back(std::move(r));
    }
    out.rows.swap(kept);
  }
  if (!order.empty()) {
    std::vector<std::pair<int, bool>> keys;
    for (const auto& o : order) {
      int found = -1;
      for (std::size_t c = 0; c < out.defs.size(); ++c)
        if (iequal(out.defs[c].name, o.column)) found = static_cast<int>(c);
      if (found < 0) throw XbaseError("query: order column " + o.column + " is not among the columns");
      keys.push_back({found, o.descending});
    }
    // Rows equal in all order keys stay in the order they had, that of the sources or of the group
    // keys. The first key that differs decides.
    std::stable_sort(out.rows.begin(), out.rows.end(), [&](const auto& a, const auto& b) {
      for (auto [c, desc] : keys) {
        const int r = compare_values(a[c], b[c]);
        if (r != 0) return desc ? r > 0 : r < 0;
      }
      return false;
    });
  }
  // Cut after sorting, so these are the first rows in the requested order.
  if (top && out.rows.size() > *top) out.rows.resize(*top);

  // Done last, so that widths fit the rows that are left; a long text removed by having or top
  // does not widen the column.
  for (std::size_t c = 0; c < res.size(); ++c)
    if (res[c].deduce) out.defs[c] = deduce_def(res[c].def.name, out.rows, c);
  return out;
}

namespace {
// Appends in parts of 4096 rows: 10,000 rows go in as 4096, 4096 and 1808. The values are moved
// out, so `rows` must not be read afterwards.
void fill(Table& t, std::vector<std::vector<Value>>& rows) {
  const std::size_t chunk = 4096;
  for (std::size_t i = 0; i < rows.size(); i += chunk) {
    std::vector<std::vector<Value>> part(std::make_move_iterator(rows.begin() + i),
                                         std::make_move_iterator(rows.begin() + std::min(rows.size(), i + chunk)));
    t.append_rows(part);
  }
}
}  // namespace

WorkArea& Query::into_table(Session& session, std::string_view name, Durability durability) {
  // Everything is read into `r` before the new table is created. The query is used up by this
  // call, as its sources are gone afterwards.
  Plan::Result r = plan_->run();
  plan_->srcs.clear();  // let go of the sources: the result may overwrite one of them
  plan_->steps.clear();
  WorkArea& w = session.create(name, r.defs, {}, durability);
  fill(w.table(), r.rows);
  w.go_top();
  return w;
}

WorkArea& Query::into_cursor(Session& session, std::string_view alias) {
  auto t = into_memory(std::string(alias));
  return session.adopt(alias, std::move(t));
}

// Keeps the plan, unlike into_table(), so the same query can be run again.
std::shared_ptr<Table> Query::into_memory(std::string name) {
  Plan::Result r = plan_->run();
  auto t = Table::create_memory(std::move(name), r.defs);
  fill(*t, r.rows);
  return t;
}

// Runs the whole query, grouping, sorting and top included, and keeps nothing, so a later
// into_table() or into_cursor() does the work again.
std::size_t Query::count() { return plan_->run().rows.size(); }

}  // namespace tessarine::xbase
