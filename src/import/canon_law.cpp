/*
 * Builds the paragraphs of the Code of Canon Law in table canon and writes them over the library's
 * by position. canon runs the steps in a fixed order: canondown fetches the pages, canproc
 * collects their paragraphs, canproc2 cleans them and canproc3 overwrites the library. The steps
 * hand their work on through table canon, while ff holds the paragraphs of the page being read.
 * Since a text finds its place by its position, the order of the rows matters as much as their
 * text.
 */
#include "import/canon_law.h"

#include "common/library_ids.h"
#include "xbase/table_walks.h"
#include "import/page_lists.h"
#include "import/page_processors.h"
#include "startup/repairs.h"
#include "xbase/text.h"

namespace tessarine::import {

namespace fs = std::filesystem;
using xbase::Value;

namespace {

constexpr const char* kFolder = "canon";
constexpr const char* kPages = "codeofcanon";

// Makes par equal to the record number, counted from 1. Rows marked deleted would be counted too,
// so both callers pack the table first.
void number_rows(xbase::Table& t) {
  int par = xbase::field_of(t, "par");
  for (std::size_t r = 1, n = t.record_count(); r <= n; ++r) t.put(r, par, Value(static_cast<long long>(r)));
}

}  // namespace

// Cuts the host at its first dot or colon: "library.example:80" gives "library". A host with
// neither is returned whole, and an empty host gives an empty name, which canproc2 checks for.
std::string text_library_name(common::Env& env) {
  std::string host = site_host(env.site_prefix("textlibrary"));
  return host.substr(0, host.find_first_of(".:"));
}

PageListResult canondown(common::Env& env, platform::ThermometerBar* bar, int start, int end) {
  PageListFetch how;
  how.table = kPages;
  how.folder = kFolder;
  how.message = "From " + site_host(env.site_prefix("publisher"));
  how.bar = bar;
  how.start = start;
  how.end = end;
  return fetch_page_list(env, how);
}

bool canproc(common::Env& env, platform::ThermometerBar* bar, int start, int end) {
  auto& s = env.session;
  fs::path folder = page_list_folder(env, kFolder);
  // Paragraphs are written by position: a page left out would put every later text into the
  // wrong paragraph, so nothing is imported until every page is there.
  std::vector<std::string> missing = missing_pages(env, kPages, folder);
  if (!missing.empty()) {
    std::string list;
    for (const auto& m : missing) list += (list.empty() ? "" : ", ") + m;
    env.ui.message("Pages of the Code of Canon Law are missing from \"" + folder.string() + "\": " + list +
                   ". Nothing was imported.");
    return false;
  }

  // The table is emptied only after the check for missing pages, so a refused run leaves the rows
  // of an earlier one in place.
  xbase::Table& canon = xbase::open_exclusive(env.session, "canon").table();
  canon.zap();
  open_ff_exclusive(env).zap();
  const xbase::Table& pages = s.use(kPages).table();
  s.select(kPages);
  int filename = xbase::field_of(pages, "filename");
  std::size_t count = pages.record_count();
  std::optional<platform::ProgressStep> step;
  if (bar) step.emplace(*bar, start, end);
  for (std::size_t r = 1; r <= count; ++r) {
    // Skipped rows still count in the total, so the numbers shown to the user can jump.
    if (s.hide_deleted() && pages.deleted(r)) continue;
    env.ui.transient("Processing " + std::to_string(r) + " of " + std::to_string(count));
    if (step) step->at(r, count);
    fs::path page = listed_page(folder, xbase::trim(pages.get(r, filename).text()));
    htmlproc3(env, page.string());
    // Each page is appended before the next one is processed, which keeps canon in the order of
    // the page list.
    canon.append_from(s.area("ff").table());
  }

  // The first paragraph of the first page is the page's furniture, and the next one opens the
  // code: it becomes the first heading of the contents.
  if (canon.record_count() < 2) {
    env.ui.message("The pages of the Code of Canon Law gave no paragraphs. Nothing was imported.");
    return false;
  }
  // Packing moves the second row up to record 1, which the two puts below then rewrite. This is
  // why fewer than two rows are refused above.
  canon.set_deleted(1, true);
  canon.pack();
  canon.put(1, "partext", Value("INTRODUCTION"));
  canon.put(1, "f1", Value("INTRODUCTION"));
  number_rows(canon);
  for (std::size_t r = 1, n = canon.record_count(); r <= n; ++r) {
    canon.put(r, "personid", Value(kCanonLawWriter));
    canon.put(r, "writingid", Value(common::ids::kCanonLaw));
  }
  return true;
}

void canproc2(common::Env& env) {
  xbase::Table& canon = xbase::open_exclusive(env.session, "canon").table();
  int text = xbase::field_of(canon, "partext"), f1 = xbase::field_of(canon, "f1");
  int par = xbase::field_of(canon, "par"), wid = xbase::field_of(canon, "writingid");
  std::string name = text_library_name(env);
  // The longer label must be removed first: the shorter one is its beginning, and taking that out
  // first would leave a stray "Next" in the text.
  const std::string next_label = name + " - Text - Next", label = name + " - Text - ";
  for (std::size_t r = 1, n = canon.record_count(); r <= n; ++r) {
    std::string t = canon.get(r, text).text();
    bool changed = false;
    for (const std::string* l : {&next_label, &label}) {
      std::size_t at = xbase::ifind(t, *l);
      // With an empty name the labels would shrink to " - Text - " and could cut ordinary text.
      if (!name.empty() && at != std::string::npos) {
        t.erase(at, l->size());
        changed = true;
      }
    }
    if (changed) canon.put(r, text, Value(t));
  }
  // A second pass, so that the tests and f1 see the text with its labels already removed.
  for (std::size_t r = 1, n = canon.record_count(); r <= n; ++r) {
    std::string t = canon.get(r, text).text();
    long long p = xbase::id_at(canon, r, par);
    bool title_row = t.substr(0, 100).starts_with("Code  of Canon Law");
    // par still holds the numbers canproc gave. Paragraphs 10 and 11 are kept although they may
    // contain "COPYR"; if canproc collected its rows differently, these two numbers would protect
    // other paragraphs.
    bool notice = xbase::icontains(t, "COPYR") && xbase::id_at(canon, r, wid) == common::ids::kCanonLaw && p != 10 &&
                  p != 11;
    if (title_row || notice) canon.set_deleted(r, true);
    canon.put(r, f1, Value(t.substr(0, 250)));
  }
  // Packing closes the gaps and the new numbering makes par run from 1 without holes again.
  canon.pack();
  number_rows(canon);
}

void canproc3(common::Env& env, platform::ThermometerBar* bar, int start, int end) {
  xbase::Table& canon = xbase::open_exclusive(env.session, "canon").table();
  overwrite_by_position(env, canon, common::ids::kCanonLaw, bar, start, end);
}

// The fetch takes the progress bar from 0 to 37, the processing to 93 and the overwrite to 100.
// Each return of false comes before canproc3, the step that writes to the library.
bool canon(common::Env& env) {
  auto& s = env.session;
  platform::ThermometerBar bar(env.progress_view);
  bar.show();
  PageListResult fetched;
  if (!fetch_with_cancel(env, bar, "The import of the Code of Canon Law was cancelled. Nothing was imported.",
                         [&] { fetched = canondown(env, &bar, 0, 37); }))
    return false;
  if (!fetched.ok()) {
    bar.release();
    env.ui.message(fetched.failure + ". Nothing was imported.");
    return false;
  }
  if (!canproc(env, &bar, 37, 93)) return false;
  canproc2(env);
  // canproc2 may have deleted every row, so the count is checked again before the library is
  // touched.
  if (s.area("canon").table().record_count() == 0) {
    env.ui.message("The pages of the Code of Canon Law gave no paragraphs. Nothing was imported.");
    return false;
  }
  canproc3(env, &bar, 93, 100);

  xbase::close_if_open(s, "ff");
  // The copy is saved while canon is still open, and the writing is marked local only after its
  // paragraphs have been written.
  save_paragraph_table(env, s.area("canon").table(), kFolder);
  s.close("canon");
  mark_writing_local(env, common::ids::kCanonLaw);
  startup::fixcan1(env);
  env.ui.transient("Done Importing Code of Canon Law");
  return true;
}

void register_canon_law_routines(RoutineRegistry& registry) {
  registry.add("canon", canon, "Imports the code of canon law (writing 1371) from the pages listed in codeofcanon");
}

}  // namespace tessarine::import
