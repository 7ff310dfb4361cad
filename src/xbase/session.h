// Work areas: the open tables by alias, each with its current row, order, filter and relations.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/table.h"
#include "xbase/value.h"

namespace tessarine::xbase {

class Session;

class WorkArea {
 public:
  using Predicate = std::function<bool(const WorkArea&)>;
  using KeyExpr = std::function<Value(const WorkArea&)>;

  WorkArea(Session& session, std::string alias, std::shared_ptr<Table> table);

  const std::string& alias() const { return alias_; }
  Table& table() { return *table_; }
  const Table& table() const { return *table_; }
  std::shared_ptr<Table> shared_table() const { return table_; }
  Session& session() const { return *session_; }

  // Position. Walks follow the current order and skip rows hidden by the filter and, once the
  // session hides them, rows marked deleted. At the end of file recno() is reccount() + 1.
  void go_top();
  void go_bottom();
  void go(std::size_t recno);  // any record, hidden or not, as the runtime's GO does
  void skip(long n = 1);
  bool bof() const { return bof_; }
  bool eof() const { return eof_; }
  std::size_t recno() const;
  std::size_t reccount() const { return table_->record_count(); }
  bool found() const { return found_; }

  // Fields of the current row as stored; at the end of file a blank value of the field's type.
  Value get(std::string_view field) const;
  Value get_at(int field) const;  // by the field's number in the table
  std::string str(std::string_view field) const;  // padded text (a memo's whole text)
  std::string text(std::string_view field) const;  // the text without surrounding blanks
  double num(std::string_view field) const;
  long long id(std::string_view field) const { return int64_or_none(num(field)); }
  bool logical(std::string_view field) const;
  bool has_field(std::string_view field) const { return table_->has_field(field); }

  void replace(std::string_view field, const Value& v);  // no-op at end of file
  void append_blank();                                   // and moves to the new row
  void delete_row();
  void recall();
  bool deleted() const;

  // Searches from the top in the current order; continue_locate() goes on after the current row.
  bool locate(Predicate p);
  bool continue_locate();

  // Order: an index tag of the table, or physical order.
  void set_order(std::string_view tag);
  void set_order_off();
  const std::string& order() const { return order_; }
  // Seeks a key in the current order: a text key matches a stored key that begins with it;
  // a number matches exactly. Not found: end of file, found() false.
  bool seek(const Value& key);

  void set_filter(Predicate p);
  void clear_filter();
  bool has_filter() const { return static_cast<bool>(filter_); }

  // Relations: when this area's row moves, the child area moves to its first row whose key (in
  // the child's current order) matches `key` of this row; no match leaves the child at its end.
  void set_relation(std::string child_alias, KeyExpr key);
  void clear_relations();

  void pack();
  void zap();

  // Appends the rows of another table by field name (rows marked deleted are skipped).
  std::size_t append_from(const Table& other);
  // Copies the current row of `from` into the current row of this area, field by field by name:
  // fields in both are copied, this table's other fields keep their values.
  void copy_row_from(const WorkArea& from);

  // True when the row is visible here (filter and the session's deleted switch).
  bool visible(std::size_t recno) const;

 private:
  friend class Session;
  void moved();  // moves the related children
  bool locate_from(std::size_t position);
  void settle(long direction);
  const TagOrder* order_vector() const;
  int field_of(std::string_view field) const;

  Session* session_;
  std::string alias_;
  std::shared_ptr<Table> table_;
  std::size_t recno_ = 0;
  bool bof_ = false, eof_ = true, found_ = false;
  std::string order_;
  Predicate filter_;
  Predicate locate_;
  struct Relation {
    std::string child;
    KeyExpr key;
  };
  std::vector<Relation> relations_;
  // The last field looked up by name: walks read the same few fields row after row.
  mutable std::string last_field_;
  mutable int last_index_ = -1;
};

class Session {
 public:
  explicit Session(std::filesystem::path folder = std::filesystem::current_path());
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The folder where table names are looked up (the current folder of the runtime).
  const std::filesystem::path& folder() const { return folder_; }
  void set_folder(std::filesystem::path folder) { folder_ = std::move(folder); }
  std::filesystem::path path_of(std::string_view name) const;  // case-insensitive look-up

  // Tables that a program builds again for itself and no other program reads (the staging table
  // of its imports, a report's scratch tables) live in `folder`, the program's own, so that
  // programs on one library never build them over each other's heads: a name given here (without
  // extension, matched without regard to case) is looked up and created there.
  void keep_own(std::filesystem::path folder, const std::vector<std::string>& names);
  // A scratch file of this program's own (a page converted for an import): in its own folder when
  // it has one, else in the session's folder.
  std::filesystem::path own_file(std::string_view name) const {
    return (own_folder_.empty() ? folder_ : own_folder_) / std::string(name);
  }

  // Opens a table when no table of that alias is open, otherwise selects the open one. The
  // alias defaults to the file's stem in lower case. The opened area becomes the selected one.
  WorkArea& use(std::string_view name, OpenMode mode = OpenMode::Shared, std::string_view alias = {});
  // Opens a table again under `alias`, closing a table of that alias first.
  WorkArea& reopen(std::string_view name, OpenMode mode = OpenMode::Shared, std::string_view alias = {});
  // Creates (overwriting) a table file and opens it under its name, closing an open one first.
  WorkArea& create(std::string_view name, std::vector<FieldDef> fields, std::string_view alias = {},
                   Durability durability = Durability::Flushed);
  // An in-memory cursor under `alias` (replacing one of that alias).
  WorkArea& create_cursor(std::string_view alias, std::vector<FieldDef> fields);
  WorkArea& adopt(std::string_view alias, std::shared_ptr<Table> table);

  WorkArea& select(std::string_view alias);  // throws XbaseError when not open
  WorkArea* find(std::string_view alias);
  const WorkArea* find(std::string_view alias) const;
  bool is_open(std::string_view alias) const { return find(alias) != nullptr; }
  WorkArea& current();
  const std::string& selected() const { return selected_; }
  WorkArea& operator[](std::string_view alias) { return select_quiet(alias); }
  WorkArea& area(std::string_view alias) { return select_quiet(alias); }  // without selecting
  std::vector<std::string> aliases() const;
  // A count that changes whenever a work area is opened, replaced or closed, so that a caller
  // may keep what find() gave it for as long as the count stays.
  std::uint64_t areas_changed() const { return areas_changed_; }

  void close(std::string_view alias);
  void close_all();

  // Rows marked deleted are visible to walks until this is switched on (the main window does).
  bool hide_deleted() const { return hide_deleted_; }
  void set_hide_deleted(bool on) { hide_deleted_ = on; }

  // Remembers the selected alias and selects it again when it goes out of scope.
  class SelectGuard {
   public:
    explicit SelectGuard(Session& s) : s_(s), alias_(s.selected_) {}
    ~SelectGuard();
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

   private:
    Session& s_;
    std::string alias_;
  };

 private:
  WorkArea& select_quiet(std::string_view alias);
  std::filesystem::path folder_;
  std::filesystem::path own_folder_;
  std::set<std::string> own_names_;  // lower case
  std::map<std::string, std::unique_ptr<WorkArea>> areas_;  // key: alias in lower case
  std::string selected_;
  bool hide_deleted_ = false;
  std::uint64_t areas_changed_ = 0;
};

// Tables opened where they are needed: the open area of that name, or the table opened under
// it, leaving the selected table selected.
WorkArea& open_area(Session& s, std::string_view name);
// The same, or nothing when the table's file is not in the session's folder.
WorkArea* open_if_there(Session& s, std::string_view name);
void close_if_open(Session& s, std::string_view name);
// The table open for this program alone (reopened so when it is open shared), in record order.
WorkArea& open_exclusive(Session& s, std::string_view name);

}  // namespace tessarine::xbase
