// Reading the library's CSV sources, expanding their placeholders, checking the result and
// writing the tables.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "mklibrary/model.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace fs = std::filesystem;

namespace tessarine::mklibrary {

using xbase::FieldDef;
using xbase::FieldType;

// ------------------------------------------------------------------ model

int TableData::col(std::string_view field) const {
  // Matches without regard to case and takes the first field of that name. The result is a
  // position valid in each full-width row of this table, so callers look it up once and then index
  // rows with it.
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (xbase::iequal(fields[i].name, field)) return static_cast<int>(i);
  throw BuildError("table " + name + " has no field " + std::string(field));
}

bool TableData::has(std::string_view field) const {
  for (const auto& f : fields)
    if (xbase::iequal(f.name, field)) return true;
  return false;
}

void TableData::for_each(const std::function<void(const Row&)>& f) const {
  for (const auto& row : rows) f(row);
  // One buffer serves all generated rows and is not cleared between calls. It starts with no cells
  // at all, so generate has to size the row and overwrite whatever the previous call left in it.
  Row row;
  for (std::size_t i = 0; i < generated; ++i) {
    generate(i, row);
    f(row);
  }
}

Row& TableData::add(const std::vector<std::pair<std::string_view, std::string>>& values) {
  // The row is completed before it is appended, so a field name that col() rejects leaves the
  // table as it was. The returned reference holds only until the next append, which may move the
  // rows.
  Row row = blank_row();
  for (const auto& [field, value] : values) row[col(field)] = value;
  rows.push_back(std::move(row));
  return rows.back();
}

// Index keys are lower case, so lookups ignore case, while TableData::name keeps the spelling
// given at creation.
std::string Library::key(std::string_view name) { return xbase::lower(name); }

TableData& Library::table(std::string_view name) {
  if (TableData* t = find(name)) return *t;
  throw BuildError("the library has no table " + std::string(name));
}

const TableData& Library::table(std::string_view name) const {
  auto it = index_.find(key(name));
  if (it == index_.end()) throw BuildError("the library has no table " + std::string(name));
  return tables_[it->second];
}

TableData* Library::find(std::string_view name) {
  auto it = index_.find(key(name));
  return it == index_.end() ? nullptr : &tables_[it->second];
}

TableData& Library::create(std::string name, std::vector<FieldDef> fields) {
  if (has(name)) throw BuildError("table " + name + " is made twice");
  // The size before the append is the position the new table is about to take, so this must come
  // before push_back. It also has to come before name is moved from below.
  index_[key(name)] = tables_.size();
  TableData t;
  t.name = std::move(name);
  t.fields = std::move(fields);
  tables_.push_back(std::move(t));
  return tables_.back();
}

std::vector<std::string> Library::names() const {
  std::vector<std::string> out;
  for (const auto& t : tables_) out.push_back(t.name);
  return out;
}

std::string number_text(long long n) { return std::to_string(n); }

std::vector<FieldDef> staging_layout() {
  std::vector<FieldDef> f;
  f.push_back({"f1", FieldType::Character, 250, 0});
  auto n = [&](const char* name, int w) { f.push_back({name, FieldType::Numeric, w, 0}); };
  auto c = [&](const char* name, int w) { f.push_back({name, FieldType::Character, w, 0}); };
  auto m = [&](const char* name) { f.push_back({name, FieldType::Memo, 10, 0}); };
  // Column order matters here: a CSV with "@ff" in its header fills these fields by position. The
  // comma operator runs the calls from left to right, so the columns come out as they are read
  // here.
  n("personid", 10), n("writingid", 10), n("sectionid", 10);
  c("book", 20);
  n("chapter", 5), n("verse", 5);
  c("abbrev", 10);
  m("partext");
  n("bookseq", 10), n("recid", 10);
  c("title1", 40), c("father", 40);
  n("par", 10), n("linkid", 10);
  c("subtitle1", 100), c("version", 10);
  n("seq", 10);
  c("document", 30), c("doctype", 10), c("linktype", 10);
  n("year", 10), n("fatherid", 10);
  c("link1", 200);
  m("newtext");
  c("newpar", 1);
  n("linkparid", 10);
  c("refind", 1);
  return f;
}

// ------------------------------------------------------------------ CSV

namespace {

// Splits CSV text into records of fields (double quotes quote; "" is a quote inside quotes).
// Lines that begin with '#' outside a quoted field are comments.
std::vector<std::vector<std::string>> parse_csv(const std::string& text, const std::string& file) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> rec;
  std::string field;
  // field_started stays true after an opening quote even if nothing follows it. That separates a
  // quoted empty field from no field at all, and makes a quote in the middle of a field ordinary
  // text: ab"c keeps its quote.
  bool quoted = false, at_line_start = true, field_started = false;
  std::size_t line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Inside quotes, commas, line ends and '#' are plain text. For example "a ""b"", c" is the
    // single field a "b", c.
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        if (c == '\n') ++line;
        field += c;
      }
      continue;
    }
    // The skip stops on the line end, which the loop's own ++i then steps over. at_line_start
    // stays true, so several comment lines may follow each other.
    if (at_line_start && c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      ++line;
      continue;
    }
    at_line_start = false;
    if (c == '"' && !field_started) {
      quoted = true;
      field_started = true;
    } else if (c == ',') {
      rec.push_back(std::move(field));
      // A moved-from string has no promised content; clear() makes the next field start empty.
      field.clear();
      field_started = false;
    } else if (c == '\r') {
    } else if (c == '\n') {
      ++line;
      rec.push_back(std::move(field));
      field.clear();
      field_started = false;
      // A blank line arrives here as one empty field and is dropped, so it never becomes a row. A
      // line holding just a comma has two empty fields and is kept.
      if (!(rec.size() == 1 && rec[0].empty())) records.push_back(std::move(rec));
      rec.clear();
      at_line_start = true;
    } else {
      field += c;
      field_started = true;
    }
  }
  if (quoted) throw BuildError(file + ": a quoted field is not closed");
  // Takes in a last line that has no line end. For "a," the record already holds a, and the empty
  // field after the comma is added as its second value.
  if (field_started || !rec.empty()) {
    rec.push_back(std::move(field));
    records.push_back(std::move(rec));
  }
  return records;
}

FieldDef parse_field(const std::string& spec, const std::string& file) {
  // name:T:W:D, width and decimals optional for types of fixed width.
  std::vector<std::string> parts;
  std::stringstream ss(spec);
  for (std::string p; std::getline(ss, p, ':');) parts.push_back(xbase::trim(p));
  if (parts.size() < 2 || parts[0].empty() || parts[1].size() != 1)
    throw BuildError(file + ": field " + spec + " is not written name:type:width:decimals");
  FieldDef f;
  f.name = parts[0];
  char t = static_cast<char>(std::toupper(static_cast<unsigned char>(parts[1][0])));
  // The type letter itself is used as the enum value, and the switch below rejects letters that
  // are not listed, so a bad cast does not leave this function.
  f.type = static_cast<FieldType>(t);
  // Default widths by type. A width in the spec replaces them afterwards: "price:N:8:2" gives
  // width 8 with 2 decimals, while "price:N::2" keeps width 10.
  switch (t) {
    case 'C': case 'N': case 'F': f.width = 10; break;
    case 'L': f.width = 1; break;
    case 'D': case 'T': case 'Y': f.width = 8; break;
    case 'M': case 'G': case 'B': f.width = 10; break;
    case 'I': f.width = 4; break;
    default: throw BuildError(file + ": field " + spec + " has an unknown type");
  }
  if (parts.size() > 2 && !parts[2].empty()) f.width = std::stoi(parts[2]);
  if (parts.size() > 3 && !parts[3].empty()) f.decimals = std::stoi(parts[3]);
  if (t == 'C' && (f.width < 1 || f.width > 254)) throw BuildError(file + ": field " + spec + " is too wide");
  return f;
}

}  // namespace

std::vector<std::vector<std::string>> read_csv_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw BuildError("cannot read " + file.string());
  std::stringstream ss;
  ss << in.rdbuf();
  return parse_csv(ss.str(), file.filename().string());
}

void read_sources(const fs::path& data_dir, Library& lib) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(data_dir))
    if (e.path().extension() == ".csv") files.push_back(e.path());
  // Directory order is unspecified. Sorting fixes the order in which tables are created, and with
  // it the order in which names() lists them and later steps visit them.
  std::sort(files.begin(), files.end());
  // Files whose layout is taken from another table ("@like:<table>") come after that table.
  std::vector<std::pair<fs::path, std::vector<std::vector<std::string>>>> pending;
  for (const auto& file : files) pending.push_back({file, read_csv_file(file)});
  // Each pass creates the tables whose "@like" targets exist by then, including ones made earlier
  // in the same pass. With a like b, b like c and a plain c, pass 0 makes c, pass 1 makes b and
  // pass 2 makes a. Files still waiting after six passes, as in a circle of references, end the
  // build.
  for (int pass = 0; !pending.empty(); ++pass) {
    if (pass > 5) throw BuildError("a table's layout refers to a table that does not exist: " +
                                   pending.front().first.filename().string());
    std::vector<std::pair<fs::path, std::vector<std::vector<std::string>>>> later;
    for (auto& [file, records] : pending) {
      std::string fname = file.filename().string();
      if (records.empty()) throw BuildError(fname + ": no header line");
      std::vector<FieldDef> fields;
      bool wait = false;
      // A header may mix "@ff", "@like:" and plain fields; each expands in place, so the values of
      // a row follow the expanded order.
      for (const auto& spec : records[0]) {
        if (spec == "@ff") {
          auto ff = staging_layout();
          fields.insert(fields.end(), ff.begin(), ff.end());
        } else if (spec.rfind("@like:", 0) == 0) {
          std::string other = spec.substr(6);
          if (!lib.has(other)) {
            // Fields gathered so far are thrown away with this attempt; the next pass reads the
            // header again from its start.
            wait = true;
            break;
          }
          const auto& of = lib.table(other).fields;
          fields.insert(fields.end(), of.begin(), of.end());
        } else {
          fields.push_back(parse_field(spec, fname));
        }
      }
      if (wait) {
        // The records move on whole, header included, because the next pass expects the header at
        // index 0 again.
        later.push_back({file, std::move(records)});
        continue;
      }
      TableData& t = lib.create(file.stem().string(), fields);
      for (std::size_t r = 1; r < records.size(); ++r) {
        auto& rec = records[r];
        // Checked before the copy below, which indexes both the row and the fields by the record's
        // length. A shorter record is accepted and its remaining fields stay blank.
        if (rec.size() > fields.size())
          throw BuildError(fname + ": row " + std::to_string(r) + " has more values than fields");
        Row row = t.blank_row();
        for (std::size_t i = 0; i < rec.size(); ++i) {
          FieldType ty = fields[i].type;
          // Sources are UTF-8 for the editor's sake; the library is Windows-1252. Pictures are
          // recipes, converted later.
          row[i] = (ty == FieldType::General || ty == FieldType::Blob) ? rec[i] : xbase::utf8_to_cp1252(rec[i]);
        }
        t.rows.push_back(std::move(row));
      }
    }
    pending = std::move(later);
  }
}

// ------------------------------------------------------------------ placeholders

namespace {

bool is_text(FieldType t) { return t == FieldType::Character || t == FieldType::Memo; }

// Replaces every "{name...}" for which `fn` gives a value; unknown names are an error.
template <typename Fn>
std::string replace_braces(const std::string& s, Fn fn, const std::string& where) {
  if (s.find('{') == std::string::npos) return s;
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] != '{') {
      out += s[i++];
      continue;
    }
    // The placeholder ends at the first closing brace, so braces do not nest: in "{a{b}" the name
    // is "a{b". An opening brace with no closing one is text, and the rest of the value is copied
    // as it is.
    std::size_t e = s.find('}', i);
    if (e == std::string::npos) {
      out += s.substr(i);
      break;
    }
    std::string inner = s.substr(i + 1, e - i - 1);
    std::string value;
    if (fn(inner, value)) {
      // The replacement goes straight to the output and is not scanned again, so a value that
      // contains braces, such as a placeholder put back by the callback, cannot loop.
      out += value;
    } else {
      throw BuildError(where + ": unknown placeholder {" + inner + "}");
    }
    i = e + 1;
  }
  return out;
}

}  // namespace

void expand_sites(Library& lib) {
  std::map<std::string, std::string> prefix;
  const TableData& sites = lib.table("sites");
  int k = sites.col("kind"), p = sites.col("prefix");
  // If a kind is listed twice, the later row wins. Both columns are trimmed, but the name inside
  // the braces is not, so "{ kind }" with spaces finds nothing.
  for (const auto& row : sites.rows) prefix[xbase::trim(row[k])] = xbase::trim(row[p]);
  for (const auto& name : lib.names()) {
    // The prefixes themselves stay as written; braces in this table are not expanded here.
    if (xbase::iequal(name, "sites")) continue;
    TableData& t = lib.table(name);
    for (std::size_t f = 0; f < t.fields.size(); ++f) {
      if (!is_text(t.fields[f].type)) continue;
      for (auto& row : t.rows) {
        row[f] = replace_braces(row[f], [&](const std::string& inner, std::string& out) {
          auto it = prefix.find(inner);
          if (it != prefix.end()) {
            out = it->second;
            return true;
          }
          // Left for the reference step.
          if (inner.rfind("verse:", 0) == 0 || inner.rfind("section:", 0) == 0) {
            // The braces are put back around the name so that resolve_references() finds the
            // placeholder once the Bible paragraphs have been added.
            out = "{" + inner + "}";
            return true;
          }
          // Any other name makes replace_braces() fail the build, so literal brace pairs cannot
          // stand in text fields at this step. Tables added later pass through
          // resolve_references() alone, which keeps such braces.
          return false;
        }, t.name + "." + t.fields[f].name);
      }
    }
  }
}

void resolve_references(Library& lib) {
  // Keys: writing|book|chapter|verse in upper case.
  std::unordered_map<std::string, std::string> verses, sections;
  {
    const TableData& lp = lib.table("linkpar");
    int id = lp.col("linkparid"), w = lp.col("writingid"), b = lp.col("book"), c = lp.col("chapter"),
        v = lp.col("verse");
    for (const auto& row : lp.rows) {
      // Paragraphs without a book cannot be named by a placeholder, so they get no key.
      if (xbase::trim(row[b]).empty()) continue;
      std::string key = xbase::trim(row[w]) + "|" + xbase::upper(xbase::trim(row[b])) + "|" +
                        xbase::trim(row[c]) + "|" + xbase::trim(row[v]);
      // emplace keeps the first entry, so when several rows share a verse the placeholder yields
      // the id of the earliest one. A key looks like 12|JOHN|3|16. Its numbers are compared as
      // text, so "03" would not match "3".
      verses.emplace(key, row[id]);
      std::string skey = xbase::trim(row[w]) + "|" + xbase::upper(xbase::trim(row[b])) + "|" + xbase::trim(row[c]);
      // Again the first row wins: a chapter resolves to the section of its first paragraph in
      // table order.
      sections.emplace(skey, row[lp.col("sectionid")]);
    }
  }
  for (const auto& name : lib.names()) {
    TableData& t = lib.table(name);
    for (std::size_t f = 0; f < t.fields.size(); ++f) {
      FieldType ty = t.fields[f].type;
      // Unlike expand_sites(), this also covers numeric fields. An id column may hold
      // "{verse:12:John:3:16}" in the source, since values are still text here, and must be digits
      // by the time typed() reads it. Picture values are left alone.
      if (ty == FieldType::General || ty == FieldType::Blob) continue;
      for (auto& row : t.rows) {
        row[f] = replace_braces(row[f], [&](const std::string& inner, std::string& out) {
          std::vector<std::string> parts;
          std::stringstream ss(inner);
          for (std::string p; std::getline(ss, p, ':');) parts.push_back(p);
          if (parts.size() == 5 && parts[0] == "verse") {
            auto it = verses.find(parts[1] + "|" + xbase::upper(parts[2]) + "|" + parts[3] + "|" + parts[4]);
            if (it == verses.end()) throw BuildError(t.name + ": no verse " + inner);
            out = it->second;
            return true;
          }
          if (parts.size() == 4 && parts[0] == "section") {
            auto it = sections.find(parts[1] + "|" + xbase::upper(parts[2]) + "|" + parts[3]);
            if (it == sections.end()) throw BuildError(t.name + ": no chapter " + inner);
            out = it->second;
            return true;
          }
          // Reached when the name is right but the number of parts is not: "{verse:12:John:3}" has
          // four parts instead of five. It fails here rather than passing as ordinary text below.
          if (!parts.empty() && (parts[0] == "verse" || parts[0] == "section")) throw BuildError(t.name + ": malformed {" + inner + "}");
          // Braces that are part of a text (the dictionaries use them) stay as they are.
          out = "{" + inner + "}";
          return true;
        }, t.name + "." + t.fields[f].name);
      }
    }
  }
}

// ------------------------------------------------------------------ checks

namespace {

// A link column to check. Both the id set and the names are borrowed, so they must outlive the
// check_table() call; target appears just in the error message.
struct Link {
  const char* field;
  const std::unordered_set<long long>* ids;
  const char* target;
};

// One walk over a table's rows (most of linkpar's, in a large build, are made as they are read):
// its ids into `ids` when given (each used once, none missing), its links to rows of other
// tables, and with `together` that each writing's rows lie together in reading order.
void check_table(const Library& lib, const char* table, const char* id_field, std::unordered_set<long long>* ids,
                 const std::vector<Link>& links, bool together) {
  const TableData& t = lib.table(table);
  // Columns are looked up before the walk, so a missing field fails the build even when the table
  // has no rows.
  const int id_col = ids ? t.col(id_field) : -1;
  std::vector<int> link_cols;
  for (const auto& l : links) link_cols.push_back(t.col(l.field));
  const int w = together ? t.col("writingid") : -1;
  // Holds the writing ids whose run of rows has begun; last is the writing of the previous row.
  std::unordered_set<std::string> done;
  std::string last;
  t.for_each([&](const Row& row) {
    if (ids) {
      // atoll gives 0 for blank or non-numeric text, so 0 counts as a missing id here.
      long long id = std::atoll(row[id_col].c_str());
      if (id == 0) throw BuildError(std::string(table) + ": a row has no " + id_field);
      if (!ids->insert(id).second)
        throw BuildError(std::string(table) + ": " + id_field + " " + std::to_string(id) + " is used twice");
    }
    for (std::size_t i = 0; i < links.size(); ++i) {
      long long id = std::atoll(row[link_cols[i]].c_str());
      // A link of 0 or blank means no link and passes.
      if (id != 0 && !links[i].ids->count(id))
        throw BuildError(std::string(table) + "." + links[i].field + " " + std::to_string(id) + " names no row of " +
                         links[i].target);
    }
    if (together && row[w] != last) {
      // A change of writing starts a new run, and a failed insert means that writing already had
      // one. With writings 5, 5, 7, 5 the last row fails. Rows with writing 0 or blank may be
      // scattered.
      if (!done.insert(row[w]).second && std::atoll(row[w].c_str()) != 0)
        throw BuildError(std::string(table) + ": the rows of writing " + row[w] + " do not lie together");
      last = row[w];
    }
  });
}

void check_ids(const Library& lib, const char* table, const char* field, std::unordered_set<long long>& ids) {
  check_table(lib, table, field, &ids, {}, false);
}

void check_links(const Library& lib, const char* table, const char* field, const std::unordered_set<long long>& ids,
                 const char* target) {
  check_table(lib, table, nullptr, nullptr, {{field, &ids, target}}, false);
}

}  // namespace

void check(const Library& lib) {
  // These sets are filled by the first checks and read by the later ones, so the order below
  // matters: a link checked before its target's ids are collected would be reported as naming no
  // row.
  std::unordered_set<long long> persons, writings, sections, paragraphs, images;
  check_ids(lib, "person", "personid", persons);
  check_ids(lib, "writings", "writingid", writings);
  check_ids(lib, "sections", "sectionid", sections);
  check_ids(lib, "images", "imageid", images);
  // The paragraphs get a single walk, which collects their ids and checks their three links
  // together. The person, writing and section sets must be full by now.
  check_table(lib, "linkpar", "linkparid", &paragraphs,
              {{"sectionid", &sections, "sections"}, {"writingid", &writings, "writings"}, {"personid", &persons, "person"}},
              true);
  // Nothing below links to these ids, so each set is dropped after the check for missing and
  // repeated ones.
  for (auto [table, field] : {std::pair{"doctrine", "docid"}, {"docref", "docrefid"}, {"events1", "eventid"}}) {
    std::unordered_set<long long> ids;
    check_ids(lib, table, field, ids);
  }
  check_table(lib, "sections", nullptr, nullptr, {{"writingid", &writings, "writings"}}, true);
  // Each call walks its table once. Library::table() throws for an unknown name, so the tables
  // listed here must exist in every library, if only with no rows.
  check_links(lib, "writings", "personid", persons, "person");
  check_links(lib, "partopar", "linkparid", paragraphs, "linkpar");
  check_links(lib, "partopar", "childid", paragraphs, "linkpar");
  check_links(lib, "crossref", "linkparid2", paragraphs, "linkpar");
  check_links(lib, "docref", "linkparid", paragraphs, "linkpar");
  check_links(lib, "doclink", "linkparid", paragraphs, "linkpar");
  check_links(lib, "eventref", "linkparid", paragraphs, "linkpar");
  check_links(lib, "bookmark", "linkparid", paragraphs, "linkpar");
  check_links(lib, "greek", "linkparid", paragraphs, "linkpar");
  check_links(lib, "events1", "image1", images, "images");
  check_links(lib, "events1", "map1", images, "images");
  check_links(lib, "events1", "cathency", sections, "sections");
  check_links(lib, "events1", "personid", persons, "person");
  check_links(lib, "eventim", "imageid", images, "images");
  check_links(lib, "person", "imageid", images, "images");
  check_links(lib, "person", "ency", sections, "sections");
  check_links(lib, "lstsaints1", "image1", images, "images");
  check_links(lib, "lstsaints1", "esectionid", sections, "sections");
  check_links(lib, "lstsaints1", "bsectionid", sections, "sections");
  check_links(lib, "lstsaints1", "personid", persons, "person");
  check_links(lib, "images", "sectionid", sections, "sections");
  check_links(lib, "images", "linkparid", paragraphs, "linkpar");
  check_links(lib, "sectconv", "sectionid", sections, "sections");
  check_links(lib, "download", "writingid", writings, "writings");
}

// ------------------------------------------------------------------ writing

namespace {

xbase::Value typed(const FieldDef& f, const std::string& s) {
  switch (f.type) {
    case FieldType::Character:
    case FieldType::Memo:
    case FieldType::General:
    case FieldType::Blob:
      return xbase::Value(s);
    case FieldType::Numeric:
    case FieldType::Float:
    case FieldType::Currency:
      // stod throws when the text does not begin with a number; write_tables() turns that into a
      // BuildError naming the field and row.
      return xbase::Value(s.empty() ? 0.0 : std::stod(s));
    case FieldType::Integer:
      return xbase::Value(static_cast<std::int64_t>(s.empty() ? 0 : std::stoll(s)), true);
    case FieldType::Logical: {
      // The first letter decides: T or Y in either case is true, any other text false.
      std::string u = xbase::upper(xbase::trim(s));
      return xbase::Value(!u.empty() && (u[0] == 'T' || u[0] == 'Y'));
    }
    case FieldType::Date: {
      std::string d;
      // Separators are dropped, so "2010-09-01" and "20100901" give the same date. Anything that
      // does not leave exactly eight digits becomes a default Date.
      for (char c : s)
        if (c >= '0' && c <= '9') d += c;
      return xbase::Value(d.size() == 8 ? xbase::Date::from_dbf(d) : xbase::Date{});
    }
    default:
      return xbase::Value(s);
  }
}

// The header's "last updated" date is the same in every build, so that the same sources give
// the same bytes.
void fix_header_date(const fs::path& file) {
  // "r+b" changes bytes in place; a "w" mode would empty the table file.
  std::FILE* f = std::fopen(file.c_str(), "r+b");
  if (!f) throw BuildError("cannot reopen " + file.string());
  // The DBF header stores the year as an offset from 1900, followed by month and day, in bytes 1
  // to 3; byte 0 is the file's type. write_search_cache() in main.cpp sets the paragraph files'
  // times to the same day.
  const unsigned char date[3] = {110, 9, 1};  // 2010-09-01
  std::fseek(f, 1, SEEK_SET);
  std::fwrite(date, 1, 3, f);
  std::fclose(f);
}

// The index tags the program relies on, shipped in each table's compound index file as a
// library from elsewhere has them, so that the program starts without building any; and the
// writing-id tags of the paragraphs and sections, through which the start and the clicks find
// one writing's rows without reading every row's id. By table name (lower case).
const std::unordered_map<std::string, std::vector<std::string>>& tags_of_tables() {
  static const std::unordered_map<std::string, std::vector<std::string>> tags = {
      {"person", {"personid"}},
      {"writings", {"writingid"}},
      {"linkpar", {"sectionid", "linkparid", "writingid"}},
      {"sections", {"sectionid", "writingid"}},
      {"images", {"imageid", "sectionid", "book", "chapter", "verse", "subject", "key1", "mapkey", "linkparid"}},
  };
  return tags;
}

}  // namespace

void write_tables(const Library& lib, const fs::path& out) {
  // A table's rows are typed and appended a few megabytes at a time. Nobody else uses a library
  // while it is built, so each table is held exclusively from its making: every piece is one
  // write of its rows and one of its memos, with no header locks.
  constexpr std::size_t kPieceBytes = std::size_t{4} << 20;
  for (const auto& name : lib.names()) {
    const TableData& t = lib.table(name);
    // File names are lower case whatever the table's own spelling, which is how write_tags() and
    // write_search_cache() look for them.
    fs::path file = out / (xbase::lower(t.name) + ".dbf");
    {
      auto table = xbase::Table::create(file, t.fields, xbase::Durability::Flushed, xbase::OpenMode::Exclusive);
      // Starts at 1 for the deletion flag in front of each DBF record. Widths of 10 and 20 give 31
      // bytes, so without memos a piece is appended once it holds 135,301 rows.
      std::size_t record_len = 1;
      for (const auto& f : t.fields) record_len += static_cast<std::size_t>(f.width);
      std::vector<std::vector<xbase::Value>> piece;
      std::size_t piece_bytes = 0, written = 0;
      auto append = [&] {
        try {
          table->append_rows(piece);
        } catch (const std::exception& e) {
          // Rows are numbered from 1 over the whole table: with 1000 written and 500 in the piece,
          // the message says rows 1001 to 1500.
          throw BuildError(t.name + " rows " + std::to_string(written + 1) + " to " +
                           std::to_string(written + piece.size()) + ": " + e.what());
        }
        // Has to come before the clear, which would make the size 0 and leave later row numbers in
        // messages too low.
        written += piece.size();
        piece.clear();
        piece_bytes = 0;
      };
      t.for_each([&](const Row& row) {
        // An empty value is a blank field, as a blank row holds it.
        std::vector<xbase::Value> values(t.fields.size());
        piece_bytes += record_len;
        for (std::size_t f = 0; f < t.fields.size(); ++f) {
          if (row[f].empty()) continue;
          try {
            values[f] = typed(t.fields[f], row[f]);
          } catch (const std::exception& e) {
            // The current row is not in the piece yet, hence the 1 added to the rows written and
            // waiting.
            throw BuildError(t.name + "." + t.fields[f].name + " row " + std::to_string(written + piece.size() + 1) +
                             ": " + e.what());
          }
          // The record counts these fields at their fixed width alone; their content is stored
          // apart, so its size is added to keep long texts from swelling a piece unnoticed.
          if (t.fields[f].type == FieldType::Memo || t.fields[f].type == FieldType::General ||
              t.fields[f].type == FieldType::Blob)
            piece_bytes += row[f].size();
        }
        piece.push_back(std::move(values));
        // Tested after the row is added, so a piece may exceed the limit by its last row, and a
        // single huge row still goes through.
        if (piece_bytes >= kPieceBytes) append();
      });
      // Writes the last, partly filled piece. A table without rows, such as lstchapters2, skips
      // this and keeps the file that create() made.
      if (!piece.empty()) append();
    }
    // Runs after the block above has released the table, so the date is written over the finished
    // header.
    fix_header_date(file);
  }
}

void write_tags(const fs::path& out) {
  // The map's order is unspecified, which does no harm: each entry touches its own table's files,
  // and the tags within an entry keep their listed order.
  for (const auto& [name, tags] : tags_of_tables()) {
    const fs::path file = out / (name + ".dbf");
    if (!fs::exists(file)) continue;
    {
      auto table = xbase::Table::open(file, xbase::OpenMode::Exclusive);
      // All of a table's tags at once: the index file is written once, not once for each tag.
      std::vector<xbase::TagDef> defs;
      // Tags for fields this table does not have are skipped rather than failing the build.
      for (const auto& tag : tags)
        if (table->has_field(tag)) {
          xbase::TagDef d;
          // The tag carries the name of the field it indexes.
          d.name = d.field = tag;
          defs.push_back(std::move(d));
        }
      if (!defs.empty()) table->add_tags(defs);
    }
    // The table was open for writing again, so the fixed date is put back once it is released.
    fix_header_date(file);
  }
}

}  // namespace tessarine::mklibrary
