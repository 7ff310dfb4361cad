// The change log beside a table: the rows that writes through any handle note there since a
// reader's mark, and the marks that stop holding.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "support/fixture.h"
#include "xbase/change_log.h"
#include "xbase/table.h"

using namespace tessarine;
using namespace tessarine::xbase;

namespace {

using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

std::filesystem::path small_table(support::TempLibrary& lib) {
  support::Rows rows;
  for (int i = 0; i < 10; ++i) rows.push_back({Value("row " + std::to_string(i)), Value("text")});
  return lib.table("paras", {{"name", 'C', 20}, {"txt", 'M', 0}}, rows);
}

TEST(ChangeLog, TellsTheRowsThatEveryWriteSinceAMarkTouched) {
  support::TempLibrary lib;
  const std::filesystem::path path = small_table(lib);
  std::shared_ptr<Table> t = Table::open(path);

  // Without a log a mark holds only while nothing is written.
  const std::optional<WriteMark> bare = t->write_mark(false);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->log, 0u);
  ASSERT_TRUE(t->rows_written_since(*bare));
  EXPECT_FALSE(std::filesystem::exists(detail::ChangeLog::path_of(path)));

  const std::optional<WriteMark> mark = t->write_mark(true);
  ASSERT_TRUE(mark);
  EXPECT_NE(mark->log, 0u);
  t->put(3, "name", Value("changed"));
  t->set_deleted(5, true);
  t->append_rows({{Value("new"), Value("a memo")}, {Value("newer"), Value("")}});
  t->put(4, "txt", Value("a memo of its own"));
  // Another handle (another program's, say) notes its writes too.
  Table::open(path)->put(7, "name", Value("by another"));

  const std::optional<RowsWritten> written = t->rows_written_since(*mark);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->ranges, (Ranges{{3, 3}, {5, 5}, {11, 12}, {4, 4}, {7, 7}}));
  const std::optional<RowsWritten> then = t->rows_written_since(written->now);
  ASSERT_TRUE(then);
  EXPECT_TRUE(then->ranges.empty());
  EXPECT_FALSE(t->rows_written_since(*bare)) << "written since, with no log at the mark";
}

// A writer that looked for the log before a reader made it and wrote after the reader took its
// mark: the log is emptied, no mark of it holds and nothing more is noted in it, until a
// reader's next mark makes it anew.
TEST(ChangeLog, AWriteBegunBeforeTheLogWasMadeBreaksTheMarksOfIt) {
  support::TempLibrary lib;
  const std::filesystem::path path = small_table(lib);
  std::shared_ptr<Table> t = Table::open(path);
  detail::ChangeLog writer;
  ASSERT_FALSE(writer.present(path));
  const std::optional<WriteMark> mark = t->write_mark(true);
  ASSERT_TRUE(mark);
  writer.unnoted(path);
  EXPECT_FALSE(t->rows_written_since(*mark));
  t->put(2, "name", Value("into a log not to be trusted"));
  EXPECT_EQ(std::filesystem::file_size(detail::ChangeLog::path_of(path)), 0u) << "nothing noted in it";

  const std::optional<WriteMark> next = t->write_mark(true);
  ASSERT_TRUE(next);
  EXPECT_NE(next->log, mark->log);
  t->put(1, "name", Value("noted"));
  const std::optional<RowsWritten> written = t->rows_written_since(*next);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->ranges, (Ranges{{1, 1}}));
}

}  // namespace
