/*
 * Imports fourteen papal documents from one table of per-page repairs. An entry goes through
 * run_papal_document into import_document, which downloads the page, turns it into ff rows,
 * applies the fix-ups, packs and numbers ff, runs the entry's own hook, stamps the rows and merges
 * them into linkpar. Fix-ups name records by their numbers before the pack, while the hooks see
 * the numbers after it. The splendor entry replaces the merge with splendor_merge, whose first run
 * swaps the writing's paragraphs for new ones and whose later runs only refresh them. The named
 * routines, the batch and the registry all end in run_papal_document.
 */
#include "import/papal_documents.h"

#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <system_error>

#include "xbase/new_ids.h"
#include "xbase/table_walks.h"
#include "import/page_processors.h"
#include "import/scripture_links.h"
#include "import/tag_cleaners.h"
#include "platform/progress.h"
#include "xbase/text.h"

namespace tessarine::import {

namespace fs = std::filesystem;
using xbase::field_of;
using xbase::id_at;
using xbase::Value;

// Called at the end of splendor_merge's first run only; later runs keep their paragraph ids and
// return before it.
std::function<void(common::Env&, long long)> splendor_linker = tsvq3_partopar;

namespace {

constexpr std::size_t kF1 = 250;

// The wording that tsvq3_gospel_life adds to its page: the end of a sentence the page splits
// off, and the headings of the first chapter and of its first part.
constexpr const char* kGospelLifeTail = " as the Church has always taught";
constexpr const char* kGospelLifeChapterOne = "CHAPTER I - ON THE DIGNITY OF EVERY HUMAN LIFE";
constexpr const char* kGospelLifePartOne = "The Voice Of A Brother's Blood Cries";

// Writes both fields together, because f1 must stay the beginning of partext; a text shorter than
// the slice goes into f1 whole.
void set_text(xbase::Table& ff, std::size_t r, const std::string& text) {
  ff.put(r, "partext", Value(text));
  ff.put(r, "f1", Value(text.substr(0, kF1)));
}

// The paragraph fields ff and linkpar share.
const std::vector<std::string>& paragraph_fields() {
  // linkparid and refind are absent on purpose: a copy over this list must not touch a library
  // paragraph's id or mark.
  static const std::vector<std::string> f = {"sectionid", "writingid", "personid", "partext", "par",  "book",
                                             "chapter",   "verse",     "abbrev",   "bookseq", "link1"};
  return f;
}

// Looks the names up once, so that the copy loop works on (from, to) indexes. A name that either
// table lacks is left out without an error.
std::vector<std::pair<int, int>> field_pairs(const xbase::Table& from, const xbase::Table& to,
                                             const std::vector<std::string>& names) {
  std::vector<std::pair<int, int>> out;
  for (const std::string& f : names) {
    int a = from.field_index(f), b = to.field_index(f);
    if (a >= 0 && b >= 0) out.emplace_back(a, b);
  }
  return out;
}

// One tag removed from the 12th packed row of tsvq3_faith_reason.
void faith_reason_edit(common::Env& env) {
  // Row 12 is counted after the pack. The joins before it turn records 4-9, 10-12, 13-16, 17-19,
  // 20-22 and 23-25 into rows 4 to 9, so row 12 is the page's record 28. Changing one of those
  // joins moves this edit to another paragraph.
  xbase::Table& ff = open_ff_exclusive(env).table();
  if (ff.record_count() < 12) return;
  std::string text = ff.get(12, "partext").text();
  std::string stripped = strip_leftover_tags(text, 1);
  if (stripped != text) set_text(ff, 12, stripped);
}

// Record 54 of the gospel-life page ends in mid-sentence; its end is added to it. A page too
// short for it is left for the road's own check of the page's length.
std::string gospel_life_processor(common::Env& env, const std::string& page) {
  // stage_page does not know this function, so the import takes the road that writes ff first and
  // repairs it there. The tail is therefore added before any fix-up, and 54 is the number before
  // the pack; the join of 6-14 later makes it row 46.
  std::string title = tsvq3_htmlproc2(env, page);
  xbase::Table& ff = open_ff_exclusive(env).table();
  if (ff.record_count() >= 54) set_text(ff, 54, ff.get(54, "partext").text() + kGospelLifeTail);
  return title;
}

// The cut also sets the shortest page accepted: import_document refuses a page with fewer records
// than the highest one named. An empty list gives the cut alone.
std::vector<FixUp> joins(std::initializer_list<std::pair<std::size_t, std::size_t>> list, std::size_t cut) {
  std::vector<FixUp> out;
  for (auto [first, last] : list) out.push_back(FixUp::join(first, last));
  out.push_back(FixUp::cut(cut));
  return out;
}

// All numbers are those before the pack, since joined records are only marked until then. A record
// replaced by an empty text keeps its row and gets a paragraph number. The joins remove 8 and 4
// records and the cut starts at 608, so 607 - 12 = 595 paragraphs remain.
std::vector<FixUp> gospel_life_fixups() {
  std::vector<FixUp> out = {FixUp::join(6, 14), FixUp::join(603, 607)};
  out.push_back(FixUp::replace(2, ""));
  out.push_back(FixUp::replace(15, "INDEX"));
  out.push_back(FixUp::replace(16, "INTRODUCTION"));
  out.push_back(FixUp::replace(17, kGospelLifeChapterOne));
  out.push_back(FixUp::replace(27, kGospelLifePartOne));
  for (std::size_t r : {50, 139, 245, 344, 437}) out.push_back(FixUp::replace(r, ""));
  out.push_back(FixUp::replace(459, "ENDNOTES"));
  out.push_back(FixUp::cut(608));
  return out;
}

// The reference points into the static table and stays valid. An unknown name throws, as it means
// that a routine below and the table disagree.
const PapalDocument& document(const char* name) {
  for (const PapalDocument& d : papal_documents())
    if (xbase::iequal(d.name, name)) return d;
  throw std::logic_error(std::string("no papal document ") + name);
}

bool run(common::Env& env, const char* name) { return run_papal_document(env, document(name)); }

// tmplinkpar written anew in the session's folder from the writing's paragraphs marked "R".
std::vector<long long> write_tmplinkpar(common::Env& env, xbase::Table& linkpar) {
  // Returns the linkparids of the marked paragraphs, which splendor_merge needs after it has
  // cleared the marks themselves.
  auto& s = env.session;
  xbase::close_if_open(s, "tmplinkpar");
  std::error_code ec;
  // The files of an earlier run go before the table is created again; a file that cannot be
  // removed raises no error here.
  for (const char* ext : {".dbf", ".fpt", ".cdx"}) {
    fs::path p = s.path_of(std::string("tmplinkpar") + ext);
    if (!p.empty()) fs::remove(p, ec);
  }
  std::vector<xbase::FieldDef> defs;
  // The field definitions are taken from linkpar itself, so the copied values fit whatever widths
  // it has.
  for (const char* f : {"linkparid", "writingid", "par"}) defs.push_back(linkpar.field(field_of(linkpar, f)));
  xbase::WorkArea& tmp = s.create("tmplinkpar", defs);
  int wid = field_of(linkpar, "writingid"), refind = field_of(linkpar, "refind");
  int id = field_of(linkpar, "linkparid"), par = field_of(linkpar, "par");
  std::vector<long long> ids;
  xbase::WorkArea& lp = s.area("linkpar");
  for (std::size_t r = 1, n = linkpar.record_count(); r <= n; ++r) {
    if (!lp.visible(r) || id_at(linkpar, r, wid) != kSplendorWriting) continue;
    if (!xbase::search_equal(linkpar.get(r, refind).text(), "R")) continue;
    std::size_t t = tmp.table().append_blank();
    tmp.table().put(t, "linkparid", linkpar.get(r, id));
    tmp.table().put(t, "writingid", linkpar.get(r, wid));
    tmp.table().put(t, "par", linkpar.get(r, par));
    ids.push_back(id_at(linkpar, r, id));
  }
  s.close("tmplinkpar");
  return ids;
}

}  // namespace

// A negative limit means no limit. The text is taken by value, so the caller's copy is unchanged
// and can be compared with the result.
std::string strip_leftover_tags(std::string text, int limit) {
  tag_strip(text, limit < 0 ? std::numeric_limits<int>::max() : limit);
  return text;
}

void strip_ff_tags(common::Env& env) {
  xbase::Table& ff = open_ff_exclusive(env).table();
  int partext = field_of(ff, "partext");
  for (std::size_t r = 1, n = ff.record_count(); r <= n; ++r) {
    std::string text = ff.get(r, partext).text();
    // Rows without a "<" are not written at all. A row that held nothing but tags becomes empty
    // but stays, so the numbering has no gap.
    if (text.find('<') == std::string::npos) continue;
    set_text(ff, r, strip_leftover_tags(text));
  }
}

// Built once and never changed afterwards: document() and the registry keep references to its
// entries. In tsvq3_lord_giver, for example, the cut at 509 leaves 508 records and the join of 4-9
// takes 5 of them, which gives 503 paragraphs.
const std::vector<PapalDocument>& papal_documents() {
  static const std::vector<PapalDocument> docs = {
      {"tsvq3_gospel_life", 1995, gospel_life_fixups(), nullptr},
      {"tsvq3_faith_reason", 1995,
       joins({{4, 9},
              {10, 12},
              {13, 16},
              {17, 19},
              {20, 22},
              {23, 25},
              {45, 46},
              {87, 88},
              {178, 179},
              {218, 219},
              {267, 268},
              {415, 419}},
             420),
       faith_reason_edit},
      {"tsvq3_lord_giver", 1986, joins({{4, 9}}, 509), strip_ff_tags},
      {"tsvq3_100anniv", 1991, joins({}, 326), nullptr},
      {"tsvq3_human_work", 1981, joins({}, 265), strip_ff_tags},
      {"tsvq3_missionary", 1990, joins({}, 475), strip_ff_tags},
      {"tsvq3_mary", 1987, joins({{144, 145}}, 323), nullptr},
      {"tsvq3_redemption", 1995, joins({{2, 3}, {5, 6}}, 330), nullptr},
      {"tsvq3_mercy", 1980, joins({}, 333), strip_ff_tags},
      {"tsvq3_slavorum", 1995, joins({{4, 8}, {165, 168}}, 169), strip_ff_tags},
      {"tsvq3_20anniv", 1987, joins({}, 353), strip_ff_tags},
      {"tsvq3_be_one", 1995, joins({{24, 25}, {106, 107}, {212, 213}}, 449), strip_ff_tags},
      {"tsvq3_splendor", 1993, {FixUp::replace(4, "INDEX INTRODUCTION"), FixUp::cut(552)}, strip_ff_tags},
      {"tsvq3_ecclesia", 1995, joins({{260, 262}, {263, 264}}, 265), nullptr},
  };
  return docs;
}

// Two entries depart from the common road and are picked by name, so renaming them in the table
// alone would silently lose their processor or merge.
bool run_papal_document(common::Env& env, const PapalDocument& doc) {
  DocumentImport road{doc.name, tsvq3_htmlproc2, doc.fixups, doc.after_pack, kPapalBook, doc.year, nullptr};
  if (xbase::iequal(doc.name, "tsvq3_gospel_life")) road.processor = gospel_life_processor;
  if (xbase::iequal(doc.name, "tsvq3_splendor")) road.merge = splendor_merge;
  return import_document(env, road);
}

// Its result is true on both roads, so import_document goes on to mark the writing as held
// locally.
bool splendor_merge(common::Env& env, long long sectionid) {
  auto& s = env.session;
  xbase::Session::SelectGuard keep(s);
  xbase::WorkArea& lp = s.use("linkpar");
  xbase::Table& linkpar = lp.table();
  xbase::WorkArea& pp = s.use("partopar");
  xbase::Table& partopar = pp.table();
  xbase::Table& ff = open_ff_exclusive(env).table();

  // Must come before the old rows are cleared below, since that wipes the "R" marks it looks for.
  std::vector<long long> marked = write_tmplinkpar(env, linkpar);
  // The id base is held until the new paragraphs are in, so that no other program takes ids
  // from it meanwhile.
  std::optional<xbase::NewIdsHold> hold(std::in_place, linkpar);
  // Read before anything is appended: new ids are this base plus the paragraph number, so a base
  // of 500000 gives paragraph 3 the id 500003.
  const long long base = xbase::max_id(linkpar, "linkparid");
  int l_id = field_of(linkpar, "linkparid"), l_wid = field_of(linkpar, "writingid");
  int l_par = field_of(linkpar, "par"), l_refind = field_of(linkpar, "refind");
  int f_id = field_of(ff, "linkparid"), f_refind = field_of(ff, "refind"), f_par = field_of(ff, "par");

  std::size_t mark = xbase::first_row_with(linkpar, "linkparid", kSplendorMarkParagraph);
  // The first run sets the mark paragraph's writingid to 0, which sends every later run down the
  // other road. A library without that paragraph counts as a later run too.
  bool replace = mark != 0 && id_at(linkpar, mark, l_wid) == kSplendorWriting;

  if (!replace) {
    // Later runs: the paragraphs appended by the first run take the new texts by number and
    // keep their ids, sections and marks.
    std::vector<std::string> names;
    // import_document leaves ff's sectionid unset when a document has its own merge, so copying it
    // would overwrite the section the paragraph has in the library.
    for (const std::string& f : paragraph_fields())
      if (f != "sectionid") names.push_back(f);
    auto pairs = field_pairs(ff, linkpar, names);
    // emplace keeps the first row when a number occurs twice. The detached old paragraphs cannot
    // match, as their writingid is 0.
    std::unordered_map<long long, std::size_t> first_of_par;
    for (std::size_t r = 1, n = linkpar.record_count(); r <= n; ++r)
      if (lp.visible(r) && id_at(linkpar, r, l_wid) == kSplendorWriting) first_of_par.emplace(id_at(linkpar, r, l_par), r);
    for (std::size_t r = 1, n = ff.record_count(); r <= n; ++r) {
      auto it = first_of_par.find(id_at(ff, r, f_par));
      // A paragraph number the library does not have is passed over; this road appends nothing.
      if (it == first_of_par.end()) continue;
      for (auto [from, to] : pairs) linkpar.put(it->second, to, ff.get(r, from));
    }
    return true;
  }

  // First run. The writing's old paragraphs are detached only once the new ones are in the
  // table, so a run that stops on the way never leaves the writing without its text.
  std::vector<std::size_t> old_rows;
  // Collected before the append, because the new rows carry the same writingid and could not be
  // told from the old ones afterwards.
  for (std::size_t r = 1, n = linkpar.record_count(); r <= n; ++r)
    if (lp.visible(r) && id_at(linkpar, r, l_wid) == kSplendorWriting) old_rows.push_back(r);

  int f_section = field_of(ff, "sectionid");
  // Set in ff first, so that the copy by name below carries the section into linkpar.
  for (std::size_t r = 1, n = ff.record_count(); r <= n; ++r) ff.put(r, f_section, Value(sectionid));
  for (std::size_t r = 1, n = ff.record_count(); r <= n; ++r) {
    std::size_t t = linkpar.append_blank();
    xbase::copy_row_by_name(ff, r, linkpar, t);
    // The id and the mark are written after the copy by name, which would otherwise overwrite them
    // with ff's own values.
    linkpar.put(t, l_id, Value(base + id_at(ff, r, f_par)));
    linkpar.put(t, l_refind, Value(" "));
    // ff takes the new id back, because save_ff stores ff afterwards as the library's paragraphs.
    ff.put(r, f_id, linkpar.get(t, l_id));
    ff.put(r, f_refind, Value(" "));
  }
  hold.reset();

  // The old rows are emptied and detached, not deleted; they keep their linkparid and par.
  for (std::size_t r : old_rows) {
    for (const char* f : {"sectionid", "personid", "writingid"}) linkpar.put(r, f, Value(0));
    linkpar.put(r, "partext", Value(""));
    linkpar.put(r, l_refind, Value(" "));
  }
  // Only links to paragraphs that were marked "R" are cut. Each end is tested by itself, so a link
  // with one such end keeps its other id.
  std::unordered_set<long long> gone(marked.begin(), marked.end());
  int p_id = field_of(partopar, "linkparid"), p_child = field_of(partopar, "childid");
  for (std::size_t r = 1, n = partopar.record_count(); r <= n; ++r) {
    if (gone.count(id_at(partopar, r, p_id))) partopar.put(r, p_id, Value(0));
    if (gone.count(id_at(partopar, r, p_child))) partopar.put(r, p_child, Value(0));
  }

  if (splendor_linker) splendor_linker(env, kSplendorWriting);
  return true;
}

// These routines find their entry by name at each call, so a name must be spelled as in the table,
// upper or lower case aside.
bool tsvq3_100anniv(common::Env& env) { return run(env, "tsvq3_100anniv"); }
bool tsvq3_20anniv(common::Env& env) { return run(env, "tsvq3_20anniv"); }
bool tsvq3_be_one(common::Env& env) { return run(env, "tsvq3_be_one"); }
bool tsvq3_ecclesia(common::Env& env) { return run(env, "tsvq3_ecclesia"); }
bool tsvq3_faith_reason(common::Env& env) { return run(env, "tsvq3_faith_reason"); }
bool tsvq3_gospel_life(common::Env& env) { return run(env, "tsvq3_gospel_life"); }
bool tsvq3_human_work(common::Env& env) { return run(env, "tsvq3_human_work"); }
bool tsvq3_lord_giver(common::Env& env) { return run(env, "tsvq3_lord_giver"); }
bool tsvq3_mary(common::Env& env) { return run(env, "tsvq3_mary"); }
bool tsvq3_mercy(common::Env& env) { return run(env, "tsvq3_mercy"); }
bool tsvq3_missionary(common::Env& env) { return run(env, "tsvq3_missionary"); }
bool tsvq3_redemption(common::Env& env) { return run(env, "tsvq3_redemption"); }
bool tsvq3_slavorum(common::Env& env) { return run(env, "tsvq3_slavorum"); }
bool tsvq3_splendor(common::Env& env) { return run(env, "tsvq3_splendor"); }

// A document that returns false does not stop the batch; the remaining ones still run and the
// result is false.
bool tsvq3_all(common::Env& env) {
  const auto& docs = papal_documents();
  auto vq3enc = [&](std::size_t i) { return run_papal_document(env, docs[i]); };
  return run_batch(env, docs.size(), vq3enc);
}

void register_papal_routines(RoutineRegistry& registry) {
  // The lambda holds a reference to the entry, which is sound only because the table is static.
  for (const PapalDocument& d : papal_documents())
    registry.add(d.name, [&d](common::Env& env) { return run_papal_document(env, d); },
                 "Papal document: fetches its writing's page, fixes its layout up and merges its paragraphs");
  registry.add("tsvq3_all", tsvq3_all, "Batch: runs the fourteen papal-document imports in turn");
}

}  // namespace tessarine::import
