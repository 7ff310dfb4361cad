// A large page through a document import: a council routine fetches a 3 MB page of 200,000 short
// paragraphs from a server on loopback, and the staging road (page processor, fix-ups, packing,
// stamping, the merge into the writing's section, the saved copy) runs to its end. Prints the
// time of the run, the process's peak memory, and the room on disk that the staging table and
// its saved copy take (each with its memo and index files) beside the size of the page:
//
//   import-large: X s, peak Y MB, disk Z MB (staging table A MB, saved copy B MB; the page C MB)
//
//   import_bench [paragraphs]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "bench_support.h"
#include "common/env.h"
#include "common/public_state.h"
#include "common/staging_table.h"
#include "import/council_documents.h"
#include "platform/sites.h"
#include "support/fixture.h"
#include "support/loopback_server.h"
#include "xbase/session.h"
#include "xbase/text.h"

using namespace tessarine;

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double peak_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// The bytes of a table's files (table, memo, index) in a folder, found without regard to case.
double table_mb(const std::filesystem::path& folder, const std::string& stem) {
  std::uintmax_t bytes = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    std::string name = xbase::lower(e.path().filename().string());
    for (const char* ext : {".dbf", ".fpt", ".cdx"})
      if (name == stem + ext) bytes += e.file_size(ec);
  }
  return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

std::string large_page(long paragraphs) {
  std::string html = "<html>\n<head>\n<title>A large page</title>\n</head>\n<body>\n";
  char buf[32];
  for (long i = 1; i <= paragraphs; ++i) {
    std::snprintf(buf, sizeof buf, "<p>P%06ld</p>\n", i);
    html += buf;
  }
  return html + "</body>\n</html>\n";
}

}  // namespace

int main(int argc, char** argv) {
  long paragraphs = argc > 1 ? std::atol(argv[1]) : 200000;
  support::LoopbackServer server;
  const std::string page = large_page(paragraphs);
  server.page("/doc/tsdei_verbum.htm", page);
  support::TempLibrary lib;
  platform::write_sites(lib.folder(), {{"publisher", server.prefix()}});
  lib.table("writings",
            {{"writingid", 'N', 10}, {"personid", 'N', 10}, {"titleshort", 'C', 40}, {"web", 'C', 1},
             {"routine", 'C', 30}, {"link", 'C', 200}},
            {{7, 70, "A large page", "Y", "tsdei_verbum", "https://publisher.example/doc/tsdei_verbum.htm"}});
  lib.table("sections", {{"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"subtitle1", 'C', 100}}, {{501, 7, "Large"}});
  lib.table("linkpar",
            {{"linkparid", 'N', 10}, {"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"personid", 'N', 10},
             {"partext", 'M'}, {"par", 'N', 10}, {"refind", 'C', 1}, {"book", 'C', 20}, {"chapter", 'N', 5},
             {"verse", 'N', 5}, {"abbrev", 'C', 10}, {"bookseq", 'N', 10}, {"link1", 'C', 200}},
            {{90000, 400, 6, 60, "another writing's", 1, ""}});

  xbase::Session session(lib.folder());
  bench::NoUi ui;
  common::PublicState state;
  state.declare();
  state.set_home(lib.folder());
  common::Env env(session, ui, state);
  common::createff(env);

  double t0 = now();
  bool ok = import::tsdei_verbum(env);
  double t = now() - t0;
  std::size_t rows = session.use("linkpar").table().record_count();
  if (!ok || rows < static_cast<std::size_t>(paragraphs) - 20) {
    std::cerr << "import-large: the import failed (" << rows << " paragraphs in linkpar)\n";
    return 1;
  }
  session.close_all();
  const double staging = table_mb(lib.folder(), "ff");
  const double saved = table_mb(xbase::find_file(xbase::find_file(lib.folder(), "download"), "tsdei_verbum"), "ff");
  std::printf("import-large: %.1f s, peak %.0f MB, disk %.0f MB (staging table %.0f MB, saved copy %.0f MB; the page %.1f MB)\n",
              t, peak_mb(), staging + saved, staging, saved, static_cast<double>(page.size()) / (1024.0 * 1024.0));
  return 0;
}
