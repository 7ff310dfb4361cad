// The memo file beside a table: texts and binary values of any length in blocks, pointed at by
// the table's memo fields. Three forms are read: .fpt (block size in the header, each memo led
// by its type and length), dBase IV .dbt (a length-led block) and dBase III .dbt (text up to an
// end mark); new memos are written in the file's own form.
//
// Memos of one write are gathered into a Batch with block numbers counted from the batch's
// start; write() then finds the next free block under the file's header lock (read again from
// the file, since another program may have written memos since), writes the blocks and the
// header, and only then fills the records' pointers. A record never points at blocks that are
// not on disk, and two programs never hand out the same blocks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/mapped_file.h"

namespace tessarine::xbase::detail {

enum class MemoKind { None, Fpt, Dbt3, Dbt4 };

// Writes a block number in a record's memo field: 4 bytes, or 10 right-aligned digits
// (blank for no memo).
void put_memo_pointer(char* out, int width, bool binary, std::uint64_t block);

class MemoFile {
 public:
  struct Batch {
    struct Pointer {
      char* out;
      int width;
      bool binary;
      std::uint64_t block;  // from the batch's start
    };
    std::string bytes;
    std::uint64_t blocks = 0;
    std::vector<Pointer> pointers;
  };

  // Opens the memo file of the table file `table` (stem.fpt, else stem.dbt). `owner` prefixes
  // errors about pointers (the table's name). Throws XbaseError when neither file exists.
  void open(const std::filesystem::path& table, unsigned char version, bool writable, std::string owner);
  // Writers take the header lock when the table is open shared (others may write too).
  void set_shared(bool shared) { shared_ = shared; }
  void swap(MemoFile& other) noexcept;
  bool is_open() const { return kind_ != MemoKind::None; }
  MemoKind kind() const { return kind_; }
  const std::filesystem::path& path() const { return path_; }
  std::uint32_t block_size() const { return block_size_; }
  // True when the file no longer has a name (another program renamed a new one over it).
  bool replaced() { return file_.removed(); }

  std::string read(std::uint64_t block) const;
  // Where read(block) finds its bytes: offset into the file and length, checked as read()
  // checks them. Only the .fpt form is answered (the .dbt forms: nothing). fd() is the open
  // file's descriptor.
  std::optional<std::pair<std::uint64_t, std::uint32_t>> locate(std::uint64_t block) const;
  int fd() const { return file_.fd(); }

  // Adds a memo to the batch and notes where its pointer goes; an empty memo needs no block
  // and gets a blank pointer at once.
  void add(Batch& batch, std::string_view data, bool text, char* pointer, int width, bool binary) const;
  void write(Batch& batch);

  // Empties the file (the table was emptied), replacing it as a whole.
  void zap();
  // The bytes of an empty .fpt file.
  static std::string empty_fpt(std::uint32_t block_size);

 private:
  [[noreturn]] void fail(const std::string& what) const;
  [[noreturn]] void fail_past_end(const char* what) const;
  bool covers(std::uint64_t end) const;
  std::uint64_t next_free_block() const;

  mutable MappedFile file_;
  std::filesystem::path path_;
  std::string owner_;
  MemoKind kind_ = MemoKind::None;
  std::uint32_t block_size_ = 512;
  bool shared_ = true;
};

}  // namespace tessarine::xbase::detail
