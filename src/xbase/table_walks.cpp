#include "xbase/table_walks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <list>
#include <optional>

#include "xbase/slices.h"
#include "xbase/text.h"

namespace tessarine::xbase {

int field_of(const Table& t, std::string_view field) {
  int i = t.field_index(field);
  if (i < 0) throw XbaseError("table " + t.name() + " has no field " + std::string(field));
  return i;
}

long long id_at(const Table& t, std::size_t recno, int field) {
  return round_to_int64(t.get(recno, field).number()).value_or(kNoNumber);
}

std::size_t first_row_with(const Table& t, std::string_view field, long long id) {
  int f = field_of(t, field);
  for (std::size_t r = 1, n = t.record_count(); r <= n; ++r)
    if (id_at(t, r, f) == id) return r;
  return 0;
}

std::unordered_map<long long, std::size_t> first_rows_by(const Table& t, std::string_view field) {
  int f = field_of(t, field);
  std::unordered_map<long long, std::size_t> out;
  for (std::size_t r = 1, n = t.record_count(); r <= n; ++r) out.try_emplace(id_at(t, r, f), r);
  return out;
}

std::vector<std::size_t> rows_with(const Table& t, std::string_view field, long long id) {
  int f = field_of(t, field);
  std::vector<std::size_t> out;
  for (std::size_t r = 1, n = t.record_count(); r <= n; ++r)
    if (id_at(t, r, f) == id) out.push_back(r);
  return out;
}

std::vector<std::size_t> rows_with_ordered_by(const Table& t, std::string_view field, long long id,
                                              std::string_view order_field) {
  std::vector<std::size_t> rows = rows_with(t, field, id);
  const int o = t.field_index(order_field);
  if (o < 0) return rows;
  std::vector<std::pair<long long, std::size_t>> keyed;
  keyed.reserve(rows.size());
  for (std::size_t r : rows) keyed.emplace_back(id_at(t, r, o), r);
  std::sort(keyed.begin(), keyed.end());  // record numbers differ: equal keys stay in table order
  for (std::size_t i = 0; i < keyed.size(); ++i) rows[i] = keyed[i].second;
  return rows;
}

namespace {
struct CachedColumn {
  std::weak_ptr<Table> table;
  std::uint64_t generation = 0;
  std::size_t rows = 0;
  std::optional<Table::FileState> file;  // the file as it was before the rows were read
  bool stored_in_record = false;         // the values come from the table file alone (no memo)
  IdColumn values;
};

// A handful of columns at most; the start runs in one thread.
std::list<std::pair<std::string, CachedColumn>>& column_cache() {
  static std::list<std::pair<std::string, CachedColumn>> cache;  // a list: callers keep references
  return cache;
}

CachedColumn& column_slot(const std::shared_ptr<Table>& t, int f) {
  auto& cache = column_cache();
  std::string key = t->path().string() + "|" + std::to_string(f);
  for (auto& [k, c] : cache)
    if (k == key) return c;
  cache.emplace_back(key, CachedColumn{});
  return cache.back().second;
}

// A column stays right for the handle it was read from while that handle writes nothing and no
// other program is seen to change the file. A handle opened later (the start closes every table
// between its repairs) may take it over only when the file's state shows for sure that its bytes
// are the ones read: a column whose values also lie in a memo file is read again.
bool column_fresh(const CachedColumn& c, const std::shared_ptr<Table>& t) {
  if (c.rows != t->record_count()) return false;
  const std::optional<Table::FileState> now = c.file ? t->file_state() : std::nullopt;
  if (c.table.lock() == t)
    return c.generation == t->generation() && !(c.file && now && !c.file->same_as(*now));
  return c.file && c.file->settled && c.stored_in_record && now && c.file->same_as(*now);
}

// Reads the columns that are out of date in one walk over the rows: a large table's rows are
// brought from memory once for all of them, not once per column.
void fill_columns(const std::shared_ptr<Table>& t, const std::vector<int>& fields) {
  auto& cache = column_cache();
  // A closed table's column is kept only while a handle opened again could take it over.
  for (auto it = cache.begin(); it != cache.end();)
    it = it->second.table.expired() && !(it->second.file && it->second.file->settled) ? cache.erase(it) : std::next(it);
  std::vector<int> stale_fields;
  std::vector<CachedColumn*> stale;
  for (int f : fields) {
    CachedColumn& c = column_slot(t, f);
    if (!column_fresh(c, t)) {
      stale_fields.push_back(f);
      stale.push_back(&c);
    }
  }
  if (stale.empty()) return;
  const std::size_t n = t->record_count();
  const std::optional<Table::FileState> file = t->file_state();
  std::vector<long long*> out;
  for (std::size_t i = 0; i < stale.size(); ++i) {
    CachedColumn* c = stale[i];
    c->table = t;
    c->generation = t->generation();
    c->rows = n;
    c->file = file;
    const FieldType type = t->field(stale_fields[i]).type;
    c->stored_in_record = type == FieldType::Numeric || type == FieldType::Float || type == FieldType::Integer ||
                          type == FieldType::Currency || type == FieldType::Character;
    c->values.resize(n);
    out.push_back(c->values.data());
  }
  try {
    detail::in_slices(n, [&](std::size_t begin, std::size_t end) {
      std::vector<long long*> at;
      for (long long* o : out) at.push_back(o + begin);
      t->read_whole_numbers(stale_fields, begin, end, at);
    });
  } catch (...) {
    for (CachedColumn* c : stale) {
      c->rows = static_cast<std::size_t>(-1);  // not a column anyone may use
      c->file.reset();
    }
    throw;
  }
}

// Ids this far from 0 are exact as the doubles a tag's keys are made of.
constexpr long long kExactId = 1LL << 52;

// The table's tag on the number field itself, whose keys are the values the kept column rounds;
// none for an id too large to be told apart from its neighbours as a key.
std::optional<std::string> id_tag(const Table& t, std::string_view field, long long id) {
  if (id <= -kExactId || id >= kExactId) return std::nullopt;
  const int f = t.field_index(field);
  if (f < 0) return std::nullopt;
  const FieldDef& def = t.field(f);
  if (def.type != FieldType::Numeric && def.type != FieldType::Float && def.type != FieldType::Integer &&
      def.type != FieldType::Currency)
    return std::nullopt;
  for (const TagDef& d : t.tags())
    if (iequal(d.field, def.name) && !d.key && d.numeric && d.condition.empty() && !d.descending) return d.name;
  return std::nullopt;
}

// The rows whose value, rounded as the kept column rounds it, lies from `low` to `high`, in
// physical order: the tag's keys from half below to half above, taken row by row as id_at
// reads them.
std::vector<std::size_t> rows_rounding_between(const Table& t, const std::string& tag, int field, long long low,
                                               long long high) {
  std::vector<std::size_t> rows = t.tag_records_between(tag, key_of_number(static_cast<double>(low) - 0.5),
                                                        key_of_number(static_cast<double>(high) + 0.5));
  std::sort(rows.begin(), rows.end());
  std::erase_if(rows, [&](std::size_t r) {
    const long long v = id_at(t, r, field);
    return v < low || v > high;
  });
  return rows;
}

}  // namespace

bool has_id_tag(const Table& t, std::string_view field) { return id_tag(t, field, 0).has_value(); }

const IdColumn& id_column(const std::shared_ptr<Table>& t, std::string_view field) {
  int f = field_of(*t, field);
  fill_columns(t, {f});
  return column_slot(t, f).values;
}

void read_id_columns(const std::shared_ptr<Table>& t, std::initializer_list<std::string_view> fields) {
  std::vector<int> present;
  for (std::string_view field : fields)
    if (int f = t->field_index(field); f >= 0) present.push_back(f);
  fill_columns(t, present);
}

std::size_t first_row_with(const std::shared_ptr<Table>& t, std::string_view field, long long id) {
  if (auto tag = id_tag(*t, field, id)) {
    const std::vector<std::size_t> rows = rows_rounding_between(*t, *tag, field_of(*t, field), id, id);
    return rows.empty() ? 0 : rows.front();
  }
  const auto& v = id_column(t, field);
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i] == id) return i + 1;
  return 0;
}

std::unordered_map<long long, std::size_t> first_rows_by(const std::shared_ptr<Table>& t, std::string_view field) {
  const auto& v = id_column(t, field);
  std::unordered_map<long long, std::size_t> out;
  // A writing's rows lie together: only the first of a run can be the first of its id.
  for (std::size_t i = 0; i < v.size(); ++i)
    if (i == 0 || v[i] != v[i - 1]) out.try_emplace(v[i], i + 1);
  return out;
}

std::unordered_map<long long, std::size_t> first_rows_of(const std::shared_ptr<Table>& t, std::string_view field,
                                                         const std::vector<long long>& ids) {
  std::unordered_map<long long, std::size_t> out;
  if (has_id_tag(*t, field)) {
    for (long long id : ids)
      if (!out.count(id))
        if (std::size_t r = first_row_with(t, field, id)) out.emplace(id, r);
    return out;
  }
  const std::unordered_map<long long, std::size_t> all = first_rows_by(t, field);
  for (long long id : ids)
    if (auto it = all.find(id); it != all.end()) out.emplace(id, it->second);
  return out;
}

std::vector<std::size_t> rows_with(const std::shared_ptr<Table>& t, std::string_view field, long long id) {
  if (auto tag = id_tag(*t, field, id)) return rows_rounding_between(*t, *tag, field_of(*t, field), id, id);
  const auto& v = id_column(t, field);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i] == id) out.push_back(i + 1);
  return out;
}

std::vector<std::size_t> rows_near(const std::shared_ptr<Table>& t, std::string_view field, long long id) {
  // Kept apart from the ends of the range so that id - 1 and id + 1 cannot overflow.
  const long long lo = id > std::numeric_limits<long long>::min() + 1 ? id - 1 : id;
  const long long hi = id < std::numeric_limits<long long>::max() - 1 ? id + 1 : id;
  std::vector<std::size_t> out;
  if (auto tag = id_tag(*t, field, id)) return rows_rounding_between(*t, *tag, field_of(*t, field), lo, hi);
  const auto& v = id_column(t, field);
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i] == kNoNumber || (v[i] >= lo && v[i] <= hi)) out.push_back(i + 1);
  return out;
}

long long max_id(const Table& t, std::string_view field) {
  int f = field_of(t, field);
  long long best = 0;
  for (std::size_t r = 1, n = t.record_count(); r <= n; ++r) best = std::max(best, id_at(t, r, f));
  return best;
}

namespace {
bool same_value(const Value& stored, const Value& v, const FieldDef& def) {
  switch (def.type) {
    case FieldType::Character:
      return stored.text() == pad(v.text(), static_cast<std::size_t>(def.width));
    case FieldType::Memo:
    case FieldType::Blob:
    case FieldType::General:
      return stored.text() == v.text();
    case FieldType::Numeric:
    case FieldType::Float:
    case FieldType::Integer:
    case FieldType::Currency:
      return std::fabs(stored.number() - v.number()) < 1e-9;
    case FieldType::Logical:
      return stored.logical() == v.logical();
    default:
      return stored == v;
  }
}
}  // namespace

bool put_if_changed(Table& t, std::size_t recno, int field, const Value& v) {
  if (same_value(t.get(recno, field), v, t.field(field))) return false;
  t.put(recno, field, v);
  return true;
}

bool put_if_changed(Table& t, std::size_t recno, std::string_view field, const Value& v) {
  return put_if_changed(t, recno, field_of(t, field), v);
}

void copy_row_by_name(const Table& from, std::size_t from_recno, Table& to, std::size_t to_recno) {
  const auto& fields = to.fields();
  for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
    int src = from.field_index(fields[static_cast<std::size_t>(i)].name);
    if (src < 0) continue;
    to.put(to_recno, i, from.get(from_recno, src));
  }
}

bool begins_with_blank(std::string_view s) { return s.empty() || s.front() == ' '; }

bool blank(std::string_view s) { return trim_view(s).empty(); }

}  // namespace tessarine::xbase
