/*
 * Three maintenance routines and their registration by name. Two of them close all tables, reopen
 * the ones they need and go through a writing's paragraphs in the order run_of() gives; both also
 * write to the tables, not just read them. The third works from the routine registry alone and
 * writes a command file. Record numbers count from 1, so 0 stands for "no such row" throughout.
 */
#include "import/authors_tools.h"

#include <fstream>
#include <system_error>

#include "xbase/table_walks.h"
#include "xbase/text.h"

namespace tessarine::import {

namespace fs = std::filesystem;
using xbase::Value;

namespace {

// Both ends are included, so nine writings are relinked and no others are touched.
constexpr long long kFirstRelinked = 1360, kLastRelinked = 1368;
constexpr long long kDumpedWriting = 3654;

// A writing's rows by writing id in paragraph order, wherever they lie: a re-import appends
// its new paragraphs at the end of the table.
std::vector<std::size_t> run_of(const xbase::Table& t, long long writingid) {
  return xbase::rows_with_ordered_by(t, "writingid", writingid, "par");
}

}  // namespace

// For each marked paragraph of the copy, finds its counterpart in linkpar by text or by asking the
// operator, puts the mark on it, then changes the old paragraph id to the new one in partopar.
bool tsfixpartopar(common::Env& env) {
  auto& s = env.session;
  s.close_all();
  xbase::Table& partopar = s.use("partopar").table();
  xbase::Table& linkpar = s.use("linkpar").table();
  const xbase::Table& copy = s.use("linkpar - Copy", xbase::OpenMode::Shared, "linkparcopy").table();
  int c_text = xbase::field_of(copy, "partext"), c_ref = xbase::field_of(copy, "refind");
  int c_id = xbase::field_of(copy, "linkparid");
  int l_text = xbase::field_of(linkpar, "partext"), l_ref = xbase::field_of(linkpar, "refind");
  int l_id = xbase::field_of(linkpar, "linkparid");
  int p_from = xbase::field_of(partopar, "linkparid"), p_to = xbase::field_of(partopar, "childid");
  for (long long w = kFirstRelinked; w <= kLastRelinked; ++w) {
    // Good for the whole pass over this writing: the loop changes only refind in linkpar, not the
    // fields that select and order these rows.
    std::vector<std::size_t> now = run_of(linkpar, w);
    for (std::size_t r : run_of(copy, w)) {
      std::string mark = copy.get(r, c_ref).text();
      // A mark that begins with a blank skips the paragraph altogether, so its partopar links keep
      // the old id.
      if (xbase::begins_with_blank(mark)) continue;
      std::string old_text = xbase::trim(copy.get(r, c_text).text());
      std::size_t match = 0;
      // The first match wins: two old paragraphs with the same text both go to the same new row.
      for (std::size_t p : now)
        if (xbase::search_equal(linkpar.get(p, l_text).text(), old_text)) {
          match = p;
          break;
        }
      if (match == 0) {
        if (now.empty()) continue;
        env.ui.transient(old_text);
        ParagraphPick pick;
        pick.text = old_text;
        pick.rows = now;
        for (std::size_t p : now) pick.texts.push_back(xbase::trim(linkpar.get(p, l_text).text()));
        env.ui.run_modal(pick);
        // The choice is an index into the rows offered, not a record number. One out of range
        // falls back to the first row: with 12 rows, 12 gives now[0].
        match = now[pick.chosen < now.size() ? pick.chosen : 0];
      }
      linkpar.put(match, l_ref, Value(mark));
      long long old_id = xbase::id_at(copy, r, c_id), new_id = xbase::id_at(linkpar, match, l_id);
      if (old_id == new_id) continue;
      // Either end of a link may name the paragraph, so both are checked. With old id 500 and new
      // id 9100, the link 500 to 720 becomes 9100 to 720, and 720 to 500 becomes 720 to 9100.
      for (std::size_t k = 1, n = partopar.record_count(); k <= n; ++k) {
        if (xbase::id_at(partopar, k, p_from) == old_id) partopar.put(k, p_from, Value(new_id));
        if (xbase::id_at(partopar, k, p_to) == old_id) partopar.put(k, p_to, Value(new_id));
      }
    }
  }
  return true;
}

bool tsload(common::Env& env, const RoutineRegistry& registry) {
  // The routines are built in: the commands name the registered routines that begin with "ts",
  // in name order, as a folder listing of their modules would.
  fs::path file = xbase::find_file(env.session.folder(), "test.txt");
  std::error_code ec;
  fs::remove(file, ec);
  // Binary mode keeps each "\r\n" as written; text mode on Windows would add a second carriage
  // return.
  std::ofstream out(file, std::ios::binary);
  // The prefix is tested without regard to case and the name written in lower case: of the
  // routines registered below, tsload gives "DO tsload" and htmlit gives nothing.
  for (const std::string& name : registry.names())
    if (xbase::upper(name).starts_with("TS")) out << "DO " << xbase::lower(name) << "\r\n";
  return static_cast<bool>(out);
}

bool htmlit(common::Env& env) {
  auto& s = env.session;
  s.close_all();
  const xbase::Table& person = s.use("person").table();
  const xbase::Table& writings = s.use("writings").table();
  const xbase::Table& linkpar = s.use("linkpar").table();
  xbase::WorkArea& sec_area = s.use("sections");
  if (sec_area.table().has_tag("sectionid")) sec_area.set_order("sectionid");
  xbase::Table& sections = sec_area.table();

  std::size_t w = xbase::first_row_with(writings, "writingid", kDumpedWriting);
  // Checked before temp.htm is removed, so a missing writing leaves the earlier dump in place.
  if (w == 0) {
    env.ui.message("Writing " + std::to_string(kDumpedWriting) + " not found");
    return false;
  }
  std::size_t p = xbase::first_row_with(person, "personid", xbase::id_at(writings, w, xbase::field_of(writings, "personid")));

  fs::path file = xbase::find_file(s.folder(), "temp.htm");
  std::error_code ec;
  fs::remove(file, ec);
  std::ofstream out(file, std::ios::binary);
  out << "<H1>" << xbase::trim(writings.get(w, "titlelong").text()) << "</H1>\r\n";
  out << "<H2>" << (p ? xbase::trim(person.get(p, "name").text()) : std::string()) << "</H2>\r\n";

  int l_sec = xbase::field_of(linkpar, "sectionid"), l_text = xbase::field_of(linkpar, "partext");
  // Starting at 0 means paragraphs with section id 0 at the top get no lookup. For ids 0, 0, 7, 7,
  // 9 the sections are looked up twice, at the first 7 and at 9.
  long long last_section = 0;
  std::string heading;
  for (std::size_t r : run_of(linkpar, kDumpedWriting)) {
    std::string text = xbase::trim(linkpar.get(r, l_text).text());
    long long sid = xbase::id_at(linkpar, r, l_sec);
    if (sid != last_section) {
      last_section = sid;
      std::size_t sr = xbase::first_row_with(sections, "sectionid", sid);
      if (sr != 0) {
        heading = xbase::trim(sections.get(sr, "longsub").text());
        out << "<H3>" << heading << "</H3>\r\n";
        std::string sub = xbase::upper(xbase::trim(sections.get(sr, "subtitle1").text()));
        // When a section's first paragraph begins with its subtitle1, that paragraph becomes the
        // stored title: "Part I" and "PART I. On Prayer" store the latter. The heading written
        // above and compared below is still the old one; the new title shows in the next dump.
        if (xbase::upper(text).starts_with(sub)) sections.put(sr, "longsub", Value(text));
      }
    }
    // A paragraph that repeats its section's heading is not written twice; a section without a
    // heading keeps all its paragraphs.
    if (!heading.empty() && text.starts_with(heading)) continue;
    out << "<P>" << text << "</P>\r\n";
  }
  return static_cast<bool>(out);
}

void register_authors_tools(RoutineRegistry& registry) {
  registry.add("tsfixpartopar", tsfixpartopar,
               "Authors' tool: carries scripture marks and links over to the re-imported paragraphs of writings 1360-1368");
  // Wrapped because a default argument is lost when a function is passed as a value. The names
  // therefore come from the global registry, whichever one is being filled here.
  registry.add("tsload", [](common::Env& env) { return tsload(env); },
               "Authors' tool: writes test.txt, one run command per routine whose name begins with \"ts\"");
  registry.add("htmlit", htmlit, "Authors' tool: dumps writing 3654 as temp.htm and tidies its section titles");
}

}  // namespace tessarine::import
