// What one appended paragraph costs as `linkpar` grows: a table of linkpar's layout and its two
// index tags (linkparid, sectionid) is made at each size, opened shared as an import opens it,
// and paragraphs are appended one by one, their fields replaced one by one (the section one in
// the middle of the table, so that its key goes in among the others), both tags kept in step in
// the index file; then bare appends of blank rows. Beside each, in a process of its own, the
// bare writes of the same bytes: each row, its memo block and the count, at the end of files of
// the same sizes.
//
//   bench_append_scale [rows ...]     (default 62625 1000000; a size of 10000000 needs ~4 GB disk)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "xbase/session.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using namespace tessarine::xbase;

namespace {

constexpr int kAppended = 300;
const std::string kText = "A paragraph appended as an import writes it, with a sentence or two.";

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<FieldDef> linkpar_fields() {
  return {{"linkparid", FieldType::Numeric, 10, 0}, {"sectionid", FieldType::Numeric, 10, 0},
          {"writingid", FieldType::Numeric, 10, 0}, {"personid", FieldType::Numeric, 10, 0},
          {"partext", FieldType::Memo, 4, 0},       {"par", FieldType::Numeric, 10, 0},
          {"book", FieldType::Character, 20, 0},    {"chapter", FieldType::Numeric, 5, 0},
          {"verse", FieldType::Numeric, 5, 0},      {"abbrev", FieldType::Character, 10, 0},
          {"bookseq", FieldType::Numeric, 10, 0},   {"link1", FieldType::Character, 200, 0},
          {"refind", FieldType::Character, 1, 0}};
}

void make_table(const fs::path& dbf, std::size_t rows) {
  auto t = Table::create(dbf, linkpar_fields(), Durability::Scratch);
  std::vector<std::vector<Value>> batch;
  for (std::size_t i = 1; i <= rows; ++i) {
    const double section = static_cast<double>(i / 20 + 1);
    batch.push_back({Value(static_cast<double>(i)), Value(section), Value(static_cast<double>(i / 2000 + 1)),
                     Value(7.0), Value(kText), Value(static_cast<double>(i % 2000 + 1)), Value("GEN")});
    if (batch.size() == 20000 || i == rows) {
      t->append_rows(batch);
      batch.clear();
    }
  }
  TagDef id, section;
  id.name = id.field = "linkparid";
  section.name = section.field = "sectionid";
  t->add_tags({id, section});
}

// Milliseconds per paragraph: appended with its fields as an import writes them. The first
// append after the open reads both tags' orders and where their pages lie from the index file,
// which grows with the table and happens once: it is told apart (`first_ms`).
double append_paragraphs(const fs::path& folder, std::size_t rows, double& first_ms) {
  Session session(folder);
  WorkArea& lp = session.use("linkpar", OpenMode::Shared);
  lp.set_order("linkparid");
  const double section = static_cast<double>(rows / 40 + 1);  // a section in the table's middle
  double t0 = now();
  lp.append_blank();
  lp.replace("linkparid", static_cast<double>(rows + kAppended + 1));
  first_ms = (now() - t0) * 1e3;
  t0 = now();
  for (int i = 0; i < kAppended; ++i) {
    lp.append_blank();
    lp.replace("linkparid", static_cast<double>(rows + 1 + i));
    lp.replace("sectionid", section);
    lp.replace("writingid", 1.0);
    lp.replace("par", static_cast<double>(i + 1));
    lp.replace("partext", kText);
  }
  const double ms = (now() - t0) * 1e3 / kAppended;
  if (!lp.seek(static_cast<double>(rows + kAppended))) std::fprintf(stderr, "the last paragraph is not found\n");
  return ms;
}

double append_blanks(const fs::path& folder) {
  Session session(folder);
  WorkArea& lp = session.use("linkpar", OpenMode::Shared);
  lp.append_blank();  // reads the orders, as above
  std::vector<double> each;
  const double t0 = now();
  for (int i = 0; i < kAppended; ++i) {
    const double t = now();
    lp.append_blank();
    each.push_back((now() - t) * 1e3);
  }
  const double mean = (now() - t0) * 1e3 / kAppended;
  std::sort(each.begin(), each.end());
  std::printf("bare append_blank: median %.3f ms, 90%% below %.3f, slowest %.3f\n", each[each.size() / 2], each[each.size() * 9 / 10], each.back());
  return mean;
}

// The bare writes, in a child process: per row, the record at the end of a file of the
// table's size, a memo block at the end of one of the memo file's, and the count at the front.
double bare_writes(const fs::path& folder, std::size_t record_len, std::size_t dbf_size, std::size_t fpt_size) {
  int pipefd[2];
  if (::pipe(pipefd) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    const fs::path a = folder / "bare.dbf", b = folder / "bare.fpt";
    const int fa = ::open(a.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644), fb = ::open(b.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fa < 0 || fb < 0 || ::ftruncate(fa, static_cast<off_t>(dbf_size)) != 0 || ::ftruncate(fb, static_cast<off_t>(fpt_size)) != 0)
      ::_exit(1);
    const std::string record(record_len, ' ');
    std::string block(64, '\0');
    block.replace(8, kText.size(), kText);
    char count[4] = {};
    const double t0 = now();
    for (int i = 0; i < kAppended; ++i) {
      bool ok = ::pwrite(fa, record.data(), record.size(), static_cast<off_t>(dbf_size + i * record_len)) > 0;
      ok = ok && ::pwrite(fb, block.data(), block.size(), static_cast<off_t>(fpt_size + i * block.size())) > 0;
      count[0] = static_cast<char>(i);
      ok = ok && ::pwrite(fa, count, 4, 4) > 0;
      if (!ok) ::_exit(1);
    }
    const double ms = (now() - t0) * 1e3 / kAppended;
    ::close(fa);
    ::close(fb);
    ::unlink(a.c_str());
    ::unlink(b.c_str());
    if (::write(pipefd[1], &ms, sizeof ms) != sizeof ms) ::_exit(1);
    ::_exit(0);
  }
  ::close(pipefd[1]);
  double ms = -1;
  if (::read(pipefd[0], &ms, sizeof ms) != sizeof ms) ms = -1;
  ::close(pipefd[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {62625, 1000000};
  std::string tmpl = (fs::temp_directory_path() / "append-scale-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) return 1;
  const fs::path folder = tmpl;
  int status = 0;
  std::string summary;
  try {
    for (std::size_t rows : sizes) {
      const double t0 = now();
      make_table(folder / "linkpar.dbf", rows);
      // The table's gigabytes on disk first: the kernel writing them back meanwhile would slow
      // the appends measured below, not the bare writes after them.
      ::sync();
      std::printf("made linkpar: %zu rows with two tags, %.1f s\n", rows, now() - t0);
      std::fflush(stdout);
      double first = 0;
      const double ours = append_paragraphs(folder, rows, first);
      const double blank = append_blanks(folder);
      std::size_t record_len = 0;
      {
        auto t = Table::open(folder / "linkpar.dbf", OpenMode::ReadOnly);
        record_len = (fs::file_size(folder / "linkpar.dbf") - 1) / (t->record_count() + 1);  // near enough
        for (const char* tag : {"linkparid", "sectionid"})
          if (t->tag_order(tag).size() != rows + 2 * kAppended + 2) std::fprintf(stderr, "tag %s lost rows\n", tag);
      }
      const double bare = bare_writes(folder, record_len, fs::file_size(folder / "linkpar.dbf"),
                                      fs::file_size(folder / "linkpar.fpt"));
      std::printf("append: %.3f ms per paragraph at %zu rows (bare append_blank %.3f ms; the first after the open %.1f ms), "
                  "bare write of the same bytes %.3f ms\n",
                  ours, rows, blank, first, bare);
      std::fflush(stdout);
      summary += (summary.empty() ? "" : "; ") + std::to_string(rows) + " rows " + std::to_string(ours).substr(0, 5) +
                 " ms (bare " + std::to_string(bare).substr(0, 5) + ")";
      for (const char* ext : {".dbf", ".fpt", ".cdx"}) fs::remove(folder / (std::string("linkpar") + ext));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "append_scale: %s\n", e.what());
    status = 1;
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  std::printf("append per paragraph: %s\n", summary.c_str());
  return status;
}
