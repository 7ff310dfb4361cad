#include "import/bible_parsers.h"

#include <vector>

#include "common/end_program.h"
#include "import/converters.h"
#include "import/page_processors.h"
#include "import/scripture_links.h"
#include "import/tag_cleaners.h"
#include "xbase/table_walks.h"
#include "xbase/text.h"

namespace tessarine::import {

using xbase::Value;

namespace {

constexpr std::size_t kSlice = 250;
constexpr std::size_t kJoined = 30 * kSlice;  // f1 to f30; f31 and f32 are not joined

struct Row {
  std::string line;  // the loaded line
  std::string f1;
  std::string partext;
  std::string newtext;
  std::string f32;
  long long verse = 0;
  bool deleted = false;
};

enum class Conv { Plain, Blockquote };

// Steps 1 to 4 of every parser: convert, load one row per line, join and clean each line.
std::vector<Row> load(common::Env& env, const std::string& ppfile, Conv conv,
                      void (*before_joining)(std::vector<Row>&) = nullptr) {
  if (!env.state.vars.has("mtitle")) env.state.vars.set("mtitle", Value(""));
  std::filesystem::path scratch = env.session.own_file("temp.tmp");
  bool ok = conv == Conv::Blockquote ? htmlconvc(env.ui, ppfile, scratch) : htmlconv(env.ui, ppfile, scratch);
  if (!ok) {
    env.ui.message(ppfile + " not found");
    throw common::EndProgram(ppfile + " not found");
  }
  std::vector<Row> rows;
  for (std::string& l : split_lines(read_file(scratch))) {
    Row r;
    r.line = l.substr(0, 32 * kSlice);
    r.f1 = r.line.substr(0, kSlice);
    rows.push_back(std::move(r));
  }
  if (before_joining) before_joining(rows);
  for (Row& r : rows) {
    if (r.deleted) continue;
    r.partext = notag(xbase::trim(r.line.substr(0, kJoined)));
  }
  return rows;
}

// Removes the rows marked deleted, as a pack does.
void pack(std::vector<Row>& rows) {
  std::erase_if(rows, [](const Row& r) { return r.deleted; });
}

// partext trimmed and copied into f1; rows whose f1 is then empty removed.
void settle_texts(std::vector<Row>& rows) {
  for (Row& r : rows) {
    if (r.deleted) continue;
    r.partext = xbase::trim(r.partext);
    r.f1 = r.partext.substr(0, kSlice);
    if (xbase::trim(r.f1).empty()) r.deleted = true;
  }
}

// ff emptied and filled with the rows; rows marked deleted stay in it marked.
void write_ff(common::Env& env, const std::vector<Row>& rows) {
  xbase::WorkArea& area = open_ff_exclusive(env);
  area.zap();
  xbase::Table& ff = area.table();
  int f1 = xbase::field_of(ff, "f1");
  int partext = ff.field_index("partext"), newtext = ff.field_index("newtext"), verse = ff.field_index("verse");
  for (const Row& r : rows) {
    std::size_t n = ff.append_blank();
    ff.put(n, f1, Value(r.f1));
    ff.put(n, partext, Value(r.partext));
    if (newtext >= 0) ff.put(n, newtext, Value(r.newtext));
    if (verse >= 0) ff.put(n, verse, Value(r.verse));
    if (r.deleted) ff.set_deleted(n, true);
  }
  area.go_top();
}

// The rows up to and including the first one whose raw line begins with "<h4>" (all of them
// when there is none) marked deleted.
void through_heading(std::vector<Row>& rows) {
  std::size_t at = rows.size();
  for (std::size_t i = 0; i < rows.size() && at == rows.size(); ++i)
    if (rows[i].f1.starts_with("<h4>")) at = i;
  for (std::size_t i = 0; i < rows.size() && i <= at; ++i) rows[i].deleted = true;
}

// From the first remaining row whose raw line is empty, everything marked deleted.
void to_first_empty_line(std::vector<Row>& rows) {
  bool cut = false;
  for (Row& r : rows) {
    if (r.deleted) continue;
    if (!cut && xbase::trim(r.f1).empty()) cut = true;
    if (cut) r.deleted = true;
  }
}

std::string mtitle(common::Env& env) { return env.state.vars.str("mtitle"); }

}  // namespace

std::string htmlbib1(common::Env& env, const std::string& ppfile) {
  std::vector<Row> rows = load(env, ppfile, Conv::Plain, through_heading);
  to_first_empty_line(rows);
  settle_texts(rows);
  write_ff(env, rows);
  platform::GridTable grid{"ff", {"verse", "f1"}, {}};
  for (const Row& r : rows)
    if (!r.deleted) grid.rows.push_back({std::to_string(r.verse), r.f1});
  env.ui.show_table(grid);
  open_ff_exclusive(env);
  return mtitle(env);
}

std::string htmlbibv(common::Env& env, const std::string& ppfile) {
  std::vector<Row> rows = load(env, ppfile, Conv::Plain, [](std::vector<Row>& rows) {
    std::size_t at = rows.size();
    for (std::size_t i = 0; i < rows.size() && at == rows.size(); ++i)
      if (rows[i].f1.starts_with("<h4>")) at = i;
    // The heading stays as the first row, unless it already is the page's first line.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].deleted = at == rows.size() || i < at || (at == 0 && i == 0);
    pack(rows);
  });
  to_first_empty_line(rows);
  settle_texts(rows);
  pack(rows);
  write_ff(env, rows);
  return mtitle(env);
}

std::string htmlbibg(common::Env& env, const std::string& ppfile) {
  env.state.vars.set("mtitle", Value(""));
  std::vector<Row> rows = load(env, ppfile, Conv::Plain);
  for (Row& r : rows) r.f32 = xbase::trim(r.partext).substr(0, kSlice);

  std::size_t copyr = rows.size();
  for (std::size_t i = 0; i < rows.size() && copyr == rows.size(); ++i)
    if (xbase::trim(rows[i].f32).starts_with("Copyr")) copyr = i;
  rows.erase(rows.begin(), copyr == rows.size() ? rows.end() : rows.begin() + static_cast<long>(copyr) + 1);

  std::string title;
  for (const Row& r : rows)
    if (!xbase::trim(r.f32).empty()) {
      title = xbase::trim(r.f32);
      break;
    }
  env.state.vars.set("mtitle", Value(title));

  for (Row& r : rows) r.verse = leading_number(r.f32);
  std::size_t v4 = rows.size();
  for (std::size_t i = 0; i < rows.size() && v4 == rows.size(); ++i)
    if (rows[i].verse == 4) v4 = i;
  // Verses 1 to 3 are the three rows above verse 4, numbered or not.
  if (v4 == rows.size()) {
    if (rows.size() > 3) rows.erase(rows.begin(), rows.end() - 3);
  } else if (v4 >= 3) {
    rows.erase(rows.begin(), rows.begin() + static_cast<long>(v4 - 3));
  }

  for (std::size_t i = 0; i < rows.size(); ++i)
    if (xbase::trim(rows[i].f32).empty()) {
      rows.erase(rows.begin() + static_cast<long>(i), rows.end());
      break;
    }
  settle_texts(rows);
  pack(rows);

  // A chapter whose first line begins with the chapter's number instead of verse 1's.
  if (!rows.empty() && rows[0].verse == 0) {
    std::string text = xbase::trim(rows[0].partext);
    std::size_t one = text.find('1');
    if (one != std::string::npos) rows[0].partext = "1 " + text.substr(one + 1);
  }
  write_ff(env, rows);
  return title;
}

std::string htmlbibc(common::Env& env, const std::string& ppfile) {
  std::vector<Row> rows = load(env, ppfile, Conv::Blockquote, [](std::vector<Row>& rows) {
    std::size_t at = rows.size();
    for (std::size_t i = 0; i < rows.size() && at == rows.size(); ++i)
      if (rows[i].f1.find("<BLOCKQUOTE>") != std::string::npos) at = i;
    for (std::size_t i = 0; i < rows.size() && i <= at; ++i) rows[i].deleted = true;
    pack(rows);
  });
  settle_texts(rows);
  pack(rows);
  for (Row& r : rows) {
    r.verse = leading_number(r.f1);
    if (r.verse == 0) r.deleted = true;
  }
  pack(rows);
  for (Row& r : rows) {
    // The first note marker "~F...~" and the character after it; a second one stays.
    std::size_t at = r.partext.find("~F");
    if (at != std::string::npos) {
      std::size_t close = r.partext.find('~', at + 2);
      if (close != std::string::npos) r.partext.erase(at, std::min(close + 2, r.partext.size()) - at);
    }
    r.f1 = r.partext.substr(0, kSlice);
  }
  write_ff(env, rows);
  return mtitle(env);
}

std::string htmlbibx(common::Env& env, const std::string& ppfile) {
  std::vector<Row> rows = load(env, ppfile, Conv::Plain, [](std::vector<Row>& rows) {
    for (Row& r : rows)
      r.deleted = !r.f1.starts_with("<td valign=") || r.f1.starts_with("<td valign=\"top\"><a name=");
    pack(rows);
  });
  // Cells in pairs: the number, then the verse's text.
  for (std::size_t i = 0; i + 1 < rows.size(); i += 2) {
    rows[i + 1].newtext = xbase::trim(rows[i].partext) + " " + xbase::trim(rows[i + 1].partext);
    rows[i + 1].verse = leading_number(rows[i].partext);
  }
  for (Row& r : rows) {
    r.f1 = r.newtext.substr(0, kSlice);
    if (xbase::trim(r.f1).empty()) r.deleted = true;
  }
  pack(rows);
  write_ff(env, rows);
  return {};
}

void register_bible_parsers(RoutineRegistry& registry) {
  registry.add_with_argument("htmlbib1", "PAGE", htmlbib1,
                             "Chapter parser: the verses after a <h4> heading into ff, then shows ff");
  registry.add_with_argument("htmlbibv", "PAGE", htmlbibv,
                             "Chapter parser: the <h4> heading and the verses after it into ff");
  registry.add_with_argument("htmlbibg", "PAGE", htmlbibg,
                             "Chapter parser: the numbered verses after the copyright line into ff; gives the title");
  registry.add_with_argument("htmlbibc", "PAGE", htmlbibc,
                             "Chapter parser: the numbered verses after <BLOCKQUOTE> into ff, note marks cut");
  registry.add_with_argument("htmlbibx", "PAGE", htmlbibx,
                             "Chapter parser: a table of verse number and text cells into ff, one row per verse");
}

}  // namespace tessarine::import
