#include "xbase/shared_file.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>

#include "xbase/byte_order.h"
#include "xbase/header_lock.h"
#include "xbase/record_codec.h"

namespace tessarine::xbase::detail {

void SharedFile::fail(const std::string& what) const { throw XbaseError(path_.string() + ": " + what); }

std::size_t SharedFile::open(const std::filesystem::path& path, OpenMode mode, RecordCodec& codec) {
  path_ = path;
  mode_ = mode;
  dbf_.open(path, mode != OpenMode::ReadOnly);
  if (mode == OpenMode::Exclusive) {
    if (!dbf_.writable()) fail("the file may not be written, so it cannot be opened exclusively");
    if (::flock(dbf_.fd(), LOCK_EX | LOCK_NB) != 0) fail("the table is in use and cannot be opened exclusively");
    locked_ = true;
  } else {
    // A shared holder keeps exclusive openers out; when someone holds it exclusively, reading
    // goes on but writing is refused.
    locked_ = ::flock(dbf_.fd(), LOCK_SH | LOCK_NB) == 0;
  }
  const std::size_t count = read_header(codec);
  open_memo(codec);
  return count;
}

std::size_t SharedFile::open_held(const std::filesystem::path& path, int fd, RecordCodec& codec) {
  path_ = path;
  mode_ = OpenMode::Exclusive;
  dbf_.adopt(fd, path, true);
  locked_ = true;
  const std::size_t count = read_header(codec);
  open_memo(codec);
  return count;
}

std::size_t SharedFile::read_header(RecordCodec& codec) {
  std::size_t count = codec.parse(dbf_.data(), dbf_.size(), path_.string());
  header_len_ = codec.header_len;
  record_len_ = codec.record_len;
  header_date_.assign(dbf_.data() + 1, 3);
  if (count > rows_in_file()) {
    // Perhaps another program is appending: it writes its rows before the count, but the
    // file's size was taken before the count was read. Once no writer holds the header the
    // two agree, or the file is truncated.
    HeaderLock wait(dbf_, HeaderLock::Kind::Shared);
    dbf_.refresh();
    count = le32(dbf_.data() + 4);
    if (count > rows_in_file())
      fail("the record count (" + std::to_string(count) + ") is larger than the file holds (" +
           std::to_string(rows_in_file()) + ")");
  }
  return count;
}

void SharedFile::open_memo(const RecordCodec& codec) {
  bool needs = false;
  for (const auto& f : codec.all) needs = needs || f.memo;
  if (!needs) return;
  memo_.open(path_, codec.version, mode_ != OpenMode::ReadOnly, path_.string());
  memo_.set_shared(mode_ != OpenMode::Exclusive);
}

// Pack, zap and create write a new file and rename it over the old one, and each holds the
// table exclusively (flock) while it does, so a handle that has held its shared flock since it
// opened cannot have been replaced. One opened while another program held the table
// exclusively may have been: that is looked at once, when it first gets its flock, so that
// nothing is written into a file that no longer has a name. An append then goes to the new file
// (opened in place of the old one when its fields are the same); a change of a row is refused,
// since the record numbers the caller holds belong to the old file.
std::optional<std::size_t> SharedFile::check_writable(bool appending, RecordCodec& codec) {
  if (mode_ == OpenMode::ReadOnly) fail("the table is open read-only");
  if (!dbf_.writable()) fail("the file may not be written (read-only file)");
  if (locked_) return std::nullopt;
  if (::flock(dbf_.fd(), LOCK_SH | LOCK_NB) != 0) fail("the table is open exclusively elsewhere");
  if (dbf_.removed()) {
    ::flock(dbf_.fd(), LOCK_UN);  // and asked again at the next write
    return replaced(appending, codec);
  }
  locked_ = true;
  // The same table beside a new memo file (opened between the two renames of a create).
  if (memo_.is_open() && memo_.replaced()) open_memo(codec);
  return std::nullopt;
}

// Our file has no name any more (a link count of 0): another program renamed a new one over it.
// The same fields at the same places: rows appended to the new file mean what the caller meant.
std::optional<std::size_t> SharedFile::replaced(bool appending, RecordCodec& codec) {
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) fail("the table's file was removed by another program since it was opened");
  if (!appending)
    fail("the table was replaced by another program (packed, emptied or created again) since it was "
         "opened, so its record numbers no longer hold; open the table again to change its rows");
  SharedFile fresh;
  fresh.path_ = path_;
  fresh.mode_ = mode_;
  fresh.flush_ = flush_;
  fresh.dbf_.open(path_, true);
  if (!fresh.dbf_.writable()) fail("the table was replaced by another program with a file that may not be written");
  if (::flock(fresh.dbf_.fd(), LOCK_SH | LOCK_NB) != 0)
    fail("the table was replaced by another program, which holds it exclusively");
  fresh.locked_ = true;
  RecordCodec layout;
  const std::size_t count = fresh.read_header(layout);
  if (!codec.same_layout(layout))
    fail("the table was replaced by another program with other fields since it was opened; open the table again");
  fresh.open_memo(layout);
  codec.version = layout.version;
  codec.codepage = layout.codepage;
  codec.flags = layout.flags;
  codec.trailer = layout.trailer;
  dbf_.swap(fresh.dbf_);
  memo_.swap(fresh.memo_);
  header_date_ = fresh.header_date_;
  date_written_ = false;
  locked_ = true;
  return count;
}  // `fresh` closes the old file

std::size_t SharedFile::rows_in_file() const {
  return dbf_.size() > header_len_ ? (dbf_.size() - header_len_) / record_len_ : 0;
}

std::size_t SharedFile::rows_on_disk() {
  const std::size_t n = le32(dbf_.data() + 4);
  if (n > rows_in_file()) dbf_.refresh();
  return std::min(n, rows_in_file());
}

void SharedFile::write_count(std::size_t records) {
  char b[4];
  put_le32(b, static_cast<std::uint32_t>(records));
  dbf_.write(4, b, 4);
}

void SharedFile::write_record_bytes(std::size_t recno, std::size_t offset, const char* bytes, std::size_t n) {
  dbf_.write(header_len_ + (recno - 1) * record_len_ + offset, bytes, n);
  touch_date();
}

void SharedFile::touch_date() {
  if (date_written_) return;
  header_date_ = today_header_bytes();
  dbf_.write(1, header_date_.data(), 3);
  date_written_ = true;
}

void SharedFile::write_flags(unsigned char flags) {
  const char f = static_cast<char>(flags);
  dbf_.write(28, &f, 1);
}

void SharedFile::adopt(int fd) { dbf_.adopt(fd, path_, true); }

}  // namespace tessarine::xbase::detail
