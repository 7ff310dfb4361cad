#include "import_fixture.h"

#include <cstdio>

#include "startup/preload.h"
#include "xbase/text.h"

namespace tessarine::import::testing {

ImportLibrary::ImportLibrary() : session(lib.folder()), env(session, ui, state) {
  state.declare();
  state.set_home(lib.folder());
}

void ImportLibrary::writings(const support::Rows& rows) {
  lib.table("writings",
            {{"writingid", 'N', 10}, {"personid", 'N', 10}, {"titleshort", 'C', 40}, {"web", 'C', 1},
             {"routine", 'C', 30}, {"link", 'C', 200}},
            rows);
}

void ImportLibrary::sections(const support::Rows& rows) {
  lib.table("sections", {{"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"subtitle1", 'C', 100}}, rows);
}

void ImportLibrary::linkpar(const support::Rows& rows) {
  lib.table("linkpar",
            {{"linkparid", 'N', 10}, {"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"personid", 'N', 10},
             {"partext", 'M'}, {"par", 'N', 10}, {"refind", 'C', 1}, {"book", 'C', 20}, {"chapter", 'N', 5},
             {"verse", 'N', 5}, {"abbrev", 'C', 10}, {"bookseq", 'N', 10}, {"link1", 'C', 200}},
            rows);
}

void ImportLibrary::createff() { startup::createff(env); }

std::string ImportLibrary::page(const std::string& name, const std::string& html) {
  return lib.file(name, html).string();
}

std::vector<std::string> texts(const xbase::Table& t) {
  std::vector<std::string> out;
  int f = t.field_index("partext");
  for (std::size_t r = 1; r <= t.record_count(); ++r) out.push_back(xbase::trim(t.get(r, f).text()));
  return out;
}

std::string document_page(const std::string& title, const std::vector<std::string>& paragraphs,
                          const std::string& head_extra) {
  std::string html = "<html>\n<head>\n<title>" + title + "</title>\n" + head_extra + "</head>\n<body>\n";
  for (const auto& p : paragraphs) html += "<p>" + p + "</p>\n";
  return html + "</body>\n</html>\n";
}

std::vector<std::string> labels(int count, int from) {
  std::vector<std::string> out;
  for (int i = from; i < from + count; ++i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "R%04d alpha", i);
    out.emplace_back(buf);
  }
  return out;
}

}  // namespace tessarine::import::testing
