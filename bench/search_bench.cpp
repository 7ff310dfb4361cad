// The text search at library scale: the Writings tab's search-all search with no box ticked, for
// a common word, a rare word and two words, first after start and repeated. Each figure is set
// beside a reference doing the same work in the same way:
//  - the first search of a fresh process (started, table opened, searched, ended) beside a fresh
//    `rg -F -i -c` process over the same texts, one per line (and grep the same way);
//  - the repeated search in a warm process beside an in-process bound: one pass of memmem over
//    the same memo bytes, which no case-blind search of them can beat on one core.
//
//   search_bench [folder] [paragraphs]
//   search_bench --first-search folder word [word2]   (the fresh process: prints the rows found)
//
// The folder (default: a folder under the system's temporary folder) keeps the generated library
// between runs; a folder that already holds linkpar.dbf is used as it stands. The texts for the
// outside tools are written beside it, never into it.
#include <sys/mman.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <cstring>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "platform/variables.h"
#include "reader/search.h"
#include "xbase/session.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using namespace tessarine;
using xbase::Value;

namespace {

// Answers Yes to the 500 question, as a user who wants a short page does.
class QuietUi : public platform::Ui {
 public:
  platform::Answer message(const platform::MessageBox& b) override {
    return b.buttons == platform::Buttons::YesNo ? platform::Answer::Yes : platform::Answer::Ok;
  }
  void transient(const std::string& t) override { last = t; }
  void transient_wait(const std::string&) override {}
  std::optional<fs::path> save_file(const std::string&, const fs::path&, const std::string&) override { return {}; }
  bool open_in_desktop_browser(const std::string&) override { return false; }
  void show_table(const platform::GridTable&) override {}
  void run_modal(platform::Dialog& d) override { d.release(); }
  void process_events() override {}
  std::string last;
};

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Paragraphs of about 400 bytes from a vocabulary with a few very common words, many ordinary
// ones and one rare word planted in a few hundred paragraphs.
void generate(const fs::path& folder, std::size_t count) {
  std::cerr << "generating " << count << " paragraphs in " << folder << " ...\n";
  const double t0 = now();
  std::vector<std::string> common = {"the", "and", "of", "to", "in", "that", "is", "for", "with", "God", "Lord",
                                     "which", "grace", "faith", "was", "his", "he", "be", "not", "by"};
  std::vector<std::string> vocab;
  const char* syll[] = {"ab", "ra", "ment", "ion", "ter", "sanc", "ti", "fy", "or", "co", "ven", "ant", "pro",
                        "phe", "cy", "mar", "tyr", "dom", "ec", "cle", "si", "as", "tic", "al", "\xE9", "st"};
  std::mt19937 rng(7);
  for (int i = 0; i < 5000; ++i) {
    std::string w;
    int n = 2 + static_cast<int>(rng() % 3);
    for (int k = 0; k < n; ++k) w += syll[rng() % std::size(syll)];
    vocab.push_back(w);
  }
  std::vector<xbase::FieldDef> defs = {
      {"linkparid", xbase::FieldType::Numeric, 10, 0}, {"sectionid", xbase::FieldType::Numeric, 10, 0},
      {"writingid", xbase::FieldType::Numeric, 10, 0}, {"personid", xbase::FieldType::Numeric, 10, 0},
      {"partext", xbase::FieldType::Memo, 4, 0},       {"par", xbase::FieldType::Numeric, 5, 0},
      {"book", xbase::FieldType::Character, 20, 0},    {"chapter", xbase::FieldType::Numeric, 5, 0},
      {"verse", xbase::FieldType::Numeric, 5, 0},      {"abbrev", xbase::FieldType::Character, 10, 0},
      {"bookseq", xbase::FieldType::Numeric, 10, 0},   {"link1", xbase::FieldType::Character, 200, 0},
      {"refind", xbase::FieldType::Character, 1, 0},
  };
  fs::create_directories(folder);
  auto t = xbase::Table::create(folder / "linkpar.dbf", defs);
  const char* books[] = {"Genesis", "Matthew", "CCC", "CODE", "EA", "ED", "CD", "CL", "POPE", "PR", "CATH", "OT"};
  std::vector<std::vector<Value>> batch;
  for (std::size_t i = 0; i < count; ++i) {
    std::string text;
    while (text.size() < 380) {
      unsigned pick = rng() % 10;
      text += pick < 4 ? common[rng() % common.size()] : vocab[rng() % vocab.size()];
      text += (rng() % 15 == 0) ? ". " : " ";
    }
    if (i % 3000 == 1234) text += "Melchizedek ";
    text += "Amen.";
    const std::size_t writing = 1 + i / 2000;
    batch.push_back({Value(static_cast<double>(i + 1)), Value(static_cast<double>(1 + i / 40)),
                     Value(static_cast<double>(writing)), Value(static_cast<double>(1 + writing % 300)), Value(text),
                     Value(static_cast<double>(i % 40 + 1)), Value(books[writing % std::size(books)]), Value(0),
                     Value(0), Value(""), Value(static_cast<double>(writing % 90)), Value(""), Value("")});
    if (batch.size() == 20000) {
      t->append_rows(batch);
      batch.clear();
    }
  }
  if (!batch.empty()) t->append_rows(batch);
  std::cerr << "generated in " << now() - t0 << " s\n";
}

// The texts one per line, as the outside tools read them (line breaks inside a text become blanks).
fs::path export_texts(const fs::path& folder) {
  const fs::path whole = fs::absolute(folder).lexically_normal();
  fs::path out = whole.parent_path() / (whole.filename().string() + ".partext.txt");
  auto t = xbase::Table::open(folder / "linkpar.dbf", xbase::OpenMode::ReadOnly);
  if (fs::exists(out) && fs::last_write_time(out) > fs::last_write_time(t->path())) return out;
  std::ofstream f(out, std::ios::binary);
  const int field = t->field_index("partext");
  for (std::size_t r = 1; r <= t->record_count(); ++r) {
    if (t->deleted(r)) continue;
    std::string s = t->get(r, field).text();
    std::replace(s.begin(), s.end(), '\n', ' ');
    std::replace(s.begin(), s.end(), '\r', ' ');
    f << s << '\n';
  }
  return out;
}

// Runs a command with its output thrown away; returns the seconds it took (best of `runs`).
double time_tool(const std::vector<std::string>& argv, int runs, std::string* count) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return -1;
    const double t0 = now();
    pid_t pid = fork();
    if (pid == 0) {
      dup2(pipefd[1], 1);
      close(pipefd[0]);
      close(pipefd[1]);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(pipefd[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    best = std::min(best, now() - t0);
    while (!out.empty() && (out.back() == '\n')) out.pop_back();
    if (count) *count = out;
  }
  return best;
}

struct Timing {
  double first = 0, repeated = 0;
  std::string message;
  std::size_t rows = 0;
};

Timing run_search(const fs::path& folder, const std::string& w1, const std::string& w2, int repeats) {
  Timing t;
  xbase::Session session(folder);
  session.set_hide_deleted(true);
  QuietUi ui;
  platform::Variables vars;
  reader::LinkparCache cache;
  reader::SearchContext ctx{session, ui, vars, &cache};
  // First after start: the table is opened and the cache built inside the search.
  double t0 = now();
  reader::writings_search(ctx, w1, w2, reader::WritingsBoxes{}, 'S', 0, 0, false);
  t.first = now() - t0;
  t.repeated = 1e9;
  for (int i = 0; i < repeats; ++i) {
    t0 = now();
    reader::writings_search(ctx, w1, w2, reader::WritingsBoxes{}, 'S', 0, 0, false);
    t.repeated = std::min(t.repeated, now() - t0);
  }
  t.message = ui.last;
  t.rows = session.area("linkpar2").reccount();
  return t;
}

// The fresh process's side: one search as the window's first (Yes to the 500 question), the
// number of matches on standard output.
int first_search(const fs::path& folder, const std::string& w1, const std::string& w2) {
  xbase::Session session(folder);
  session.set_hide_deleted(true);
  QuietUi ui;
  platform::Variables vars;
  reader::LinkparCache cache;
  reader::SearchContext ctx{session, ui, vars, &cache};
  reader::writings_search(ctx, w1, w2, reader::WritingsBoxes{}, 'S', 0, 0, false);
  // The count stands at the head of the transient message ("N matches found in ...").
  std::printf("%s\n", ui.last.substr(0, ui.last.find(' ')).c_str());
  return 0;
}

// One pass of memmem over the memo file for the word as written (a bound: it ignores case on no
// byte, and it runs on one core); seconds, best of `runs`, and the hits.
double memmem_bound(const fs::path& memo, const std::string& word, int runs, std::size_t* hits) {
  const int fd = ::open(memo.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  const auto size = static_cast<std::size_t>(fs::file_size(memo));
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return -1;
  const char* bytes = static_cast<const char*>(map);
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const double t0 = now();
    std::size_t n = 0;
    for (const char *p = bytes, *end = bytes + size; p < end;) {
      const void* f = ::memmem(p, static_cast<std::size_t>(end - p), word.data(), word.size());
      if (!f) break;
      ++n;
      p = static_cast<const char*>(f) + word.size();
    }
    best = std::min(best, now() - t0);
    if (hits) *hits = n;
  }
  ::munmap(map, size);
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "--first-search")
    return first_search(argv[2], argv[3], argc > 4 ? argv[4] : "");
  // Options meant for other benchmarks (bench/run passes its arguments to each) are skipped.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--", 0) != 0) args.push_back(argv[i]);
  fs::path folder = !args.empty() ? fs::path(args[0]) : fs::temp_directory_path() / "tessarine-search-bench";
  std::size_t count = args.size() > 1 ? std::stoul(args[1]) : 1000000;
  if (!fs::exists(folder / "linkpar.dbf")) generate(folder, count);
  {
    auto t = xbase::Table::open(folder / "linkpar.dbf", xbase::OpenMode::ReadOnly);
    std::cout << "library: " << folder << ", " << t->record_count() << " paragraphs, "
              << fs::file_size(xbase::find_file(folder, "linkpar.fpt")) / 1000000 << " MB of memo file\n";
  }

  struct Case {
    const char* name;
    std::string w1, w2;
  };
  const Case cases[] = {{"common word", "grace", ""}, {"rare word", "melchizedek", ""}, {"two words", "grace", "faith"}};
  double ours_common = 0;
  for (const Case& c : cases) {
    Timing t = run_search(folder, c.w1, c.w2, 5);
    std::printf("%-12s first %.3f s, repeated %.3f s  (%s; %zu rows kept)\n", c.name, t.first, t.repeated,
                t.message.c_str(), t.rows);
    if (std::string(c.name) == "common word") ours_common = t.repeated;
  }

  // The fast road answers as the plain walk does, row for row, at this size too.
  {
    auto t = xbase::Table::open(folder / "linkpar.dbf", xbase::OpenMode::ReadOnly);
    reader::LinkparCache cache;
    bool same = true;
    for (const Case& c : cases) {
      const reader::TextQuery q{c.w1, c.w2, false};
      same = same && cache.search(t, true, reader::ParagraphFilter{}, q) == reader::plain_search(*t, true, reader::ParagraphFilter{}, q);
    }
    std::printf("the same rows as the plain walk, every case: %s (the cache %s)\n", same ? "yes" : "NO",
                cache.read_from_file() ? "read from its file" : "built");
    if (!same) return 1;
  }

  const fs::path lines = export_texts(folder);
  // Process against process, the same word: this program's first search in a fresh process of
  // its own, then rg and grep, taken in turns so that both meet the machine alike; best of three.
  const std::string self = fs::canonical("/proc/self/exe").string();
  std::string ours_rows, grep_count, rg_count;
  double first_s = 1e9, rg_s = 1e9, grep_s = 1e9;
  for (int i = 0; i < 3; ++i) {
    first_s = std::min(first_s, time_tool({self, "--first-search", folder.string(), "grace"}, 1, &ours_rows));
    rg_s = std::min(rg_s, time_tool({"rg", "-F", "-i", "-c", "grace", lines.string()}, 1, &rg_count));
    grep_s = std::min(grep_s, time_tool({"grep", "-F", "-i", "-c", "grace", lines.string()}, 1, &grep_count));
  }
  std::printf("first search, a fresh process: %.3f s (%s rows)\n", first_s, ours_rows.c_str());
  std::printf("rg -F -i -c, a fresh process:  %.3f s (%s lines)\n", rg_s, rg_count.c_str());
  std::printf("grep -F -i -c, a fresh process: %.3f s (%s lines)\n", grep_s, grep_count.c_str());
  std::size_t hits = 0;
  const double bound_s = memmem_bound(xbase::find_file(folder, "linkpar.fpt"), "grace", 5, &hits);
  std::printf("memmem over the memo file, in process, one core: %.3f s (%zu hits of \"grace\" as written)\n", bound_s,
              hits);
  std::printf("search: first %.3f s against rg %.3f s (ratio %.2f); repeated %.3f s against memmem %.3f s (ratio %.2f)\n",
              first_s, rg_s, first_s / rg_s, ours_common, bound_s, ours_common / bound_s);
  return 0;
}
