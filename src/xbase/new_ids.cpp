#include "xbase/new_ids.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tessarine::xbase {

NewIdsHold::NewIdsHold(Table& t) {
  if (t.in_memory() || t.mode() == OpenMode::Exclusive) return;
  // An append of nothing asks what an append asks (the table may be written, it is not held
  // exclusively elsewhere) and keeps the handle on the file that bears the table's name: one
  // that another program has replaced since it was opened moves to the new file first. From
  // then on no pack or re-creation can replace it while this handle is open.
  t.append_rows({});
  const std::filesystem::path& path = t.path();
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) throw XbaseError(path.string() + ": cannot open the table to add rows (" + std::strerror(errno) + ")");
  try {
    struct stat st {};
    const auto state = t.file_state();
    if (::fstat(fd_, &st) != 0 || !state || state->inode != static_cast<std::uint64_t>(st.st_ino) ||
        state->device != static_cast<std::uint64_t>(st.st_dev))
      throw XbaseError(path.string() + ": the table was replaced by another program while rows were being added; "
                       "try again");
    lock_.emplace(fd_, path, detail::HeaderLock::Kind::Exclusive, true, detail::HeaderLock::kNewIdsOffset);
    t.refresh();
  } catch (...) {
    lock_.reset();
    ::close(fd_);
    throw;
  }
}

NewIdsHold::~NewIdsHold() {
  lock_.reset();  // before the descriptor closes, while its number is still ours
  if (fd_ >= 0) ::close(fd_);
}

NewRow append_with_new_id(Table& t, std::string_view id_field, std::vector<Value> row) {
  const int f = field_of(t, id_field);
  return with_largest_id(t, id_field, [&](long long largest) {
    NewRow made;
    made.id = largest + 1;
    if (row.size() <= static_cast<std::size_t>(f)) row.resize(static_cast<std::size_t>(f) + 1);
    row[static_cast<std::size_t>(f)] = Value(made.id);
    t.append_rows({row});
    made.recno = t.record_count();
    return made;
  });
}

}  // namespace tessarine::xbase
