// mklibrary's picture of the library while it is being built: every table as its layout and its
// rows of text values (Windows-1252; numbers in digits, logicals "T"/"F", dates "YYYYMMDD",
// picture fields the picture's bytes). Values become typed only when a table is written.
#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace tessarine::mklibrary {

class BuildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Row = std::vector<std::string>;

struct TableData {
  std::string name;  // as the file is named, without ".dbf"
  std::vector<xbase::FieldDef> fields;
  std::vector<Row> rows;
  // Rows after `rows` that are made only as they are read: the copies a large build adds, too
  // many to hold as text. generate(i, row) makes the i-th of `generated` into `row`.
  std::size_t generated = 0;
  std::function<void(std::size_t, Row&)> generate;

  std::size_t size() const { return rows.size() + generated; }
  // Every row in table order, the generated ones made one at a time (the reference passed is
  // valid only during the call).
  void for_each(const std::function<void(const Row&)>& f) const;

  int col(std::string_view field) const;  // throws BuildError when the table has no such field
  bool has(std::string_view field) const;
  Row blank_row() const { return Row(fields.size()); }
  // Appends a row given as field name and value pairs; other fields stay blank.
  Row& add(const std::vector<std::pair<std::string_view, std::string>>& values);
};

class Library {
 public:
  TableData& table(std::string_view name);  // throws BuildError when it does not exist
  const TableData& table(std::string_view name) const;
  TableData* find(std::string_view name);
  TableData& create(std::string name, std::vector<xbase::FieldDef> fields);
  bool has(std::string_view name) const { return index_.count(key(name)) != 0; }
  std::vector<std::string> names() const;  // in the order the tables were made

 private:
  static std::string key(std::string_view name);
  // A deque, so that a table found or made stays where it is while later tables are made: the
  // derived tables are built from references to tables made before them.
  std::deque<TableData> tables_;
  std::map<std::string, std::size_t> index_;
};

// The staging table's layout (the imports' `ff`), which `canon` and `ccc` share.
std::vector<xbase::FieldDef> staging_layout();

std::string number_text(long long n);

// The records of a CSV file (double quotes quote, "" is a quote; lines beginning with '#' are
// comments).
std::vector<std::vector<std::string>> read_csv_file(const std::filesystem::path& file);

// --- the steps of a build, in the order main() runs them

// Reads every library/data/*.csv into a table of that name (see library/README.md).
void read_sources(const std::filesystem::path& data_dir, Library& lib);
// Replaces "{kind}" in every text value with the prefix of that kind from table `sites`.
void expand_sites(Library& lib);
// Adds the Bible translations: the exported KJV and WEB text, the sample rows of the other
// translations, the tagged text `greek`/`greeknt`, the dictionary `strong3` and `interl`.
void add_bibles(Library& lib, const std::filesystem::path& bible_dir, const std::filesystem::path& samples);
// Replaces "{verse:<writing>:<book>:<chapter>:<verse>}" and "{section:<writing>:<book>:<chapter>}"
// in every value with the id of that paragraph or section.
void resolve_references(Library& lib);
// Adds generated writings (copies of the KJV text under new ids) until linkpar holds about
// `paragraphs` rows.
void add_scale(Library& lib, std::size_t paragraphs);
// The list tables that come with the library, made from the tables they list.
void add_derived(Library& lib);
// Fails on duplicate ids and on links to rows that do not exist.
void check(const Library& lib);
// Pictures: `images.bimage` values of the form "@picture:<shape>:<rrggbb>:<w>x<h>".
void draw_pictures(Library& lib);
void write_logo_and_icon(const std::filesystem::path& out);
std::string draw_picture(std::string_view spec);

// Writes every table into `out` as DBF (and FPT) files with a fixed header date.
void write_tables(const Library& lib, const std::filesystem::path& out);
// Writes the index tags of the tables in `out` that the program seeks in.
void write_tags(const std::filesystem::path& out);

}  // namespace tessarine::mklibrary
