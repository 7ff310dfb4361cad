#include "xbase/tag_set.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <mutex>
#include <system_error>

#include "xbase/header_lock.h"
#include "xbase/shared_file.h"
#include "xbase/slices.h"
#include "xbase/text.h"

namespace tessarine::xbase {

namespace {

std::mutex g_reporter_mutex;
void report_to_stderr(const std::string& m) { std::cerr << m << '\n'; }
std::function<void(const std::string&)>& reporter() {
  static std::function<void(const std::string&)> r = report_to_stderr;
  return r;
}

}  // namespace

void set_index_reporter(std::function<void(const std::string&)> r) {
  std::lock_guard lock(g_reporter_mutex);
  reporter() = r ? std::move(r) : report_to_stderr;
}

}  // namespace tessarine::xbase

namespace tessarine::xbase::detail {

namespace fs = std::filesystem;

void report_index_problem(const std::string& message) {
  std::lock_guard lock(g_reporter_mutex);
  if (reporter()) reporter()(message);
}

namespace {

std::atomic<std::uint64_t> g_built_in_memory{0};
std::atomic<std::uint64_t> g_read_from_file{0};

// A tag's (key, record) pairs in its order. No two pairs are equal (records differ), so slices
// sorted at once and then merged give the order one sort gives.
template <class K>
void sort_entries(std::vector<std::pair<K, std::uint32_t>>& e, bool descending) {
  using Entry = std::pair<K, std::uint32_t>;
  auto sort = [&](auto before) {
    const std::size_t n = e.size();
    const std::size_t parts = detail::slice_count(n);
    detail::in_slices(n, [&](std::size_t begin, std::size_t end) {
      std::sort(e.begin() + static_cast<std::ptrdiff_t>(begin), e.begin() + static_cast<std::ptrdiff_t>(end), before);
    });
    auto at = [&](std::size_t p) { return e.begin() + static_cast<std::ptrdiff_t>(n * std::min(p, parts) / parts); };
    for (std::size_t width = 1; width < parts; width *= 2)
      for (std::size_t p = 0; p + width < parts; p += 2 * width) std::inplace_merge(at(p), at(p + width), at(p + 2 * width), before);
  };
  if (!descending)
    sort(std::less<Entry>());
  else
    sort([](const Entry& a, const Entry& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); });
}

// A key expression's keys as the tags keep them in memory.
std::function<IndexKey(const Record&)> memory_keys(const KeyExpression& k) {
  return [eval = k.eval, type = k.type, length = k.length](const Record& r) { return memory_key(eval(r), type, length); };
}

}  // namespace

std::uint64_t TagSet::built_in_memory() { return g_built_in_memory.load(); }
std::uint64_t TagSet::read_from_file() { return g_read_from_file.load(); }

void TagSet::mark_all_stale() {
  cdx_whole_ = true;
  for (auto& t : tags_) {
    t.built = false;
    t.file_tag = -1;
    t.file_before.clear();
    t.pending.clear();
    t.pending_flag.clear();
  }
}
void TagSet::note_change(std::size_t recno, int field) {
  const std::size_t count = rows_.row_count();
  for (auto& t : tags_) {
    if (!t.built) continue;
    // A condition may read any field.
    if (t.field >= 0 && field >= 0 && t.field != field && !t.condition) continue;
    if (t.pending_flag.size() <= recno) t.pending_flag.resize(std::max(recno + 1, count + 1), 0);
    if (!t.pending_flag[recno]) {
      t.pending_flag[recno] = 1;
      t.pending.push_back(recno);
    }
  }
}

void TagSet::before_change(std::size_t recno, int field) {
  for (auto& t : tags_) {
    if (!in_file_only(t)) continue;
    if (t.field >= 0 && field >= 0 && t.field != field && !t.condition) continue;
    if (t.file_before.count(recno)) continue;  // the first change since the file was in step counts
    std::optional<std::string> held;
    if (in_tag(t, recno)) held = entry_key(t, recno);
    t.file_before.emplace(recno, std::move(held));
  }
}

std::string TagSet::entry_key(const Tag& t, std::size_t recno) const {
  std::string k = file_key(key(t, recno), t.type);
  k.resize(static_cast<std::size_t>(t.length), t.type == KeyType::Character ? ' ' : '\0');
  return k;
}

IndexKey TagSet::key(const Tag& t, std::size_t recno) const {
  if (t.field < 0) {
    if (t.compiled) return t.compiled(rows_.record(recno));
    return t.def.key ? t.def.key(rows_.table(), recno) : IndexKey();
  }
  const RecordCodec& codec = rows_.layout();
  const FieldInfo& f = codec.info(t.field);
  const Record rec = rows_.record(recno);
  if (f.def.type == FieldType::Character) return IndexKey(rec.bytes + f.offset, f.def.width);
  return key_of(codec.decode(f, rec.bytes, *rec.memos), f.numeric ? FieldType::Numeric : f.def.type);
}
bool TagSet::in_tag(const Tag& t, std::size_t recno) const {
  return !t.condition || t.condition(rows_.record(recno));
}
namespace {
// (ka, ra) comes before (kb, rb) in the tag's order.
bool before(const TagSet::Tag& t, const IndexKey& ka, std::size_t ra, const IndexKey& kb, std::size_t rb) {
  if (ka != kb) return t.def.descending ? ka > kb : ka < kb;
  return ra < rb;
}
}  // namespace

void TagSet::build(const Tag& t) const {
  if (t.built && t.pending.empty()) return;
  const std::size_t count = rows_.row_count();
  const RecordCodec& codec = rows_.layout();
  if (!t.built && t.file_tag >= 0 && load(t)) return;
  if (t.built && t.pending.size() * 8 < count + 64) {
    merge_pending(t);
    return;
  }
  if (count > 0) ++g_built_in_memory;
  const MemoStore* memos = count > 0 ? rows_.record(1).memos : nullptr;
  std::vector<std::uint32_t> sorted;
  sorted.reserve(count);
  const bool desc = t.def.descending;
  if (t.field >= 0 && codec.info(t.field).def.type == FieldType::Character) {
    const FieldInfo& f = codec.info(t.field);
    std::vector<std::pair<std::string_view, std::uint32_t>> e;
    e.reserve(count);
    for (std::size_t r = 1; r <= count; ++r)
      if (in_tag(t, r))
        e.push_back({std::string_view(rows_.record(r).bytes + f.offset, f.def.width), static_cast<std::uint32_t>(r)});
    sort_entries(e, desc);
    for (const auto& x : e) sorted.push_back(x.second);
  } else if (t.field >= 0 && codec.info(t.field).numeric) {
    const FieldInfo& f = codec.info(t.field);
    std::vector<std::pair<double, std::uint32_t>> e;
    if (!t.condition) {
      e.resize(count);
      detail::in_slices(count, [&](std::size_t begin, std::size_t end) {
        for (std::size_t r = begin + 1; r <= end; ++r) e[r - 1] = {codec.decode(f, rows_.record(r).bytes, *memos).number(), static_cast<std::uint32_t>(r)};
      });
    } else {
      e.reserve(count);
      for (std::size_t r = 1; r <= count; ++r)
        if (in_tag(t, r)) e.push_back({codec.decode(f, rows_.record(r).bytes, *memos).number(), static_cast<std::uint32_t>(r)});
    }
    sort_entries(e, desc);
    for (const auto& x : e) sorted.push_back(x.second);
  } else {
    std::vector<std::pair<IndexKey, std::uint32_t>> e;
    e.reserve(count);
    for (std::size_t r = 1; r <= count; ++r)
      if (in_tag(t, r)) e.push_back({key(t, r), static_cast<std::uint32_t>(r)});
    sort_entries(e, desc);
    for (const auto& x : e) sorted.push_back(x.second);
  }
  t.order.assign(sorted, count);
  finish(t);
}

// Reads a tag's order from the index file. A file that does not fit the table (a record
// number past the end, a row twice, rows missing), or that a write cut short left unfinished,
// is told and the tag is built instead; the file is then written again (repair). One that
// another program has written whole since this handle read it is left for the new one: the
// tag is built from the rows, and nothing is told.
bool TagSet::load(const Tag& t) const {
  const int which = t.file_tag;
  t.file_tag = -1;
  // Read straight into the order, and checked through the places by record number that the
  // order needs anyway: a large tag is read with no copy of itself on the way.
  SharedFile* file = rows_.shared_file();
  std::vector<std::size_t> order;
  order.reserve(rows_.row_count());
  bool replaced = false, unfinished = false;
  try {
    // A writer of ours changes pages in place under the table's header lock.
    HeaderLock lock(file->dbf(), HeaderLock::Kind::Shared, file->shared());
    // The file holds the rows other programs appended since this handle last counted them.
    rows_.take_rows_on_disk();
    replaced = !cdx_.still_current();
    unfinished = !replaced && cdx_.unfinished();
    if (!replaced && !unfinished) {
      const cdx::TagHeader& h = cdx_.tags().at(static_cast<std::size_t>(which));
      cdx_.records(h, order);
      ++g_read_from_file;
      // Where its pages lie, so that the next write changes the few it must in place.
      if (!cdx_.layout(h, t.type == KeyType::Character, t.layout)) t.layout = {};
    }
  } catch (const XbaseError& e) {
    report_index_problem(std::string(e.what()) + "; tag " + t.def.name + " is built in memory");
    cdx_whole_ = true;
    repair();
    return false;
  }
  if (replaced || unfinished) {
    cdx_whole_ = true;
    if (unfinished && rows_.holds_flock()) {
      report_index_problem(cdx_path_.string() + ": the index file was left unfinished by a write that was cut short; "
                           "tag " + t.def.name + " is built from the rows");
      mark_told_ = true;
      repair();
    }
    return false;
  }
  const std::size_t count = rows_.row_count();
  bool fits = t.condition || order.size() == count;
  std::vector<std::uint32_t> records;
  if (fits) {
    std::vector<char> seen(count + 1, 0);
    records.reserve(order.size());
    for (std::size_t i = 0; fits && i < order.size(); ++i) {
      const std::size_t r = order[i];
      if (r < 1 || r > count || seen[r]) fits = false;
      else seen[r] = 1;
      records.push_back(static_cast<std::uint32_t>(r));
    }
  }
  if (!fits) {
    report_index_problem(cdx_path_.string() + ": index tag " + t.def.name + " does not fit the table; it is built in memory");
    cdx_whole_ = true;
    repair();
    return false;
  }
  std::size_t in_leaves = 0;
  for (std::uint32_t n : t.layout.count) in_leaves += n;
  if (in_leaves != order.size()) t.layout = {};
  order = {};
  t.order.assign(records, count);
  finish(t);
  return true;
}

// The records of one key as the index file has them, without reading the tag's order; nothing
// when the tag is read already or the file cannot answer (the order is read then, and a file
// that does not fit is told there). The file is taken only when its entries are as many as the
// table's rows (checked once for each count) and each record found holds the key.
bool TagSet::answers_in_file(const Tag& t) const {
  return !t.built && t.file_tag >= 0 && !t.condition && !t.def.descending && t.type != KeyType::Date;
}
// Called under the header lock.
bool TagSet::file_fits_count(const Tag& t, const cdx::TagHeader& h) const {
  const std::size_t count = rows_.row_count();
  if (t.file_count != count) {
    if (cdx_.entry_count(h) != count) return false;
    t.file_count = count;
  }
  return true;
}
// The records whose keys lie from `low` to `high`, as the index file has them down its tree:
// nothing when the file cannot answer or does not hold them as the rows do.
std::optional<std::vector<std::size_t>> TagSet::records_between_in_file(const Tag& t, const IndexKey& low,
                                                                       const IndexKey& high) const {
  if (!answers_in_file(t)) return std::nullopt;
  const std::size_t count = rows_.row_count();
  SharedFile* file = rows_.shared_file();
  std::vector<std::size_t> out;
  bool fits = true;
  try {
    HeaderLock lock(file->dbf(), HeaderLock::Kind::Shared, file->shared());
    if (!cdx_.still_current() || cdx_.unfinished()) return std::nullopt;
    const cdx::TagHeader& h = cdx_.tags().at(static_cast<std::size_t>(t.file_tag));
    if (!file_fits_count(t, h)) return std::nullopt;
    const bool walked = cdx_.entries_from(h, t.type == KeyType::Character, low, [&](const std::string& k, std::uint32_t r) {
      if (k > high) return false;
      if (r < 1 || r > count || key(t, r) != k) return fits = false;
      out.push_back(r);
      return true;
    });
    if (!walked) return std::nullopt;
  } catch (const XbaseError&) {
    return std::nullopt;
  }
  if (!fits) return std::nullopt;
  return out;
}
std::optional<std::vector<std::size_t>> TagSet::records_in_file(const Tag& t, const IndexKey& k) const {
  return records_between_in_file(t, k, k);
}

// The row after `recno` in the tag's order that `accept` takes, as the index file has the
// order (0: none), taken as records_in_file takes its rows; nothing when the file cannot
// answer or does not hold the row where its key is.
std::optional<std::size_t> TagSet::next_in_file(const Tag& t, std::size_t recno,
                                        const std::function<bool(std::size_t)>& accept) const {
  const std::size_t count = rows_.row_count();
  if (!answers_in_file(t) || recno < 1 || recno > count) return std::nullopt;
  SharedFile* file = rows_.shared_file();
  IndexKey from = key(t, recno);
  std::size_t after = recno;  // the walk goes on after this entry of key `from`
  constexpr std::size_t kBatch = 64;
  for (;;) {
    std::vector<std::size_t> batch;
    bool fits = true, passed = false, more = false;
    try {
      HeaderLock lock(file->dbf(), HeaderLock::Kind::Shared, file->shared());
      if (!cdx_.still_current() || cdx_.unfinished()) return std::nullopt;
      const cdx::TagHeader& h = cdx_.tags().at(static_cast<std::size_t>(t.file_tag));
      if (!file_fits_count(t, h)) return std::nullopt;
      const bool character = t.type == KeyType::Character;
      const bool walked = cdx_.entries_from(h, character, from, [&](const std::string& k, std::uint32_t r) {
        if (!passed) {
          if (k != from || r > after) return fits = false;
          passed = r == after;
          return true;
        }
        if (r < 1 || r > count || key(t, r) != k) return fits = false;
        batch.push_back(r);
        if (batch.size() < kBatch) return true;
        from = k;
        after = r;
        more = true;
        return false;
      });
      if (!walked) return std::nullopt;
    } catch (const XbaseError&) {
      return std::nullopt;
    }
    if (!fits || !passed) return std::nullopt;
    // Out of the lock: a filter may read other tables.
    for (std::size_t r : batch)
      if (accept(r)) return r;
    if (!more) return 0;
  }
}

void TagSet::finish(const Tag& t) const {
  for (std::size_t r : t.pending)
    if (r < t.pending_flag.size()) t.pending_flag[r] = 0;
  t.pending.clear();
  t.file_before.clear();
  t.built = true;
}

// Takes the changed records out and puts each back at its new place, found down the order:
// a few changed rows cost a few searches, whatever the table's size.
void TagSet::merge_pending(const Tag& t) const {
  const std::size_t count = rows_.row_count();
  t.order.grow(count);
  // Out first, so that every record left holds the key it sits by.
  for (std::size_t r : t.pending) t.order.erase(r);
  for (std::size_t r : t.pending) {
    if (r < 1 || r > count || !in_tag(t, r)) continue;
    const IndexKey k = key(t, r);
    t.order.insert(t.order.partition_point([&](std::size_t x) { return before(t, key(t, x), x, k, r); }), r);
  }
  finish(t);
}

void TagSet::ready() const {
  if (cdx_path_.empty()) return;
  for (const auto& t : tags_)
    if (t.in_file && !t.built && t.file_tag < 0) build(t);
}
void TagSet::read_all() const {
  if (cdx_path_.empty()) return;
  for (const auto& t : tags_)
    if (t.in_file && !t.built) build(t);
}
const TagSet::Tag& TagSet::tag(std::string_view name) const {
  for (const auto& t : tags_)
    if (iequal(t.def.name, name)) return t;
  rows_.layout().fail("no index tag named " + std::string(name));
}


void TagSet::open_index() {
  const RecordCodec& codec = rows_.layout();
  SharedFile* file = rows_.shared_file();
  if (!file || !(codec.flags & kStructuralIndex)) return;
  const fs::path& table = file->path();
  const fs::path p = find_file(table.parent_path(), table.stem().string() + ".cdx");
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) {
    report_index_problem(table.string() + ": the header marks an index file, but " + p.filename().string() +
                         " is missing; the tags are built in memory");
    return;
  }
  cdx_path_ = p;
  bool unfinished = false;
  try {
    HeaderLock lock(file->dbf(), HeaderLock::Kind::Shared, file->shared());
    cdx_.open(p);
    // Under the lock no writer of ours is in the middle of a write, so a mark is one that a
    // writer cut short left, unless another program holds the table exclusively (and may be
    // writing it now): the tags are built from the rows either way, and only a handle that
    // can tell reports it and writes the file again.
    unfinished = cdx_.unfinished();
  } catch (const XbaseError& e) {
    cdx_damaged_ = true;
    report_index_problem(std::string(e.what()) + "; the tags are built in memory");
    return;
  }
  cdx_version_ = cdx_.version();
  const auto& headers = cdx_.tags();
  for (std::size_t i = 0; i < headers.size(); ++i) {
    const cdx::TagHeader& h = headers[i];
    Tag t;
    try {
      KeyExpression k = compile_key(codec, h.expression);
      if (k.length != h.key_length) throw XbaseError("its keys are " + std::to_string(k.length) + " bytes, the file's " + std::to_string(h.key_length));
      if (!h.condition.empty()) t.condition = compile_condition(codec, h.condition);
      t.type = k.type;
      t.length = k.length;
      t.numeric = k.type == KeyType::Numeric;
      t.field = k.field;
      if (k.field < 0) t.compiled = memory_keys(k);
    } catch (const XbaseError& e) {
      report_index_problem(p.string() + ": index tag " + h.name + ": " + e.what() +
                           "; it is built in memory when it is used and left out when the file is written again");
      continue;
    }
    t.def.name = h.name;
    t.def.field = t.field >= 0 ? codec.fields[t.field].name : std::string();
    t.def.numeric = t.numeric;
    t.def.expression = h.expression;
    t.def.condition = h.condition;
    t.def.descending = h.descending;
    t.in_file = true;
    t.file_tag = unfinished ? -1 : static_cast<int>(i);
    tags_.push_back(std::move(t));
  }
  if (!unfinished) return;
  cdx_whole_ = true;
  if (!rows_.holds_flock()) return;
  report_index_problem(p.string() + ": the index file was left unfinished by a write that was cut short; "
                       "its tags are built from the rows");
  mark_told_ = true;
  repair();
}

void TagSet::count_changed(std::size_t before, std::size_t after, bool ours) {
  if (after < before) {
    mark_all_stale();
    return;
  }
  for (std::size_t r = before + 1; r <= after; ++r) note_change(r, -1);
  // Rows another program appended are in the file already, with their keys.
  if (!ours) return;
  for (auto& t : tags_) {
    if (!in_file_only(t)) continue;
    if ((after - before) * 8 >= after + 64) {
      t.file_tag = -1;  // so many that the file is written whole, the tag sorted from the rows
      t.file_before.clear();
      continue;
    }
    for (std::size_t r = before + 1; r <= after; ++r) t.file_before.emplace(r, std::nullopt);
  }
}

bool TagSet::index_writable() const {
  const SharedFile* file = rows_.shared_file();
  return file && !cdx_damaged_ && file->writable();
}

bool TagSet::file_keyed_by(int field) const {
  for (const auto& t : tags_)
    if (t.in_file && (t.field < 0 || t.field == field || t.condition)) return true;
  return false;
}

bool TagSet::any_condition() const {
  for (const auto& t : tags_)
    if (t.condition) return true;
  return false;
}

void TagSet::begin_change() {
  if (cdx_path_.empty() || !index_writable() || change_fd_ >= 0) return;
  // No file (yet): the write makes one whole.
  change_fd_ = ::open(cdx_path_.c_str(), O_RDWR | O_CLOEXEC);
  if (change_fd_ < 0) return;
  // Under the header lock (or with the table held exclusively) a mark already there is one that
  // a writer cut short left.
  found_marked_ = cdx::marked_unfinished(change_fd_);
  try {
    cdx::mark_unfinished(change_fd_, cdx_path_, true);
  } catch (const XbaseError&) {
    close_change();
    throw;
  }
}

void TagSet::close_change() {
  if (change_fd_ >= 0) ::close(change_fd_);
  change_fd_ = -1;
  found_marked_ = false;
}

void TagSet::repair() const {
  // A write finds it as it is, and writes the file whole already.
  if (in_write_) return;
  auto& self = const_cast<TagSet&>(*this);  // the orders are mutable state; so is the file they mirror
  if (!index_writable() || !self.rows_.may_write()) return;  // the next write writes it whole
  try {
    self.write_whole();
  } catch (const XbaseError& e) {
    report_index_problem(std::string(e.what()) + "; the index file is written again at the next write");
  }
}

void TagSet::write(bool lock_held) {
  struct Done {
    TagSet& set;
    ~Done() {
      set.close_change();
      set.in_write_ = false;
    }
  } done{*this};
  if (cdx_path_.empty() || !index_writable()) return;
  in_write_ = true;
  SharedFile& file = *rows_.shared_file();
  if (!lock_held) ready();  // reads of the file take the lock, so they come first
  std::optional<HeaderLock> lock;
  if (!lock_held && file.shared()) {
    lock.emplace(file.dbf(), HeaderLock::Kind::Exclusive);
    rows_.take_rows_on_disk();
  }
  // Another program rewrote the index since we read or wrote it: our orders rest on what we
  // saw then, so they are built again from the rows as they are now.
  std::error_code ec;
  begin_change();  // marked already when the caller changed rows; the mark is cleared last
  bool whole = cdx_whole_ || !fs::exists(cdx_path_, ec);
  // A writer cut short in the middle of a write may have changed rows and pages both without
  // saying so in the version: the orders are built again from the rows, as after a rewrite.
  if (found_marked_ && !mark_told_)
    report_index_problem(cdx_path_.string() + ": the index file was left unfinished by a write that was cut short; "
                         "it is written again from the rows");
  bool stale = found_marked_;
  if (!whole && !stale) {
    const std::uint32_t on_disk = cdx::version_on_disk(cdx_path_);
    // Another program changed the file in place since: tags that this handle keeps in the file
    // alone hold nothing of what it saw then, so they go on from the file as it is now.
    const bool file_only = std::all_of(tags_.begin(), tags_.end(), [](const Tag& t) { return !t.in_file || in_file_only(t); });
    if (on_disk != cdx_version_ && file_only && cdx_.still_current()) cdx_version_ = on_disk;
    stale = on_disk != cdx_version_;
  }
  if (stale) {
    for (auto& t : tags_) t.file_tag = -1;
    mark_all_stale();
    whole = true;
  }
  // A write that fails half-way leaves the file marked (for other programs' handles and the
  // next open), and this handle writes it whole next time.
  cdx_whole_ = true;
  if (!whole) {
    if (change_fd_ >= 0 && write_changes(change_fd_)) {
      cdx_whole_ = false;
      return;
    }
  }
  // Written whole, every tag from the rows: the file may be changed half-way by now, and it
  // cannot be read under the lock that this write holds.
  for (auto& t : tags_)
    if (in_file_only(t)) {
      t.file_tag = -1;
      t.file_before.clear();
    }
  std::vector<cdx::TagData> data;
  for (const auto& t : tags_) {
    if (!t.in_file) continue;
    build(t);
    cdx::TagData d;
    d.name = t.def.name;
    d.expression = t.def.expression;
    d.condition = t.def.condition;
    d.key_length = t.length;
    d.descending = t.def.descending;
    d.character = t.type == KeyType::Character;
    const std::vector<std::size_t> records = t.order;
    d.entries.resize(records.size());
    auto keys = [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        const std::size_t r = records[i];
        std::string k = file_key(key(t, r), t.type);
        k.resize(static_cast<std::size_t>(t.length), d.character ? ' ' : '\0');
        d.entries[i] = {std::move(k), static_cast<std::uint32_t>(r)};
      }
    };
    // A field's keys are read straight from the rows, so slices of them are read at once; an
    // expression is the program's own code and is left on this thread.
    if (t.field >= 0)
      in_slices(records.size(), keys);
    else
      keys(0, records.size());
    data.push_back(std::move(d));
  }
  // Past the version on disk too, when another handle wrote since: a version never comes back,
  // so a handle that wrote the file before never takes this one for its own.
  const std::uint32_t version = std::max(cdx_version_, cdx::version_on_disk(cdx_path_)) + 1;
  std::vector<cdx::Layout> layouts;
  cdx::replace_file(cdx_path_, cdx::build(data, version, &layouts), file.flush());
  std::size_t i = 0;
  for (const auto& t : tags_)
    if (t.in_file) t.layout = std::move(layouts[i++]);
  cdx_version_ = version;
  cdx_whole_ = false;
  mark_told_ = false;
  rows_.mark_index_in_header();
}

// The few keys a write changed go into the pages that hold them, in place. False when the
// file is better written whole (a tag not laid out by us, many changes).
bool TagSet::write_changes(int fd) {
  const std::size_t count = rows_.row_count();
  struct Plan {
    const Tag* tag;
    std::vector<std::size_t> removed, rows;
  };
  std::vector<Plan> plans;
  for (const auto& t : tags_) {
    if (!t.in_file) continue;
    if (in_file_only(t)) {
      if (t.file_before.size() * 8 >= count + 64) return false;
      continue;
    }
    if (t.layout.header == 0 || !t.built || t.pending.size() * 8 >= count + 64) return false;
    if (t.pending.empty()) continue;
    Plan p{&t, {}, t.pending};
    for (std::size_t r : t.pending)
      if (t.order.holds(r)) p.removed.push_back(t.order.position(r));
    plans.push_back(std::move(p));
  }
  for (auto& p : plans) {
    const Tag& t = *p.tag;
    build(t);
    cdx::Change change;
    change.removed = std::move(p.removed);
    for (std::size_t r : p.rows) {
      if (r > count || !t.order.holds(r)) continue;
      std::string k = file_key(key(t, r), t.type);
      k.resize(static_cast<std::size_t>(t.length), t.type == KeyType::Character ? ' ' : '\0');
      change.added.push_back({t.order.position(r), {std::move(k), static_cast<std::uint32_t>(r)}});
    }
    std::sort(change.added.begin(), change.added.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    if (!cdx::update_tag(fd, cdx_path_, t.layout, t.length, t.type == KeyType::Character, change)) {
      t.layout = {};
      return false;
    }
  }
  // The tags kept in the file alone: each changed entry found down the tree by its key.
  for (const auto& t : tags_) {
    if (!in_file_only(t) || t.file_before.empty()) continue;
    cdx::KeyedChange change;
    for (const auto& [r, held] : t.file_before) {
      std::optional<std::string> now;
      if (r <= count && in_tag(t, r)) now = entry_key(t, r);
      if (held == now) continue;
      if (held) change.removed.push_back({*held, static_cast<std::uint32_t>(r)});
      if (now) change.added.push_back({std::move(*now), static_cast<std::uint32_t>(r)});
    }
    const std::uint32_t header = cdx_.tags().at(static_cast<std::size_t>(t.file_tag)).offset;
    if ((!change.removed.empty() || !change.added.empty()) &&
        !cdx::update_tag_by_key(fd, cdx_path_, header, t.length, t.type == KeyType::Character, t.def.descending, change))
      return false;
    // The file's entries were as many as the rows at file_count: they still are when the
    // change kept them so, and need not be counted again.
    const auto entries = static_cast<long long>(t.file_count) + static_cast<long long>(change.added.size()) -
                         static_cast<long long>(change.removed.size());
    const std::size_t before = t.file_count;
    t.file_count = before != std::numeric_limits<std::size_t>::max() && entries == static_cast<long long>(count)
                       ? count
                       : std::numeric_limits<std::size_t>::max();
    t.file_before.clear();
  }
  cdx::write_version(fd, cdx_path_, cdx_version_ + 1);
  ++cdx_version_;
  cdx::mark_unfinished(fd, cdx_path_, false);  // last: every tag is in step
  return true;
}

void TagSet::write_whole() {
  read_all();
  cdx_whole_ = true;
  if (cdx_path_.empty()) {
    const fs::path& table = rows_.shared_file()->path();
    cdx_path_ = find_file(table.parent_path(), table.stem().string() + ".cdx");
  }
  write();
}

bool TagSet::add(std::vector<TagDef> defs) {
  const RecordCodec& codec = rows_.layout();
  // Every tag is made ready first, so that one that cannot be made leaves the table as it was.
  std::vector<Tag> entries;
  for (TagDef& tag : defs) {
    Tag entry;
    if (!tag.field.empty()) {
      entry.field = codec.must_index(tag.field);
      entry.numeric = codec.info(entry.field).numeric;
      if (tag.expression.empty()) tag.expression = codec.info(entry.field).def.name;
    } else if (tag.expression.empty() || tag.key) {
      if (!tag.key) codec.fail("index tag " + tag.name + " has neither a field nor a key");
      entry.numeric = tag.numeric;
      tag.expression.clear();  // the program's own key: the file could not say what it is
    }
    if (!tag.expression.empty()) {
      // Throws for an expression that cannot be evaluated (a field tag's always can, but a memo
      // field's keys cannot go into the file: such a tag stays in memory).
      std::optional<KeyExpression> k;
      try {
        k = compile_key(codec, tag.expression);
      } catch (const XbaseError&) {
        if (entry.field < 0) throw;
      }
      if (k) {
        entry.type = k->type;
        entry.length = k->length;
        entry.numeric = k->type == KeyType::Numeric;
        entry.in_file = true;
        if (entry.field < 0 && k->field >= 0) entry.field = k->field;
        if (entry.field < 0) entry.compiled = memory_keys(*k);
      } else {
        tag.expression.clear();
      }
    }
    if (!tag.condition.empty()) entry.condition = compile_condition(codec, tag.condition);
    if (tag.name.empty()) tag.name = tag.field;
    tag.numeric = entry.numeric;
    entry.def = std::move(tag);
    entries.push_back(std::move(entry));
  }
  bool changed = false;
  for (Tag& entry : entries) {
    bool replaced = false, same = false;
    for (auto& existing : tags_)
      if (iequal(existing.def.name, entry.def.name)) {
        same = existing.in_file && entry.in_file && iequal(existing.def.expression, entry.def.expression) &&
               iequal(existing.def.condition, entry.def.condition) && existing.def.descending == entry.def.descending;
        if (!same) existing = std::move(entry);
        replaced = true;
        break;
      }
    if (!replaced) tags_.push_back(std::move(entry));
    changed = changed || !same;
  }
  return changed;
}

void TagSet::drop() {
  tags_.clear();
  cdx_whole_ = true;
  write();
}

bool TagSet::has(std::string_view name) const {
  for (const auto& t : tags_)
    if (iequal(t.def.name, name)) return true;
  return false;
}

std::vector<TagDef> TagSet::defs() const {
  std::vector<TagDef> r;
  for (const auto& t : tags_) r.push_back(t.def);
  return r;
}

const TagOrder& TagSet::order(const Tag& t) const {
  build(t);
  return t.order;
}

std::vector<std::size_t> TagSet::records_of_key(const Tag& t, const IndexKey& k) const {
  if (auto in_file = records_in_file(t, k)) return std::move(*in_file);
  const auto& all = order(t);
  std::vector<std::size_t> out;
  for (std::size_t i = lower_bound(t, k); i < all.size(); ++i) {
    if (key(t, all[i]) != k) break;
    out.push_back(all[i]);
  }
  return out;
}

std::vector<std::size_t> TagSet::records_between(const Tag& t, const IndexKey& low, const IndexKey& high) const {
  if (auto in_file = records_between_in_file(t, low, high)) return std::move(*in_file);
  const auto& all = order(t);
  std::vector<std::size_t> out;
  for (std::size_t i = lower_bound(t, low); i < all.size(); ++i) {
    if (key(t, all[i]) > high) break;
    out.push_back(all[i]);
  }
  return out;
}

std::size_t TagSet::position(const Tag& t, std::size_t recno) const {
  build(t);
  return t.order.position(recno);
}

std::size_t TagSet::lower_bound(const Tag& t, const IndexKey& k) const {
  build(t);
  // Descending: the keys above `k` that do not begin with it come first.
  auto ahead = [&](const IndexKey& x) {
    if (!t.def.descending) return x < k;
    return x > k && x.compare(0, k.size(), k) != 0;
  };
  return t.order.partition_point([&](std::size_t r) { return ahead(key(t, r)); });
}

}  // namespace tessarine::xbase::detail
