// Tables keep their compound index file: tags written with the table are read back from the
// file (no sort), stay correct through every kind of write, and agree with an implementation
// of the format that no one here wrote (Debian's Perl XBase).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/fixture.h"
#include "support/page_text.h"
#include "xbase/cdx_file.h"
#include "xbase/session.h"
#include "xbase/table.h"
#include "xbase/text.h"

using namespace tessarine;
using namespace tessarine::xbase;
namespace fs = std::filesystem;

namespace {

// Debian's own interpreter, for which the XBase modules are installed.
constexpr const char* kPerl = "/usr/bin/perl";

using support::slurp;
using support::spit;
std::string run(const std::string& command) {
  std::string out;
  FILE* f = ::popen(command.c_str(), "r");
  if (!f) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  ::pclose(f);
  return out;
}

// Collects what the engine reports about index files while it lives.
struct Reports {
  std::vector<std::string> lines;
  Reports() {
    set_index_reporter([this](const std::string& m) { lines.push_back(m); });
  }
  ~Reports() {
    set_index_reporter(nullptr);
  }
};

std::vector<std::size_t> order_of(const Table& t, std::string_view tag) { return t.tag_order(tag); }

// The record numbers of a tag in the order Perl's XBase reads them from the index file.
std::vector<std::size_t> perl_order(const fs::path& index, const std::string& tag, const char* type = "num") {
  const std::string out =
      // -X: without its warnings (it re-encodes each page it reads, and warns when its own
      // encoding of a full page with repeated keys would not fit), which would land among the keys.
      run(std::string(kPerl) + " -X /usr/bin/index_dump --type=" + type + " '" + index.string() + "' " + tag + " 2>&1");
  std::istringstream lines(out);
  std::vector<std::size_t> recnos;
  for (std::string line; std::getline(lines, line);) {
    const auto space = line.rfind(' ');
    if (space == std::string::npos) {
      ADD_FAILURE() << "index_dump: " << out.substr(0, 300);
      break;
    }
    recnos.push_back(std::stoul(line.substr(space + 1)));
  }
  return recnos;
}

// The order a tag must have, built by sorting the rows of a copy that has no index file.
std::vector<std::size_t> sorted_order(const fs::path& dbf, const TagDef& def) {
  support::TempLibrary other;
  const fs::path copy = other.folder() / dbf.filename();
  fs::copy_file(dbf, copy);
  for (const char* memo : {".fpt", ".FPT"}) {
    fs::path m = dbf;
    m.replace_extension(memo);
    if (fs::exists(m)) fs::copy_file(m, other.folder() / m.filename());
  }
  Reports quiet;  // the copy's header names an index file that is not there
  auto t = Table::open(copy, OpenMode::ReadOnly);  // read-only: the tag stays in memory
  TagDef d = def;
  t->add_tag(d);
  return t->tag_order(d.name);
}

// Every tag of the index file, read from the file by a fresh open, has the order that sorting
// the rows gives.
void expect_index_fits_rows(const fs::path& dbf) {
  auto t = Table::open(dbf, OpenMode::ReadOnly);
  ASSERT_FALSE(t->index_path().empty()) << dbf;
  const auto before = Table::tags_built_in_memory();
  std::vector<std::vector<std::size_t>> from_file;
  for (const TagDef& d : t->tags()) from_file.push_back(order_of(*t, d.name));
  EXPECT_EQ(Table::tags_built_in_memory(), before) << "a tag was sorted, not read";
  for (std::size_t i = 0; i < from_file.size(); ++i)
    EXPECT_EQ(from_file[i], sorted_order(dbf, t->tags()[i])) << "tag " << t->tags()[i].name;
}

const std::vector<support::Field> kBooks = {
    {"id", 'N', 8}, {"title", 'C', 20}, {"issued", 'D'}, {"canon", 'L'}, {"price", 'N', 8, 2}, {"note", 'M'}};

support::Rows books() {
  return {{3, "genesis", Date{1999, 5, 1}, true, 12.5, "a"},
          {1, "Exodus", Date{2001, 1, 31}, false, -2.0, ""},
          {2, "leviticus", Date{}, true, 0.0, "b"},
          {10, "Numbers", Date{1950, 12, 24}, false, 1e5, ""},
          {-4, "exodus", Date{2001, 1, 30}, true, 3.25, "c"},
          {2, "Deuteronomy", Date{1999, 5, 1}, false, 12.5, ""}};
}

TagDef tag(std::string name, std::string expression, std::string condition = {}, bool descending = false) {
  TagDef d;
  d.name = std::move(name);
  d.expression = std::move(expression);
  d.condition = std::move(condition);
  d.descending = descending;
  return d;
}

// The books table with a tag on its id, in its index file.
fs::path books_with_id_tag(support::TempLibrary& lib) {
  const auto path = lib.table("books", kBooks, books());
  Table::open(path)->add_tag("id", "id");
  return path;
}

}  // namespace

TEST(IndexFile, EveryKeyTypeAndExpressionIsReadBackInOrder) {
  support::TempLibrary lib;
  const auto path = lib.table("books", kBooks, books(), {4});
  const std::vector<TagDef> tags = {
      tag("id", "ID"),
      tag("title", "TITLE"),
      tag("utitle", "UPPER(TITLE)"),
      tag("issued", "ISSUED"),
      tag("canon", "CANON"),
      tag("price", "PRICE"),
      tag("idtitle", "STR(ID,5)+UPPER(TITLE)"),
      tag("dated", "DTOS(ISSUED)+TITLE"),
      tag("iddown", "ID", "", true),
      tag("titledown", "UPPER(TITLE)", "", true),
      tag("live", "ID", "!DELETED()"),
      tag("dear", "TITLE", "PRICE > 10 .AND. .NOT. CANON"),
  };
  {
    auto t = Table::open(path);
    for (const auto& d : tags) t->add_tag(d);
    EXPECT_EQ(t->index_path(), lib.folder() / "books.cdx");
  }
  expect_index_fits_rows(path);

  auto t = Table::open(path);
  EXPECT_EQ(t->tags().size(), tags.size());
  EXPECT_EQ(order_of(*t, "iddown"), (std::vector<std::size_t>{4, 1, 3, 6, 2, 5}));  // equal ids in record order
  EXPECT_EQ(order_of(*t, "live"), (std::vector<std::size_t>{5, 2, 3, 6, 1}));
  EXPECT_EQ(order_of(*t, "dear"), (std::vector<std::size_t>{6, 4}));  // 4 is deleted, not left out
  EXPECT_TRUE(t->tag_descending("iddown"));

  // Seeks on tags read from the file, each key type.
  Session s(lib.folder());
  auto& a = s.use("books");
  const struct {
    const char* tag;
    Value key;
    std::size_t recno;  // 0: not found
  } seeks[] = {
      {"id", Value(2), 3},          {"id", Value(7), 0},           {"title", Value("Exo"), 2},
      {"utitle", Value("EXODUS"), 2}, {"utitle", Value("exodus"), 0}, {"issued", Value(Date{2001, 1, 30}), 5},
      {"canon", Value(true), 1},    {"price", Value(12.5), 1},     {"idtitle", Value("    2DEU"), 6},
      {"iddown", Value(2), 3},      {"iddown", Value(-4), 5},      {"iddown", Value(5), 0},
      {"titledown", Value("LEV"), 3}, {"titledown", Value("EXODUS"), 2}, {"live", Value(10), 0},
  };
  for (const auto& c : seeks) {
    a.set_order(c.tag);
    EXPECT_EQ(a.seek(c.key), c.recno != 0) << c.tag << " " << c.key.text();
    if (c.recno) EXPECT_EQ(a.recno(), c.recno) << c.tag << " " << c.key.text();
  }
}

TEST(IndexFile, EveryWriteKeepsEveryTagCorrect) {
  // By a writer that holds every tag's order, and by a fresh one for each write, which changes
  // the tags down the file's tree.
  for (const bool fresh : {false, true}) {
    SCOPED_TRACE(fresh ? "a fresh writer for each write" : "one writer");
    support::TempLibrary lib;
    const auto path = lib.table("books", kBooks, books());
    auto t = Table::open(path, OpenMode::Exclusive);
    for (const auto& d : {tag("id", "ID"), tag("utitle", "UPPER(TITLE)"), tag("live", "TITLE", "!DELETED()"),
                          tag("down", "ISSUED", "", true)})
      t->add_tag(d);
    const struct {
      const char* what;
      std::function<void(Table&)> write;
    } writes[] = {
        {"append", [](Table& x) { x.append_rows({{7, "Joshua", Date{2000, 2, 2}}, {0, "aaa"}}); }},
        {"append blank", [](Table& x) { x.append_blank(); }},
        {"replace a key", [](Table& x) { x.put(2, "title", Value("zechariah")); }},
        {"replace a number key", [](Table& x) { x.put(1, "id", Value(-100)); }},
        {"replace no key", [](Table& x) { x.put(3, "note", Value("a longer memo")); }},
        {"delete", [](Table& x) { x.set_deleted(3, true); x.set_deleted(5, true); }},
        {"recall", [](Table& x) { x.set_deleted(5, false); }},
        {"pack", [](Table& x) { x.pack(); }},
        {"append after pack", [](Table& x) { x.append_rows({{8, "Judges"}}); }},
        {"zap", [](Table& x) { x.zap(); }},
        {"append after zap", [](Table& x) { x.append_rows({{9, "Ruth"}, {1, "Kings"}}); }},
    };
    for (const auto& w : writes) {
      SCOPED_TRACE(w.what);
      if (fresh) {
        t.reset();
        t = Table::open(path, OpenMode::Exclusive);
      }
      w.write(*t);
      expect_index_fits_rows(path);
      // The writer's own tags agree with the file too.
      auto reader = Table::open(path, OpenMode::ReadOnly);
      for (const auto& d : t->tags()) EXPECT_EQ(order_of(*t, d.name), order_of(*reader, d.name)) << d.name;
    }
  }
}

TEST(IndexFile, TwoHandlesWritingInTurnLeaveAFileThatFitsEveryRow) {
  // As the reader and the navigator on one folder: each rewrites the index after the other.
  support::TempLibrary lib;
  const auto path = lib.table("books", kBooks, books());
  auto first = Table::open(path);
  first->add_tag("id", "id");
  first->add_tag(tag("utitle", "UPPER(TITLE)"));
  auto second = Table::open(path);
  first->append_rows({{50, "from the first"}});
  second->append_rows({{-50, "from the second"}});
  first->put(2, "id", Value(500));
  second->append_blank();
  expect_index_fits_rows(path);
  EXPECT_EQ(Table::open(path, OpenMode::ReadOnly)->tag_order("id").front(), 8u);
}

// Tags added together go into the index file in one write, and read back as tags added one by
// one do; a tag that cannot be made adds none of them.
TEST(IndexFile, TagsAddedTogetherAreWrittenOnceAndAnyBadOneAddsNone) {
  support::TempLibrary lib;
  const auto together = lib.table("together", kBooks, books());
  const auto apart = lib.table("apart", kBooks, books());
  {
    auto t = Table::open(together);
    EXPECT_THROW(t->add_tags({tag("id", "id"), tag("bad", "nosuch")}), XbaseError);
    EXPECT_FALSE(t->has_tag("id"));
    EXPECT_FALSE(fs::exists(lib.folder() / "together.cdx"));
    t->add_tags({tag("id", "id"), tag("title", "upper(title)"), tag("price", "price", "", true)});
    auto u = Table::open(apart);
    for (const auto& d : {tag("id", "id"), tag("title", "upper(title)"), tag("price", "price", "", true)}) u->add_tag(d);
  }
  EXPECT_LT(cdx::version_on_disk(lib.folder() / "together.cdx"), cdx::version_on_disk(lib.folder() / "apart.cdx"));
  expect_index_fits_rows(together);
  auto t = Table::open(together, OpenMode::ReadOnly);
  auto u = Table::open(apart, OpenMode::ReadOnly);
  ASSERT_EQ(t->tags().size(), 3u);
  for (const char* name : {"id", "title", "price"}) EXPECT_EQ(t->tag_order(name), u->tag_order(name)) << name;
}

// Large tags are sorted in slices and merged: every direction and key type still gives the
// order of one plain sort of (key, record), equal keys in record order.
TEST(IndexFile, ALargeTagSortedInSlicesHasTheOrderOfOnePlainSort) {
  auto t = Table::create_memory("big", support::TempLibrary::defs({{"id", 'N', 9}, {"name", 'C', 12}}));
  std::mt19937 rng(11);
  const std::size_t n = 150001;
  std::vector<std::pair<long long, std::string>> rows;
  support::Rows values;
  for (std::size_t i = 0; i < n; ++i) {
    const long long id = static_cast<long long>(rng() % 5000) - 2500;  // many equal keys
    std::string name = "n" + std::to_string(rng() % 3000);
    name.resize(12, ' ');
    rows.push_back({id, name});
    values.push_back({static_cast<double>(id), name});
  }
  t->append_rows(values);
  for (bool descending : {false, true}) {
    TagDef by_id = tag(descending ? "idd" : "id", "id", "", descending);
    TagDef by_name = tag(descending ? "named" : "name", "name", "", descending);
    t->add_tags({by_id, by_name});
    std::vector<std::size_t> want_id(n), want_name(n);
    for (std::size_t i = 0; i < n; ++i) want_id[i] = want_name[i] = i + 1;
    auto order = [&](auto key) {
      return [&, key](std::size_t a, std::size_t b) {
        const auto ka = key(a), kb = key(b);
        if (ka != kb) return descending ? ka > kb : ka < kb;
        return a < b;
      };
    };
    std::sort(want_id.begin(), want_id.end(), order([&](std::size_t r) { return rows[r - 1].first; }));
    std::sort(want_name.begin(), want_name.end(), order([&](std::size_t r) { return rows[r - 1].second; }));
    EXPECT_EQ(t->tag_order(by_id.name), want_id) << "descending " << descending;
    EXPECT_EQ(t->tag_order(by_name.name), want_name) << "descending " << descending;
  }
}

TEST(IndexFile, AHundredThousandKeysSplitIntoManyPages) {
  support::TempLibrary lib;
  const auto path = lib.table("big", {{"id", 'N', 9}, {"name", 'C', 30}});
  std::mt19937 rng(7);
  support::Rows rows;
  for (int i = 0; i < 100000; ++i) {
    const int id = static_cast<int>(rng() % 1000000);
    rows.push_back({id, "name " + std::to_string(id % 977) + std::string(i % 3, 'x')});
  }
  {
    auto t = Table::open(path);
    t->append_rows(rows);
    t->add_tag("id", "id");
    t->add_tag("name", "name");
    t->set_deleted(500, true);
    t->append_rows({{-1, "first"}});  // keeps the big tags in step
  }
  cdx::IndexFile f;
  f.open(lib.folder() / "big.cdx");
  for (const auto& h : f.tags()) {
    const auto e = f.entries(h, h.name == "NAME");
    EXPECT_EQ(e.size(), 100001u);
    EXPECT_TRUE(std::is_sorted(e.begin(), e.end(), [](const cdx::Entry& a, const cdx::Entry& b) {
      return a.key != b.key ? a.key < b.key : a.recno < b.recno;
    })) << h.name;
  }
  EXPECT_GT(fs::file_size(lib.folder() / "big.cdx"), 1000u * 512u);  // many pages, so interior levels
  expect_index_fits_rows(path);
  Session s(lib.folder());
  auto& a = s.use("big");
  a.set_order("id");
  for (std::size_t r : {1ul, 777ul, 50000ul, 100000ul}) {
    const double id = a.table().get(r, "id").number();
    ASSERT_TRUE(a.seek(Value(id)));
    EXPECT_EQ(a.num("id"), id);
  }
  EXPECT_TRUE(a.seek(Value(-1)));
  EXPECT_EQ(a.recno(), 100001u);
}

TEST(IndexFile, SingleWritesChangeThePagesInPlaceAndKeepTheTreeWhole) {
  // Writes of a row or two rewrite only the leaves that hold their keys: leaves split, empty
  // and link up again; every few writes a fresh reader and Perl's XBase check the whole file.
  support::TempLibrary lib;
  const auto path = lib.table("many", {{"id", 'N', 8}, {"name", 'C', 24}, {"gone", 'L'}});
  std::mt19937 rng(11);
  auto t = Table::open(path);
  support::Rows rows;
  for (int i = 0; i < 3000; ++i) rows.push_back({static_cast<int>(rng() % 5000), "n" + std::to_string(rng() % 700), false});
  t->append_rows(rows);
  t->add_tag("id", "id");
  t->add_tag("name", "name");
  t->add_tag(tag("kept", "NAME", "!GONE"));
  const auto size_after_build = fs::file_size(lib.folder() / "many.cdx");
  for (int i = 1; i <= 400; ++i) {
    const std::size_t r = 1 + rng() % t->record_count();
    switch (i % 5) {
      case 0: t->append_rows({{static_cast<int>(rng() % 5000), "appended"}}); break;
      case 1: t->put(r, "id", Value(static_cast<int>(rng() % 10))); break;  // crowds one leaf
      case 2: t->put(r, "name", Value("a" + std::to_string(i))); break;
      case 3: t->put(r, "gone", Value(true)); break;
      default: t->append_blank(); break;
    }
    if (i % 100 == 0) expect_index_fits_rows(path);
  }
  EXPECT_GT(fs::file_size(lib.folder() / "many.cdx"), size_after_build);  // leaves split into new pages
  EXPECT_EQ(perl_order(lib.folder() / "many.cdx", "ID"), order_of(*t, "id"));
}

TEST(IndexFile, MixedWritesOnATallTreeKeepItsPagesInPlaceAndEveryTagAsARebuildHasIt) {
  // Enough rows for three levels above the text tag's leaves. Appends (in key order and
  // among the keys), key changes, deletes and recalls in mixed order, by one handle and then
  // by a second that reads where the pages lie from the file: every tag stays as sorting the
  // rows makes it, in memory and in the file (read here and by Perl's XBase), and the file is
  // never written whole (it keeps its inode), so each write changed a few pages.
  support::TempLibrary lib;
  const auto path = lib.table("tall", {{"id", 'N', 8}, {"name", 'C', 24}});
  const fs::path index = lib.folder() / "tall.cdx";
  std::mt19937 rng(23);
  auto name = [&] { return "n" + std::to_string(rng() % 9000); };
  {
    support::Rows rows;
    for (int i = 1; i <= 60000; ++i) rows.push_back({i, name()});
    auto t = Table::open(path);
    t->append_rows(rows);
    t->add_tags({tag("id", "ID"), tag("name", "NAME"), tag("live", "NAME", "!DELETED()")});
  }
  const auto inode = [&] {
    struct stat st {};
    return ::stat(index.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const auto first_inode = inode();
  int next_id = 60001;
  for (int handle = 0; handle < 2; ++handle) {
    SCOPED_TRACE(handle == 0 ? "first handle" : "second handle");
    auto t = Table::open(path, OpenMode::Shared);
    for (int i = 1; i <= 1500; ++i) {
      const std::size_t r = 1 + rng() % t->record_count();
      switch (rng() % 6) {
        case 0: t->append_rows({{next_id++, name()}}); break;
        case 1: t->append_rows({{static_cast<int>(rng() % 60000), name()}}); break;
        case 2: t->put(r, "id", Value(static_cast<int>(rng() % 70000))); break;
        case 3: t->put(r, "name", Value(name())); break;
        case 4: t->set_deleted(r, true); break;
        default: t->set_deleted(r, false); break;
      }
    }
    for (const TagDef& d : t->tags())
      EXPECT_EQ(order_of(*t, d.name), sorted_order(path, d)) << "the writer's own tag " << d.name;
    expect_index_fits_rows(path);
    EXPECT_EQ(perl_order(index, "ID"), order_of(*t, "id"));
    EXPECT_EQ(perl_order(index, "NAME", "char"), order_of(*t, "name"));
    EXPECT_EQ(inode(), first_inode) << "the index file was written whole";
  }
}

TEST(IndexFile, AHandleThatReadsNoOrderChangesEachKeyDownTheFilesTree) {
  // A handle that has not asked for a tag's order finds each key it changes down the index
  // file's tree: keys crowding one place split leaves, their pages above and the root; a long
  // run of deletes empties leaves and a page above them; keys move. Meanwhile no order is read
  // or sorted, and the file is never written whole. Then the handle reads one tag's order and
  // writes on, that tag through its order and the others down the tree. Every tag (numbers,
  // text descending, a condition) is what sorting the rows makes, read here and by Perl's XBase.
  support::TempLibrary lib;
  const auto path = lib.table("crowd", {{"id", 'N', 8}, {"name", 'C', 16}});
  const fs::path index = lib.folder() / "crowd.cdx";
  {
    support::Rows rows;
    for (int i = 1; i <= 400; ++i) rows.push_back({i, "n" + std::to_string(i % 50)});
    auto t = Table::open(path);
    t->append_rows(rows);
    t->add_tags({tag("id", "ID"), tag("down", "NAME", "", true), tag("live", "ID", "!DELETED()")});
  }
  const auto inode = [&] {
    struct stat st {};
    return ::stat(index.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const auto levels = [&](const char* name) {
    cdx::IndexFile f;
    f.open(index);
    for (const auto& h : f.tags())
      if (h.name == name) {
        cdx::Layout layout;
        EXPECT_TRUE(f.layout(h, false, layout)) << name << ": a tree of unequal depth or out of order";
        return layout.upper.size();
      }
    return std::size_t{0};
  };
  const auto first_inode = inode();
  const std::size_t levels_before = levels("ID");
  std::mt19937 rng(5);
  auto reader = Table::open(path, OpenMode::ReadOnly);  // opened before the tree grows
  auto t = Table::open(path, OpenMode::Shared);
  const auto read = Table::tags_read_from_file(), sorted = Table::tags_built_in_memory();
  for (int i = 0; i < 3000; ++i) t->append_rows({{200, "crowd"}});
  for (std::size_t r = 1; r <= 300; ++r) t->set_deleted(r, true);
  for (std::size_t r = 401; r <= 2400; ++r) t->set_deleted(r, true);
  auto mixed = [&](int writes) {
    for (int i = 0; i < writes; ++i) {
      const std::size_t r = 1 + rng() % t->record_count();
      switch (i % 4) {
        case 0: t->put(r, "id", Value(static_cast<int>(rng() % 450))); break;
        case 1: t->put(r, "name", Value("m" + std::to_string(rng() % 90))); break;
        case 2: t->set_deleted(r, false); break;
        default: t->append_rows({{static_cast<int>(rng() % 450), "late"}}); break;
      }
    }
  };
  mixed(400);
  EXPECT_EQ(Table::tags_read_from_file(), read) << "a tag's order was read for a write";
  EXPECT_EQ(Table::tags_built_in_memory(), sorted) << "a tag's order was sorted for a write";
  EXPECT_GT(levels("ID"), levels_before) << "the root never split";
  // The reader finds a key's rows down the tree as it is now, from its new root.
  reader->refresh();
  std::vector<std::size_t> crowd;
  for (std::size_t r = 1; r <= t->record_count(); ++r)
    if (t->get(r, "id").number() == 200) crowd.push_back(r);
  EXPECT_EQ(reader->tag_records_of_key("id", key_of_number(200)), crowd);
  EXPECT_EQ(Table::tags_read_from_file(), read) << "the reader read the order";
  expect_index_fits_rows(path);
  t->tag_order("id");
  mixed(200);
  EXPECT_EQ(inode(), first_inode) << "the index file was written whole";
  expect_index_fits_rows(path);
  EXPECT_EQ(perl_order(index, "ID"), order_of(*t, "id"));
  EXPECT_EQ(perl_order(index, "LIVE"), order_of(*t, "live"));
  // A fresh handle that deletes every row empties the conditional tag: the file is written whole.
  t = Table::open(path, OpenMode::Shared);
  for (std::size_t r = 1; r <= t->record_count(); ++r) t->set_deleted(r, true);
  expect_index_fits_rows(path);
  EXPECT_TRUE(Table::open(path, OpenMode::ReadOnly)->tag_order("live").empty());
}

TEST(IndexFile, WritersThatReadNoOrderWriteInTurnInPlace) {
  // As an import and the reader on one folder, neither having asked for an order: each goes on
  // from the file as the other left it, never sorting the rows or writing the file whole.
  support::TempLibrary lib;
  const auto path = lib.table("books", kBooks, books());
  const fs::path index = lib.folder() / "books.cdx";
  Table::open(path)->add_tags({tag("id", "id"), tag("utitle", "UPPER(TITLE)"), tag("live", "ID", "!DELETED()")});
  struct stat before {};
  ASSERT_EQ(::stat(index.c_str(), &before), 0);
  Reports reports;
  auto first = Table::open(path), second = Table::open(path);
  const auto read = Table::tags_read_from_file(), sorted = Table::tags_built_in_memory();
  for (int i = 0; i < 20; ++i) {
    Table& t = i % 2 ? *second : *first;
    t.append_rows({{100 - i, "turn " + std::to_string(i)}});
    t.put(1 + static_cast<std::size_t>(i) % t.record_count(), "title", Value("moved " + std::to_string(i)));
    t.set_deleted(1 + static_cast<std::size_t>(i * 7) % t.record_count(), i % 3 == 0);
  }
  EXPECT_EQ(Table::tags_read_from_file(), read);
  EXPECT_EQ(Table::tags_built_in_memory(), sorted);
  struct stat after {};
  ASSERT_EQ(::stat(index.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the index file was written whole";
  expect_index_fits_rows(path);
  // The first writer, behind the second's last append, reads the order with the rows on disk.
  EXPECT_EQ(perl_order(index, "ID"), order_of(*first, "id"));
  EXPECT_EQ(reports.lines, std::vector<std::string>{});
}

TEST(IndexFile, ACopyWithItsTagsCarriesItsIndexFile) {
  support::TempLibrary lib;
  const auto path = lib.table("books", kBooks, books(), {2});
  auto t = Table::open(path);
  t->add_tag("id", "id");
  t->add_tag(tag("live", "UPPER(TITLE)", "!DELETED()"));
  t->copy_to(lib.folder() / "copy.dbf", true);
  t->copy_to(lib.folder() / "bare.dbf", false);
  expect_index_fits_rows(lib.folder() / "copy.dbf");
  EXPECT_EQ(Table::open(lib.folder() / "copy.dbf")->tags().size(), 2u);
  EXPECT_FALSE(fs::exists(lib.folder() / "bare.cdx"));
  EXPECT_TRUE(Table::open(lib.folder() / "bare.dbf")->tags().empty());
}

TEST(IndexFile, ATableWithoutTheHeaderFlagOrWithAnUpperCaseFileName) {
  support::TempLibrary lib;
  const auto path = lib.table("books", kBooks, books());
  {
    auto t = Table::open(path);
    t->add_tag("id", "id");
  }
  // Found without regard to case.
  fs::rename(lib.folder() / "books.cdx", lib.folder() / "BOOKS.CDX");
  EXPECT_TRUE(Table::open(path)->has_tag("id"));
  // The header's flag says whether the table has a structural index at all.
  std::string bytes = slurp(path);
  bytes[28] = static_cast<char>(bytes[28] & ~0x01);
  spit(path, bytes);
  EXPECT_FALSE(Table::open(path)->has_tag("id"));
  // A new table of the name does not inherit the old one's index.
  auto fresh = Table::create(path, support::TempLibrary::defs(kBooks));
  EXPECT_FALSE(fs::exists(lib.folder() / "BOOKS.CDX"));
}

TEST(IndexFile, ADamagedFileIsReportedByNameAndTheTableStaysUsable) {
  support::TempLibrary lib;
  const auto path = books_with_id_tag(lib);
  const fs::path index = lib.folder() / "books.cdx";
  const std::string good = slurp(index);
  const struct {
    const char* what;
    std::function<std::string(std::string)> damage;
  } damages[] = {
      {"cut short", [](std::string b) { return b.substr(0, 700); }},
      {"root out of range", [](std::string b) { b[2] = '\x7F'; return b; }},
      {"leaf loops", [](std::string b) {
         // Point the first leaf of the first tag at itself.
         const std::uint32_t tag_header = 1024, leaf = tag_header + 1024;
         b[leaf + 8] = static_cast<char>(leaf & 0xFF), b[leaf + 9] = static_cast<char>(leaf >> 8);
         b[leaf + 10] = b[leaf + 11] = 0;
         return b;
       }},
      {"keys overlap", [](std::string b) { b[2048 + 2] = '\x70'; return b; }},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.what);
    spit(index, d.damage(good));
    Reports reports;
    auto t = Table::open(path);
    std::size_t seen = 0;
    if (t->has_tag("id")) t->tag_order("id");  // a leaf's fault shows when the tag is read
    for (const auto& line : reports.lines) seen += line.find(index.string()) != std::string::npos;
    EXPECT_EQ(seen, 1u) << (reports.lines.empty() ? "" : reports.lines[0]);
    // Usable: the tag is built in memory and seeks work.
    t->add_tag("id", "id");
    Session s(lib.folder());
    auto& a = s.adopt("books", t);
    a.set_order("id");
    EXPECT_TRUE(a.seek(Value(10)));
    EXPECT_EQ(a.recno(), 4u);
  }
}

TEST(IndexFile, AnIndexThatNoLongerFitsItsRowsIsReportedAndItsTagsAreBuiltAgain) {
  support::TempLibrary lib;
  const auto path = books_with_id_tag(lib);
  const fs::path index = lib.folder() / "books.cdx";
  const std::string dbf_six = slurp(path), cdx_six = slurp(index);
  {
    auto t = Table::open(path);
    t->append_rows({{Value(7), Value("Joshua")}});
  }
  const std::string dbf_seven = slurp(path), cdx_seven = slurp(index);
  const struct {
    const char* what;
    const std::string &dbf, &cdx;
  } cases[] = {
      {"a row the index lacks", dbf_seven, cdx_six},
      {"a record number past the last row", dbf_six, cdx_seven},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    spit(path, c.dbf);
    spit(index, c.cdx);
    const auto expected = sorted_order(path, tag("id", "id"));
    Reports reports;
    auto t = Table::open(path, OpenMode::ReadOnly);
    const auto before = Table::tags_built_in_memory();
    EXPECT_EQ(order_of(*t, "id"), expected);
    EXPECT_EQ(Table::tags_built_in_memory(), before + 1);
    ASSERT_EQ(reports.lines.size(), 1u);
    EXPECT_NE(reports.lines[0].find("does not fit the table"), std::string::npos) << reports.lines[0];
    // A handle that may write writes the file again, so that the next reader (and any other
    // program) reads a right file.
    EXPECT_EQ(order_of(*Table::open(path), "id"), expected);
    reports.lines.clear();
    EXPECT_EQ(order_of(*Table::open(path, OpenMode::ReadOnly), "id"), expected);
    EXPECT_TRUE(reports.lines.empty()) << reports.lines[0];
  }
}

namespace {

// The index file as a writer cut short in the middle of a write leaves it.
void mark_as_cut_short(const fs::path& index) {
  const int fd = ::open(index.c_str(), O_RDWR);
  ASSERT_GE(fd, 0) << index;
  cdx::mark_unfinished(fd, index, true);
  ::close(fd);
}

// A file found marked was told once and written again whole: no mark, every tag as the rows give it.
void expect_told_and_written_again(const Reports& reports, const fs::path& dbf, const fs::path& index) {
  ASSERT_EQ(reports.lines.size(), 1u);
  EXPECT_NE(reports.lines[0].find("cut short"), std::string::npos) << reports.lines[0];
  cdx::IndexFile f;
  f.open(index);
  EXPECT_FALSE(f.unfinished());
  expect_index_fits_rows(dbf);
}

}  // namespace

TEST(IndexFile, AFileMarkedUnfinishedIsBuiltAgainUnlessItsWriterMayStillBeAtWork) {
  support::TempLibrary lib;
  const auto path = books_with_id_tag(lib);
  const fs::path index = lib.folder() / "books.cdx";
  const auto expected = sorted_order(path, tag("id", "id"));
  {
    // A writer holds the table exclusively and is changing the file: the mark is no damage to
    // a handle opened meanwhile, which builds the tags from the rows and leaves the file alone.
    auto writer = Table::open(path, OpenMode::Exclusive);
    mark_as_cut_short(index);
    Reports reports;
    const auto before = Table::tags_built_in_memory();
    EXPECT_EQ(order_of(*Table::open(path), "id"), expected);
    EXPECT_EQ(Table::tags_built_in_memory(), before + 1);
    EXPECT_TRUE(reports.lines.empty()) << reports.lines[0];
    cdx::IndexFile f;
    f.open(index);
    EXPECT_TRUE(f.unfinished());
    // Other programs read the marked file as before.
    EXPECT_EQ(perl_order(index, "ID"), expected);
  }
  {
    // Its writer gone, the next open tells and writes the file whole.
    Reports reports;
    EXPECT_EQ(order_of(*Table::open(path), "id"), expected);
    expect_told_and_written_again(reports, path, index);
  }
}

TEST(IndexFile, ATagThatCannotBeEvaluatedIsReportedOnceAndBuiltInMemory) {
  support::TempLibrary lib;
  const auto path = lib.table("books", kBooks, books());
  {
    auto t = Table::open(path);
    t->add_tag("id", "id");
    t->add_tag("title", "title");
  }
  // Give the title tag an expression the engine does not know, as another program might.
  const fs::path index = lib.folder() / "books.cdx";
  std::string bytes = slurp(index);
  const auto at = bytes.find("TITLE");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 5, "SOUNDEX(TITLE)", 5);
  spit(index, bytes);
  Reports reports;
  auto t = Table::open(path);
  ASSERT_EQ(reports.lines.size(), 1u);
  EXPECT_NE(reports.lines[0].find("SOUND"), std::string::npos) << reports.lines[0];
  EXPECT_TRUE(t->has_tag("id"));
  EXPECT_FALSE(t->has_tag("title"));
  const auto before = Table::tags_built_in_memory();
  t->add_tag("title", "title");
  EXPECT_EQ(order_of(*t, "title"), (std::vector<std::size_t>{6, 2, 4, 5, 1, 3}));
  EXPECT_EQ(Table::tags_built_in_memory(), before + 1);
  EXPECT_EQ(reports.lines.size(), 1u);
}

TEST(IndexFile, PerlXBaseReadsEveryKeyInOurOrder) {
  support::TempLibrary lib;
  const auto path = lib.table("books", kBooks, books());
  support::Rows more;
  for (int i = 0; i < 3000; ++i) more.push_back({(i * 7919) % 3001, "t" + std::to_string((i * 31) % 997)});
  {
    auto t = Table::open(path);
    t->append_rows(more);
    t->add_tag("id", "id");
    t->add_tag("title", "title");
    t->add_tag("issued", "issued");
  }
  auto t = Table::open(path, OpenMode::ReadOnly);
  const struct {
    const char* tag;
    const char* type;
  } cases[] = {{"ID", "num"}, {"TITLE", "char"}, {"ISSUED", "num"}};  // a date key is its day number
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    const std::string out = run(std::string(kPerl) + " /usr/bin/index_dump --type=" + c.type + " '" +
                                (lib.folder() / "books.cdx").string() + "' " + c.tag + " 2>&1");
    std::istringstream lines(out);
    std::string line;
    std::vector<std::size_t> recnos;
    std::vector<std::string> keys;
    while (std::getline(lines, line)) {
      const auto space = line.rfind(' ');
      ASSERT_NE(space, std::string::npos) << line;
      keys.push_back(line.substr(0, space));
      recnos.push_back(std::stoul(line.substr(space + 1)));
    }
    ASSERT_EQ(recnos, order_of(*t, c.tag)) << out.substr(0, 400);
    for (std::size_t i = 0; i < recnos.size(); ++i) {
      const Value v = t->get(recnos[i], c.tag);
      if (v.is_date()) {
        const Date d = v.date();
        const int a = (14 - d.month) / 12, y = d.year + 4800 - a, m = d.month + 12 * a - 3;
        const double day = d.empty() ? 0 : d.day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
        EXPECT_DOUBLE_EQ(std::stod(keys[i]), day) << i;
      } else if (v.is_number()) {
        EXPECT_DOUBLE_EQ(std::stod(keys[i]), v.number()) << i;
      } else {
        EXPECT_EQ(keys[i], rtrim(v.text())) << i;
      }
    }
  }
}

TEST(IndexFile, IndexFilesPerlXBaseWritesAreReadHere) {
  // Perl XBase keeps an index file in step when it changes rows: it rewrites the leaves with
  // its own compression and splits pages its own way. We then seek every row. (It keeps only
  // a tag on a table's first field, and one tag per file, in step: so two tables.)
  support::TempLibrary lib;
  {
    auto ids = Table::open(lib.table("ids", {{"id", 'N', 8}, {"name", 'C', 16}}));
    auto names = Table::open(lib.table("names", {{"name", 'C', 16}, {"id", 'N', 8}}));
    support::Rows rows;
    for (int i = 1; i <= 400; ++i) rows.push_back({i, "n" + std::to_string(i)});
    ids->append_rows(rows);
    for (auto& row : rows) std::swap(row[0], row[1]);
    names->append_rows(rows);
    ids->add_tag("id", "id");
    names->add_tag("name", "name");
  }
  const char* script = R"PL(
use strict; use XBase;
for my $name ('ids', 'names') {
  my $t = XBase->new(name => "$ARGV[0]/$name.dbf", ChopBlanks => 1) or die XBase->errstr;
  $t->attach_index("$ARGV[0]/$name.cdx") or die $t->errstr;
  for my $r (0 .. 399) {
    next unless $r % 3 == 0;
    my ($id, $text) = (1000 + $r, sprintf("p%05d", 399 - $r));
    $t->set_record($r, $name eq 'names' ? ($text, $id) : ($id, $text)) or die $t->errstr;
  }
  $t->close;
}
print "done\n";
)PL";
  const fs::path pl = lib.file("change.pl", script);
  const std::string out = run(std::string(kPerl) + " '" + pl.string() + "' '" + lib.folder().string() + "' 2>&1");
  ASSERT_NE(out.find("done"), std::string::npos) << out;

  Reports reports;
  Session s(lib.folder());
  auto& ids = s.use("ids");
  auto& names = s.use("names");
  ids.set_order("id");
  names.set_order("name");
  const auto before = Table::tags_built_in_memory();
  for (std::size_t r = 1; r <= 400; ++r) {
    const bool changed = (r - 1) % 3 == 0;
    ASSERT_TRUE(ids.seek(Value(changed ? 1000.0 + (r - 1) : double(r)))) << r;
    EXPECT_EQ(ids.recno(), r);
    char name[16];
    std::snprintf(name, sizeof name, changed ? "p%05zu" : "n%zu", changed ? 399 - (r - 1) : r);
    ASSERT_TRUE(names.seek(Value(std::string(name) + std::string(16 - std::strlen(name), ' ')))) << name;
    EXPECT_EQ(names.recno(), r) << name;
  }
  EXPECT_EQ(Table::tags_built_in_memory(), before);
  EXPECT_TRUE(reports.lines.empty()) << reports.lines.front();

  // Our writes then change the pages of the file that Perl's XBase wrote in place (it keeps
  // its name and inode), and both read every key of it in order.
  struct stat was {};
  ASSERT_EQ(::stat((lib.folder() / "ids.cdx").c_str(), &was), 0);
  ids.table().append_rows({{5000, "appended"}, {0, "first"}});
  ids.table().put(7, "id", Value(-3));
  names.table().append_rows({{"aaa", 1}});
  names.table().put(200, "name", Value("zzz"));
  s.close_all();
  struct stat now {};
  ASSERT_EQ(::stat((lib.folder() / "ids.cdx").c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, was.st_ino);
  for (const char* table : {"ids", "names"}) {
    SCOPED_TRACE(table);
    const fs::path dbf = lib.folder() / (std::string(table) + ".dbf");
    expect_index_fits_rows(dbf);
    const bool by_id = std::string(table) == "ids";
    EXPECT_EQ(perl_order(lib.folder() / (std::string(table) + ".cdx"), by_id ? "ID" : "NAME", by_id ? "num" : "char"),
              sorted_order(dbf, by_id ? tag("id", "ID") : tag("name", "NAME")));
  }
}

// A seek by number on a tag still in the index file finds its rows down the tree; they must be
// the rows that the tag's whole order gives, also when the index file does not fit the table.
TEST(IndexFile, RowsOfOneKeyFoundDownTheTreeAreThoseOfTheWholeOrder) {
  support::TempLibrary lib;
  const auto path = lib.table("big", {{"id", 'N', 9}, {"name", 'C', 12}});
  std::mt19937 rng(11);
  support::Rows rows;
  for (int i = 0; i < 30000; ++i) rows.push_back({static_cast<int>(rng() % 2000) * 2, "n" + std::to_string(i % 7)});
  {
    auto t = Table::open(path);
    t->append_rows(rows);
    t->add_tag("id", "id");
    for (std::size_t r = 5; r <= rows.size(); r += 9) t->set_deleted(r, true);
  }
  ASSERT_GT(fs::file_size(lib.folder() / "big.cdx"), 200u * 512u);  // interior levels
  // Every key of a run of rows (several leaves each), keys between them, below and above all.
  std::vector<double> keys{-1, 1, 4001, 5000};
  for (int k = 0; k < 4000; k += 37) keys.push_back(k);
  const auto expect = [&](const Table& sorted, double k) {
    std::vector<std::size_t> out;
    for (std::size_t r : sorted.tag_order("id"))
      if (sorted.get(r, "id").number() == k) out.push_back(r);
    return out;
  };
  {
    auto eager = Table::open(path, OpenMode::ReadOnly);
    eager->tag_order("id");
    auto lazy = Table::open(path, OpenMode::ReadOnly);
    for (double k : keys) EXPECT_EQ(lazy->tag_records_of_key("id", key_of_number(k)), expect(*eager, k)) << k;
  }
  // A walk on from a seek, rows marked deleted hidden, across keys and leaves to the end.
  const auto walk = [&](bool read_order_first) {
    Session s(lib.folder());
    s.set_hide_deleted(true);
    auto& a = s.use("big");
    if (read_order_first) a.table().tag_order("id");
    a.set_order("id");
    std::vector<std::size_t> seen;
    for (double k : {0.0, 1000.0, 3990.0}) {
      a.seek(Value(k));
      for (int i = 0; i < 300 && !a.eof(); ++i, a.skip(1)) seen.push_back(a.recno());
      seen.push_back(0);
    }
    return seen;
  };
  EXPECT_EQ(walk(false), walk(true));

  // An index file a row short, or one naming a row past the end: the rows are those of the
  // order built from the rows, never the file's.
  const fs::path index = lib.folder() / "big.cdx";
  const std::string dbf_before = slurp(path), cdx_before = slurp(index);
  {
    auto t = Table::open(path);
    t->append_rows({{Value(4), Value("late")}});
  }
  const std::string dbf_after = slurp(path), cdx_after = slurp(index);
  const struct {
    const char* what;
    const std::string &dbf, &cdx;
  } cases[] = {
      {"a row the index lacks", dbf_after, cdx_before},
      {"a record number past the last row", dbf_before, cdx_after},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    spit(path, c.dbf);
    spit(index, c.cdx);
    Reports quiet;
    auto sorted = Table::open(path, OpenMode::ReadOnly);
    sorted->tag_order("id");
    auto lazy = Table::open(path, OpenMode::ReadOnly);
    EXPECT_EQ(lazy->tag_records_of_key("id", key_of_number(4)), expect(*sorted, 4));
  }
}

TEST(IndexFile, AWriterThatLivesOnWritesTheFileFromTheRowsWhenAnotherWasCutShort) {
  // Another program changed a row's key and was killed before its keys reached the index file,
  // whose version it had not yet counted up: only its mark tells.
  support::TempLibrary lib;
  const auto path = books_with_id_tag(lib);
  const fs::path index = lib.folder() / "books.cdx";
  auto survivor = Table::open(path);
  survivor->tag_order("id");
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    char h[12];
    f.read(h, sizeof h);
    const auto header = static_cast<unsigned char>(h[8]) | static_cast<unsigned char>(h[9]) << 8;
    const auto record = static_cast<unsigned char>(h[10]) | static_cast<unsigned char>(h[11]) << 8;
    f.seekp(header + record + 1);  // record 2's id
    f.write("      99", 8);
  }
  mark_as_cut_short(index);
  Reports reports;
  survivor->put(1, "id", Value(5));
  expect_told_and_written_again(reports, path, index);
}

namespace {

// The table of the kill test: an id tag and a name tag over the rows not marked deleted.
const std::vector<support::Field> kKilled = {{"id", 'N', 8}, {"name", 'C', 12}};

std::string killed_name(unsigned n) { return "n" + std::to_string(n % 997); }

// What the index file must hold for each tag, from the rows alone: (key, record) in key order.
std::map<std::string, std::vector<cdx::Entry>> entries_from_rows(const Table& t) {
  std::map<std::string, std::vector<cdx::Entry>> out;
  auto& ids = out["ID"];
  auto& names = out["NAME"];
  for (std::size_t r = 1; r <= t.record_count(); ++r) {
    const auto recno = static_cast<std::uint32_t>(r);
    ids.push_back({cdx::number_key(t.get(r, "id").number()), recno});
    if (!t.deleted(r)) names.push_back({upper(t.get(r, "name").text()), recno});
  }
  for (auto* e : {&ids, &names})
    std::sort(e->begin(), e->end(), [](const cdx::Entry& a, const cdx::Entry& b) {
      return a.key != b.key ? a.key < b.key : a.recno < b.recno;
    });
  return out;
}

// Empty when the index file holds exactly those entries; else what differs first.
std::string index_differs(const fs::path& dbf, const fs::path& index) {
  std::map<std::string, std::vector<cdx::Entry>> want;
  {
    Reports quiet;  // read-only: the file is looked at as it is, never written
    want = entries_from_rows(*Table::open(dbf, OpenMode::ReadOnly));
  }
  cdx::IndexFile file;
  file.open(index);
  if (file.tags().size() != want.size()) return "the file has " + std::to_string(file.tags().size()) + " tags";
  for (const auto& h : file.tags()) {
    const auto got = file.entries(h, h.name == "NAME");
    const auto& w = want[h.name];
    if (got.size() != w.size())
      return "tag " + h.name + ": " + std::to_string(got.size()) + " entries for " + std::to_string(w.size()) + " rows";
    for (std::size_t i = 0; i < got.size(); ++i)
      if (got[i].key != w[i].key || got[i].recno != w[i].recno)
        return "tag " + h.name + ": entry " + std::to_string(i) + " is record " + std::to_string(got[i].recno) +
               " where record " + std::to_string(w[i].recno) + " belongs";
  }
  return {};
}

}  // namespace

TEST(IndexFile, AWriterKilledAtAnyMomentLeavesAFileThatIsExactOrKnownToBeWrong) {
  // A writer appends, changes keys, deletes and recalls, and (holding the table exclusively)
  // packs and empties it, and is killed at a random moment; again and again. The index file it
  // leaves is exact or marked unfinished, and once the table is opened again it is exact, every
  // row is found by its own key, and Perl's XBase reads every key in order.
  support::TempLibrary lib;
  const fs::path path = lib.table("killed", kKilled);
  const fs::path index = lib.folder() / "killed.cdx";
  {
    auto t = Table::open(path);
    support::Rows rows;
    for (unsigned i = 1; i <= 2000; ++i) rows.push_back({static_cast<double>(i * 7919 % 5003), killed_name(i * 31)});
    t->append_rows(rows);
    t->add_tag(tag("id", "ID"));
    t->add_tag(tag("name", "UPPER(NAME)", "!DELETED()"));
  }
  std::mt19937 rng(20240611);
  int marked = 0;
  for (int kill = 0; kill < 30; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    const bool exclusive = kill % 3 == 2;
    const unsigned seed = rng();
    // Beside a writer that shares the table, one that lives on, its tags read before the kill.
    std::shared_ptr<Table> survivor;
    if (!exclusive) {
      Reports quiet;
      survivor = Table::open(path);
      for (const char* name : {"id", "name"}) survivor->tag_order(name);
    }
    const pid_t child = support::spawn([&] {
      set_index_reporter([](const std::string&) {});
      auto t = Table::open(path, exclusive ? OpenMode::Exclusive : OpenMode::Shared);
      std::mt19937 r(seed);
      for (unsigned op = 0;; ++op) {
        const std::size_t n = t->record_count();
        const std::size_t row = n ? 1 + r() % n : 0;
        switch (r() % (exclusive ? 8 : 6)) {
          case 0: t->append_rows({{static_cast<double>(r() % 5003), killed_name(r())}}); break;
          case 1: if (row) t->put(row, "id", Value(static_cast<double>(r() % 5003))); break;
          case 2: if (row) t->put(row, "name", Value(killed_name(r()))); break;
          case 3: if (row) t->set_deleted(row, r() % 2 == 0); break;
          case 4: {  // many rows at once: the file is written whole
            if (n > 4000) {
              t->set_deleted(row, true);
              break;
            }
            support::Rows many;
            for (int i = 0; i < 400; ++i) many.push_back({static_cast<double>(r() % 5003), killed_name(r())});
            t->append_rows(many);
            break;
          }
          case 5: if (row) t->put(row, "id", Value(static_cast<double>(r() % 7))); break;  // crowds one leaf
          case 6: t->pack(); break;
          default: if (r() % 8 == 0) t->zap(); break;
        }
      }
    });
    ::usleep(static_cast<useconds_t>(2000 + rng() % 40000));
    ::kill(child, SIGKILL);
    ASSERT_EQ(support::wait_for(child), 128 + SIGKILL) << "the writer stopped by itself";

    // As the kill left it: exact, or marked so that the next open knows.
    {
      cdx::IndexFile left;
      left.open(index);
      if (left.unfinished())
        ++marked;
      else
        ASSERT_EQ(index_differs(path, index), "") << "a file the engine would trust disagrees with the rows";
    }
    // The writer that lives on writes next: it finds the file as the kill left it.
    if (survivor) {
      Reports reports;
      survivor->refresh();
      if (survivor->record_count()) survivor->put(1, "id", Value(static_cast<double>(rng() % 5003)));
      survivor->append_rows({{static_cast<double>(rng() % 5003), killed_name(rng())}});
      cdx::IndexFile written;
      written.open(index);
      ASSERT_FALSE(written.unfinished());
      ASSERT_EQ(index_differs(path, index), "") << "after the surviving writer's write";
      survivor.reset();
    }
    // Opened again, the engine writes a marked file whole, and every row is found by its own key.
    {
      Reports reports;
      auto t = Table::open(path);
      for (std::size_t r = 1; r <= t->record_count(); ++r)
        for (const char* name : {"id", "name"}) {
          if (std::string(name) == "name" && t->deleted(r)) continue;
          const auto found = t->tag_records_of_key(name, t->tag_key(name, r));
          ASSERT_NE(std::find(found.begin(), found.end(), r), found.end()) << name << ", record " << r;
        }
    }
    cdx::IndexFile after;
    after.open(index);
    ASSERT_FALSE(after.unfinished());
    ASSERT_EQ(index_differs(path, index), "");
    auto t = Table::open(path, OpenMode::ReadOnly);
    ASSERT_EQ(perl_order(index, "ID"), order_of(*t, "id"));
    ASSERT_EQ(perl_order(index, "NAME", "char"), order_of(*t, "name"));
  }
  std::printf("%d of 30 kills left the index file marked unfinished\n", marked);
}
