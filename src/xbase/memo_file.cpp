#include "xbase/memo_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "xbase/byte_order.h"
#include "xbase/header_lock.h"
#include "xbase/table.h"

namespace tessarine::xbase::detail {

namespace fs = std::filesystem;

namespace {



// How far past the end of the file the header's next free block may point. Writers leave the
// last block short, and some reserve a little; a pointer further out is damage, and following
// it would make a huge sparse file (or fail on a file system without them).
constexpr std::uint64_t kHeaderSlack = std::uint64_t(1) << 20;

}  // namespace

void put_memo_pointer(char* out, int width, bool binary, std::uint64_t block) {
  if (binary) {
    put_le32(out, static_cast<std::uint32_t>(block));
    return;
  }
  std::string digits = block ? std::to_string(block) : std::string();
  std::string s(width, ' ');
  if (!digits.empty()) s.replace(width - digits.size(), digits.size(), digits);
  std::memcpy(out, s.data(), width);
}

std::string MemoFile::empty_fpt(std::uint32_t block_size) {
  std::string m(512, '\0');
  const std::uint32_t first = (512 + block_size - 1) / block_size;
  put_be32(m.data(), first);
  m[6] = static_cast<char>(block_size >> 8);
  m[7] = static_cast<char>(block_size & 0xFF);
  return m;
}

void MemoFile::swap(MemoFile& o) noexcept {
  file_.swap(o.file_);
  path_.swap(o.path_);
  owner_.swap(o.owner_);
  std::swap(kind_, o.kind_);
  std::swap(block_size_, o.block_size_);
  std::swap(shared_, o.shared_);
}

void MemoFile::fail(const std::string& what) const { throw XbaseError(owner_ + ": " + what); }

// The file's name is made only for the message: every memo read would make it otherwise.
void MemoFile::fail_past_end(const char* what) const {
  fail(std::string(what) + " past the end of " + path_.filename().string());
}

void MemoFile::open(const fs::path& table, unsigned char version, bool writable, std::string owner) {
  owner_ = std::move(owner);
  const fs::path folder = table.parent_path();
  const std::string stem = table.stem().string();
  fs::path p = find_file(folder, stem + ".fpt");
  std::error_code ec;
  MemoKind kind = MemoKind::Fpt;
  if (!fs::exists(p, ec)) {
    p = find_file(folder, stem + ".dbt");
    if (!fs::exists(p, ec)) fail("the memo file " + stem + ".fpt is missing");
    kind = MemoKind::Dbt3;
  }
  file_.open(p, writable);
  path_ = p;
  kind_ = kind;
  const char* m = file_.data();
  if (kind_ == MemoKind::Fpt) {
    if (file_.size() < 8) fail("the memo file " + p.filename().string() + " is too short");
    block_size_ = static_cast<std::uint32_t>(static_cast<unsigned char>(m[6]) << 8 | static_cast<unsigned char>(m[7]));
    if (block_size_ == 0) block_size_ = 512;
  } else {
    block_size_ = 512;
    if (version == 0x8B || version == 0xCB) {
      if (file_.size() >= 22) {
        std::uint16_t bs = le16(m + 20);
        if (bs >= 64) block_size_ = bs;
      }
      kind_ = MemoKind::Dbt4;
    }
  }
}

// A memo that another program wrote after we mapped the file lies past what we know of it.
bool MemoFile::covers(std::uint64_t end) const {
  if (end <= file_.size()) return true;
  file_.refresh();
  return end <= file_.size();
}

std::string MemoFile::read(std::uint64_t block) const {
  if (block == 0) return {};
  const std::uint64_t off = block * block_size_;
  if (kind_ == MemoKind::Fpt) {
    if (!covers(off + 8)) fail_past_end("memo pointer");
    const std::uint32_t len = be32(file_.data() + off + 4);
    if (!covers(off + 8 + len)) fail_past_end("memo");
    file_.note_read(off, 8 + std::size_t(len));
    return std::string(file_.data() + off + 8, len);
  }
  if (!covers(off + 1)) fail_past_end("memo pointer");
  if (covers(off + 8)) {
    const char* base = file_.data();
    if (static_cast<unsigned char>(base[off]) == 0xFF && static_cast<unsigned char>(base[off + 1]) == 0xFF &&
        base[off + 2] == 0x08 && base[off + 3] == 0) {
      const std::uint32_t len = le32(base + off + 4);
      if (len < 8 || !covers(off + len)) fail_past_end("memo");
      file_.note_read(off, len);
      return std::string(file_.data() + off + 8, len - 8);
    }
  }
  // Text up to the end mark, or to the end of the file.
  const void* end = std::memchr(file_.data() + off, 0x1A, file_.size() - off);
  if (!end) {
    file_.refresh();
    end = std::memchr(file_.data() + off, 0x1A, file_.size() - off);
  }
  const char* start = file_.data() + off;
  const std::size_t len = end ? static_cast<const char*>(end) - start : file_.size() - off;
  file_.note_read(off, len + 1);
  return std::string(start, len);
}

std::optional<std::pair<std::uint64_t, std::uint32_t>> MemoFile::locate(std::uint64_t block) const {
  if (kind_ != MemoKind::Fpt) return std::nullopt;
  if (block == 0) return std::pair<std::uint64_t, std::uint32_t>{0, 0};
  const std::uint64_t off = block * block_size_;
  if (!covers(off + 8)) fail_past_end("memo pointer");
  const std::uint32_t len = be32(file_.data() + off + 4);
  if (!covers(off + 8 + len)) fail_past_end("memo");
  file_.note_read(off, 8);  // the header only: the caller reads the text where it lies
  return std::pair<std::uint64_t, std::uint32_t>{off + 8, len};
}

void MemoFile::add(Batch& batch, std::string_view data, bool text, char* pointer, int width, bool binary) const {
  if (data.empty()) {
    put_memo_pointer(pointer, width, binary, 0);
    return;
  }
  if (kind_ == MemoKind::None) fail("the table has no memo file");
  // Written straight onto the batch: a large append adds tens of thousands of memos.
  std::string& out = batch.bytes;
  const std::size_t start = out.size();
  if (kind_ == MemoKind::Fpt) {
    out.resize(start + 8);
    put_be32(out.data() + start, text ? 1 : 0);
    put_be32(out.data() + start + 4, static_cast<std::uint32_t>(data.size()));
    out += data;
  } else if (kind_ == MemoKind::Dbt4) {
    out += std::string_view("\xFF\xFF\x08\x00", 4);
    out.resize(start + 8);
    put_le32(out.data() + start + 4, static_cast<std::uint32_t>(data.size() + 8));
    out += data;
  } else {
    out += data;
    out += "\x1A\x1A";
  }
  const std::size_t blocks = (out.size() - start + block_size_ - 1) / block_size_;
  out.resize(start + blocks * block_size_, '\0');
  batch.pointers.push_back({pointer, width, binary, batch.blocks});
  batch.blocks += blocks;
  if (batch.blocks > std::numeric_limits<std::uint32_t>::max()) fail("the memo file is full");
}

// The first block that no memo uses: the header's word, unless the file already reaches past it
// (a writer that stopped between its blocks and its header), and never inside the header.
std::uint64_t MemoFile::next_free_block() const {
  const char* m = file_.data();
  const std::uint64_t from_header = file_.size() >= 4 ? (kind_ == MemoKind::Fpt ? be32(m) : le32(m)) : 0;
  // Another program's memos since we last looked lie past what we know of the file.
  if (from_header * block_size_ > file_.size()) file_.refresh();
  const std::size_t size = file_.size();
  if (from_header * block_size_ > size + kHeaderSlack)
    throw XbaseError(path_.string() + ": the memo file is damaged: its header puts the next free block (" +
                     std::to_string(from_header) + ") far past the end of the file (" + std::to_string(size) +
                     " bytes)");
  const std::uint64_t from_size = (size + block_size_ - 1) / block_size_;
  const std::uint64_t first = kind_ == MemoKind::Fpt ? std::max<std::uint64_t>(512 / block_size_, 1) : 1;
  return std::max({from_header, from_size, first});
}

void MemoFile::write(Batch& batch) {
  if (batch.bytes.empty()) return;
  if (!file_.writable()) throw XbaseError(path_.string() + ": the file is open read-only");
  HeaderLock lock(file_.fd(), path_, HeaderLock::Kind::Exclusive, shared_);
  const std::uint64_t first = next_free_block();
  const std::uint64_t next = first + batch.blocks;
  if (next > std::numeric_limits<std::uint32_t>::max()) fail("the memo file is full");
  file_.write(first * block_size_, batch.bytes.data(), batch.bytes.size());
  char head[4];
  if (kind_ == MemoKind::Fpt)
    put_be32(head, static_cast<std::uint32_t>(next));
  else
    put_le32(head, static_cast<std::uint32_t>(next));
  file_.write(0, head, 4);
  lock.release();
  for (const auto& p : batch.pointers) put_memo_pointer(p.out, p.width, p.binary, first + p.block);
  // Emptied, keeping its room for the next slice of a long append.
  batch.bytes.clear();
  batch.pointers.clear();
  batch.blocks = 0;
}

void MemoFile::zap() {
  if (kind_ != MemoKind::Fpt) return;  // .dbt files keep their blocks; new memos follow them
  ReplacementFile fresh(path_, empty_fpt(block_size_), false);
  fresh.commit();
  file_.adopt(fresh.release(), path_, true);
}

}  // namespace tessarine::xbase::detail
