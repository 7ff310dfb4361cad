// The script-page engine. Page templates are HTML with embedded Lua:
//
//   <% code %>      Lua statements (loops, conditions, locals)
//   <%= expr %>     the value of an expression, HTML-escaped (text from the tables)
//   <%- expr %>     the value inserted as it is (HTML fragments made by the builder methods)
//
// A template sees, by name (without regard to case): the page method's variables, then the public
// variables, then the open tables of the session by alias (`sections.subtitle1`, padded as
// stored; a memo as its text), then the registered look-up functions, then the built-ins below.
//
// Built-ins: rows(alias [, pred]) walks a table from its first row (only rows where pred() is
// true); rows_while(alias, pred) walks from the current row while pred() holds; urlencode(s),
// urldecode(s), between(s, open, close [, n]) (text between the n-th open and the next close),
// trim/alltrim(s), ltrim(s), rtrim(s), numtext(n), html(s) (escaping).
//
// Templates are data from the home folder, never trusted code: the Lua state has no io, os,
// package or debug library, and no load, loadfile, dofile or require. Every error (syntax,
// run time, a failing look-up) comes back as a result naming the template and its line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/variables.h"
#include "xbase/value.h"

namespace tessarine::xbase {
class Session;
}

namespace tessarine::platform {

struct PageResult {
  bool ok = false;
  std::string html;   // the page (Windows-1252 bytes), when ok
  std::string error;  // "section.pgt:12: ..." when not ok
};

class PageEngine {
 public:
  using Values = std::vector<xbase::Value>;
  using Function = std::function<Values(const Values& args)>;

  // What one run (a page, a merge, an expression) may use before it is stopped with an error
  // naming the template and its line, so that a template that loops or grows without end cannot
  // hang or exhaust the window. Real pages stay far below: every paragraph of the sample library
  // (62,624, both Bibles in full) through the section page's body, more than the whole Bible
  // printed or a search page of 55,000 rows, takes 7 million steps, 30 KB of script memory and
  // 22 MB of page. A step budget rather than a clock, so that no page fails because the machine
  // is busy; a template that does nothing but loop stops after about a second.
  struct Limits {
    std::uint64_t steps = 200'000'000;       // Lua instructions and steps of the pattern matcher
    std::size_t memory = 256u << 20;         // bytes the Lua state holds at once
    std::size_t page = 256u << 20;           // bytes of page text written
  };
  void set_limits(const Limits& limits) { limits_ = limits; }
  const Limits& limits() const { return limits_; }

  // The file in the current folder that holds the converted code of the last script page.
  static constexpr const char* kCodeFile = "_lastpage.lua";

  PageEngine() = default;

  // What the templates see; all optional, none owned.
  void set_session(xbase::Session* session) { session_ = session; }
  void set_public(const Variables* vars) { public_ = vars; }
  void set_private(const Variables* vars) { private_ = vars; }
  // A look-up function (`searchc`, `getimg`, ...). Names compared without regard to case.
  void register_function(std::string_view name, Function f);
  bool has_function(std::string_view name) const;

  // Operation one: the template turned into Lua code. Each template line stays on the same line
  // of the code, so errors name the template's own line numbers.
  static std::string convert(std::string_view template_text);
  // Operation one as the script road does it: converts and writes the code to kCodeFile in
  // `folder` (replacing the last one). The code is returned even when the file cannot be written.
  std::string convert_to_file(std::string_view template_text, const std::filesystem::path& folder);
  // Operation two: runs converted code and returns the page.
  PageResult run(std::string_view code, std::string_view template_name) const;
  // Both in one go (convert, write the code file into `folder` unless it is empty, run).
  PageResult render(std::string_view template_text, std::string_view template_name,
                    const std::filesystem::path& code_folder = {});

  // The merge road: every "<%=" becomes "<%", then each expression between "<%" and "%>" is
  // replaced once by its value as text (inserted as it is, never merged again). A "<%" without
  // a closing "%>" is left as it stands.
  PageResult merge(std::string_view template_text, std::string_view template_name) const;
  // One expression's value as text (what merge inserts).
  PageResult evaluate(std::string_view expression, std::string_view name = "expression") const;

 private:
  friend struct EngineAccess;
  xbase::Session* session_ = nullptr;
  const Variables* public_ = nullptr;
  const Variables* private_ = nullptr;
  std::map<std::string, Function> functions_;  // key: name in upper case
  Limits limits_;
};

// Helpers shared with code that builds pages and links by hand.
std::string html_escape(std::string_view s);
// Percent-encodes every byte except letters, digits and "-_.~" (a blank becomes "%20").
std::string url_encode(std::string_view s);
// Decodes "%xx"; a "+" and a malformed "%" stand as they are (url_encode never writes "+").
std::string url_decode(std::string_view s);
// The text between the n-th (from 1) `open` and the next `close`; empty when either is missing.
// An empty `close` takes the rest of the text.
std::string text_between(std::string_view s, std::string_view open, std::string_view close, int occurrence = 1);
// A number as the pages print it: whole numbers without decimals, others with up to 10 digits.
std::string number_text(double n);

}  // namespace tessarine::platform
