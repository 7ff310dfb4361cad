// The New Testament verse list of a Strong's number over the sample library's tagged text, the
// whole page (the search into strongtest, the list fragment, the template, the page file), next
// to `grep -c` of the same tag over the same texts written one verse per line.
//
//   bible_bench [library folder] [number ...]
//
// The folder defaults to the build's sample library (build/library, made by scripts/run); it is
// copied to a scratch folder first, since the page writes its tables and files there.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/env.h"
#include "common/public_state.h"
#include "platform/browser.h"
#include "platform/ui.h"
#include "reader/main_window.h"
#include "xbase/session.h"

namespace fs = std::filesystem;
using namespace tessarine;

namespace {

using bench::InstantBrowser;
using bench::NoUi;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The best of some runs, in milliseconds.
template <class F>
double best_ms(int runs, F&& f) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    double t0 = now();
    f();
    best = std::min(best, now() - t0);
  }
  return best * 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  // bench/run hands every benchmark the same arguments: take a folder that holds the tagged
  // text and numbers in digits, and leave the rest to the other benchmarks.
  fs::path source = fs::path(TESSARINE_BINARY_DIR) / "library";
  std::vector<std::string> numbers;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (!a.empty() && a.find_first_not_of("0123456789") == std::string::npos)
      numbers.push_back(a);
    else if (fs::exists(fs::path(a) / "greek.dbf"))
      source = a;
  }
  if (numbers.empty()) numbers = {"2316", "25"};  // "God" (well over 500 verses) and "love"
  if (!fs::exists(source / "greek.dbf")) {
    std::cerr << "bible_bench: no sample library in " << source << " (scripts/run builds it)\n";
    return 1;
  }
  fs::path home = fs::temp_directory_path() / ("bible_bench_" + std::to_string(::getpid()));
  fs::remove_all(home);
  fs::copy(source, home, fs::copy_options::recursive);
  fs::create_directories(home / "cache");

  int status = 0;
  {
    xbase::Session session(home);
    NoUi ui;
    common::PublicState state;
    state.declare();
    common::Env env(session, ui, state);
    InstantBrowser browser;
    reader::MainWindow window(env, browser);
    window.open();

    // The same texts for grep: the New Testament's tagged verses, one per line.
    fs::path lines = home / "greek_nt.txt";
    {
      std::ofstream out(lines, std::ios::binary);
      xbase::WorkArea& greek = session.use("greek");
      for (greek.go_top(); !greek.eof(); greek.skip(1))
        if (greek.num("bookseq") >= reader::kFirstNewTestamentBook) out << greek.str("partext") << '\n';
    }

    for (const std::string& n : numbers) {
      window.strongs.showstrongntform(window, n);  // the first run reads the table's pages in
      double ours = best_ms(10, [&] { window.strongs.showstrongntform(window, n); });
      std::size_t verses = session.area("strongtest").reccount();
      std::string tag = reader::strong_tag(n, session.area("lststrongs").str("rtype"));
      std::string cmd = "grep -c -F -e '" + tag + "' '" + lines.string() + "' > /dev/null";
      double grep = best_ms(5, [&] {
        if (std::system(cmd.c_str()) < 0) status = 1;
      });
      std::printf("strong %s NT verse page: ours %.1f ms (%zu verses), grep -c %.1f ms, ratio %.2f\n", n.c_str(), ours,
                  verses, grep, ours / grep);
    }
  }
  fs::remove_all(home);
  return status;
}
