/*
 * Turns numbers tagged in verse texts into links, and builds the pages those numbers lead to: the
 * dictionary's entry, its usage, and the verses of either Testament that carry the tag. Both kinds
 * of page first copy the number's rows of strong3 into lststrongs. The verse pages then search
 * greek for the tag as text, let the person shorten a long result, and store the rows in
 * strongtest, from which the list is written. The template function strongtext works apart from
 * this, through its own index of greek.
 */
#include "reader/strong_pages.h"

#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/page_engine.h"
#include "platform/ui.h"
#include "reader/link_dispatch.h"
#include "reader/main_window.h"
#include "xbase/query.h"
#include "xbase/text.h"

namespace tessarine::reader {

namespace {

using xbase::Column;
using xbase::FieldDef;
using xbase::FieldType;
using xbase::Query;
using xbase::Row;
using xbase::Value;
using platform::html_escape;
using platform::number_text;
using platform::url_encode;

// Every row of strong3 for the number, into lststrongs (replacing it).
xbase::WorkArea& build_lststrongs(xbase::Session& s, double number) {
  // The table of the last number is closed first, since the new one takes the same name.
  xbase::close_if_open(s, "lststrongs");
  xbase::WorkArea& strong3 = open_area(s, "strong3");
  xbase::Session::SelectGuard keep(s);
  return Query::from(strong3)
      .where([&](const Row& r) { return r.num("strong") == number; })
      .into_table(s, "lststrongs", xbase::Durability::Scratch);
}

// The field's layout in a table, under the same name; a fallback when the table lacks it.
FieldDef def_of(const xbase::Table& t, std::string_view name, FieldDef fallback) {
  int i = t.field_index(name);
  // The fallback gives the verse table a column of this name even where the dictionary has none;
  // its rows then hold an empty value.
  return i >= 0 ? t.field(i) : fallback;
}

// The page title these pages record: the section on which `sections` stands.
std::string current_section_title(xbase::Session& s) {
  return xbase::trim(open_area(s, "sections").str("subtitle1"));
}

}  // namespace

// Gives the form in which a number stands in the verse texts: "25" with type "T" becomes "(25)",
// and with another type "<25>". An empty type also gets angle brackets, whatever search_equal
// makes of it.
std::string strong_tag(std::string_view digits, std::string_view rtype) {
  const bool parentheses = xbase::search_equal(rtype, "T") && !rtype.empty();
  std::string tag(1, parentheses ? '(' : '<');
  tag += digits;
  tag += parentheses ? ')' : '>';
  return tag;
}

// Makes one pass over the text, copying plain stretches escaped and replacing each tag by a link.
// "love<25> (all)" gives "love", a link reading 25 without its brackets, and then " (all)"
// unchanged, as it holds no digits.
std::string strong_links(std::string_view text) {
  std::string out;
  std::size_t plain = 0;  // start of the text not yet written
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char open = text[i];
    if (open != '<' && open != '(') continue;
    const char close = open == '<' ? '>' : ')';
    std::size_t end = i + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // Not a tag if there are no digits, the text ends, or the closing bracket is of the other
    // kind, as in "<25)". Nothing is written then: plain has not moved, so the bracket goes out
    // later as ordinary escaped text.
    if (end == i + 1 || end >= text.size() || text[end] != close) continue;
    const std::string_view number = text.substr(i + 1, end - i - 1);
    out += html_escape(text.substr(plain, i - plain));
    // The page's style raises the link as a superscript would: one element a number, not two,
    // since a chapter holds hundreds of them and the web view pays for each.
    out += "<a class=\"strong\" href=\"lnkx://StrongID/";
    out += url_encode(number);
    out += "\">";
    out += number;
    out += "</a>";
    // The next plain stretch begins after the closing bracket; i is left on that bracket because
    // the loop's own step moves past it.
    plain = end + 1;
    i = end;
  }
  out += html_escape(text.substr(plain));
  return out;
}

void register_strong_functions(platform::PageEngine& engine, xbase::Session& session) {
  // The tagged verses by paragraph id, made once per state of the tagged table.
  struct Index {
    // The table's address and its generation together tell whether the index is still good: the
    // first changes when another table object is in use, the second when the same one has been
    // altered.
    const xbase::Table* table = nullptr;
    std::uint64_t generation = 0;
    std::unordered_map<long long, std::size_t> rows;
  };
  // Shared ownership keeps the index alive for as long as the engine holds the function, and
  // copies of the function use the same index. The session is held by reference and must outlive
  // the registration.
  auto index = std::make_shared<Index>();
  engine.register_function("strongtext", [&session, index](const platform::PageEngine::Values& args) {
    platform::PageEngine::Values none{Value(std::string())};
    if (args.empty()) return none;
    const long long id = args[0].integer();
    xbase::WorkArea* greek = session.find("greek");
    // The table is opened at the first call that needs it. The file is looked for beforehand, so a
    // folder without greek.dbf gives an empty text; the error code form of the check does not
    // throw.
    if (!greek) {
      std::error_code ec;
      if (!std::filesystem::is_regular_file(xbase::find_file(session.folder(), "greek.dbf"), ec)) return none;
      greek = &open_area(session, "greek");
    }
    const xbase::Table& t = greek->table();
    if (index->table != &t || index->generation != t.generation()) {
      // Record numbers start at 1. Emplace leaves an existing key alone, so if two rows share a
      // linkparid the first is used. Without a linkparid field the index stays empty and lookups
      // give an empty text.
      index->rows.clear();
      const int f = t.field_index("linkparid");
      if (f >= 0)
        for (std::size_t r = 1; r <= t.record_count(); ++r)
          index->rows.emplace(t.get(r, f).integer(), r);
      index->table = &t;
      index->generation = t.generation();
    }
    auto it = index->rows.find(id);
    // Visibility is tested at each lookup, not stored in the index, so a row hidden after the
    // index was made is still left out.
    if (it == index->rows.end() || !greek->visible(it->second)) return none;
    // The result is HTML with its plain parts already escaped; escaping it again would show the
    // link markup as text.
    return platform::PageEngine::Values{Value(strong_links(t.get(it->second, "partext").text()))};
  });
}

// --- the number page and the usage page

void StrongPages::showstrongform(MainWindow& window, const std::string& value) {
  number_page(window, value, "showstrong.pgt");
}

void StrongPages::showstronguseform(MainWindow& window, const std::string& value) {
  number_page(window, value, "showstronguse.pgt");
}

// The entry page and the usage page differ only in their template. A number the dictionary lacks
// leaves lststrongs empty, and the template is run all the same.
void StrongPages::number_page(MainWindow& window, const std::string& value, const char* template_name) {
  auto& s = window.session();
  const double number = static_cast<double>(link_number(value));
  window.page_vars().clear();
  build_lststrongs(s, number);
  // Makes lststrongs the selected area and puts it on its first row before the template runs.
  s.select("lststrongs").go_top();
  if (std::optional<std::string> page = window.script_page(template_name, current_section_title(s)))
    window.navigate(*page);
}

// --- the verse pages

void StrongPages::showstrongntform(MainWindow& window, const std::string& value) { verse_page(window, value, true); }
void StrongPages::showstrongotform(MainWindow& window, const std::string& value) { verse_page(window, value, false); }

// Finds the verses in memory, reports count and time, asks about a long result, and only then
// writes strongtest. The list is built from that table before the template runs, as the template
// receives it through pcHistoryList.
void StrongPages::verse_page(MainWindow& window, const std::string& value, bool new_testament) {
  auto& s = window.session();
  platform::Ui& ui = window.env().ui;
  platform::Environment& clock = *window.env().clock;
  const double number = static_cast<double>(link_number(value));
  window.page_vars().clear();

  xbase::close_if_open(s, "lststrongs");
  ui.transient("One Moment...");
  const std::int64_t started = clock.now_millis();

  xbase::WorkArea& lststrongs = build_lststrongs(s, number);
  lststrongs.go_top();
  // The tag is written with the dictionary's own number; a number it lacks searches for 0.
  // lststrongs holds the dictionary's rows of the number, so it says whether there is one.
  const double found_number = lststrongs.eof() ? 0 : number;
  const std::string digits = number_text(found_number);
  const std::string rtype = lststrongs.eof() ? std::string() : lststrongs.str("rtype");
  // The brackets are part of the search text and keep numbers apart: "<25>" is not found inside
  // "<250>" or "<125>", as the bare digits would be.
  const std::string tag = strong_tag(digits, rtype);

  // The number's fields, repeated on every verse row.
  const xbase::Table& st = lststrongs.table();
  // Dictionary values are copied once from the first row of lststrongs. A missing row or field
  // gives an empty Value, so the verse columns exist in either case.
  const bool has_row = !lststrongs.eof();
  auto field_value = [&](const char* name) {
    return has_row && st.has_field(name) ? lststrongs.get(name) : Value();
  };
  const Value english = field_value("english"), greekword = field_value("greekword"), strong = field_value("strong"),
              strongdef = field_value("strongdef");
  const char* newold = new_testament ? "New" : "Old";

  xbase::WorkArea& greek = open_area(s, "greek");
  std::vector<Column> cols{
      xbase::computed("newold", FieldDef{"newold", FieldType::Character, 3, 0}, [=](const Row&) { return Value(newold); }),
      xbase::computed("english", def_of(st, "english", {"english", FieldType::Character, 60, 0}),
                      [&](const Row&) { return english; }),
      xbase::computed("greekword", def_of(st, "greekword", {"greekword", FieldType::Character, 40, 0}),
                      [&](const Row&) { return greekword; }),
      xbase::computed("strong", def_of(st, "strong", {"strong", FieldType::Numeric, 6, 0}),
                      [&](const Row&) { return strong; }),
      xbase::computed("strongdef", def_of(st, "strongdef", {"strongdef", FieldType::Memo, 10, 0}),
                      [&](const Row&) { return strongdef; }),
  };
  for (const auto& f : greek.table().fields()) cols.push_back(xbase::as("greek." + f.name, f.name));
  // The field positions are looked up once, as the filter below runs for every row of greek.
  const int f_bookseq = greek.table().field_index("bookseq"), f_text = greek.table().field_index("partext");
  // The verses are gathered in memory first: the table is written once, with the rows the
  // person chose to see, not written whole and then again with its first 500.
  xbase::WorkArea* found = nullptr;
  {
    xbase::Session::SelectGuard keep(s);
    const xbase::Table& g = greek.table();
    found = &Query::from(greek)
                 .where([&](const Row& r) {
                   const std::size_t rec = r.recno();
                   // The book's sequence number decides the Testament: from kFirstNewTestamentBook
                   // upwards it is the New one. This cheap test comes first, so the text search is
                   // spared for verses of the other Testament.
                   const bool new_book = g.get(rec, f_bookseq).number() >= kFirstNewTestamentBook;
                   if (new_book != new_testament) return false;
                   // An exact, case-sensitive containment test.
                   return g.get(rec, f_text).text().find(tag) != std::string::npos;
                 })
                 .select(cols)
                 .order_by({"linkparid"})
                 .into_cursor(s, "strongtest2");
  }

  const std::size_t count = found->reccount();
  // Milliseconds become seconds and are shown rounded: 1499 gives 1, and 1500 gives 2.
  const double seconds = static_cast<double>(clock.now_millis() - started) / 1000.0;
  ui.transient(std::to_string(count) + " matches found in " + number_text(std::round(seconds)) + " second");

  bool first_only = false;
  // A result of exactly kStrongCap rows is not asked about. The area is put on its first row
  // because the title reads the number from it.
  if (count > kStrongCap) {
    found->go_top();
    std::string title = std::to_string(count) + " matches found for '" + number_text(found->num("strong")) + "'.";
    platform::Answer a = ui.message(platform::message_box_from_code("Show first 500 only?", 3 + 32 + 256, title));
    // Only Yes shortens the list; with any other answer all the rows are kept.
    first_only = a == platform::Answer::Yes;
  }
  xbase::WorkArea* strongtest = nullptr;
  {
    xbase::Session::SelectGuard keep(s);
    Query rows = Query::from(*found);
    // The order is given again so that the cut keeps the verses with the lowest linkparid.
    if (first_only) rows.order_by({"linkparid"}).top(kStrongCap);
    strongtest = &rows.into_table(s, "strongtest", xbase::Durability::Scratch);
    // The cursor may be closed only after into_table has copied its rows; found must not be used
    // from here on.
    s.close("strongtest2");
  }

  // An empty result gets a plain message, because buildstronglist takes its heading from the first
  // row.
  window.page_vars().set("pcHistoryList",
                         Value(strongtest->reccount() == 0 ? std::string("No Records Found") : buildstronglist(window)));
  strongtest->go_top();
  const char* template_name = new_testament ? "showstrongnt.pgt" : "showstrongot.pgt";
  if (std::optional<std::string> page = window.script_page(template_name, current_section_title(s)))
    window.navigate(*page);
}

// Writes one table row for each verse in strongtest. The heading's Testament and English word can
// come from the first row alone, since verse_page repeats them on every row. The area is put on
// its first row before and after the walk.
std::string StrongPages::buildstronglist(MainWindow& window) {
  xbase::WorkArea& st = open_area(window.session(), "strongtest");
  st.go_top();
  std::ostringstream out;
  out << "<table border=\"0\" class=\"body\">\n"
      << "<tr><td colspan=\"2\" align=\"center\" bgcolor=\"#640073\"><font color=\"#FFFFFF\" size=\"2\">"
      << html_escape(xbase::trim(st.str("newold"))) << " Testament Verses Using '"
      << html_escape(xbase::trim(st.str("english"))) << "'</font></td></tr>\n";
  for (; !st.eof(); st.skip(1)) {
    out << "<tr><td><font size=\"1\"><a href=\"lnkx://LinkParID/" << url_encode(number_text(st.num("linkparid")))
        << "\">" << html_escape(xbase::trim(st.str("book"))) << ' ' << number_text(st.num("chapter"))
        << "</a></font></td><td><font size=\"1\">" << html_escape(st.str("engtext")) << "</font></td></tr>\n";
  }
  out << "</table>\n";
  st.go_top();
  return out.str();
}

}  // namespace tessarine::reader
