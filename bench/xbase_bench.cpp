// The table engine at library scale: a million paragraph rows with ~400-byte memo texts.
// Compares a walk that reads every memo with `cat` of the same two files, in the same run, and
// appending row by row with and without the locks that a table opened shared takes.
//
//   bench_xbase [rows]     (default 1000000; the table is made in a temporary folder)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "xbase/session.h"
#include "xbase/table.h"

using namespace tessarine::xbase;
namespace fs = std::filesystem;

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The target is 360 to 439 bytes and the last word may run past it: from 438 bytes, "beginning"
// and its blank lead to 448. The generator comes by reference, so each call goes on in the
// sequence and gives a new text.
std::string paragraph(std::mt19937& rng) {
  static const char* words[] = {"the", "beginning", "God", "created", "heaven", "and", "earth", "was",
                                "without", "form", "void", "darkness", "upon", "face", "deep", "Spirit",
                                "moved", "waters", "said", "let", "there", "be", "light", "saw", "good"};
  std::string s;
  const std::size_t target = 360 + rng() % 80;
  while (s.size() < target) {
    s += words[rng() % (sizeof words / sizeof *words)];
    s += ' ';
  }
  return s;
}

// The time includes starting the shell and cat. A failed command is reported, but its time is
// still returned.
double cat_seconds(const fs::path& a, const fs::path& b) {
  const std::string cmd = "cat '" + a.string() + "' '" + b.string() + "' > /dev/null";
  const double t0 = now();
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cat failed\n");
  return now() - t0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t rows = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  std::string tmpl = (fs::temp_directory_path() / "xbase-bench-XXXXXX").string();
  // mkdtemp writes the real name over the X's in place, so tmpl must be a writable string and is
  // the folder's name only after this call.
  if (!::mkdtemp(tmpl.data())) return 1;
  const fs::path folder = tmpl;
  const fs::path dbf = folder / "linkpar.dbf", fpt = folder / "linkpar.fpt";

  // The fixed seed gives the same texts and the same keys to seek on each run with the same row
  // count. The seeks below draw from this generator too, so an extra draw anywhere changes what
  // follows it.
  std::mt19937 rng(42);
  {
    const double t0 = now();
    // The table object lives only in this block, so it is gone before the session opens the same
    // file exclusively. The time printed for making the table includes making up the texts.
    auto t = Table::create(dbf, {{"linkparid", FieldType::Numeric, 10, 0},
                                 {"sectionid", FieldType::Numeric, 10, 0},
                                 {"writingid", FieldType::Numeric, 10, 0},
                                 {"bookseq", FieldType::Numeric, 10, 0},
                                 {"book", FieldType::Character, 20, 0},
                                 {"par", FieldType::Numeric, 5, 0},
                                 {"partext", FieldType::Memo, 4, 0}});
    std::vector<std::vector<Value>> batch;
    for (std::size_t i = 1; i <= rows; ++i) {
      batch.push_back({Value(static_cast<double>(i)), Value(static_cast<double>(i / 20 + 1)),
                       Value(static_cast<double>(i / 2000 + 1)), Value(static_cast<double>(i / 2000 + 1)),
                       Value("GEN"), Value(static_cast<double>(i % 20 + 1)), Value(paragraph(rng))});
      // The second condition writes the last, partly filled batch: 25000 rows go out as 10000,
      // 10000 and 5000. Batches keep the memory needed small at any row count.
      if (batch.size() == 10000 || i == rows) {
        t->append_rows(batch);
        batch.clear();
      }
    }
    std::printf("make table: %zu rows, %.1f MB + %.1f MB, %.2f s\n", rows, fs::file_size(dbf) / 1e6,
                fs::file_size(fpt) / 1e6, now() - t0);
  }

  Session session(folder);
  double t0 = now();
  WorkArea& lp = session.use("linkpar", OpenMode::Exclusive);
  std::printf("open: %.6f s\n", now() - t0);

  // Warm both, so that neither side pays for the disk.
  cat_seconds(dbf, fpt);
  // The best of three rounds is kept for each side, which drops rounds disturbed by other work;
  // 1e9 is merely larger than any real time.
  double ours = 1e9, theirs = 1e9;
  std::size_t bytes = 0;
  for (int round = 0; round < 3; ++round) {
    t0 = now();
    bytes = 0;
    // Adding up the sizes makes the walk fetch each memo text and gives a total to print. It is
    // set to zero each round, so it counts one walk.
    for (lp.go_top(); !lp.eof(); lp.skip()) bytes += lp.str("partext").size();
    ours = std::min(ours, now() - t0);
    theirs = std::min(theirs, cat_seconds(dbf, fpt));
  }
  const double mb = static_cast<double>(fs::file_size(dbf) + fs::file_size(fpt)) / 1e6;
  std::printf("walk reading every memo: %.3f s (%.0f MB/s of files, %zu memo bytes); cat: %.3f s (%.0f MB/s)\n",
              ours, mb / ours, bytes, theirs, mb / theirs);

  t0 = now();
  lp.table().add_tag("linkparid", "linkparid");
  lp.set_order("linkparid");
  std::printf("build tag linkparid: %.3f s\n", now() - t0);
  t0 = now();
  std::size_t hits = 0;
  // Keys run from 1 to rows, and each of them was written above, so all 10000 seeks should find a
  // row.
  for (int i = 0; i < 10000; ++i) hits += lp.seek(static_cast<double>(rng() % rows + 1)) ? 1 : 0;
  std::printf("seek by id x10000: %.4f s (%zu found)\n", now() - t0, hits);

  // Without an order the search goes through the rows as they lie in the file, and the wanted one
  // is 10 before the last: a nearly full scan.
  lp.set_order_off();
  t0 = now();
  const double wanted = static_cast<double>(rows - 10);
  const bool located = lp.locate([&](const WorkArea& w) { return w.num("linkparid") == wanted; });
  std::printf("locate near the end: %.3f s (%s)\n", now() - t0, located ? "found" : "not found");

  // With the tag in use again, each new linkparid also has to enter the index, and the seek after
  // the loop can show that the last one did.
  lp.set_order("linkparid");
  t0 = now();
  for (int i = 0; i < 10000; ++i) {
    lp.append_blank();
    lp.replace("linkparid", static_cast<double>(rows + i + 1));
    lp.replace("partext", "an appended paragraph");
  }
  const bool last = lp.seek(static_cast<double>(rows + 10000));
  std::printf("append 10000 rows (tag and its index file in step): %.3f s (%s)\n", now() - t0,
              last ? "sought" : "missing");

  // Marks rows 1, 101, 201 and so on, outside the timing. With the default count there are 1010000
  // rows by now, so 10100 are marked and 999900 remain after the pack.
  for (std::size_t r = 1; r <= lp.reccount(); r += 100) lp.table().set_deleted(r, true);
  t0 = now();
  lp.pack();
  std::printf("pack (1%% deleted): %.3f s, %zu rows left\n", now() - t0, lp.reccount());

  // The exclusive hold has to end here, because the next session opens the same table.
  session.close_all();

  // Opened again with its index file: the tag's order is read from the file, not sorted.
  {
    // The counter is read before the opening and compared after the seeks; an unchanged value
    // shows that the order was not sorted in memory.
    const std::uint64_t sorted = Table::tags_built_in_memory();
    Session s(folder);
    t0 = now();
    WorkArea& w = s.use("linkpar");
    w.set_order("linkparid");
    w.seek(1.0);  // the first seek reads the order
    const double open_ms = (now() - t0) * 1e3;
    std::size_t found = 0;
    t0 = now();
    // The pack removed ids 1, 101, 201 and so on, so about 1 key in 100 is missing and the count
    // should be near 9900, not 10000.
    for (int i = 0; i < 10000; ++i) found += w.seek(static_cast<double>(rng() % rows + 1)) ? 1 : 0;
    const double seek_us = (now() - t0) / 10000 * 1e6;
    std::printf("cdx-open: %.1f ms, seek %.2f \u00b5s each (%zu found; %s)\n", open_ms, seek_us, found,
                Table::tags_built_in_memory() == sorted ? "no tag sorted" : "a tag was sorted");
    std::vector<std::vector<Value>> more;
    // Each row gives a value for the first field alone. At the default size the ids start at
    // 2000001, clear of those appended earlier; the loop below starts from 3 * rows for the same
    // reason.
    for (int i = 1; i <= 10000; ++i) more.push_back({Value(static_cast<double>(2 * rows + i))});
    t0 = now();
    w.table().append_rows(more);
    std::printf("cdx-append: 10000 rows at once, index file in step: %.3f s\n", now() - t0);
    t0 = now();
    for (int i = 1; i <= 1000; ++i) {
      w.append_blank();
      w.replace("linkparid", static_cast<double>(3 * rows + i));
    }
    std::printf("cdx-append: 1000 rows one by one (shared), index file in step: %.3f s\n", now() - t0);
  }

  // Appending row by row as the reader writes its history: opened shared, each append takes
  // the header locks and reads the counts again; opened exclusively it needs neither.
  auto shared_append = [&](OpenMode mode) {
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
      // Each round makes the table anew, so both modes begin with an empty one. The session of the
      // round before has ended by then, and neither creating nor opening is timed.
      Table::create(folder / "shared.dbf", {{"id", FieldType::Numeric, 10, 0}, {"text", FieldType::Memo, 4, 0}});
      Session s(folder);
      WorkArea& w = s.use("shared", mode);
      const double start = now();
      for (int i = 1; i <= 10000; ++i) {
        w.append_blank();
        w.replace("id", static_cast<double>(i));
        w.replace("text", "a page of the history");
      }
      best = std::min(best, now() - start);
    }
    return best;
  };
  const double locked = shared_append(OpenMode::Shared), unlocked = shared_append(OpenMode::Exclusive);
  // A ratio above 1 is what the shared mode costs: 0.30 s against 0.20 s would print 1.50x.
  std::printf("shared-append: 10000 rows one by one, locked %.3f s, unlocked %.3f s (%.2fx)\n", locked, unlocked,
              locked / unlocked);

  std::error_code ec;
  // With the error code given, a failed removal does not throw, so the summary line is still
  // printed.
  fs::remove_all(folder, ec);
  std::printf("xbase-walk: ours %.3f s, cat %.3f s, ratio %.2f\n", ours, theirs, ours / theirs);
  return 0;
}
