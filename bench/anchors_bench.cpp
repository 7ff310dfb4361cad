// The canon-law page's converter, which cuts out every anchor and list with its content, on pages
// of 5,000 and 20,000 anchors; beside it, as the reference, the plain converter on the same page
// (one pass over the same bytes, breaking the same lines, cutting nothing). Best of three runs:
//
//   anchors 5000: X s (plain converter Y s)
//   anchors 20000: X s (plain converter Y s)
//   anchor removal: 20000 anchors X s, plain converter Y s
#include <chrono>
#include <cstdio>
#include <string>

#include "import/converters.h"

using namespace tessarine;

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A page laid out as the code's pages are: each canon a paragraph led by its anchor, and a list
// of links every hundred canons.
std::string canon_page(int anchors) {
  std::string html = "<html><head><title>Code</title></head><body>\n";
  char buf[160];
  for (int i = 1; i <= anchors; ++i) {
    std::snprintf(buf, sizeof buf, "<p><a name=\"c%d\">Can. %d</a> The faithful are those who are one in the body.</p>\n", i, i);
    html += buf;
    if (i % 100 == 0) html += "<ul><li>Next</li><li>Back</li></ul>\n";
  }
  return html + "</body></html>\n";
}

template <class F>
double best_of_three(F&& f) {
  double best = 1e9;
  for (int k = 0; k < 3; ++k) {
    double t0 = now();
    f();
    best = std::min(best, now() - t0);
  }
  return best;
}

}  // namespace

int main() {
  double last = 0, last_plain = 0;
  int last_n = 0;
  for (int n : {5000, 20000}) {
    const std::string page = canon_page(n);
    std::size_t sink = 0;
    double t = best_of_three([&] { sink += import::htmlconv3_text(page).size(); });
    double plain = best_of_three([&] { sink += import::htmlconv_text(page).size(); });
    if (sink == 0) return 1;
    std::printf("anchors %d: %.3f s (plain converter %.3f s, %zu KB)\n", n, t, plain, page.size() / 1024);
    last = t, last_plain = plain, last_n = n;
  }
  std::printf("anchor removal: %d anchors %.3f s, plain converter %.3f s\n", last_n, last, last_plain);
  return 0;
}
