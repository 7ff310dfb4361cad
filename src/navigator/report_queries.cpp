/*
 * Supplies column lists and a half-built Query that the report families finish with their own
 * conditions, order and cursor name. The functions open the tables they need through open_area,
 * and a column's source is written as "alias.field", so those names must match the aliases joined.
 * paragraph_columns fits the tables that paragraph_join brings in, and with_master adds one more
 * table to such a query.
 */
#include "navigator/report_queries.h"

#include "xbase/text.h"

namespace tessarine::navigator {

using xbase::as;
using xbase::Column;
using xbase::Query;
using xbase::Row;

std::vector<Column> all_fields(xbase::Session& s, std::string_view table, std::string_view alias) {
  xbase::WorkArea& area = open_area(s, table);
  // Without an alias the table's own is used; a query that joins the table under another name must
  // pass that name.
  std::string prefix = std::string(alias.empty() ? std::string_view(area.alias()) : alias) + ".";
  std::vector<Column> cols;
  for (const auto& f : area.table().fields()) cols.push_back(as(prefix + f.name, f.name));
  return cols;
}

std::vector<Column> prefs_columns(xbase::Session& s) { return all_fields(s, "prefs"); }

void add_columns(std::vector<Column>& cols, std::vector<Column> more) {
  for (auto& c : more) cols.push_back(std::move(c));
}

bool is_prefs_row(const Row& r) { return r.id("prefs.prefkey") == 1; }

Query paragraph_join(xbase::Session& s) {
  xbase::WorkArea& linkpar = open_area(s, "linkpar");
  xbase::WorkArea& sections = open_area(s, "sections");
  xbase::WorkArea& writings = open_area(s, "writings");
  xbase::WorkArea& person = open_area(s, "person");
  xbase::WorkArea& prefs = open_area(s, "prefs");
  Query q = Query::from(linkpar);
  // The order matters: each condition names a table joined before it, as writings needs
  // sections.writingid. The prefs join tests a fixed row instead of a key, so it adds columns
  // without tying them to the paragraph.
  q.join(sections, "linkpar.sectionid", "sectionid")
      .join(writings, "sections.writingid", "writingid")
      .join(person, "writings.personid", "personid")
      .join_on(prefs, is_prefs_row);
  return q;
}

std::vector<Column> paragraph_columns(xbase::Session& s, std::vector<Column> extra) {
  std::vector<Column> cols = prefs_columns(s);
  add_columns(cols, std::move(extra));
  add_columns(cols, {as("writings.web", "web"), as("linkpar.linkparid", "linkparid"), as("linkpar.link1", "link1"),
                     as("linkpar.refind", "refind"), as("linkpar.partext", "partext"),
                     as("sections.sectionid", "sectionid"), as("person.father1", "father1"),
                     as("person.personid", "personid"), as("writings.titlelong", "titlelong"),
                     as("sections.subtitle1", "subtitle1"), as("sections.writingid", "writingid")});
  return cols;
}

Query& with_master(Query& q, xbase::Session& s, long long masterid) {
  // The id is captured by value, so the condition stays valid when the query runs after this call.
  return q.join_on(open_area(s, "master"), [masterid](const Row& r) { return r.id("master.masterid") == masterid; });
}

xbase::WorkArea& master_index(xbase::Session& s) {
  return Query::from(open_area(s, "master"))
      .select({"masterid", "group", "menuname"})
      .order_by({"masterid"})
      .into_cursor(s, "masterindex");
}

std::string first_row_text(xbase::Session& s, std::string_view cursor, std::string_view field) {
  xbase::WorkArea* a = s.find(cursor);
  if (!a || a->reccount() == 0) return {};
  // Keeps the reader's place: a cursor on row 7 is back on row 7 afterwards. One at its end gives
  // 0 and is left on its first row.
  std::size_t keep = a->eof() ? 0 : a->recno();
  a->go_top();
  std::string t = a->eof() ? std::string() : xbase::trim(a->str(field));
  if (keep) a->go(keep);
  return t;
}

}  // namespace tessarine::navigator
