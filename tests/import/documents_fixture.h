// Shared by the council, papal and encyclical tests: a library whose writings are read online
// at the publisher's site on loopback, and a progress view that records the bar's values.
#pragma once

#include <string>
#include <vector>

#include "import_fixture.h"
#include "platform/progress.h"
#include "platform/sites.h"
#include "support/loopback_server.h"

namespace tessarine::import::testing {

class RecordingProgress : public platform::ProgressView {
 public:
  void shown(const platform::ThermometerBar&) override { shown_ = true; }
  void changed(const platform::ThermometerBar& bar) override { values.push_back(bar.value()); }
  void released(const platform::ThermometerBar&) override { released_ = true; }
  std::vector<int> values;
  bool shown_ = false, released_ = false;
};

// One writing (id 7, writer 70, section 501) read online under the routine's name, its page at
// /doc/<routine>.htm on the loopback server; no paragraphs yet.
struct DocumentLibrary {
  explicit DocumentLibrary(const std::string& routine, long long writingid = 7) {
    platform::write_sites(f.lib.folder(), {{"publisher", server.prefix()}});
    f.writings({{writingid, 70, "Test Document", "Y", routine, "https://publisher.example/doc/" + routine + ".htm"}});
    f.sections({{501, writingid, "Test Document"}});
    f.linkpar({{90000, 400, 6, 60, "another writing's", 1, ""}});
    f.createff();
  }
  void page(const std::string& routine, const std::vector<std::string>& paragraphs) {
    server.page("/doc/" + routine + ".htm", document_page("Test Document", paragraphs));
  }
  // The texts of the rows of a section, in table order.
  std::vector<std::string> section_texts(long long sectionid) {
    xbase::Table& lp = f.session.use("linkpar").table();
    std::vector<std::string> out;
    for (std::size_t r = 1; r <= lp.record_count(); ++r)
      if (lp.get(r, "sectionid").integer() == sectionid) out.push_back(xbase::trim(lp.get(r, "partext").text()));
    return out;
  }
  std::string web() { return f.session.use("writings").table().get(1, "web").text(); }

  support::LoopbackServer server;
  ImportLibrary f;
};

// "R0004 alpha R0005 alpha ...": the labels of records first to last joined.
inline std::string joined(int first, int last) {
  std::string out;
  for (const auto& l : labels(last - first + 1, first)) out += (out.empty() ? "" : " ") + l;
  return out;
}

}  // namespace tessarine::import::testing
