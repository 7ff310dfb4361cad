#include "navigator/report_headings.h"

#include "navigator/report_dispatch.h"
#include "navigator/report_queries.h"
#include "xbase/text.h"

namespace tessarine::navigator {

namespace {

// Finds, through the table in its current order, the first row whose `field` equals `id`.
bool find_by_id(xbase::Session& s, std::string_view table, std::string_view field, long long id) {
  xbase::WorkArea& area = open_area(s, table);
  std::string f(field);
  return area.locate([f, id](const xbase::WorkArea& a) { return a.id(f) == id; });
}

}  // namespace

std::string gethead2(xbase::Session& s, std::string_view ptupar1) {
  xbase::Session::SelectGuard keep(s);
  std::string result = "Text";
  if (!find_by_id(s, "linkpar", "linkparid", key_number(ptupar1))) return result;
  // Only a paragraph that was found names a section: at the table's end its sectionid would
  // read 0, and a section 0 would give a caption that belongs to no paragraph.
  const long long sectionid = s.area("linkpar").id("sectionid");
  if (find_by_id(s, "sections", "sectionid", sectionid)) result = xbase::trim(s.area("sections").str("subtitle1"));
  return result;
}

std::string gethead3(xbase::Session& s, std::string_view ptupar1) {
  xbase::Session::SelectGuard keep(s);
  std::string result = "Text";
  if (find_by_id(s, "sections", "sectionid", key_number(ptupar1))) result = xbase::trim(s.area("sections").str("subtitle1"));
  return result;
}

std::string getpage(xbase::Session& s, std::string_view ptupar1) {
  xbase::Session::SelectGuard keep(s);
  std::string result = "List";
  if (find_by_id(s, "person", "personid", key_number(ptupar1))) result = xbase::trim(s.area("person").str("name"));
  return result;
}

}  // namespace tessarine::navigator
