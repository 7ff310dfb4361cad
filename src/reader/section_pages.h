// The pages a writing is read through: its contents page (merge road, "writings.pgt"), a section
// page and a paragraph within it ("section.pgt"), and a paragraph's references
// ("references.pgt"). The page methods are the window's (MainWindow::showtoc, showinvoiceform,
// showlinkparform, newrefform), defined in section_pages.cpp.
#pragma once

#include <cstddef>
#include <vector>

#include "reader/page_road.h"

namespace tessarine::xbase {
class Session;
}

namespace tessarine::reader {

// The contents page's two transient messages.
inline const MergeMessages kWritingsMessages{"Error loading writings...", "writings Load Failed..."};

// The most sections a contents page lists.
inline constexpr std::size_t kContentsCap = 2000;

// A writing's visible rows of `sections` (record numbers in table order), their count and the
// lowest sectionid among them.
struct SectionSpan {
  std::vector<std::size_t> rows;
  long long lowest = 0;
  std::size_t count() const { return rows.size(); }
};
SectionSpan section_span(xbase::Session& session, long long writingid);

}  // namespace tessarine::reader
