/*
 * The work has two phases: the tables are first read into memory as lookups, then the paragraphs
 * of one writing are walked against them. Each colon in a paragraph is tried as the mark between
 * chapter and verse, and the words before it must lead to a known abbreviation, which gives the
 * book for the verse lookup. The last abbreviation found carries over to later references, so the
 * order in which paragraphs and colons are visited affects the result. Writes go to refind in
 * linkpar and to new rows in partopar.
 */
#include "import/scripture_links.h"

#include <map>
#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "common/library_ids.h"
#include "xbase/table_walks.h"
#include "xbase/text.h"

namespace tessarine::import {

using xbase::Value;

long long leading_number(std::string_view text) { return xbase::leading_digits(text).value_or(0); }

namespace {

class Linker {
 public:
  Linker(common::Env& env) : env_(env) {
    auto& s = env.session;
    const xbase::Table& ab = s.use("abbrev").table();
    int a = xbase::field_of(ab, "abbrev"), b = xbase::field_of(ab, "book");
    for (std::size_t r = 1, n = ab.record_count(); r <= n; ++r) {
      if (s.hide_deleted() && ab.deleted(r)) continue;
      abbrevs_.push_back({xbase::upper(ab.get(r, a).text()), xbase::trim(ab.get(r, b).text()), ab.get(r, a).text()});
    }
    lp_ = &s.use("linkpar").table();
    const xbase::Table& lp = *lp_;
    int wid = xbase::field_of(lp, "writingid"), book = xbase::field_of(lp, "book");
    int ch = xbase::field_of(lp, "chapter"), vs = xbase::field_of(lp, "verse"), id = xbase::field_of(lp, "linkparid");
    for (std::size_t r = 1, n = lp.record_count(); r <= n; ++r) {
      if (xbase::id_at(lp, r, wid) != common::ids::kRsv) continue;
      if (s.hide_deleted() && lp.deleted(r)) continue;
      Key k{xbase::trim(lp.get(r, book).text()), xbase::id_at(lp, r, ch), xbase::id_at(lp, r, vs)};
      // emplace keeps the first row met for a verse, so a later duplicate does not change which
      // linkparid is linked.
      verses_.emplace(k, xbase::id_at(lp, r, id));
      auto& top = last_verse_[{std::get<0>(k), std::get<1>(k)}];
      top = std::max(top, std::get<2>(k));
    }
    pp_ = &s.use("partopar").table();
    int from = xbase::field_of(*pp_, "linkparid"), to = xbase::field_of(*pp_, "childid");
    for (std::size_t r = 1, n = pp_->record_count(); r <= n; ++r)
      links_.emplace(xbase::id_at(*pp_, r, from), xbase::id_at(*pp_, r, to));
  }

  void run(long long writingid) {
    // By writing id in paragraph order, wherever the rows lie: a re-import appends the
    // paragraphs that are new at the end of the table, after other writings' rows.
    const bool hide = env_.session.hide_deleted();
    for (std::size_t r : xbase::rows_with_ordered_by(*lp_, "writingid", writingid, "par"))
      if (!hide || !lp_->deleted(r)) paragraph(r);
  }

 private:
  using Key = std::tuple<std::string, long long, long long>;
  struct Abbrev {
    std::string upper;  // padded, upper case
    std::string book;
    std::string stored;
  };

  // The candidate must be a prefix of the padded abbreviation, and the first match in table order
  // wins. Callers end the candidate with a blank, so "ROM. " cannot match a longer word that
  // merely begins the same way.
  const Abbrev* look_up(const std::string& candidate) const {
    std::string c = xbase::upper(candidate);
    for (const Abbrev& a : abbrevs_)
      if (a.upper.size() >= c.size() && a.upper.compare(0, c.size(), c) == 0) return &a;
    return nullptr;
  }

  static bool only_blanks(std::string_view s) { return xbase::trim_view(s).empty(); }

  void paragraph(std::size_t row) {
    std::string t = xbase::trim(lp_->get(row, "partext").text());
    long long id = xbase::id_at(*lp_, row, xbase::field_of(*lp_, "linkparid"));
    for (std::size_t c = t.find(':'); c != std::string::npos; c = t.find(':')) {
      reference(row, t, c, id);
      // Overwriting the handled colon lets the next find move on; without it the loop would never
      // end. The length stays the same, and only the local copy changes, not partext.
      t[c] = '~';
    }
  }

  // Takes the text apart around the colon at c. In "see also 1 Cor. 13:4-7" the verse is 4, the
  // chapter 13 and the first candidate "1 Cor. ", which gives links for verses 4 to 7 where the
  // table has them.
  void reference(std::size_t row, const std::string& t, std::size_t c, long long pid) {
    long long first = leading_number(std::string_view(t).substr(c + 1));
    if (first <= 0) return;
    std::string before = xbase::rtrim(std::string_view(t).substr(0, c));
    std::size_t z = before.rfind(' ');
    if (z == std::string::npos) return;
    long long chapter = leading_number(std::string_view(before).substr(z + 1));
    if (chapter <= 0) return;
    // At most the two words before the chapter number, ending with the blank at z.
    std::string head = xbase::rtrim(std::string_view(before).substr(0, z));
    std::size_t last = head.rfind(' ');
    std::size_t begin = 0;
    if (last != std::string::npos && last > 0) {
      std::size_t second = head.rfind(' ', last - 1);
      if (second != std::string::npos) begin = second + 1;
    }
    std::string b = t.substr(begin, z - begin + 1);
    const Abbrev* found = look_up(b);
    // A book glued to a bracket or a word before it is still found.
    while (found == nullptr && !only_blanks(b)) {
      b.erase(0, 1);
      // An empty candidate is a prefix of every abbreviation, so look_up would return the first
      // row for it.
      if (only_blanks(b)) break;
      found = look_up(b);
    }
    if (found == nullptr) {
      // A reference without a book of its own takes the previous one when a semicolon or "and"
      // ties it to what came before: in "Rom. 8:28; 9:1" the second reference is read as Rom. 9:1.
      bool list = t.substr(begin, c - begin).find(';') != std::string::npos;
      bool joined = (z >= 4 && t.compare(z - 4, 5, " and ") == 0) || (z >= 5 && t.compare(z - 5, 5, " and ") == 0);
      if ((list || joined) && !previous_.empty()) found = look_up(xbase::trim(previous_) + " ");
    }
    if (found == nullptr) return;
    previous_ = found->stored;
    lp_->put(row, "refind", Value("R"));
    long long to = first;
    std::size_t dash = t.find('-', c + 1);
    // The dash may stand at most four places after the colon, which leaves room for a verse of
    // three digits, as in 119:105-112. A dash further on is taken as ordinary text.
    if (dash != std::string::npos && dash <= c + 4) {
      long long end = leading_number(std::string_view(t).substr(dash + 1));
      if (end > 0) to = end;
    }
    // Verses past the chapter's last one link nothing; an absurd range ends there.
    auto top = last_verse_.find({found->book, chapter});
    if (top == last_verse_.end()) return;
    to = std::min(to, top->second);
    for (long long v = first; v <= to; ++v) bldpartopar(found->book, chapter, v, pid);
  }

  void bldpartopar(const std::string& book, long long chapter, long long verse, long long pid) {
    auto it = verses_.find({book, chapter, verse});
    if (it == verses_.end()) return;
    long long v = it->second;
    add_link(v, pid);
    add_link(pid, v);
  }

  void add_link(long long from, long long to) {
    // The set starts with the pairs already in partopar, so a second run over the same writing
    // appends no pair again.
    if (!links_.emplace(from, to).second) return;
    std::size_t r = pp_->append_blank();
    pp_->put(r, "linkparid", Value(from));
    pp_->put(r, "childid", Value(to));
  }

  common::Env& env_;
  std::vector<Abbrev> abbrevs_;
  xbase::Table* lp_ = nullptr;
  xbase::Table* pp_ = nullptr;
  std::map<Key, long long> verses_;
  std::map<std::pair<std::string, long long>, long long> last_verse_;
  std::set<std::pair<long long, long long>> links_;
  std::string previous_;
};

}  // namespace

void tsvq3_partopar(common::Env& env, long long writingid) {
  xbase::Session::SelectGuard keep(env.session);
  Linker linker(env);
  linker.run(writingid);
}

void register_scripture_linker(RoutineRegistry& registry) {
  registry.add_with_argument(
      "tsvq3_partopar", "WRITINGID",
      [](common::Env& env, const std::string& argument) {
        std::string id = xbase::trim(argument);
        // Ten digits always fit a long long, so stoll cannot overflow, and the digit test refuses
        // signs and trailing text that stoll would accept.
        bool digits = !id.empty() && id.size() <= 10 && id.find_first_not_of("0123456789") == std::string::npos;
        if (!digits) throw std::invalid_argument("\"" + argument + "\" is not a writing id");
        tsvq3_partopar(env, std::stoll(id));
        return std::string();
      },
      "Scripture linker: marks the writing's paragraphs that cite a verse and links them both ways in partopar");
}

}  // namespace tessarine::import
