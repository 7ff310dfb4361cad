// The pieces the report families' queries share: tables opened on demand, the preference
// columns, the paragraph join and the pairing with one master row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xbase/query.h"
#include "xbase/session.h"

namespace tessarine::navigator {

// The table under its own name, opened when it is not open, without changing the selection.
using xbase::open_area;

// Every field of a table's rows as "alias.field" under the field's own name.
std::vector<xbase::Column> all_fields(xbase::Session& s, std::string_view table, std::string_view alias = {});
// The prefs fields (prefkey, download, newtab, tnote, tnote2), which the paragraph reports carry
// so that their forms can read the preferences row by row.
std::vector<xbase::Column> prefs_columns(xbase::Session& s);
// Appends `more` to `cols`.
void add_columns(std::vector<xbase::Column>& cols, std::vector<xbase::Column> more);

// The only preferences row the reports pair with.
bool is_prefs_row(const xbase::Row& r);

// The paragraph join: linkpar with its section, the section's writing, the writing's person and
// the preferences row. `where` sees all of them by "alias.field".
xbase::Query paragraph_join(xbase::Session& s);
// Its usual columns: the prefs fields, then `extra`, then web, linkparid, link1, refind, partext,
// sectionid, father1, personid, titlelong, subtitle1, writingid.
std::vector<xbase::Column> paragraph_columns(xbase::Session& s, std::vector<xbase::Column> extra = {});

// Pairs every row with the master row whose masterid is `masterid` (no rows when there is none).
xbase::Query& with_master(xbase::Query& q, xbase::Session& s, long long masterid);

// Code 0's cursor: masterid, group and menuname of every master row, by masterid.
xbase::WorkArea& master_index(xbase::Session& s);

// The trimmed text of a field of a cursor's first row; empty when it has no rows.
std::string first_row_text(xbase::Session& s, std::string_view cursor, std::string_view field);

}  // namespace tessarine::navigator
