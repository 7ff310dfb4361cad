// The table of contents of the code of canon law, rebuilt from the heading rows of table canon
// once the writing's text is held locally.
#include <filesystem>
#include <string_view>
#include <unordered_map>

#include "common/library_ids.h"
#include "xbase/table_walks.h"
#include "startup/repairs.h"
#include "xbase/text.h"

namespace tessarine::startup {

using xbase::field_of;
using xbase::id_at;
using xbase::put_if_changed;
using xbase::Value;
namespace ids = common::ids;

namespace {

constexpr std::string_view kHeadingMarkers[] = {"INTRODUCTION",           "Cann",
                                                "ABBREVIATIONS AND SIGLA", "APOSTOLIC CONSTITUTION",
                                                "PREFACE TO THE LATIN EDITION", "GENERAL NORMS"};
constexpr std::string_view kFirstNorms = "GENERAL NORMS LIBER I. DE NORMIS GENERALIBUS";

bool is_heading(const std::string& f1) {
  for (auto marker : kHeadingMarkers)
    if (f1.find(marker) != std::string::npos) return true;
  return false;
}

// Rows of a writing that lie together, from its first row on.
std::vector<std::size_t> run_of(const xbase::Table& t, long long writing) {
  std::vector<std::size_t> out;
  int f = field_of(t, "writingid");
  std::size_t first = xbase::first_row_with(t, "writingid", writing);
  if (first == 0) return out;
  for (std::size_t r = first, n = t.record_count(); r <= n && id_at(t, r, f) == writing; ++r) out.push_back(r);
  return out;
}

struct CloseCanon {
  xbase::Session& s;
  ~CloseCanon() {
    xbase::close_if_open(s, "canon");
  }
};

}  // namespace

void fixcan1(common::Env& env) {
  auto& s = env.session;
  if (!s.is_open("canon") && !std::filesystem::exists(s.path_of("canon"))) return;
  CloseCanon closer{s};
  xbase::Table& canon = s.use("canon").table();
  auto shared = s.use("linkpar").shared_table();
  xbase::Table& linkpar = *shared;
  int l_wid = field_of(linkpar, "writingid");
  int l_sec = field_of(linkpar, "sectionid");
  int l_par = field_of(linkpar, "par");
  int l_id = field_of(linkpar, "linkparid");
  int l_text = field_of(linkpar, "partext");
  int l_link = field_of(linkpar, "link1");

  // The writing's text is held locally once its test section holds exactly one paragraph with text.
  const std::vector<std::size_t> all = xbase::rows_with(shared, "writingid", ids::kCanonLaw);  // physical order
  std::size_t in_test = 0, test_row = 0;
  for (std::size_t r : all) {
    if (id_at(linkpar, r, l_sec) == ids::kCanonTestSection) {
      ++in_test;
      test_row = r;
    }
  }
  if (in_test != 1 || xbase::blank(linkpar.get(test_row, l_text).text())) return;

  int c_f1 = field_of(canon, "f1");
  int c_par = field_of(canon, "par");
  int c_link = field_of(canon, "link1");
  int c_sub = field_of(canon, "subtitle1");
  int c_sec = field_of(canon, "sectionid");
  std::size_t canon_rows = canon.record_count();
  // Without a heading there is no contents to build: going on would remove every section of
  // the writing.
  bool any_heading = false;
  for (std::size_t r = 1; r <= canon_rows && !any_heading; ++r) any_heading = is_heading(canon.get(r, c_f1).text());
  if (!any_heading) return;

  // Renumber the writing's paragraphs from the fixed id block.
  std::vector<std::size_t> paragraphs = run_of(linkpar, ids::kCanonLaw);
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    put_if_changed(linkpar, paragraphs[i], l_par, Value(static_cast<long long>(i + 1)));
    put_if_changed(linkpar, paragraphs[i], l_id, Value(ids::kCanonParagraphBase + static_cast<long long>(i)));
  }
  std::unordered_map<long long, std::size_t> by_par;
  for (std::size_t r : all) by_par.emplace(id_at(linkpar, r, l_par), r);

  // The writing's own section rows are reused in order; the cursor never leaves them, so no
  // other writing's sections are overwritten when there are more headings than sections.
  xbase::Table* sections = &s.use("sections").table();
  std::vector<std::size_t> own = run_of(*sections, ids::kCanonLaw);
  int s_id = field_of(*sections, "sectionid");
  long current = -1;  // index into `own` of the section receiving rows
  std::string title, link;

  for (std::size_t r = 1; r <= canon_rows; ++r) {
    env.ui.transient("Correcting Code of Canon Law Table of Contents... " + std::to_string(r) + " of " +
                     std::to_string(canon_rows));
    std::string f1 = canon.get(r, c_f1).text();
    if (is_heading(f1)) {
      title = xbase::trim(f1);
      for (std::size_t p : all) {
        if (linkpar.get(p, l_text).text().find(title) != std::string::npos) {
          link = xbase::trim(linkpar.get(p, l_link).text());
          put_if_changed(canon, r, c_link, Value(link));
          break;
        }
      }
      if (xbase::search_equal(title, kFirstNorms)) title += " (Cann. 1-6)";
      put_if_changed(canon, r, c_sub, Value(title));
      if (current + 1 < static_cast<long>(own.size())) {
        ++current;
        std::size_t sr = own[static_cast<std::size_t>(current)];
        put_if_changed(*sections, sr, "subtitle1", Value(title));
        put_if_changed(*sections, sr, "longsub", Value(title));
        put_if_changed(*sections, sr, "sublink1", Value(link));
      }
    } else {
      put_if_changed(canon, r, c_sub, Value(title));
    }
    // Rows before the first heading have no section of this writing to go to and stay put.
    if (current < 0) continue;
    std::size_t sr = own[static_cast<std::size_t>(current)];
    long long section = id_at(*sections, sr, s_id);
    put_if_changed(canon, r, c_sec, Value(section));
    auto it = by_par.find(id_at(canon, r, c_par));
    if (it == by_par.end()) {
      env.ui.transient_wait("Par not found, press ENTER");
      continue;
    }
    put_if_changed(linkpar, it->second, l_sec, Value(section));
    std::string sublink = xbase::trim(sections->get(sr, "sublink1").text());
    if (!sublink.empty()) put_if_changed(linkpar, it->second, l_link, Value(sublink));
  }

  // The writing's sections after the last one that received a heading are removed.
  if (static_cast<std::size_t>(current + 1) < own.size()) {
    sections = &s.reopen("sections", xbase::OpenMode::Exclusive).table();
    for (std::size_t i = static_cast<std::size_t>(current + 1); i < own.size(); ++i) sections->set_deleted(own[i], true);
    sections->pack();
  }
  s.close("canon");

  // Upper-case heading lines just before a section's first paragraph join that section.
  own = run_of(*sections, ids::kCanonLaw);
  s_id = field_of(*sections, "sectionid");
  bool joining = false;
  for (std::size_t sr : own) {
    long long section = id_at(*sections, sr, s_id);
    if (section == ids::kCanonJoinSection) joining = true;
    if (!joining) continue;
    std::size_t first = 0;
    for (std::size_t p : all)
      if (id_at(linkpar, p, l_sec) == section) {
        first = p;
        break;
      }
    if (first == 0) continue;  // a section without paragraphs has nothing before it
    for (std::size_t back = 1; back <= 3 && back < first; ++back) {
      std::size_t p = first - back;
      if (id_at(linkpar, p, l_wid) != ids::kCanonLaw) continue;
      std::string text = linkpar.get(p, l_text).text();
      if (xbase::upper(text) == text) put_if_changed(linkpar, p, l_sec, Value(section));
    }
  }
  env.ui.transient("Done with update");
}

}  // namespace tessarine::startup
