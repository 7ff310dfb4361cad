// Small walks over a table's rows in physical order (rows marked deleted included), as the
// start-up routines and the imports make them.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "xbase/table.h"
#include "xbase/value.h"

namespace tessarine::xbase {

// The field's index, or throws XbaseError naming the table and field.
int field_of(const Table& t, std::string_view field);

// The whole-number value of a field.
long long id_at(const Table& t, std::size_t recno, int field);

// The first row (physical order) whose field holds the id, or 0.
std::size_t first_row_with(const Table& t, std::string_view field, long long id);
// For each id in the field, the first row (physical order) that holds it.
std::unordered_map<long long, std::size_t> first_rows_by(const Table& t, std::string_view field);
// Every row (physical order) whose field holds the id.
std::vector<std::size_t> rows_with(const Table& t, std::string_view field, long long id);
// Every row whose field holds the id, in the order of a second whole-number field (equal values
// in physical order; physical order alone when the table lacks that field): a writing's
// paragraphs by `par` wherever in the table they lie, since an import appends the paragraphs
// that are new at the table's end.
std::vector<std::size_t> rows_with_ordered_by(const Table& t, std::string_view field, long long id,
                                              std::string_view order_field);

namespace detail {
// Makes elements without zeroing them first, for storage that is filled right after: a million-
// row column's pages are then first touched by the threads that fill it, at once, rather than
// by one thread before them.
template <class T>
struct FilledLater : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = FilledLater<U>;
  };
  FilledLater() noexcept = default;
  template <class U>
  FilledLater(const FilledLater<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    std::construct_at(p, std::forward<Args>(args)...);
  }
  friend bool operator==(const FilledLater&, const FilledLater&) noexcept { return true; }
};
}  // namespace detail

using IdColumn = std::vector<long long, detail::FilledLater<long long>>;

// The whole-number values of a field over all rows (id_at of each), read once and kept while
// nothing is seen to change the file: the start-up walks the paragraph table's writing ids many
// times over, closing and opening the table between its repairs. A table opened again takes a
// kept column only when its file is provably the one read (Table::FileState); any write through
// a handle of this process, and a change by another program where the file's times show it,
// has the column read again.
const IdColumn& id_column(const std::shared_ptr<Table>& t, std::string_view field);
// Reads several such columns (those of the fields the table has) in one walk over its rows, for
// the id_column calls that follow.
void read_id_columns(const std::shared_ptr<Table>& t, std::initializer_list<std::string_view> fields);
//
// The rows of one id (first_row_with, rows_with, rows_near) are found through a tag of the
// table on the number field itself instead, where it has one: the keys that round to the id,
// found in the index file whatever the table's size, and no column read.
std::size_t first_row_with(const std::shared_ptr<Table>& t, std::string_view field, long long id);
std::unordered_map<long long, std::size_t> first_rows_by(const std::shared_ptr<Table>& t, std::string_view field);
// The first row (physical order) of each of a few ids, those no row holds left out: a seek for
// each through the field's tag, or one walk over the kept column.
std::unordered_map<long long, std::size_t> first_rows_of(const std::shared_ptr<Table>& t, std::string_view field,
                                                         const std::vector<long long>& ids);
std::vector<std::size_t> rows_with(const std::shared_ptr<Table>& t, std::string_view field, long long id);
// The rows whose kept value lies within 1 of the id, or that hold no whole number: every row
// that a query, which cuts a number off where the column rounds it, can read as holding the id
// (with a few that it cannot, which the query's own condition leaves out). Through the field's
// tag, the rows whose value lies within 1 of the id, in physical order: a row without a whole
// number there is one no query reads as holding an id.
std::vector<std::size_t> rows_near(const std::shared_ptr<Table>& t, std::string_view field, long long id);
// True when the rows of one id of the field are found through the table's tag on it (above).
bool has_id_tag(const Table& t, std::string_view field);

// The largest value of an id field over all rows, 0 for an empty table.
long long max_id(const Table& t, std::string_view field);

// Writes a value only when the row holds another one, so that a repair already made leaves the
// file as it is. Returns true when it wrote.
bool put_if_changed(Table& t, std::size_t recno, int field, const Value& v);
bool put_if_changed(Table& t, std::size_t recno, std::string_view field, const Value& v);

// Copies a row field by field by name: fields in both tables are copied, the target's other
// fields keep their values.
void copy_row_by_name(const Table& from, std::size_t from_recno, Table& to, std::size_t to_recno);

// A text that is empty or begins with a blank (a padded field with no value begins with one).
bool begins_with_blank(std::string_view s);
// A memo or text with nothing but blanks.
bool blank(std::string_view s);

}  // namespace tessarine::xbase
