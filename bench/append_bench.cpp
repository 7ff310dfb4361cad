// Appending paragraphs to a library's `linkpar` as an import writes them: the table opened shared,
// one row at a time, its fields replaced one by one, every index tag kept in step in the index
// file. The rows go to a copy of the table's files in a scratch folder beside the library, so
// the library stays as it was built. Beside it, the same appends to a table of the same layout
// and tags holding the library's first thousand rows: how much of each append grows with the
// table. Then what an import that adds one paragraph meets: a fresh process that opens the
// table, appends one paragraph and closes it, timed from its start to its end, beside the same
// on the thousand rows.
//
//   append_bench <library folder> [rows to append]     (default 200)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "xbase/session.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using namespace tessarine::xbase;

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void append_paragraph(WorkArea& lp, double id, int par) {
  lp.append_blank();
  lp.replace("linkparid", id);
  lp.replace("sectionid", 1.0);
  lp.replace("writingid", 1.0);
  lp.replace("par", static_cast<double>(par));
  lp.replace("partext", "A paragraph appended as an import writes it, with a sentence or two of text.");
}

// Appends `rows` paragraphs to the folder's linkpar one by one; returns milliseconds per row.
double append_rows(const fs::path& folder, int rows, double first_id) {
  Session session(folder);
  WorkArea& lp = session.use("linkpar", OpenMode::Shared);
  lp.set_order("linkparid");
  const double t0 = now();
  for (int i = 0; i < rows; ++i) append_paragraph(lp, first_id + i, i + 1);
  const double ms = (now() - t0) * 1e3 / rows;
  if (!lp.seek(first_id + rows - 1)) std::fprintf(stderr, "append_bench: the last row appended is not found by its id\n");
  return ms;
}

// A fresh process of this program appends one paragraph to the folder's linkpar (see main);
// returns the milliseconds from before its start to after its end.
double append_in_fresh_process(const fs::path& folder, double id) {
  const std::string dir = folder.string(), number = std::to_string(static_cast<long long>(id));
  const double t0 = now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/proc/self/exe", "append_bench", "--append-one", dir.c_str(), number.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the process that appends one paragraph failed");
  return (now() - t0) * 1e3;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void copy_linkpar(const fs::path& from, const fs::path& to) {
  for (const char* ext : {".dbf", ".fpt", ".cdx"}) {
    const fs::path src = find_file(from, std::string("linkpar") + ext);
    if (fs::exists(src)) fs::copy_file(src, to / (std::string("linkpar") + ext));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--append-one") {
    try {
      Session session(argv[2]);
      append_paragraph(session.use("linkpar", OpenMode::Shared), std::atof(argv[3]), 1);
      return 0;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "append_bench: %s\n", e.what());
      return 1;
    }
  }
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--", 0) != 0) args.push_back(argv[i]);
  if (args.empty()) {
    std::fprintf(stderr, "usage: append_bench <library folder> [rows]\n");
    return 2;
  }
  const fs::path library = fs::absolute(args[0]);
  const int rows = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 200;
  if (!fs::exists(find_file(library, "linkpar.dbf"))) {
    std::fprintf(stderr, "append_bench: %s holds no linkpar table\n", library.c_str());
    return 1;
  }
  // Beside the library, on its disk: a copy in the system's temporary folder may land on
  // another file system and would measure that one.
  std::string tmpl = (library.parent_path() / (library.filename().string() + ".append-XXXXXX")).string();
  if (!::mkdtemp(tmpl.data())) {
    std::perror("append_bench: scratch folder");
    return 1;
  }
  const fs::path scratch = tmpl, big = scratch / "large", small = scratch / "small";
  int status = 0;
  try {
    fs::create_directories(big);
    fs::create_directories(small);
    double t0 = now();
    copy_linkpar(library, big);
    std::size_t count = 0, max_id = 0;
    {
      auto t = Table::open(big / "linkpar.dbf", OpenMode::ReadOnly);
      count = t->record_count();
      const int id = t->field_index("linkparid");
      const auto& order = t->tag_order("linkparid");
      if (!order.empty()) max_id = static_cast<std::size_t>(t->get(order.back(), id).number());
      // The reference: the first thousand rows, the same fields and tags.
      auto s = Table::create(small / "linkpar.dbf", t->fields());
      std::vector<std::size_t> first(std::min<std::size_t>(1000, count));
      std::iota(first.begin(), first.end(), std::size_t{1});
      s->append_copies(*t, first);
      for (const TagDef& tag : t->tags()) s->add_tag(tag);
    }
    std::printf("copied linkpar (%zu rows) in %.1f s\n", count, now() - t0);
    std::fflush(stdout);
    const double small_ms = append_rows(small, rows, static_cast<double>(max_id + 1));
    const double large_ms = append_rows(big, rows, static_cast<double>(max_id + 1));
    // In turns, so that both meet the machine alike; the middle of seven each.
    std::vector<double> small_first, large_first;
    double id = static_cast<double>(max_id + 1 + static_cast<std::size_t>(rows));
    for (int i = 0; i < 7; ++i) {
      small_first.push_back(append_in_fresh_process(small, id));
      large_first.push_back(append_in_fresh_process(big, id++));
    }
    {
      Session check(big);
      WorkArea& lp = check.use("linkpar", OpenMode::ReadOnly);
      lp.set_order("linkparid");
      if (!lp.seek(id - 1)) std::fprintf(stderr, "append_bench: the last paragraph a fresh process appended is not found\n");
    }
    std::printf("first append of a fresh process (open, one paragraph, close): %.1f ms at %zu rows (%.1f ms at 1000 rows)\n",
                median(large_first), count, median(small_first));
    std::printf("append: %.2f ms per row at %zu rows (%.2f ms per row at 1000 rows, %d rows appended to each)\n",
                large_ms, count, small_ms, rows);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "append_bench: %s\n", e.what());
    status = 1;
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return status;
}
