// Two programs writing one table at once (the reader and the navigator on one folder), tables
// replaced under an open handle, damaged memo headers and writers killed half-way. The writers
// are real processes (fork), since the locks work between open files and processes.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/fixture.h"
#include "xbase/mapped_file.h"
#include "xbase/new_ids.h"
#include "xbase/session.h"
#include "xbase/table.h"
#include "xbase/text.h"

using namespace tessarine;
using namespace tessarine::xbase;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Every row's memo says whose row it is, in lengths of one to several blocks.
std::string memo_of(const std::string& who, long n) {
  return who + "-" + std::to_string(n) + "-" + std::string(static_cast<std::size_t>(n % 150), 'x');
}

const char* kCheck = R"PY(
import sys, dbf
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
rows = bad = 0
for rec in t:
    rows += 1
    who, n = rec.who.strip(), int(rec.n)
    if rec.text != '%s-%d-%s' % (who, n, 'x' * (n % 150)):
        bad += 1
t.close()
print(rows, bad)
)PY";

bool have_python_dbf() {
  return std::system((std::string(kPython) + " -c 'import dbf' >/dev/null 2>&1").c_str()) == 0;
}

// "rows bad" as Debian's python3-dbf reads the table.
std::string python_check(support::TempLibrary& lib, const fs::path& table) {
  const std::string script = lib.file("check.py", kCheck).string();
  std::string out;
  FILE* p = ::popen((std::string(kPython) + " '" + script + "' '" + table.string() + "' 2>&1").c_str(), "r");
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

using support::spawn;
using support::wait_for;

const std::vector<support::Field> kFields = {{"who", 'C', 4}, {"n", 'N', 6}, {"text", 'M'}};

// Rows by (who, n), each checked against its memo; a row seen twice or with another's memo fails.
std::map<std::string, std::set<long>> rows_by_writer(const Table& t) {
  std::map<std::string, std::set<long>> seen;
  for (std::size_t r = 1; r <= t.record_count(); ++r) {
    const std::string who = trim(t.get(r, "who").text());
    const long n = static_cast<long>(t.get(r, "n").number());
    EXPECT_EQ(t.get(r, "text").text(), memo_of(who, n)) << "record " << r;
    EXPECT_TRUE(seen[who].insert(n).second) << who << " " << n << " twice";
  }
  return seen;
}

}  // namespace

TEST(SharedWrites, FourProgramsAppendingAtOnceLoseNothing) {
  support::TempLibrary lib;
  const fs::path path = lib.table("shared", kFields);
  auto reader = Table::open(path);  // open before, reading after: it must see every row
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  auto wait_go = [&] {
    ::close(go[1]);
    char c;
    while (::read(go[0], &c, 1) > 0) {
    }
  };
  std::vector<pid_t> children;
  for (const char* who : {"A", "B"})
    children.push_back(spawn([&, who] {
      auto t = Table::open(path);
      std::vector<std::vector<Value>> rows;
      for (long n = 1; n <= 20000; ++n) rows.push_back({who, static_cast<double>(n), memo_of(who, n)});
      wait_go();
      t->append_rows(rows);
    }));
  for (const char* who : {"C", "D"})
    children.push_back(spawn([&, who] {
      Session s(lib.folder());
      WorkArea& w = s.use("shared");
      wait_go();
      for (long n = 1; n <= 2000; ++n) {
        w.append_blank();
        w.replace("who", who);
        w.replace("n", static_cast<double>(n));
        w.replace("text", memo_of(who, n));
      }
    }));
  ::close(go[0]);
  ::close(go[1]);  // all start together
  // Opening while they write never fails, and never shows a row before its memo is there.
  for (int i = 0; i < 100; ++i) {
    auto t = Table::open(path);
    if (t->record_count() > 0) t->get(t->record_count(), "text");
  }
  for (pid_t c : children) EXPECT_EQ(wait_for(c), 0);

  EXPECT_TRUE(reader->refresh());
  ASSERT_EQ(reader->record_count(), 44000u);
  auto seen = rows_by_writer(*reader);
  for (const char* who : {"A", "B"}) EXPECT_EQ(seen[who].size(), 20000u) << who;
  for (const char* who : {"C", "D"}) EXPECT_EQ(seen[who].size(), 2000u) << who;
  if (have_python_dbf()) EXPECT_EQ(python_check(lib, path), "44000 0\n");
}

// A handle opened while another program held the table exclusively, which then replaced it.
TEST(SharedWrites, LateWriterAfterTheTableWasReplaced) {
  struct Case {
    const char* what;
    std::function<void(std::shared_ptr<Table>&, const fs::path&)> replace;
    std::size_t rows_after;  // rows of the new file
    bool same_fields;
  };
  const Case cases[] = {
      {"pack", [](auto& ex, auto&) { ex->pack(); }, 2, true},
      {"zap", [](auto& ex, auto&) { ex->zap(); }, 0, true},
      {"create", [](auto& ex, auto& p) { ex.reset(); Table::create(p, support::TempLibrary::defs(kFields)); }, 0, true},
      {"create with other fields",
       [](auto& ex, auto& p) { ex.reset(); Table::create(p, {{"other", FieldType::Character, 3, 0}}); }, 0, false},
      // A scratch table's files skip the flush to disk only: another program sees them as it
      // sees any table's.
      {"pack of a scratch table", [](auto& ex, auto&) { ex->set_durability(Durability::Scratch); ex->pack(); }, 2, true},
      {"zap of a scratch table", [](auto& ex, auto&) { ex->set_durability(Durability::Scratch); ex->zap(); }, 0, true},
      {"create as a scratch table",
       [](auto& ex, auto& p) { ex.reset(); Table::create(p, support::TempLibrary::defs(kFields), Durability::Scratch); },
       0, true},
  };
  for (const auto& c : cases) {
    support::TempLibrary lib;
    const fs::path path = lib.table("t", kFields, {{"A", 1, memo_of("A", 1)}, {"A", 2, memo_of("A", 2)},
                                                   {"A", 3, memo_of("A", 3)}}, {2});
    auto ex = Table::open(path, OpenMode::Exclusive);
    auto late = Table::open(path);
    c.replace(ex, path);
    ex.reset();
    try {
      late->put(1, "n", 99);
      ADD_FAILURE() << c.what << ": a row of the old file was changed";
    } catch (const XbaseError& e) {
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("replaced"), std::string::npos) << e.what();
    }
    if (c.same_fields) {
      late->append_rows({{"L", 7, memo_of("L", 7)}});  // goes to the new file
      EXPECT_EQ(late->record_count(), c.rows_after + 1) << c.what;
      auto now = Table::open(path);
      ASSERT_EQ(now->record_count(), c.rows_after + 1) << c.what;
      EXPECT_EQ(now->get(c.rows_after + 1, "text").text(), memo_of("L", 7)) << c.what;
    } else {
      EXPECT_THROW(late->append_rows({{"L", 7, "x"}}), XbaseError) << c.what;
      EXPECT_EQ(Table::open(path)->record_count(), 0u) << c.what;
    }
  }
  // Opened between the two renames of a create (the new table held exclusively, the old memo
  // file still in place): its memos go to the new memo file.
  support::TempLibrary lib;
  const fs::path path = lib.table("t", kFields, {{"A", 1, memo_of("A", 1)}});
  auto ex = Table::open(path, OpenMode::Exclusive);
  auto late = Table::open(path);
  Table::create(lib.path("new.dbf"), support::TempLibrary::defs(kFields));
  fs::rename(lib.path("new.fpt"), lib.path("t.fpt"));
  ex.reset();
  late->put(1, "text", "into the new memo file");
  EXPECT_EQ(Table::open(path)->get(1, "text").text(), "into the new memo file");
}

TEST(SharedWrites, DamagedMemoHeaderIsAnErrorNamingTheFile) {
  support::TempLibrary lib;
  const fs::path path = lib.table("t", kFields, {{"A", 1, memo_of("A", 1)}});
  const fs::path fpt = lib.path("t.fpt");
  {
    std::fstream f(fpt, std::ios::in | std::ios::out | std::ios::binary);
    f.write("\x7F\xFF\xFF\xF0", 4);  // next free block, big-endian: 2 billion blocks of 64 bytes
  }
  const auto size = fs::file_size(fpt);
  auto t = Table::open(path);
  EXPECT_EQ(t->get(1, "text").text(), memo_of("A", 1));  // reading goes on
  for (auto write : std::vector<std::function<void()>>{
           [&] { t->put(1, "text", "new text"); }, [&] { t->append_rows({{"B", 2, "new text"}}); }}) {
    try {
      write();
      ADD_FAILURE() << "no error";
    } catch (const XbaseError& e) {
      EXPECT_NE(std::string(e.what()).find(fpt.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("damaged"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(fs::file_size(fpt), size);
  EXPECT_EQ(Table::open(path)->record_count(), 1u);
  EXPECT_EQ(t->get(1, "text").text(), memo_of("A", 1));
}

// The mapping of a table that another program made far larger cannot grow (no address space
// left): the handle goes on with the rows it has, and takes in the rest once it can.
TEST(SharedWrites, MappingThatCannotGrowLeavesTheHandleUsable) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit and the address sanitizer's shadow memory do not mix";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "an address-space limit and the address sanitizer's shadow memory do not mix";
#endif
#endif
  support::TempLibrary lib;
  const fs::path path = lib.table("t", {{"wide", 'C', 250}}, {{"first"}});
  const pid_t child = spawn([&] {
    auto reader = Table::open(path);
    {
      auto writer = Table::open(path);
      writer->append_rows(std::vector<std::vector<Value>>(100000, {Value("more")}));  // 25 MB
    }
    rlimit old{};
    ::getrlimit(RLIMIT_AS, &old);
    rlimit tight = old;
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    tight.rlim_cur = pages * static_cast<unsigned long>(::sysconf(_SC_PAGESIZE)) + (4ul << 20);
    ::setrlimit(RLIMIT_AS, &tight);
    reader->refresh();
    const bool kept = reader->record_count() < 100001 && trim(reader->get(1, "wide").text()) == "first";
    ::setrlimit(RLIMIT_AS, &old);
    reader->refresh();
    if (!kept || reader->record_count() != 100001 || trim(reader->get(100001, "wide").text()) != "more")
      throw std::runtime_error("the handle lost its rows");
  });
  EXPECT_EQ(wait_for(child), 0);
}

// A writer killed between rows, and a file with half a row after its last counted one.
// A writer killed half-way: one appending row by row to a shared table, and one filling a table
// it made and holds exclusively (no header locks) in pieces of many rows.
TEST(SharedWrites, KilledAppendLeavesNoHalfRow) {
  struct Case {
    const char* what;
    bool makes_table;
    std::function<void(const fs::path&)> write;  // appends rows n = 1, 2, ... until killed
  };
  const Case cases[] = {
      {"shared, row by row", false,
       [](const fs::path& path) {
         auto t = Table::open(path);
         for (long n = 1;; ++n) t->append_rows({{"K", static_cast<double>(n), memo_of("K", n)}});
       }},
      {"made exclusively, in pieces", true,
       [](const fs::path& path) {
         auto t = Table::create(path, support::TempLibrary::defs(kFields), Durability::Flushed, OpenMode::Exclusive);
         for (long n = 1;;) {
           std::vector<std::vector<Value>> piece;
           for (int i = 0; i < 97; ++i, ++n) piece.push_back({"K", static_cast<double>(n), memo_of("K", n)});
           t->append_rows(piece);
         }
       }},
  };
  for (const auto& c : cases) {
    support::TempLibrary lib;
    const fs::path path = c.makes_table ? lib.path("t.dbf") : lib.table("t", kFields);
    const pid_t child = spawn([&] { c.write(path); });
    std::shared_ptr<Table> watch;
    while (!watch || watch->record_count() < 500) {
      ASSERT_EQ(::waitpid(child, nullptr, WNOHANG), 0) << c.what << ": the writer stopped by itself";
      ::usleep(1000);
      try {
        if (!watch) watch = Table::open(path);  // a table being made is opened once it is whole
        watch->refresh();
      } catch (const XbaseError&) {
        watch.reset();
      }
    }
    ::kill(child, SIGKILL);
    wait_for(child);
    watch.reset();

    // Half a row after the counted ones (in place of the end mark), as a write cut short leaves it.
    const auto end = fs::file_size(path);
    fs::resize_file(path, end - 1);
    {
      std::ofstream f(path, std::ios::binary | std::ios::app);
      f << "  K   9";
    }
    auto t = Table::open(path);
    const std::size_t count = t->record_count();
    for (std::size_t r = 1; r <= count; ++r) {
      ASSERT_EQ(t->get(r, "n").number(), static_cast<double>(r)) << c.what;
      ASSERT_EQ(t->get(r, "text").text(), memo_of("K", static_cast<long>(r))) << c.what;
    }
    t->append_rows({{"K", static_cast<double>(count + 1), memo_of("K", static_cast<long>(count + 1))}});
    auto again = Table::open(path);
    ASSERT_EQ(again->record_count(), count + 1) << c.what;
    EXPECT_EQ(again->get(count + 1, "text").text(), memo_of("K", static_cast<long>(count + 1))) << c.what;
    if (have_python_dbf()) {
      EXPECT_EQ(python_check(lib, path), std::to_string(count + 1) + " 0\n") << c.what;
    }
  }
}

// A table made to be filled by one program is held exclusively from the moment it has its name:
// others may read what it has written, but neither write it nor open it exclusively.
TEST(SharedWrites, TableMadeExclusivelyIsHeldFromItsMaking) {
  support::TempLibrary lib;
  const fs::path path = lib.path("made.dbf");
  EXPECT_THROW(Table::create(path, support::TempLibrary::defs(kFields), Durability::Flushed, OpenMode::ReadOnly),
               XbaseError);
  auto made = Table::create(path, support::TempLibrary::defs(kFields), Durability::Flushed, OpenMode::Exclusive);
  EXPECT_EQ(made->mode(), OpenMode::Exclusive);
  made->append_rows({{"A", 1, memo_of("A", 1)}, {"A", 2, memo_of("A", 2)}});
  EXPECT_THROW(Table::open(path, OpenMode::Exclusive), XbaseError);
  auto other = Table::open(path);
  EXPECT_EQ(other->record_count(), 2u);
  EXPECT_EQ(other->get(2, "text").text(), memo_of("A", 2));
  EXPECT_THROW(other->append_rows({{"B", 1, "x"}}), XbaseError);
  EXPECT_THROW(other->put(1, "n", 5), XbaseError);
  made->add_tag("n", "n");
  made.reset();
  other.reset();
  auto again = Table::open(path, OpenMode::Exclusive);
  EXPECT_EQ(again->record_count(), 2u);
  EXPECT_EQ(again->tag_order("n"), (std::vector<std::size_t>{1, 2}));
  if (have_python_dbf()) {
    EXPECT_EQ(python_check(lib, path), "2 0\n");
  }
}

// New ids as the largest plus one, made by programs that each opened the table before the
// others wrote: one row at a time and in batches (a base read once, then base + 1, + 2, ...).
TEST(SharedWrites, ProgramsMakingNewIdsAtOnceNeverShareOne) {
  support::TempLibrary lib;
  const fs::path path = lib.table("ids", {{"id", 'N', 8}, {"who", 'C', 4}, {"text", 'M'}});
  constexpr int kPrograms = 4, kRounds = 200, kBatch = 3;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kPrograms; ++p)
    children.push_back(spawn([&, p] {
      auto t = Table::open(path);
      t->record_count();
      char c;
      if (::read(go[0], &c, 1) != 1) throw std::runtime_error("no start");
      const std::string who = "P" + std::to_string(p);
      for (int round = 0; round < kRounds; ++round) {
        if (round % 5 == 4) {
          with_largest_id(*t, "id", [&](long long base) {
            for (int i = 1; i <= kBatch; ++i) t->append_rows({{Value(base + i), Value(who), Value(who)}});
          });
        } else {
          append_with_new_id(*t, "id", {Value(), Value(who), Value(who)});
        }
      }
    }));
  ::close(go[0]);
  const std::string start(kPrograms, 'g');
  ASSERT_EQ(::write(go[1], start.data(), start.size()), static_cast<ssize_t>(start.size()));
  ::close(go[1]);
  for (pid_t c : children) EXPECT_EQ(wait_for(c), 0);

  auto t = Table::open(path);
  const std::size_t expected = kPrograms * (kRounds / 5 * (4 + kBatch));
  ASSERT_EQ(t->record_count(), expected);
  std::set<long long> ids;
  for (std::size_t r = 1; r <= t->record_count(); ++r) {
    const long long id = t->get(r, "id").integer();
    EXPECT_TRUE(ids.insert(id).second) << "id " << id << " twice";
    EXPECT_EQ(t->get(r, "text").text(), trim(t->get(r, "who").text())) << "record " << r;
  }
  EXPECT_EQ(*ids.begin(), 1);
  EXPECT_EQ(*ids.rbegin(), static_cast<long long>(expected));
}

// A handle opened while another program held the table to pack it takes its new id from the
// packed file: the old one still shows the packed-away row and misses the row added since.
TEST(SharedWrites, NewIdAfterAnotherProgramPackedTheTable) {
  support::TempLibrary lib;
  const fs::path path = lib.table("ids", {{"id", 'N', 8}}, {{1}, {2}, {3}, {4}, {5}});
  int held[2], opened[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(opened), 0);
  const pid_t child = spawn([&] {
    char c = 'h';
    {
      auto t = Table::open(path, OpenMode::Exclusive);
      if (::write(held[1], &c, 1) != 1 || ::read(opened[0], &c, 1) != 1) throw std::runtime_error("no turn");
      t->set_deleted(3, true);
      t->pack();
    }
    auto t = Table::open(path);
    if (append_with_new_id(*t, "id", {}).id != 6) throw std::runtime_error("the packed table's new id is not 6");
  });
  char c;
  ASSERT_EQ(::read(held[0], &c, 1), 1);
  auto stale = Table::open(path);
  ASSERT_EQ(stale->record_count(), 5u);
  ASSERT_EQ(::write(opened[1], &c, 1), 1);
  ASSERT_EQ(wait_for(child), 0);
  const NewRow made = append_with_new_id(*stale, "id", {});
  EXPECT_EQ(made.id, 7);
  EXPECT_EQ(made.recno, 6u);
  auto t = Table::open(path);
  std::vector<long long> ids;
  for (std::size_t r = 1; r <= t->record_count(); ++r) ids.push_back(t->get(r, "id").integer());
  EXPECT_EQ(ids, (std::vector<long long>{1, 2, 4, 5, 6, 7}));
  for (int fd : {held[0], held[1], opened[0], opened[1]}) ::close(fd);
}

TEST(SharedWrites, StaleTemporariesOfKilledWritesAreRemovedAndNothingElse) {
  support::TempLibrary lib;
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(30);
  const struct {
    const char* name;
    bool aged;
    bool removed;
  } cases[] = {
      {"t.dbf.Ab3xZ9.tmp", true, true},      // a table's, left by a killed pack
      {"T.CDX.q1W2e3.tmp", true, true},      // an index file's, in upper case
      {"t.fpt.zzzzzz.tmp", true, true},      // a memo file's
      {"linkpar.search.k8Pq2W.tmp", true, true},  // the paragraph search file's, left by a killed save
      {"t.dbf.Qw12Er.tmp", false, false},    // too fresh: perhaps being made this moment
      {"t.dbf.tmp", true, false},            // not a name the engine makes
      {"t.dbf.Ab-xZ9.tmp", true, false},
      {"t.dbf.Ab3xZ9.tmp.bak", true, false},
      {"notes.txt.Ab3xZ9.tmp", true, false},  // beside a file that is not the engine's
      {"dbf.Ab3xZ9.tmp", true, false},
  };
  for (const auto& c : cases) {
    lib.file(c.name, "x");
    if (c.aged) fs::last_write_time(lib.path(c.name), old);
  }
  fs::create_directory(lib.path("u.dbf.Ab3xZ9.tmp"));
  fs::last_write_time(lib.path("u.dbf.Ab3xZ9.tmp"), old);
  // One being written now, by a writer that has been at it for a while: its lock keeps it.
  std::optional<detail::ReplacementFile> live;
  live.emplace(lib.path("w.dbf"), "bytes", false);
  fs::path live_name;
  for (const auto& e : fs::directory_iterator(lib.folder()))
    if (e.path().filename().string().rfind("w.dbf.", 0) == 0) live_name = e.path();
  ASSERT_FALSE(live_name.empty());
  fs::last_write_time(live_name, old);

  EXPECT_EQ(remove_stale_temporaries(lib.folder()), 4u);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(lib.path(c.name)), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_directory(lib.path("u.dbf.Ab3xZ9.tmp")));
  EXPECT_TRUE(fs::exists(live_name));
  live->commit();  // and the write it belongs to still succeeds
  EXPECT_TRUE(fs::exists(lib.path("w.dbf")));
}
