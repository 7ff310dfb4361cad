#include "xbase/session.h"

#include "xbase/text.h"

namespace tessarine::xbase {

namespace {
// Evaluates a predicate with the area standing on another record, then puts it back.
struct Standing {
  std::size_t& recno;
  bool& eof;
  bool& bof;
  std::size_t saved_recno;
  bool saved_eof, saved_bof;
  Standing(std::size_t& r, bool& e, bool& b, std::size_t at)
      : recno(r), eof(e), bof(b), saved_recno(r), saved_eof(e), saved_bof(b) {
    recno = at;
    eof = bof = false;
  }
  ~Standing() {
    recno = saved_recno;
    eof = saved_eof;
    bof = saved_bof;
  }
};
}  // namespace

WorkArea::WorkArea(Session& session, std::string alias, std::shared_ptr<Table> table)
    : session_(&session), alias_(std::move(alias)), table_(std::move(table)) {}

const TagOrder* WorkArea::order_vector() const {
  if (order_.empty()) return nullptr;
  return &table_->tag_order(order_);
}

bool WorkArea::visible(std::size_t recno) const {
  if (recno < 1 || recno > table_->record_count()) return false;
  if (session_->hide_deleted() && table_->deleted(recno)) return false;
  if (filter_) {
    auto* self = const_cast<WorkArea*>(this);
    Standing s(self->recno_, self->eof_, self->bof_, recno);
    return filter_(*this);
  }
  return true;
}

std::size_t WorkArea::recno() const {
  if (eof_ || recno_ < 1 || recno_ > table_->record_count()) return table_->record_count() + 1;
  return recno_;
}

// Positions by place in the current order. Places run 0..n-1.
namespace {
struct Walker {
  const Table& table;
  const TagOrder* order;
  std::size_t size() const { return order ? order->size() : table.record_count(); }
  mutable std::size_t block = 0;  // of the last place, for the next step
  std::size_t at(std::size_t place) const { return order ? order->at(place, block) : place + 1; }
};
}  // namespace

// Walks take in rows another program appended where they start (go top, bottom, a record,
// locate, seek), so that a walk sees one count from start to end.
void WorkArea::go_top() {
  table_->refresh();
  Walker w{*table_, order_vector()};
  const std::size_t n = w.size();
  bof_ = false;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t r = w.at(i);
    if (visible(r)) {
      recno_ = r;
      eof_ = false;
      moved();
      return;
    }
  }
  recno_ = table_->record_count() + 1;
  eof_ = bof_ = true;
  moved();
}

void WorkArea::go_bottom() {
  table_->refresh();
  Walker w{*table_, order_vector()};
  bof_ = false;
  for (std::size_t i = w.size(); i > 0; --i) {
    const std::size_t r = w.at(i - 1);
    if (visible(r)) {
      recno_ = r;
      eof_ = false;
      moved();
      return;
    }
  }
  recno_ = table_->record_count() + 1;
  eof_ = bof_ = true;
  moved();
}

void WorkArea::go(std::size_t recno) {
  if (recno > table_->record_count()) table_->refresh();
  if (recno < 1 || recno > table_->record_count())
    throw XbaseError(table_->name() + ": record " + std::to_string(recno) + " is out of range");
  recno_ = recno;
  eof_ = bof_ = false;
  moved();
}

void WorkArea::skip(long n) {
  // One row on in an order still in its index file (a section's paragraphs after the seek of
  // its first): the next row from the file, without reading the whole order.
  if (n == 1 && !eof_ && !order_.empty()) {
    if (auto next = table_->tag_next_in_file(order_, recno_, [this](std::size_t r) { return visible(r); })) {
      if (*next != 0) {
        recno_ = *next;
        eof_ = bof_ = false;
      } else {
        recno_ = table_->record_count() + 1;
        eof_ = true;
        bof_ = false;
      }
      moved();
      return;
    }
  }
  Walker w{*table_, order_vector()};
  const std::size_t size = w.size();
  if (n == 0) {
    moved();
    return;
  }
  // The place to start from: the current row's place, or past either end.
  long place;
  if (eof_) {
    if (n > 0) {
      moved();
      return;
    }
    place = static_cast<long>(size);
  } else if (order_.empty()) {
    place = static_cast<long>(recno_) - 1;
  } else {
    place = static_cast<long>(table_->tag_position(order_, recno_));
  }
  const long step = n > 0 ? 1 : -1;
  long remaining = n > 0 ? n : -n;
  long last_visible = -1;
  while (remaining > 0) {
    place += step;
    if (place < 0 || place >= static_cast<long>(size)) break;
    if (visible(w.at(static_cast<std::size_t>(place)))) {
      --remaining;
      last_visible = place;
    }
  }
  if (remaining == 0) {
    recno_ = w.at(static_cast<std::size_t>(last_visible));
    eof_ = bof_ = false;
  } else if (step > 0) {
    recno_ = table_->record_count() + 1;
    eof_ = true;
    bof_ = false;
  } else {
    // Ran past the top: stand on the first visible row with the beginning flag set.
    bof_ = true;
    eof_ = false;
    bool any = false;
    for (std::size_t i = 0; i < size; ++i) {
      const std::size_t r = w.at(i);
      if (visible(r)) {
        recno_ = r;
        any = true;
        break;
      }
    }
    if (!any) {
      recno_ = table_->record_count() + 1;
      eof_ = true;
    }
  }
  moved();
}

int WorkArea::field_of(std::string_view field) const {
  if (last_index_ >= 0 && field == last_field_) return last_index_;
  const int i = table_->field_index(field);
  if (i < 0) throw XbaseError(table_->name() + ": no field named " + std::string(field));
  last_field_ = std::string(field);
  last_index_ = i;
  return i;
}

Value WorkArea::get(std::string_view field) const { return get_at(field_of(field)); }

Value WorkArea::get_at(int field) const {
  if (eof_ || recno_ < 1 || recno_ > table_->record_count()) return table_->blank_value(field);
  return table_->get(recno_, field);
}

std::string WorkArea::str(std::string_view field) const { return get(field).take_text(); }
std::string WorkArea::text(std::string_view field) const { return trim(str(field)); }
double WorkArea::num(std::string_view field) const { return get(field).number(); }
bool WorkArea::logical(std::string_view field) const { return get(field).logical(); }

void WorkArea::replace(std::string_view field, const Value& v) {
  if (eof_ || recno_ < 1 || recno_ > table_->record_count()) return;
  table_->put(recno_, field, v);
}

void WorkArea::append_blank() {
  recno_ = table_->append_blank();
  eof_ = bof_ = false;
  moved();
}

void WorkArea::delete_row() {
  if (eof_ || recno_ < 1 || recno_ > table_->record_count()) return;
  table_->set_deleted(recno_, true);
}

void WorkArea::recall() {
  if (eof_ || recno_ < 1 || recno_ > table_->record_count()) return;
  table_->set_deleted(recno_, false);
}

bool WorkArea::deleted() const {
  if (eof_ || recno_ < 1 || recno_ > table_->record_count()) return false;
  return table_->deleted(recno_);
}

bool WorkArea::locate(Predicate p) {
  table_->refresh();
  locate_ = std::move(p);
  return locate_from(0);
}

bool WorkArea::continue_locate() {
  if (!locate_ || eof_) {
    found_ = false;
    return false;
  }
  return locate_from(order_.empty() ? recno_ : table_->tag_position(order_, recno_) + 1);
}

// Runs the locate condition from a position of the current order on; the end of file when no
// visible row after it holds.
bool WorkArea::locate_from(std::size_t position) {
  Walker w{*table_, order_vector()};
  for (std::size_t i = position; i < w.size(); ++i) {
    const std::size_t r = w.at(i);
    if (!visible(r)) continue;
    bool hit;
    {
      Standing s(recno_, eof_, bof_, r);
      hit = locate_(*this);
    }
    if (hit) {
      recno_ = r;
      eof_ = bof_ = false;
      found_ = true;
      moved();
      return true;
    }
  }
  recno_ = table_->record_count() + 1;
  eof_ = true;
  bof_ = false;
  found_ = false;
  moved();
  return false;
}

void WorkArea::set_order(std::string_view tag) {
  if (tag.empty()) {
    set_order_off();
    return;
  }
  if (!table_->has_tag(tag)) throw XbaseError(table_->name() + ": no index tag named " + std::string(tag));
  for (const auto& t : table_->tags())
    if (iequal(t.name, tag)) order_ = t.name;
}

void WorkArea::set_order_off() { order_.clear(); }

namespace {
// The encoded key a seek looks for on a tag, and whether a stored key matches it.
IndexKey seek_key(const Table& t, const std::string& tag, const Value& key) {
  if (t.tag_numeric(tag)) return key_of_number(key.number());
  if (key.is_date()) return key.date().to_dbf();
  if (key.is_logical()) return key.logical() ? "T" : "F";
  if (key.is_number())
    throw XbaseError(t.name() + ": a number cannot be sought on the text tag " + tag);
  return key.text();
}
}  // namespace

bool WorkArea::seek(const Value& key) {
  if (order_.empty()) throw XbaseError(table_->name() + ": no index order is set for a seek");
  table_->refresh();
  const IndexKey k = seek_key(*table_, order_, key);
  auto hit = [&](std::size_t r) {
    if (!visible(r)) return false;
    recno_ = r;
    eof_ = bof_ = false;
    found_ = true;
    moved();
    return true;
  };
  if (table_->tag_numeric(order_)) {
    // A number matches exactly: the rows of that key alone, which a large table's index file
    // gives without its whole order being read.
    for (std::size_t r : table_->tag_records_of_key(order_, k))
      if (hit(r)) return true;
  } else {
    const auto& order = table_->tag_order(order_);
    for (std::size_t i = table_->tag_lower_bound(order_, k); i < order.size(); ++i) {
      const std::size_t r = order[i];
      if (!search_equal(table_->tag_key(order_, r), k)) break;
      if (hit(r)) return true;
    }
  }
  recno_ = table_->record_count() + 1;
  eof_ = true;
  bof_ = false;
  found_ = false;
  moved();
  return false;
}

void WorkArea::set_filter(Predicate p) { filter_ = std::move(p); }
void WorkArea::clear_filter() { filter_ = nullptr; }

void WorkArea::set_relation(std::string child_alias, KeyExpr key) {
  relations_.push_back({lower(child_alias), std::move(key)});
  moved();
}

void WorkArea::clear_relations() { relations_.clear(); }

void WorkArea::moved() {
  for (const auto& rel : relations_) {
    WorkArea* child = session_->find(rel.child);
    if (!child || child == this) continue;
    if (eof_) {
      child->recno_ = child->table_->record_count() + 1;
      child->eof_ = true;
      child->bof_ = false;
      child->found_ = false;
      child->moved();
      continue;
    }
    const Value key = rel.key(*this);
    if (child->order_.empty()) {
      // Without an order a numeric key is a record number.
      const double n = key.number();
      if (!key.is_text() && n >= 1 && n <= static_cast<double>(child->table_->record_count())) {
        child->go(static_cast<std::size_t>(n));
      } else {
        child->recno_ = child->table_->record_count() + 1;
        child->eof_ = true;
        child->bof_ = false;
        child->moved();
      }
      continue;
    }
    child->seek(key);  // moves its own children too
  }
}

void WorkArea::pack() {
  table_->pack();
  go_top();
}

void WorkArea::zap() {
  table_->zap();
  go_top();
}

std::size_t WorkArea::append_from(const Table& other) { return table_->append_from(other, true); }

void WorkArea::copy_row_from(const WorkArea& from) {
  if (eof_ || recno_ < 1 || recno_ > table_->record_count()) return;
  const auto& fields = table_->fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!from.has_field(fields[i].name)) continue;
    table_->put(recno_, static_cast<int>(i), from.get(fields[i].name));
  }
}

// ----- Session -----

Session::Session(std::filesystem::path folder) : folder_(std::move(folder)) {}
Session::~Session() = default;

void Session::keep_own(std::filesystem::path folder, const std::vector<std::string>& names) {
  own_folder_ = std::move(folder);
  own_names_.clear();
  for (const auto& n : names) own_names_.insert(lower(n));
}

std::filesystem::path Session::path_of(std::string_view name) const {
  std::filesystem::path p(std::string{name});
  if (p.is_absolute()) return p;
  const std::filesystem::path& folder =
      !own_names_.empty() && !p.has_parent_path() && own_names_.count(lower(p.stem().string())) ? own_folder_ : folder_;
  std::filesystem::path found = find_file(folder, name);
  std::error_code ec;
  if (!std::filesystem::exists(found, ec) && !p.has_extension()) {
    std::filesystem::path with = find_file(folder, std::string(name) + ".dbf");
    if (std::filesystem::exists(with, ec)) return with;
  }
  return found;
}

namespace {
std::string alias_for(std::string_view name, std::string_view alias) {
  if (!alias.empty()) return lower(alias);
  return lower(std::filesystem::path(std::string(name)).stem().string());
}
}  // namespace

WorkArea& Session::use(std::string_view name, OpenMode mode, std::string_view alias) {
  const std::string a = alias_for(name, alias);
  if (auto* w = find(a)) {
    selected_ = a;
    return *w;
  }
  auto table = Table::open(path_of(name), mode);
  return adopt(a, std::move(table));
}

WorkArea& Session::reopen(std::string_view name, OpenMode mode, std::string_view alias) {
  const std::string a = alias_for(name, alias);
  close(a);
  // The same file under another alias would keep an exclusive open out.
  if (mode == OpenMode::Exclusive) {
    const auto p = std::filesystem::weakly_canonical(path_of(name));
    std::vector<std::string> same;
    for (const auto& [key, area] : areas_)
      if (!area->table().in_memory() && std::filesystem::weakly_canonical(area->table().path()) == p)
        same.push_back(key);
    for (const auto& k : same) close(k);
  }
  auto table = Table::open(path_of(name), mode);
  return adopt(a, std::move(table));
}

WorkArea& Session::create(std::string_view name, std::vector<FieldDef> fields, std::string_view alias,
                          Durability durability) {
  const std::string a = alias_for(name, alias);
  close(a);
  // The table file is looked up with its extension: without it, a name of no file (as every
  // name but the file's is) would have the whole folder read for nothing before the look-up
  // of the ".dbf" (and the new file takes that name in the end either way).
  std::filesystem::path p = std::filesystem::path(std::string(name)).has_extension() ? path_of(name)
                                                                                      : path_of(std::string(name) + ".dbf");
  std::error_code ec;
  const auto canon = std::filesystem::weakly_canonical(p, ec);
  std::vector<std::string> same;
  for (const auto& [key, area] : areas_)
    if (!area->table().in_memory() && std::filesystem::weakly_canonical(area->table().path(), ec) == canon)
      same.push_back(key);
  for (const auto& k : same) close(k);
  auto table = Table::create(p, std::move(fields), durability);
  return adopt(a, std::move(table));
}

WorkArea& Session::create_cursor(std::string_view alias, std::vector<FieldDef> fields) {
  return adopt(alias, Table::create_memory(std::string(alias), std::move(fields)));
}

WorkArea& Session::adopt(std::string_view alias, std::shared_ptr<Table> table) {
  const std::string a = lower(alias);
  close(a);
  auto area = std::make_unique<WorkArea>(*this, a, std::move(table));
  WorkArea& ref = *area;
  areas_[a] = std::move(area);
  ++areas_changed_;
  selected_ = a;
  ref.go_top();
  return ref;
}

WorkArea& Session::select(std::string_view alias) {
  WorkArea& w = select_quiet(alias);
  selected_ = w.alias();
  return w;
}

WorkArea* Session::find(std::string_view alias) {
  auto it = areas_.find(lower(alias));
  return it == areas_.end() ? nullptr : it->second.get();
}

const WorkArea* Session::find(std::string_view alias) const {
  auto it = areas_.find(lower(alias));
  return it == areas_.end() ? nullptr : it->second.get();
}

WorkArea& Session::current() {
  if (selected_.empty()) throw XbaseError("no table is selected");
  return select_quiet(selected_);
}

WorkArea& Session::select_quiet(std::string_view alias) {
  WorkArea* w = find(alias);
  if (!w) throw XbaseError("alias " + std::string(alias) + " is not open");
  return *w;
}

std::vector<std::string> Session::aliases() const {
  std::vector<std::string> r;
  for (const auto& [k, v] : areas_) r.push_back(k);
  return r;
}

void Session::close(std::string_view alias) {
  const std::string a = lower(alias);
  if (areas_.erase(a)) ++areas_changed_;
  if (selected_ == a) selected_.clear();
}

void Session::close_all() {
  areas_.clear();
  ++areas_changed_;
  selected_.clear();
}

Session::SelectGuard::~SelectGuard() {
  if (alias_.empty() || s_.is_open(alias_)) s_.selected_ = alias_;
}

WorkArea& open_area(Session& s, std::string_view name) {
  if (WorkArea* a = s.find(name)) return *a;
  Session::SelectGuard keep(s);
  return s.use(name);
}

WorkArea* open_if_there(Session& s, std::string_view name) {
  if (WorkArea* a = s.find(name)) return a;
  std::error_code ec;
  const std::filesystem::path file = find_file(s.folder(), std::string(name) + ".dbf");
  if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
  Session::SelectGuard keep(s);
  // The file found, under the name's alias: looked up again by the bare name, the whole folder
  // would be read for a file of that name without ".dbf". (A folder given relative to the
  // current one is looked up by name, so that the table's path stays relative too.)
  if (!file.is_absolute()) return &s.use(name);
  return &s.use(file.string(), OpenMode::Shared, alias_for(name, {}));
}

void close_if_open(Session& s, std::string_view name) {
  if (s.is_open(name)) s.close(name);
}

WorkArea& open_exclusive(Session& s, std::string_view name) {
  WorkArea* a = s.find(name);
  if (a == nullptr || a->table().mode() != OpenMode::Exclusive) a = &s.reopen(name, OpenMode::Exclusive);
  a->set_order_off();
  return *a;
}

}  // namespace tessarine::xbase
