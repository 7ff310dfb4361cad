// The reader's page road on the sample library: the section page of Psalm 119 (176 verses) made
// again and again, per page, and the time from starting the tessarine process to its start page
// shown (offscreen).
//
//   reader_bench [home folder] [tessarine executable]
//
// The folder defaults to the build's sample library (scripts/run builds it); it is copied first,
// since the start-up writes to its tables. Goals: under 20 ms per page, the start page within 2 s.
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

#include "bench_support.h"
#include "common/env.h"
#include "common/public_state.h"
#include "platform/browser.h"
#include "platform/ui.h"
#include "reader/main_window.h"
#include "xbase/session.h"
#include "xbase/text.h"

namespace fs = std::filesystem;
using namespace tessarine;
using Clock = std::chrono::steady_clock;

namespace {

using bench::InstantBrowser;
using bench::NoUi;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void section_page(const fs::path& home) {
  xbase::Session session(home);
  NoUi ui;
  common::PublicState state;
  state.declare();
  state.set_home(home);
  common::Env env(session, ui, state);
  InstantBrowser browser;
  reader::MainWindow window(env, browser);
  window.open();

  xbase::WorkArea& sections = session.area("sections");
  long long psalm = 0;
  for (sections.go_top(); !sections.eof(); sections.skip(1))
    if (xbase::trim(sections.str("subtitle1")) == "Psalms 119" && sections.id("writingid") == 811) {
      psalm = sections.id("sectionid");
      break;
    }
  if (psalm == 0) {
    std::cout << "section page: Psalms 119 of the KJV is not in this library\n";
    return;
  }
  std::string id = std::to_string(psalm);
  window.showinvoiceform(id);  // warm: tags and caches
  const int rounds = 40;
  auto t = Clock::now();
  for (int i = 0; i < rounds; ++i) window.showinvoiceform(id);
  double per = ms_since(t) / rounds;
  std::size_t bytes = fs::file_size(platform::split_file_target(browser.location()).path);
  std::cout << "section page of Psalm 119: " << per << " ms per page (" << bytes << " bytes; goal under 20 ms)\n";
}

// Milliseconds from starting the process to its "start page shown" line, or -1.
double start_to_start_page(const fs::path& exe, const fs::path& home) {
  std::string cmd = "cd '" + home.string() + "' && QT_QPA_PLATFORM=offscreen '" + exe.string() + "' '" + home.string() +
                    "' --screenshot '" + (home / "bench.png").string() + "' 2>&1";
  auto t = Clock::now();
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  std::array<char, 4096> line{};
  double shown = -1;
  while (fgets(line.data(), static_cast<int>(line.size()), p))
    if (shown < 0 && std::string(line.data()).find("start page shown") != std::string::npos) shown = ms_since(t);
  pclose(p);
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path sample = argc > 1 ? fs::path(argv[1]) : fs::path(TESSARINE_BINARY_DIR) / "library";
  fs::path exe = argc > 2 ? fs::path(argv[2]) : fs::path(TESSARINE_BINARY_DIR) / "app" / "tessarine";
  if (!fs::exists(sample / "t50.dbf")) {
    std::cerr << "reader_bench: no library in " << sample << " (scripts/run builds it)\n";
    return 1;
  }
  fs::path home = fs::temp_directory_path() / ("reader_bench_" + std::to_string(::getpid()));
  fs::remove_all(home);
  fs::copy(sample, home, fs::copy_options::recursive);

  section_page(home);
  if (fs::exists(exe)) {
    start_to_start_page(exe, home);  // the first start may still make its repairs
    double ms = start_to_start_page(exe, home);
    std::cout << "process start to start page shown: " << (ms < 0 ? std::string("not shown") : std::to_string(ms) + " ms")
              << " (goal within 2000 ms)\n";
  } else {
    std::cout << "process start: no executable at " << exe << "\n";
  }
  fs::remove_all(home);
  return 0;
}
