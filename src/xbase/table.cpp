#include "xbase/table.h"

#include <fcntl.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <optional>
#include <system_error>

#include "xbase/change_log.h"
#include "xbase/header_lock.h"
#include "xbase/mapped_file.h"
#include "xbase/memo_file.h"
#include "xbase/record_codec.h"
#include "xbase/shared_file.h"
#include "xbase/tag_set.h"
#include "xbase/text.h"

namespace tessarine::xbase {

namespace fs = std::filesystem;
using detail::HeaderLock;
using detail::MappedFile;
using detail::MemoFile;
using detail::Record;
using detail::RecordCodec;

// A table is its record codec, its rows (the shared file, or rows held in memory) and its tags;
// the tags read the rows through it.
struct Table::Impl final : detail::TagSet::Rows, detail::MemoStore {
  const Table* self = nullptr;
  std::string name;
  bool memory = false;
  RecordCodec codec;
  detail::SharedFile file;  // not open for a table in memory
  std::size_t count_ = 0;
  // A table in memory: its records one after another, and its memos.
  std::vector<char> mem;
  std::vector<std::string> mem_memos;
  detail::TagSet tags{*this};
  detail::ChangeLog changes;  // open once the table keeps one

  std::string where() const { return memory ? "cursor " + name : file.path().string(); }
  [[noreturn]] void fail(const std::string& what) const { throw XbaseError(where() + ": " + what); }

  const char* record_bytes(std::size_t recno) const {
    if (recno < 1 || recno > count_)
      fail("record " + std::to_string(recno) + " is out of range (" + std::to_string(count_) + " records)");
    if (memory) return mem.data() + (recno - 1) * codec.record_len;
    // Never past what is mapped, so that a file closed after a failed write reads as an error.
    const MappedFile& dbf = file.dbf();
    if (codec.header_len + recno * codec.record_len > dbf.size())
      fail("record " + std::to_string(recno) + " lies past the end of the file as mapped");
    const std::size_t at = codec.header_len + (recno - 1) * codec.record_len;
    dbf.note_read(at, codec.record_len);
    return dbf.data() + at;
  }

  // ----- what the tags read -----
  std::size_t row_count() const override { return count_; }
  Record record(std::size_t recno) const override { return Record{&codec, record_bytes(recno), this}; }
  const RecordCodec& layout() const override { return codec; }
  const Table& table() const override { return *self; }
  detail::SharedFile* shared_file() const override { return memory ? nullptr : const_cast<detail::SharedFile*>(&file); }
  void take_rows_on_disk() override {
    const std::size_t n = file.rows_on_disk();
    if (n != count_) take_count(n);
  }
  bool holds_flock() const override { return !memory && file.holds_flock(); }
  bool may_write() override {
    try {
      check_writable(false);
      return true;
    } catch (const XbaseError&) {
      return false;
    }
  }
  void mark_index_in_header() override {
    if (codec.flags & detail::kStructuralIndex) return;
    codec.flags |= detail::kStructuralIndex;
    file.write_flags(codec.flags);
  }

  // ----- memos -----
  std::string read_memo(std::uint64_t block) const override {
    if (block == 0) return {};
    if (memory) {
      if (block > mem_memos.size()) fail("memo pointer past the end");
      return mem_memos[block - 1];
    }
    return file.memo().read(block);
  }
  void add_memo(MemoFile::Batch& batch, std::string data, bool text, char* out, int width, bool binary) override {
    if (!memory) {
      file.memo().add(batch, data, text, out, width, binary);
      return;
    }
    std::uint64_t block = 0;
    if (!data.empty()) {
      mem_memos.push_back(std::move(data));
      block = mem_memos.size();
    }
    detail::put_memo_pointer(out, width, binary, block);
  }

  // ----- writing -----
  bool shared() const { return file.shared(); }
  // Before every write (see SharedFile::check_writable).
  void check_writable(bool appending) {
    if (memory) return;
    if (auto replaced = file.check_writable(appending, codec)) {
      count_ = *replaced;
      tags.mark_all_stale();
    }
  }
  void write_record_bytes(std::size_t recno, std::size_t offset, const char* bytes, std::size_t n) {
    if (memory) {
      std::memcpy(mem.data() + (recno - 1) * codec.record_len + offset, bytes, n);
      return;
    }
    file.write_record_bytes(recno, offset, bytes, n);
  }
  // Before a write of record `recno` (`field`, -1: its deleted flag) that changes keys the
  // index file holds: the header lock (when others may write too), the rows they appended
  // taken in, the index file marked, and the keys it holds for the record noted.
  void begin_index_change(std::optional<HeaderLock>& lock, std::size_t recno, int field) {
    if (shared()) {
      lock.emplace(file.dbf(), HeaderLock::Kind::Exclusive);
      take_rows_on_disk();
    }
    tags.begin_change();
    tags.before_change(recno, field);
  }
  // Whether the write about to be made is noted in the table's change log: then it is made
  // under the exclusive header lock (or with the table held exclusively), which every noted
  // write takes, with note_writing() before it and note_written() once it is made, so that no
  // noted write slips in between another's two notes. A write that throws half-way leaves its
  // first note alone, which no reader trusts. A write made without notes calls
  // note_unnoted() once made, for a log made meanwhile.
  bool keeps_log() { return !memory && changes.present(file.path()); }
  void note_writing(std::size_t first, std::size_t last) { changes.before(first, last, files_stamp()); }
  void note_written() { changes.after(files_stamp()); }
  void note_unnoted() {
    if (!memory) changes.unnoted(file.path());
  }
  void end_note(bool noted) {
    if (noted) note_written();
    else note_unnoted();
  }
  WriteMark files_stamp() const {
    return detail::ChangeLog::stamp(file.dbf().fd(), file.memo().is_open() ? file.memo().fd() : -1);
  }
  // Takes a new count, keeping the tags in step: rows another program appended are new to them
  // (`ours`: this handle appended them, and the index file does not have them yet).
  void take_count(std::size_t n, bool ours = false) {
    const std::size_t before = count_;
    count_ = n;
    tags.count_changed(before, n, ours);
  }
  bool refresh() {
    if (memory || file.mode() == OpenMode::Exclusive) return false;
    const std::size_t n = file.rows_on_disk();
    if (n == count_) return false;
    take_count(n);
    return true;
  }
};

Table::Table(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { impl_->self = this; }

Table::~Table() = default;

std::shared_ptr<Table> Table::open(const fs::path& file, OpenMode mode) {
  fs::path p = file;
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) {
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    const std::string fname = p.filename().string();
    p = find_file(folder, fname);
    if (!fs::is_regular_file(p, ec) && !p.has_extension()) p = find_file(folder, fname + ".dbf");
    if (!fs::is_regular_file(p, ec)) throw XbaseError(file.string() + ": the table does not exist");
  }
  auto impl = std::make_unique<Impl>();
  impl->name = p.stem().string();
  impl->count_ = impl->file.open(p, mode, impl->codec);
  auto table = std::shared_ptr<Table>(new Table(std::move(impl)));
  table->impl_->tags.open_index();
  return table;
}

std::shared_ptr<Table> Table::create(const fs::path& file, std::vector<FieldDef> fields, Durability durability,
                                     OpenMode mode) {
  if (mode == OpenMode::ReadOnly) throw XbaseError(file.string() + ": a new table is opened to be written");
  const bool flush = durability == Durability::Flushed;
  fs::path p = file;
  if (!p.has_extension()) p += ".dbf";
  const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
  p = find_file(folder, p.filename().string());
  bool memos = false;
  // The old file stays open and flocked until the new one has its name, so that no program
  // starts writing it in between; one that opened it meanwhile finds it replaced at its next
  // write.
  std::error_code ec;
  MappedFile old;
  if (fs::exists(p, ec)) {
    try {
      old.open(p, false);
    } catch (const XbaseError&) {
    }
    if (old.is_open()) {
      if (::flock(old.fd(), LOCK_EX | LOCK_NB) != 0)
        throw XbaseError(p.string() + ": the table is in use and cannot be overwritten");
    }
  }
  const detail::RecordCodec codec = detail::RecordCodec::from_fields(fields, false, p.string(), memos);
  std::string bytes = codec.header_bytes(0, detail::today_header_bytes());
  bytes += '\x1A';
  // Both files are written beside the old ones and on disk before either is renamed. The table
  // goes first: a new table has no rows, so it points at nothing in whichever memo file lies
  // beside it, and a stop between the two renames leaves a whole table. (The memo file first
  // would leave the old rows pointing into an empty memo file.)
  // The new table is held exclusively until its memo file is in place too (and kept so when
  // it is to be open exclusively).
  int held = -1;
  {
    detail::ReplacementFile table(p, bytes, true, flush);
    std::optional<detail::ReplacementFile> memo;
    if (memos) memo.emplace(find_file(folder, p.stem().string() + ".fpt"), MemoFile::empty_fpt(64), false, flush);
    table.commit();
    if (memo) memo->commit();
    // An index file left by an earlier table of this name belongs to that table.
    const fs::path old_index = find_file(folder, p.stem().string() + ".cdx");
    if (fs::exists(old_index, ec)) fs::remove(old_index, ec);
    if (flush) detail::sync_folder(folder);
    if (mode == OpenMode::Exclusive) held = table.release();
  }
  old.close();
  if (held < 0) {
    auto made = open(p, OpenMode::Shared);
    made->set_durability(durability);
    return made;
  }
  auto impl = std::make_unique<Impl>();
  impl->name = p.stem().string();
  impl->count_ = impl->file.open_held(p, held, impl->codec);
  auto made = std::shared_ptr<Table>(new Table(std::move(impl)));
  made->impl_->tags.open_index();
  made->set_durability(durability);
  return made;
}

std::shared_ptr<Table> Table::create_memory(std::string name, std::vector<FieldDef> fields) {
  bool memos = false;
  auto impl = std::make_unique<Impl>();
  impl->codec = RecordCodec::from_fields(fields, true, "cursor " + name, memos);
  impl->name = std::move(name);
  impl->memory = true;
  return std::shared_ptr<Table>(new Table(std::move(impl)));
}

void Table::set_durability(Durability durability) { impl_->file.set_flush(durability == Durability::Flushed); }
const fs::path& Table::path() const { return impl_->file.path(); }
const std::string& Table::name() const { return impl_->name; }
OpenMode Table::mode() const { return impl_->file.mode(); }
bool Table::in_memory() const { return impl_->memory; }
const std::vector<FieldDef>& Table::fields() const { return impl_->codec.fields; }
int Table::field_index(std::string_view name) const { return impl_->codec.index_of(name); }
const FieldDef& Table::field(int index) const { return impl_->codec.info(index).def; }
std::size_t Table::record_count() const { return impl_->count_; }
bool Table::refresh() {
  if (!impl_->refresh()) return false;
  touch();
  return true;
}
unsigned char Table::version() const { return impl_->codec.version; }
unsigned char Table::code_page() const { return impl_->codec.codepage; }

bool Table::deleted(std::size_t recno) const { return impl_->record_bytes(recno)[0] == '*'; }

Value Table::get(std::size_t recno, int field) const {
  const char* rec = impl_->record_bytes(recno);
  return impl_->codec.decode(impl_->codec.info(field), rec, *impl_);
}

void Table::read_whole_numbers(std::span<const int> fields, std::size_t begin, std::size_t end,
                               std::span<long long* const> out) const {
  const Impl& t = *impl_;
  if (out.size() != fields.size()) t.fail("a column for every field is needed");
  if (begin >= end) return;
  std::vector<const detail::FieldInfo*> info;
  for (int f : fields) info.push_back(&t.codec.info(f));
  // The checks get() makes, once: the first row it would refuse is refused.
  if (end > t.count_) t.record_bytes(t.count_ + 1);
  if (!t.memory && end > t.file.rows_in_file()) t.record_bytes(t.file.rows_in_file() + 1);
  const char* base = t.memory ? t.mem.data() : t.file.dbf().data() + t.codec.header_len;
  const std::size_t len = t.codec.record_len;
  // Told to the mapping a run of rows at a time, not row by row: its count of pages read, and
  // with it the letting go of them past the bound, stays what reading row by row gives.
  const std::size_t run = std::max<std::size_t>(1, (std::size_t(256) << 10) / len);
  constexpr std::size_t kAhead = 16;
  for (std::size_t from = begin; from < end; from += run) {
    const std::size_t to = std::min(end, from + run);
    if (!t.memory) t.file.dbf().note_read(t.codec.header_len + from * len, (to - from) * len);
    for (std::size_t r = from; r < to; ++r) {
      const char* rec = base + r * len;
      // The parse branches on every byte, so the processor cannot look ahead to the next rows
      // by itself: their bytes are asked for early, and rows wait on memory together.
      if (r + kAhead < to)
        for (const detail::FieldInfo* f : info) __builtin_prefetch(rec + kAhead * len + f->offset);
      for (std::size_t i = 0; i < info.size(); ++i) out[i][r - begin] = t.codec.whole_number(*info[i], rec, t);
    }
  }
}

bool Table::FileState::same_as(const FileState& o) const {
  return device == o.device && inode == o.inode && size == o.size && modified_ns == o.modified_ns &&
         changed_ns == o.changed_ns && records == o.records && writes == o.writes && writes_then == o.writes_then;
}

std::optional<Table::FileState> Table::file_state() const {
  const Impl& t = *impl_;
  if (t.memory || !t.file.is_open()) return std::nullopt;
  struct stat st {};
  if (::fstat(t.file.dbf().fd(), &st) != 0) return std::nullopt;
  auto ns = [](const timespec& ts) { return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec; };
  FileState s;
  s.device = static_cast<std::uint64_t>(st.st_dev);
  s.inode = static_cast<std::uint64_t>(st.st_ino);
  s.size = static_cast<std::uint64_t>(st.st_size);
  s.modified_ns = ns(st.st_mtim);
  s.changed_ns = ns(st.st_ctim);
  s.records = t.count_;
  s.writes = t.file.dbf().write_count();
  s.writes_then = s.writes ? s.writes->load(std::memory_order_acquire) : 0;
  // File times are stamped from a clock that moves a tick (a few ms) at a time, or in whole (on
  // some file systems, two) seconds where they carry no nanoseconds: only a change further back
  // than that is sure to differ from the time of any write after it.
  const bool whole_seconds = st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
  const std::int64_t margin = whole_seconds ? std::int64_t(3000000000) : std::int64_t(100000000);
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  s.settled = std::max(s.modified_ns, s.changed_ns) + margin < ns(now);
  return s;
}

std::optional<Table::MemoSpan> Table::memo_span(std::size_t recno, int field) const {
  const Impl& t = *impl_;
  const char* rec = t.record_bytes(recno);
  const detail::FieldInfo& f = t.codec.info(field);
  if (!f.memo || t.memory) return std::nullopt;
  const std::uint64_t block = t.codec.memo_pointer(f, rec);
  auto at = t.file.memo().locate(block);
  if (!at) return std::nullopt;
  return MemoSpan{at->first, at->second};
}

std::optional<WriteMark> Table::write_mark(bool keep_log) const {
  const Impl& t = *impl_;
  if (t.memory || !t.file.is_open()) return std::nullopt;
  HeaderLock lock(t.file.dbf(), HeaderLock::Kind::Shared, t.file.mode() != OpenMode::Exclusive);
  WriteMark m = t.files_stamp();
  if (auto end = detail::ChangeLog::end_of(t.file.path(), keep_log, m)) {
    m.log = end->first;
    m.offset = end->second;
  }
  return m;
}

std::optional<RowsWritten> Table::rows_written_since(const WriteMark& from) const {
  const Impl& t = *impl_;
  if (t.memory || !t.file.is_open()) return std::nullopt;
  HeaderLock lock(t.file.dbf(), HeaderLock::Kind::Shared, t.file.mode() != OpenMode::Exclusive);
  return detail::ChangeLog::since(t.file.path(), from, t.files_stamp());
}

FileBytes::FileBytes() : file_(std::make_unique<detail::MappedFile>()) {}
FileBytes::~FileBytes() = default;
std::string_view FileBytes::bytes() const { return {file_->data(), file_->size()}; }
bool FileBytes::grow() const { return file_->refresh(); }

std::shared_ptr<const FileBytes> Table::memo_file() const {
  const Impl& t = *impl_;
  if (t.memory || !t.file.memo().is_open()) return nullptr;
  // The same open file, not the same name: a file renamed over it since is not the one the
  // spans were read from.
  const int fd = ::fcntl(t.file.memo().fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) t.fail("cannot open the memo file again (" + std::string(std::strerror(errno)) + ")");
  std::shared_ptr<FileBytes> out(new FileBytes());
  out->file_->adopt(fd, t.file.memo().path(), false);
  return out;
}

Value Table::get(std::size_t recno, std::string_view field) const {
  return get(recno, impl_->codec.must_index(field));
}

Value Table::blank_value(int field) const { return impl_->codec.blank(impl_->codec.info(field)); }

void Table::put(std::size_t recno, int field, const Value& v) {
  Impl& t = *impl_;
  t.check_writable(false);
  t.record_bytes(recno);  // range check
  const detail::FieldInfo& f = t.codec.info(field);
  std::string bytes(f.def.width, ' ');
  MemoFile::Batch batch;
  t.codec.encode(f, v, bytes.data(), batch, t);
  t.tags.ready();
  const bool keyed = t.tags.file_keyed_by(field);
  {
    // A key changes: under the header lock from the row to its keys in the index file, which
    // is marked unfinished meanwhile (see TagSet::begin_change).
    const bool noted = t.keeps_log();
    std::optional<HeaderLock> lock;
    if (keyed) t.begin_index_change(lock, recno, field);
    else if (noted && t.shared()) lock.emplace(t.file.dbf(), HeaderLock::Kind::Exclusive);
    if (noted) t.note_writing(recno, recno);
    t.file.memo().write(batch);  // the memo lands before the record points at it
    t.write_record_bytes(recno, f.offset, bytes.data(), bytes.size());
    t.tags.note_change(recno, field);
    if (keyed) t.tags.write(true);
    t.end_note(noted);
  }
  touch();
}

void Table::put(std::size_t recno, std::string_view field, const Value& v) {
  put(recno, impl_->codec.must_index(field), v);
}

namespace {
void append_encoded(Table& self, Table::Impl& t, std::string& records, std::size_t rows, MemoFile::Batch& batch);
void copy_records(Table::Impl& t, const Table::Impl& src, const std::vector<int>& same, const std::string& pattern,
                  const std::vector<Value>& values, std::span<const std::size_t> slice, std::string& records,
                  MemoFile::Batch& batch);
}

// Rows are encoded before the lock is taken; under it the count is read again from the file,
// the memos get their blocks, the rows go after the last row on disk and the count is written
// last: until then a reader (here or in another program) sees the old rows only, and a writer
// killed half-way leaves no row that is counted.
void Table::append_rows(const std::vector<std::vector<Value>>& rows) {
  Impl& t = *impl_;
  t.check_writable(true);
  if (rows.empty()) return;
  const std::string blank = t.codec.blank_record();
  std::string records;
  records.reserve(rows.size() * t.codec.record_len + 1);  // memo pointers are filled in place later
  MemoFile::Batch batch;
  for (const auto& row : rows) {
    records += blank;
    char* rec = records.data() + records.size() - t.codec.record_len;
    for (std::size_t i = 0; i < row.size() && i < t.codec.fields.size(); ++i) {
      const detail::FieldInfo& f = t.codec.info(static_cast<int>(i));
      if (f.def.type == FieldType::Character && row[i].is_null()) continue;  // blank already
      t.codec.encode(f, row[i], rec + f.offset, batch, t);
    }
  }
  append_encoded(*this, t, records, rows.size(), batch);
}

void Table::append_copies(const Table& from, std::span<const std::size_t> recnos, const std::vector<Value>& values) {
  Impl& t = *impl_;
  const Impl& src = *from.impl_;
  t.check_writable(true);
  if (recnos.empty()) return;
  // Each field of this table: the field of `from` whose stored form it shares, or -1.
  std::vector<int> same(t.codec.fields.size(), -1);
  for (std::size_t i = 0; i < t.codec.fields.size(); ++i) {
    const int j = src.codec.index_of(t.codec.fields[i].name);
    if (j < 0) continue;
    const detail::FieldInfo &f = t.codec.info(static_cast<int>(i)), &g = src.codec.info(j);
    const bool same_form = f.def.type == g.def.type && f.def.width == g.def.width &&
                           f.def.decimals == g.def.decimals && f.memo == g.memo &&
                           f.binary_pointer == g.binary_pointer;
    same[i] = same_form ? j : -1;
  }
  // The fields not copied hold the same bytes in every row.
  std::string pattern = t.codec.blank_record();
  MemoFile::Batch fixed;
  for (std::size_t i = 0; i < t.codec.fields.size(); ++i) {
    if (same[i] >= 0) continue;
    const detail::FieldInfo& f = t.codec.info(static_cast<int>(i));
    if (f.memo) {
      same[i] = -2;  // a memo is written for every row
      continue;
    }
    if (i < values.size()) t.codec.encode(f, values[i], pattern.data() + f.offset, fixed, t);
  }
  // In slices of about 4 MB, each appended as append_rows appends, through buffers kept from
  // one slice to the next: a list of tens of thousands of rows is never held whole.
  const std::size_t per_slice = std::max<std::size_t>(1, (std::size_t{4} << 20) / t.codec.record_len);
  std::string records;
  MemoFile::Batch batch;
  for (std::size_t first = 0; first < recnos.size(); first += per_slice) {
    const std::span<const std::size_t> slice = recnos.subspan(first, std::min(per_slice, recnos.size() - first));
    records.clear();
    records.reserve(slice.size() * t.codec.record_len + 1);  // memo pointers are filled in place later
    copy_records(t, src, same, pattern, values, slice, records, batch);
    append_encoded(*this, t, records, slice.size(), batch);
  }
}

namespace {

// The records of `slice` copied from `src` as append_copies lays them out.
void copy_records(Table::Impl& t, const Table::Impl& src, const std::vector<int>& same, const std::string& pattern,
                  const std::vector<Value>& values, std::span<const std::size_t> slice, std::string& records,
                  MemoFile::Batch& batch) {
  for (const std::size_t r : slice) {
    const char* in = src.record_bytes(r);
    records += pattern;
    char* rec = records.data() + records.size() - t.codec.record_len;
    for (std::size_t i = 0; i < t.codec.fields.size(); ++i) {
      const detail::FieldInfo& f = t.codec.info(static_cast<int>(i));
      if (same[i] == -1) continue;
      if (same[i] == -2) {
        if (i < values.size()) t.codec.encode(f, values[i], rec + f.offset, batch, t);
        continue;
      }
      const detail::FieldInfo& g = src.codec.info(same[i]);
      if (!f.memo)
        std::memcpy(rec + f.offset, in + g.offset, static_cast<std::size_t>(f.def.width));
      else
        t.add_memo(batch, src.read_memo(src.codec.memo_pointer(g, in)), f.def.type == FieldType::Memo, rec + f.offset,
                   f.def.width, f.binary_pointer);
    }
  }
}

// Appends records already in their stored form; their memos are in `batch`, whose pointers
// point into `records`.
void append_encoded(Table& self, Table::Impl& t, std::string& records, std::size_t rows, MemoFile::Batch& batch) {
  t.tags.ready();
  const std::size_t before = t.count_;
  if (t.memory) {
    t.mem.insert(t.mem.end(), records.begin(), records.end());
    t.take_count(before + rows, true);
  } else {
    HeaderLock lock(t.file.dbf(), HeaderLock::Kind::Exclusive, t.shared());
    std::size_t at = t.file.rows_on_disk();
    const bool noted = t.keeps_log();
    if (noted) t.note_writing(at + 1, at + rows);
    t.tags.begin_change();
    t.file.memo().write(batch);
    records += '\x1A';
    t.file.dbf().write(t.codec.header_len + at * t.codec.record_len, records.data(), records.size());
    t.file.touch_date();
    t.count_ = at + rows;
    t.file.write_count(t.count_);
    t.count_ = before;
    t.take_count(at);  // rows another program appended meanwhile
    t.take_count(at + rows, true);
    t.tags.write(true);  // under the same lock: no one sees the rows without their keys for long
    t.end_note(noted);
  }
  self.touch();
}

}  // namespace

std::size_t Table::append_blank() {
  append_rows({std::vector<Value>{}});
  return impl_->count_;
}

void Table::set_deleted(std::size_t recno, bool deleted) {
  Impl& t = *impl_;
  t.check_writable(false);
  t.record_bytes(recno);
  const char flag = deleted ? '*' : ' ';
  // A condition may ask whether the row is deleted.
  const bool conditional = t.tags.any_condition();
  if (conditional) t.tags.ready();
  {
    const bool noted = t.keeps_log();
    std::optional<HeaderLock> lock;
    if (conditional) t.begin_index_change(lock, recno, -1);
    else if (noted && t.shared()) lock.emplace(t.file.dbf(), HeaderLock::Kind::Exclusive);
    if (noted) t.note_writing(recno, recno);
    t.write_record_bytes(recno, 0, &flag, 1);
    if (conditional) {
      t.tags.note_change(recno, -1);
      t.tags.write(true);
    }
    t.end_note(noted);
  }
  touch();
}

void Table::pack() {
  Impl& t = *impl_;
  t.check_writable(false);
  if (!t.memory && t.file.mode() != OpenMode::Exclusive) t.fail("the table must be opened exclusively to remove rows");
  std::size_t kept = 0;
  if (t.memory) {
    std::vector<char> mem;
    for (std::size_t r = 1; r <= t.count_; ++r) {
      const char* rec = t.record_bytes(r);
      if (rec[0] == '*') continue;
      mem.insert(mem.end(), rec, rec + t.codec.record_len);
      ++kept;
    }
    t.mem.swap(mem);
    t.count_ = kept;
  } else {
    // The kept rows stream through a bounded buffer, read with pread rather than through the
    // mapping: a large table is never held in memory whole, and its pages are not kept mapped.
    const std::string header = t.codec.header_bytes(0, t.file.header_date());
    detail::ReplacementFile packed(t.file.path(), header, true, t.file.flush());
    constexpr std::size_t kChunkBytes = 4 << 20;
    const std::size_t per_chunk = std::max<std::size_t>(1, kChunkBytes / t.codec.record_len);
    std::string in(per_chunk * t.codec.record_len, '\0'), out;
    out.reserve(in.size() + 1);
    for (std::size_t first = 1; first <= t.count_; first += per_chunk) {
      const std::size_t rows = std::min(per_chunk, t.count_ - first + 1);
      const std::size_t want = rows * t.codec.record_len;
      std::size_t got = 0;
      while (got < want) {
        ssize_t n = ::pread(t.file.dbf().fd(), in.data() + got, want - got,
                            static_cast<off_t>(t.codec.header_len + (first - 1) * t.codec.record_len + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) t.fail("record " + std::to_string(first + got / t.codec.record_len) + " cannot be read");
        got += static_cast<std::size_t>(n);
      }
      out.clear();
      for (std::size_t i = 0; i < rows; ++i) {
        const char* rec = in.data() + i * t.codec.record_len;
        if (rec[0] == '*') continue;
        out.append(rec, t.codec.record_len);
        ++kept;
      }
      packed.append(out.data(), out.size());
    }
    packed.append("\x1A", 1);
    packed.overwrite(0, t.codec.header_bytes(kept, t.file.header_date()));
    t.tags.begin_change();  // its record numbers stop holding when the new table takes the name
    packed.commit();
    if (t.file.flush()) detail::sync_folder(t.file.path().parent_path());
    t.file.adopt(packed.release());
    t.count_ = kept;
  }
  t.tags.mark_all_stale();
  t.tags.write();
  touch();
}

void Table::zap() {
  Impl& t = *impl_;
  t.check_writable(false);
  if (!t.memory && t.file.mode() != OpenMode::Exclusive) t.fail("the table must be opened exclusively to empty it");
  if (t.memory) {
    t.mem.clear();
    t.mem_memos.clear();
    t.count_ = 0;
  } else {
    // The table first: emptied, it points at no memo, so a stop between the two files leaves
    // a whole table beside its old memo file.
    std::string bytes = t.codec.header_bytes(0, t.file.header_date()) + '\x1A';
    detail::ReplacementFile emptied(t.file.path(), bytes, true, t.file.flush());
    t.tags.begin_change();
    emptied.commit();
    t.file.adopt(emptied.release());
    t.count_ = 0;
    if (t.file.memo().is_open()) t.file.memo().zap();
    if (t.file.flush()) detail::sync_folder(t.file.path().parent_path());
  }
  t.tags.mark_all_stale();
  t.tags.write();
  touch();
}

// ----- tags -----

void Table::add_tag(TagDef tag) {
  std::vector<TagDef> one;
  one.push_back(std::move(tag));
  add_tags(std::move(one));
}

void Table::add_tags(std::vector<TagDef> defs) {
  Impl& t = *impl_;
  if (!t.tags.add(std::move(defs)) || !t.tags.index_writable()) return;
  try {
    t.check_writable(false);
  } catch (const XbaseError&) {
    return;  // someone else holds the table: the tags stay in memory
  }
  // The file is written once for all the tags added.
  t.tags.write_whole();
}

void Table::add_tag(std::string_view name, std::string_view field) {
  TagDef d;
  d.name = std::string(name);
  d.field = std::string(field);
  add_tag(std::move(d));
}

bool Table::has_tag(std::string_view name) const { return impl_->tags.has(name); }
std::vector<TagDef> Table::tags() const { return impl_->tags.defs(); }
void Table::drop_tags() { impl_->tags.drop(); }
std::filesystem::path Table::index_path() const { return impl_->tags.path(); }
std::uint64_t Table::tags_built_in_memory() { return detail::TagSet::built_in_memory(); }
std::uint64_t Table::tags_read_from_file() { return detail::TagSet::read_from_file(); }
bool Table::tag_descending(std::string_view tag) const { return impl_->tags.tag(tag).def.descending; }
bool Table::tag_numeric(std::string_view tag) const { return impl_->tags.tag(tag).numeric; }

const TagOrder& Table::tag_order(std::string_view tag) const {
  return impl_->tags.order(impl_->tags.tag(tag));
}

IndexKey Table::tag_key(std::string_view tag, std::size_t recno) const {
  return impl_->tags.key(impl_->tags.tag(tag), recno);
}

std::vector<std::size_t> Table::tag_records_of_key(std::string_view tag, const IndexKey& key) const {
  return impl_->tags.records_of_key(impl_->tags.tag(tag), key);
}

std::vector<std::size_t> Table::tag_records_between(std::string_view tag, const IndexKey& low,
                                                    const IndexKey& high) const {
  return impl_->tags.records_between(impl_->tags.tag(tag), low, high);
}

std::optional<std::size_t> Table::tag_next_in_file(std::string_view tag, std::size_t recno,
                                                   const std::function<bool(std::size_t)>& accept) const {
  return impl_->tags.next_in_file(impl_->tags.tag(tag), recno, accept);
}

std::size_t Table::tag_position(std::string_view tag, std::size_t recno) const {
  return impl_->tags.position(impl_->tags.tag(tag), recno);
}

std::size_t Table::tag_lower_bound(std::string_view tag, const IndexKey& key) const {
  return impl_->tags.lower_bound(impl_->tags.tag(tag), key);
}

IndexKey key_of_number(double d) {
  std::uint64_t bits;
  if (d == 0) d = 0;  // -0 and 0 are one key
  std::memcpy(&bits, &d, 8);
  bits = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
  IndexKey k(8, '\0');
  for (int i = 0; i < 8; ++i) k[i] = static_cast<char>((bits >> (8 * (7 - i))) & 0xFF);
  return k;
}

IndexKey key_of(const Value& v, FieldType type) {
  switch (type) {
    case FieldType::Numeric: case FieldType::Float: case FieldType::Integer: case FieldType::Currency:
      return key_of_number(v.number());
    case FieldType::Date: return v.date().to_dbf();
    case FieldType::Logical: return v.logical() ? "T" : "F";
    case FieldType::DateTime: {
      DateTime dt;
      if (auto p = std::get_if<DateTime>(&v.storage())) dt = *p;
      return key_of_number(static_cast<double>(dt.julian_day) * 86400000.0 + dt.millis);
    }
    default:
      if (v.is_number() && !v.is_text()) return key_of_number(v.number());
      return v.text();
  }
}

// ----- copying -----

std::shared_ptr<Table> Table::copy_to(const fs::path& file, bool with_tags) const {
  auto target = create(file, impl_->codec.fields);
  const std::size_t n = record_count();
  const std::size_t nf = impl_->codec.fields.size();
  std::vector<std::vector<Value>> rows;
  std::vector<std::size_t> deleted_rows;
  for (std::size_t r = 1; r <= n; ++r) {
    std::vector<Value> row(nf);
    for (std::size_t i = 0; i < nf; ++i) row[i] = get(r, static_cast<int>(i));
    rows.push_back(std::move(row));
    if (deleted(r)) deleted_rows.push_back(r);
    if (rows.size() == 4096 || r == n) {
      target->append_rows(rows);
      rows.clear();
    }
  }
  for (std::size_t r : deleted_rows) target->set_deleted(r, true);
  if (with_tags)
    for (auto& t : impl_->tags.defs()) target->add_tag(std::move(t));
  return target;
}

std::size_t Table::append_from(const Table& other, bool skip_deleted) {
  std::vector<int> from(impl_->codec.fields.size(), -1);
  for (std::size_t i = 0; i < impl_->codec.fields.size(); ++i) from[i] = other.field_index(impl_->codec.fields[i].name);
  std::vector<std::vector<Value>> rows;
  std::size_t appended = 0;
  const std::size_t n = other.record_count();
  for (std::size_t r = 1; r <= n; ++r) {
    if (!(skip_deleted && other.deleted(r))) {
      std::vector<Value> row(from.size());
      for (std::size_t i = 0; i < from.size(); ++i)
        row[i] = from[i] >= 0 ? other.get(r, from[i]) : blank_value(static_cast<int>(i));
      rows.push_back(std::move(row));
    }
    if (rows.size() == 4096 || (r == n && !rows.empty())) {
      appended += rows.size();
      append_rows(rows);
      rows.clear();
    }
  }
  return appended;
}

std::size_t remove_stale_temporaries(const std::filesystem::path& folder) {
  constexpr std::time_t kQuiet = 10 * 60;  // seconds unchanged before a file counts as left
  std::size_t removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!detail::is_replacement_name(name)) continue;
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // Its writer holds the lock until the file has its name or is removed; one that died let
    // go of it. The quiet time covers the moment between the file's making and its lock.
    const bool left = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_mtime + kQuiet < std::time(nullptr) &&
                      ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (left && ::unlink(it->path().c_str()) == 0) ++removed;
    ::close(fd);
  }
  return removed;
}

fs::path find_file(const fs::path& folder, std::string_view name) {
  const fs::path direct = folder / std::string(name);
  std::error_code ec;
  if (fs::exists(direct, ec)) return direct;
  // The entries' names as the folder gives them, compared in place: a name of no file (an index
  // file a new table may have left, a memo file) reads the whole folder, at every table made.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return direct;
  fs::path found = direct;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    if (iequal(entry, name)) {
      found = folder / std::string(entry);
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace tessarine::xbase
