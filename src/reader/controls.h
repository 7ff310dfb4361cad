// The small models the reader window's controls are made of. The Qt view draws them and
// forwards the user's events to the window's methods; tests drive the same models without a
// window. Texts are Windows-1252 bytes, as everywhere in the core.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessarine::xbase {
class Session;
}

namespace tessarine::reader {

struct Label {
  std::string caption;
  bool visible = true;
};

struct Button {
  std::string caption;
  bool visible = true;
  bool enabled = true;
};

struct CheckBox {
  std::string caption;
  bool value = false;
  bool visible = true;
  bool enabled = true;
};

struct TextBox {
  std::string text;
  bool visible = true;
  bool enabled = true;
};

// A list over one field of a table (its row source). Selecting a row moves that table's current
// row, so the selection is the table's current row and methods read the choice from there.
// Before its table is closed and rebuilt the list is pointed at a stand-by table with the same
// field (or at nothing), so that it never shows a closed table.
struct ListBox {
  std::string alias;  // the row source table; empty: nothing
  std::string field;
  bool visible = true;
  bool enabled = true;

  void point(std::string_view table, std::string_view source_field) {
    alias = std::string(table);
    field = std::string(source_field);
  }
  void point_nothing() {
    alias.clear();
    field.clear();
  }
};

// One row of a list as the view shows it.
struct ListRow {
  std::size_t recno = 0;
  std::string text;  // the field's value without surrounding blanks
};

// The rows a list shows (its table's visible rows in the table's order) and the record it stands
// on (0 when its table stands at its end or the list shows nothing).
std::vector<ListRow> list_rows(xbase::Session& session, const ListBox& list);
std::size_t list_selection(xbase::Session& session, const ListBox& list);

struct PageFrame {
  static constexpr int kPages = 11;
  std::array<std::string, kPages> captions{"Writings", "Bible",    "Encyclopedia",   "History",
                                           "Apologetics", "The Mass", "Saints", "Art and Images",
                                           "Bookmarks", "Test", "Tutorials"};
  int active = 1;  // 1 to 11
};

// The title and writer labels that tabs 2 to 9 carry; section pages set them on the active tab.
struct TabLabels {
  Label lblTitle{"Title"};
  Label lblWriter{"Writer"};
};

// The two search words and Go that seven tabs have; each tab's Go runs its own search.
struct SearchControls {
  Label lblWordtoSearch{"Search For"};
  TextBox txtWordtoSearch;
  Label lblWordtoSearch2{"And"};
  TextBox txtWordtoSearch2;
  Button cmdSearchGo{"Go"};
};

}  // namespace tessarine::reader
