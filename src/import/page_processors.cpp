#include "import/page_processors.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "common/end_program.h"
#include "import/converters.h"
#include "import/tag_cleaners.h"
#include "xbase/text.h"

namespace tessarine::import {

namespace fs = std::filesystem;
using xbase::Value;

namespace {

constexpr std::size_t kSlice = 250;

enum class Converter { Htmlconv, Htmlconv3 };

struct Options {
  Converter converter = Converter::Htmlconv;
  int script_limit = 19;        // the closing line lies 1 to this many rows after the opening
  bool script_message = false;  // "Removing Javascripts" at each round
  bool keep_title_row = false;
  bool clean_twice = false;     // notag again on the joined paragraph
  bool fresh_scratch = false;   // temp.tmp deleted before converting
};

using Line = StagedRow;

// Nothing but blanks, tabs and line ends, as the runtime's test for an empty text.
bool empty_text(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// The row's first slice without leading blanks, upper case, begins with the mark.
bool f1_begins(const std::string& line, std::string_view mark) {
  std::string f1 = line.substr(0, kSlice);
  return xbase::upper(xbase::ltrim_view(f1)).starts_with(mark);
}

void remove_scripts(common::Env& env, std::vector<Line>& rows, const Options& o) {
  for (;;) {
    if (o.script_message) env.ui.transient("Removing Javascripts");
    std::size_t s = rows.size(), e = rows.size();
    for (std::size_t i = 0; i < rows.size() && s == rows.size(); ++i)
      if (f1_begins(rows[i].line, "<SCRIPT")) s = i;
    for (std::size_t i = 0; i < rows.size() && e == rows.size(); ++i)
      if (f1_begins(rows[i].line, "</SCRIPT")) e = i;
    if (s == rows.size() || e == rows.size() || e <= s || e - s > static_cast<std::size_t>(o.script_limit)) return;
    rows.erase(rows.begin() + static_cast<long>(s), rows.begin() + static_cast<long>(e) + 1);
  }
}

std::string take_title(std::vector<Line>& rows, bool keep_row) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::size_t at = xbase::ifind(rows[i].newtext, "<TITLE>");
    if (at == std::string::npos) continue;
    std::string title = rows[i].newtext.substr(at + 7);
    std::size_t end = xbase::ifind(title, "</TITLE>");
    if (end != std::string::npos) title.erase(end);
    if (!keep_row) rows.erase(rows.begin() + static_cast<long>(i));
    return title;
  }
  return {};
}

}  // namespace

void write_staged(xbase::Table& ff, const std::vector<StagedRow>& rows, const RowStamp& stamp) {
  const auto& fields = ff.fields();
  const int f1 = ff.field_index("f1");
  int partext = ff.field_index("partext"), newtext = ff.field_index("newtext"), newpar = ff.field_index("newpar");
  // A character field left without a value is written blank: blank texts are not copied into
  // every row only to be padded again.
  std::vector<Value> blank(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].type != xbase::FieldType::Character) blank[i] = ff.blank_value(static_cast<int>(i));
  for (const auto& [field, value] : stamp.fields) blank[static_cast<std::size_t>(field)] = value;
  // The rows go in batches: a page of many short paragraphs is never held at the table's width
  // all at once.
  // The tags are taken off meanwhile and put back once: each batch would otherwise write the
  // index file anew.
  constexpr std::size_t kBatch = 1024;
  std::vector<xbase::TagDef> tags = ff.tags();
  ff.drop_tags();
  std::vector<std::vector<Value>> out;
  out.reserve(std::min(rows.size(), kBatch));
  long long number = 0;
  for (const Line& r : rows) {
    std::vector<Value> v = blank;
    if (f1 >= 0) v[f1] = Value(r.partext.substr(0, kSlice));
    if (partext >= 0) v[partext] = Value(r.partext);
    if (newtext >= 0) v[newtext] = Value(r.newtext);
    if (newpar >= 0) v[newpar] = Value(r.newpar ? "Y" : "");
    if (stamp.number_field >= 0) v[static_cast<std::size_t>(stamp.number_field)] = Value(++number);
    out.push_back(std::move(v));
    if (out.size() == kBatch) {
      ff.append_rows(out);
      out.clear();
    }
  }
  if (!out.empty()) ff.append_rows(out);
  for (xbase::TagDef& tag : tags) ff.add_tag(std::move(tag));
}

namespace {

StagedPage stage(common::Env& env, const std::string& page, const Options& o) {
  fs::path scratch = env.session.own_file("temp.tmp");
  std::error_code ec;
  if (o.fresh_scratch) fs::remove(scratch, ec);
  bool converted = o.converter == Converter::Htmlconv3 ? htmlconv3(env.ui, page, scratch)
                                                        : htmlconv(env.ui, page, scratch);
  if (!converted) {
    env.ui.message(page + " not found");
    throw common::EndProgram(page + " not found");
  }

  open_ff_exclusive(env).zap();

  std::vector<Line> rows;
  for (std::string& l : split_lines(read_file(scratch))) rows.push_back(Line{std::move(l), {}, {}, false});
  remove_scripts(env, rows, o);

  // The whole line is joined, however long: cutting it at a slice boundary would drop the end
  // of a long paragraph without a word.
  for (Line& r : rows) r.newtext = xbase::trim(r.line);
  std::string title = take_title(rows, o.keep_title_row);

  for (Line& r : rows) r.partext = notag(r.newtext);
  for (Line& r : rows) {
    r.newpar = empty_text(r.partext);
    r.newtext.clear();
  }

  // Each paragraph is carried by the empty line that ends it, or by the page's last line.
  std::string acc;
  for (Line& r : rows) {
    if (r.newpar) {
      r.newtext = acc;
      acc.clear();
    }
    std::string part = xbase::trim(r.partext);
    if (!acc.empty()) acc += ' ';
    acc += part;
  }
  if (!rows.empty() && rows.back().newtext.empty()) rows.back().newtext = acc;

  std::vector<Line> kept;
  for (Line& r : rows) {
    r.partext = xbase::trim(o.clean_twice ? notag(r.newtext) : r.newtext);
    if (empty_text(r.partext.substr(0, kSlice))) continue;
    kept.push_back(std::move(r));
  }
  env.state.vars.set("mtitle", Value(title));
  return {std::move(title), std::move(kept)};
}

std::string process(common::Env& env, const std::string& page, const Options& o) {
  StagedPage staged = stage(env, page, o);
  xbase::WorkArea& ff = open_ff_exclusive(env);
  write_staged(ff.table(), staged.rows);
  ff.go_top();
  return staged.title;
}

}  // namespace

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t lf = text.find('\n', from);
    std::size_t end = lf == std::string::npos ? text.size() : lf;
    std::size_t len = end - from;
    if (lf != std::string::npos && len > 0 && text[end - 1] == '\r') --len;
    out.push_back(text.substr(from, len));
    if (lf == std::string::npos) break;
    from = lf + 1;
  }
  return out;
}

xbase::WorkArea& open_ff_exclusive(common::Env& env) {
  auto& s = env.session;
  xbase::WorkArea* ff = s.find("ff");
  if (ff == nullptr || ff->table().mode() != xbase::OpenMode::Exclusive)
    ff = &s.reopen("ff", xbase::OpenMode::Exclusive);
  // Tags live with the open table; a reopened ff gets its tag back so its saved copy has it.
  if (!ff->table().has_tag("par")) ff->table().add_tag("par", "par");
  ff->set_order_off();
  s.select("ff");
  return *ff;
}

namespace {

Options tshtmlproc_options() {
  Options o;
  o.script_limit = 29;
  o.script_message = true;
  return o;
}

Options htmlproc_options() {
  Options o;
  o.clean_twice = true;
  return o;
}

Options htmlproc2_options() {
  Options o;
  o.keep_title_row = true;
  return o;
}

Options htmlproc3_options() {
  Options o;
  o.converter = Converter::Htmlconv3;
  o.clean_twice = true;
  o.fresh_scratch = true;
  return o;
}

}  // namespace

std::string tshtmlproc(common::Env& env, const std::string& page) { return process(env, page, tshtmlproc_options()); }
std::string htmlproc(common::Env& env, const std::string& page) { return process(env, page, htmlproc_options()); }
std::string tsvq3_htmlproc2(common::Env& env, const std::string& page) {
  return process(env, page, htmlproc2_options());
}
std::string htmlproc3(common::Env& env, const std::string& page) { return process(env, page, htmlproc3_options()); }

std::optional<StagedPage> stage_page(common::Env& env, const PageProcessor& processor, const std::string& page) {
  using Plain = std::string (*)(common::Env&, const std::string&);
  const Plain* plain = processor.target<Plain>();
  if (plain == nullptr) return std::nullopt;
  if (*plain == &tshtmlproc) return stage(env, page, tshtmlproc_options());
  if (*plain == &htmlproc) return stage(env, page, htmlproc_options());
  if (*plain == &tsvq3_htmlproc2) return stage(env, page, htmlproc2_options());
  if (*plain == &htmlproc3) return stage(env, page, htmlproc3_options());
  return std::nullopt;
}

}  // namespace tessarine::import
