#include "import/paragraph_merge.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "xbase/new_ids.h"
#include "xbase/table_walks.h"
#include "common/staging_table.h"
#include "import/fetchers.h"
#include "import/page_lists.h"
#include "platform/progress.h"
#include "import/page_processors.h"
#include "xbase/text.h"

namespace tessarine::import {

namespace fs = std::filesystem;
using xbase::field_of;
using xbase::id_at;
using xbase::Value;

namespace {

constexpr std::size_t kF1 = 250;

void check_record(const xbase::Table& ff, std::size_t n) {
  if (n < 1 || n > ff.record_count())
    throw std::out_of_range("record " + std::to_string(n) + " of ff, which has " +
                            std::to_string(ff.record_count()));
}

void set_text(xbase::Table& ff, std::size_t n, const std::string& text) {
  ff.put(n, "partext", Value(text));
  ff.put(n, "f1", Value(text.substr(0, kF1)));
}

// The paragraph fields that ff and linkpar share, which the merge copies by name.
const std::vector<std::string>& merged_fields() {
  static const std::vector<std::string> f = {"sectionid", "writingid", "personid", "partext", "par",  "book",
                                             "chapter",   "verse",     "abbrev",   "bookseq", "link1"};
  return f;
}

// Rows in the area's current order (an index tag, or physical order).
std::vector<std::size_t> rows_in_order(const xbase::WorkArea& area) {
  if (!area.order().empty()) return area.table().tag_order(area.order());
  std::vector<std::size_t> out(area.table().record_count());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = i + 1;
  return out;
}

}  // namespace

void comb_lines(xbase::Table& ff, std::size_t first_line, std::size_t last_line) {
  if (first_line > last_line) return;
  check_record(ff, first_line);
  check_record(ff, last_line);
  int partext = field_of(ff, "partext");
  std::string joined;
  for (std::size_t r = first_line; r <= last_line; ++r) {
    joined = xbase::trim(joined + " " + xbase::trim(ff.get(r, partext).text()));
    ff.set_deleted(r, true);
  }
  ff.set_deleted(last_line, false);
  set_text(ff, last_line, joined);
}

void cut_from(xbase::Table& ff, std::size_t n) {
  check_record(ff, n);
  for (std::size_t r = n, count = ff.record_count(); r <= count; ++r) ff.set_deleted(r, true);
}

void drop(xbase::Table& ff, std::size_t n) {
  check_record(ff, n);
  ff.set_deleted(n, true);
}

void rewrite(xbase::Table& ff, std::size_t n, std::string_view text) {
  check_record(ff, n);
  set_text(ff, n, std::string(text));
}

std::size_t last_record_named(const std::vector<FixUp>& fixups) {
  std::size_t most = 0;
  for (const FixUp& f : fixups) most = std::max({most, f.first, f.last});
  return most;
}

void apply_fixups(xbase::Table& ff, const std::vector<FixUp>& fixups) {
  for (const FixUp& f : fixups) {
    switch (f.kind) {
      case FixUp::Kind::Join: comb_lines(ff, f.first, f.last); break;
      case FixUp::Kind::CutFrom: cut_from(ff, f.first); break;
      case FixUp::Kind::Drop: drop(ff, f.first); break;
      case FixUp::Kind::DropTwoAfter:
        drop(ff, f.first + 1);
        drop(ff, f.first + 2);
        break;
      case FixUp::Kind::Rewrite: rewrite(ff, f.first, f.text); break;
    }
  }
}

namespace {

// The fix-ups on staged rows, as apply_fixups does them on ff followed by the pack: records are
// named by their numbers as staged, and the rows marked deleted are gone afterwards.
void fix_up_staged(std::vector<StagedRow>& rows, const std::vector<FixUp>& fixups) {
  std::vector<char> gone(rows.size() + 1, 0);
  auto check = [&](std::size_t n) {
    if (n < 1 || n > rows.size())
      throw std::out_of_range("record " + std::to_string(n) + " of ff, which has " + std::to_string(rows.size()));
  };
  auto drop_row = [&](std::size_t n) {
    check(n);
    gone[n] = 1;
  };
  for (const FixUp& f : fixups) {
    switch (f.kind) {
      case FixUp::Kind::Join: {
        if (f.first > f.last) break;
        check(f.first);
        check(f.last);
        std::string joined;
        for (std::size_t r = f.first; r <= f.last; ++r) {
          joined = xbase::trim(joined + " " + xbase::trim(rows[r - 1].partext));
          gone[r] = 1;
        }
        gone[f.last] = 0;
        rows[f.last - 1].partext = joined;
        break;
      }
      case FixUp::Kind::CutFrom:
        check(f.first);
        for (std::size_t r = f.first; r <= rows.size(); ++r) gone[r] = 1;
        break;
      case FixUp::Kind::Drop: drop_row(f.first); break;
      case FixUp::Kind::DropTwoAfter:
        drop_row(f.first + 1);
        drop_row(f.first + 2);
        break;
      case FixUp::Kind::Rewrite:
        check(f.first);
        rows[f.first - 1].partext = f.text;
        break;
    }
  }
  std::size_t kept = 0;
  for (std::size_t r = 1; r <= rows.size(); ++r) {
    if (gone[r]) continue;
    if (kept != r - 1) rows[kept] = std::move(rows[r - 1]);
    ++kept;
  }
  rows.resize(kept);
}

// The values stamp_ff gives every row.
void add_stamp(RowStamp& stamp, const xbase::Table& ff, const WritingRow& writing, std::string_view book,
               long long year) {
  stamp.fields.emplace_back(field_of(ff, "personid"), Value(writing.personid));
  stamp.fields.emplace_back(field_of(ff, "writingid"), Value(writing.writingid));
  stamp.fields.emplace_back(field_of(ff, "book"), Value(std::string(book)));
  stamp.fields.emplace_back(field_of(ff, "bookseq"), Value(year));
  stamp.fields.emplace_back(field_of(ff, "link1"), Value(writing.link));
}

void merge_rows(common::Env& env, long long sectionid, bool sections_set);

}  // namespace

WritingRow current_writing(common::Env& env) {
  xbase::WorkArea& w = env.session.use("writings");
  WritingRow row;
  row.recno = w.recno();
  row.writingid = w.id("writingid");
  row.personid = w.id("personid");
  row.link = w.str("link");
  if (w.has_field("titleshort")) row.title = xbase::trim(w.str("titleshort"));
  return row;
}

void pack_and_number(common::Env& env) {
  xbase::WorkArea& ff = open_ff_exclusive(env);
  xbase::Table& t = ff.table();
  // The tag on par follows every write to it, its index file written anew each time: numbering
  // the rows one by one would write that file once per row. The tag is taken off for the
  // numbering and put back once, built from the numbered rows.
  std::vector<xbase::TagDef> tags = t.tags();
  t.drop_tags();
  ff.pack();
  int par = field_of(t, "par");
  for (std::size_t r = 1, n = t.record_count(); r <= n; ++r) t.put(r, par, Value(static_cast<long long>(r)));
  for (xbase::TagDef& tag : tags) t.add_tag(std::move(tag));
}

void stamp_ff(common::Env& env, const WritingRow& writing, std::string_view book, long long year) {
  xbase::Table& t = open_ff_exclusive(env).table();
  int personid = field_of(t, "personid"), writingid = field_of(t, "writingid"), bk = field_of(t, "book");
  int bookseq = field_of(t, "bookseq"), link1 = field_of(t, "link1");
  for (std::size_t r = 1, n = t.record_count(); r <= n; ++r) {
    t.put(r, personid, Value(writing.personid));
    t.put(r, writingid, Value(writing.writingid));
    t.put(r, bk, Value(std::string(book)));
    t.put(r, bookseq, Value(year));
    t.put(r, link1, Value(writing.link));
  }
}

long long first_section(common::Env& env, long long writingid) {
  xbase::Session::SelectGuard keep(env.session);
  xbase::WorkArea& sections = env.session.use("sections");
  const xbase::Table& t = sections.table();
  int wid = field_of(t, "writingid"), sid = field_of(t, "sectionid");
  for (std::size_t r : rows_in_order(sections))
    if (sections.visible(r) && id_at(t, r, wid) == writingid) return id_at(t, r, sid);
  return 0;
}

void merge_paragraphs(common::Env& env, long long sectionid) { merge_rows(env, sectionid, false); }

namespace {

// The merge; `sections_set` when every ff row was written with the section already.
void merge_rows(common::Env& env, long long sectionid, bool sections_set) {
  auto& s = env.session;
  xbase::WorkArea& lp = s.use("linkpar");
  xbase::Table& linkpar = lp.table();
  xbase::Table& ff = open_ff_exclusive(env).table();
  int ff_section = field_of(ff, "sectionid");
  if (!sections_set)
    for (std::size_t r = 1, n = ff.record_count(); r <= n; ++r) ff.put(r, ff_section, Value(sectionid));

  // Read once, before the first paragraph is appended, so a batch takes base + its numbers; held
  // until the last is appended, so that no other program takes ids from the same base meanwhile.
  xbase::NewIdsHold hold(linkpar);
  const long long base = xbase::max_id(linkpar, "linkparid");

  // The first row of the section for each paragraph number, in the table's current order; the
  // numbers in ff are unique, so one look-up table serves the whole merge.
  int l_section = field_of(linkpar, "sectionid"), l_par = field_of(linkpar, "par");
  int l_id = field_of(linkpar, "linkparid"), l_refind = field_of(linkpar, "refind");
  std::unordered_map<long long, std::size_t> first_of_par;
  for (std::size_t r : rows_in_order(lp)) {
    if (!lp.visible(r) || id_at(linkpar, r, l_section) != sectionid) continue;
    first_of_par.emplace(id_at(linkpar, r, l_par), r);
  }

  std::vector<std::pair<int, int>> pairs;  // (ff field, linkpar field)
  for (const std::string& f : merged_fields()) {
    int from = ff.field_index(f), to = linkpar.field_index(f);
    if (from >= 0 && to >= 0) pairs.emplace_back(from, to);
  }
  int f_par = field_of(ff, "par"), f_id = field_of(ff, "linkparid"), f_refind = field_of(ff, "refind");
  // New paragraphs are appended in batches, whole rows at once: a page of many paragraphs would
  // otherwise cost a write per field of every row.
  constexpr std::size_t kBatch = 1024;
  std::vector<Value> blank(linkpar.fields().size());
  for (std::size_t i = 0; i < blank.size(); ++i) blank[i] = linkpar.blank_value(static_cast<int>(i));
  std::vector<std::vector<Value>> fresh;
  std::vector<std::pair<std::size_t, long long>> fresh_ff;  // (ff row, its new linkparid)
  auto append_fresh = [&] {
    if (fresh.empty()) return;
    linkpar.append_rows(fresh);
    for (auto [r, id] : fresh_ff) {
      ff.put(r, f_id, Value(id));
      // Rows come from the page with this mark already: a write per row saved.
      if (ff.get(r, f_refind).text() != " ") ff.put(r, f_refind, Value(" "));
    }
    fresh.clear();
    fresh_ff.clear();
  };
  for (std::size_t r = 1, n = ff.record_count(); r <= n; ++r) {
    long long par = id_at(ff, r, f_par);
    auto it = first_of_par.find(par);
    if (it != first_of_par.end()) {
      std::size_t target = it->second;
      for (auto [from, to] : pairs) linkpar.put(target, to, ff.get(r, from));
      ff.put(r, f_id, linkpar.get(target, l_id));
      ff.put(r, f_refind, linkpar.get(target, l_refind));
      continue;
    }
    std::vector<Value> row = blank;
    for (auto [from, to] : pairs) row[to] = ff.get(r, from);
    row[l_id] = Value(base + par);
    row[l_refind] = Value(" ");
    fresh.push_back(std::move(row));
    fresh_ff.emplace_back(r, base + par);
    if (fresh.size() == kBatch) append_fresh();
  }
  append_fresh();
}

}  // namespace

void save_ff(common::Env& env, const fs::path& page) {
  auto& s = env.session;
  xbase::WorkArea& ff = open_ff_exclusive(env);
  fs::path folder = page.parent_path();
  std::error_code ec;
  if (fs::equivalent(folder, ff.table().path().parent_path(), ec))
    throw std::runtime_error("the saved copy of ff would overwrite ff itself in " + folder.string());
  // The paragraphs as the library now holds them, in their order, with the fields that a
  // paragraph carries: the restore reads them back by name. The processors' working fields
  // stay behind, so a large page's copy stays near the size of its text.
  const xbase::Table& t = ff.table();
  std::vector<std::size_t> rows;
  rows.reserve(t.record_count());
  for (std::size_t r = 1, n = t.record_count(); r <= n; ++r)
    if (!t.deleted(r)) rows.push_back(r);
  replace_saved_copy(folder, [&](const fs::path& file) {
    auto copy = xbase::Table::create(file, common::saved_copy_fields());
    copy->append_copies(t, rows);
    copy->add_tag("par", "par");
  });
  s.close("ff");
}

void mark_held_locally(common::Env& env, const WritingRow& writing) {
  env.session.use("writings").table().put(writing.recno, "web", Value(" "));
}

std::string download_with_cancel(common::Env& env, platform::ThermometerBar& bar, const std::string& name) {
  std::string page;
  auto cancelled = [&] {
    // The download step positions writings on the routine's writing before it fetches.
    xbase::WorkArea& writings = env.session.use("writings");
    std::string title = xbase::trim(writings.str("titleshort"));
    bool ours = !writings.eof() && xbase::upper(writings.str("routine")).starts_with(xbase::upper(xbase::trim(name)));
    return "The import of " + (ours && !title.empty() ? title : name) + " was cancelled. Nothing was imported.";
  };
  if (!fetch_with_cancel(env, bar, cancelled, [&] { page = tcenc2down(env, name); })) return {};
  if (!page.empty()) bar.set_value(50);
  return page;
}

bool import_document(common::Env& env, const DocumentImport& doc) {
  // The window stays up, without its Cancel once the page is in, until the paragraphs are.
  platform::ThermometerBar bar(env.progress_view);
  bar.show();
  std::string page = download_with_cancel(env, bar, doc.name);
  if (page.empty()) return false;
  WritingRow writing = current_writing(env);

  // A page of many paragraphs makes ff large: written as the processor has it, then packed,
  // numbered and stamped, it would be written whole several times. A plain
  // processor's rows are fixed up, numbered and stamped while still in memory instead, and ff
  // is written once, as those steps would have left it.
  std::optional<StagedPage> staged = stage_page(env, doc.processor, page);
  if (!staged) doc.processor(env, page);
  // A road that stops leaves ff as the processor would have.
  auto leave_staged = [&] {
    if (!staged) return;
    xbase::WorkArea& area = open_ff_exclusive(env);
    write_staged(area.table(), staged->rows);
    area.go_top();
  };

  // Without a section the paragraphs would get section 0 and take over rows that belong to no
  // writing; a page shorter than the fix-ups expect has changed its layout, and its records
  // would be joined and dropped in the wrong places.
  long long section = first_section(env, writing.writingid);
  if (section == 0) {
    leave_staged();
    env.ui.message(writing.title + ": this writing has no section to hold its paragraphs; nothing was imported");
    return false;
  }
  xbase::Table& ff = open_ff_exclusive(env).table();
  const std::size_t rows = staged ? staged->rows.size() : ff.record_count();
  std::size_t needed = last_record_named(doc.fixups);
  if (needed > rows) {
    leave_staged();
    env.ui.message(writing.title + ": the downloaded page has " + std::to_string(rows) +
                   " paragraphs, fewer than its import expects (" + std::to_string(needed) +
                   "); nothing was imported");
    return false;
  }
  bool sections_set = false;
  if (staged) {
    fix_up_staged(staged->rows, doc.fixups);
    RowStamp stamp;
    stamp.number_field = field_of(ff, "par");
    // The work after the pack sees the rows as the pack leaves them, before the stamp.
    if (!doc.after_pack) add_stamp(stamp, ff, writing, doc.book, doc.year);
    if (!doc.after_pack && !doc.merge) {
      stamp.fields.emplace_back(field_of(ff, "sectionid"), Value(section));
      sections_set = true;
    }
    write_staged(ff, staged->rows, stamp);
    staged.reset();
    open_ff_exclusive(env).go_top();
    if (doc.after_pack) {
      doc.after_pack(env);
      stamp_ff(env, writing, doc.book, doc.year);
    }
  } else {
    apply_fixups(ff, doc.fixups);
    pack_and_number(env);
    if (doc.after_pack) doc.after_pack(env);
    stamp_ff(env, writing, doc.book, doc.year);
  }
  bool held = true;
  if (doc.merge)
    held = doc.merge(env, section);
  else
    merge_rows(env, section, sections_set);
  save_ff(env, page);
  // Held locally only once its text is in the library and saved: a run that stops before
  // leaves the writing read online, so it is offered again.
  if (!held) return false;
  mark_held_locally(env, writing);
  return true;
}

bool run_batch(common::Env& env, std::size_t count, const std::function<bool(std::size_t i)>& run_one) {
  platform::ThermometerBar bar(env.progress_view);
  bar.show();
  bar.set_cancellable(true);
  bool all = true;
  std::size_t done = 0;
  try {
    for (; done < count; ++done) {
      if (bar.cancel_pressed()) throw platform::Cancelled();
      all = run_one(done) && all;
      bar.set_value(platform::whole_share(done + 1, count));
    }
  } catch (const platform::Cancelled&) {
    bar.release();
    env.ui.transient("");
    env.ui.message("The batch was cancelled at document " + std::to_string(done + 1) + " of " + std::to_string(count) +
                   ". The documents before it were imported as they ran; it and the ones after it were not changed.");
    return false;
  }
  bar.release();
  return all;
}

}  // namespace tessarine::import
