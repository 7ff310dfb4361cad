// Repairs of links to outside sites: the verse links of two translations, the Bible maps and
// the audio links of one collection.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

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

// Builds the site prefix plus a fixed query: gateway 47, chapter 1 and version 31 end in
// "/passage/?book_id=47&chapter=1&version=31". fixgw compares a stored link with this exact text,
// so a change to the form here makes its test fail and the links get rewritten.
std::string passage_address(common::Env& env, long long gateway, long long chapter, int version) {
  return env.site_prefix("passage") + "/passage/?book_id=" + std::to_string(gateway) + "&chapter=" +
         std::to_string(chapter) + "&version=" + std::to_string(version);
}

// The key is trimmed because it lands in the middle of a file name: "12 " gives "map12.htm".
// fixmaps uses this both to test a row and to repair it, so the two cannot drift apart.
std::string map_page_address(common::Env& env, const std::string& mapkey) {
  return env.site_prefix("biblemap") + "/main_pages/map_pages/map" + xbase::trim(mapkey) + ".htm";
}

std::string map_picture_address(common::Env& env, const std::string& mapkey) {
  return env.site_prefix("biblemap") + "/images/maps/" + xbase::trim(mapkey) + ".jpg";
}

namespace {

constexpr int kNivVersion = 31;
constexpr int kNasbVersion = 49;

// The verse links of one translation for one book, then the link of each section's first verse
// on the section's first row.
void relink_book(common::Env& env, xbase::Table& linkpar, const std::vector<std::size_t>& rows,
                 const std::unordered_map<long long, std::size_t>& first_in_section, const std::string& book,
                 long long gateway, int version) {
  int f_book = field_of(linkpar, "book");
  int f_chapter = field_of(linkpar, "chapter");
  int f_verse = field_of(linkpar, "verse");
  int f_link = field_of(linkpar, "link1");
  int f_sec = field_of(linkpar, "sectionid");
  std::vector<std::size_t> of_book;
  for (std::size_t r : rows)
    if (xbase::search_equal(linkpar.get(r, f_book).text(), book)) of_book.push_back(r);
  // This pass has to come before the next one, which reads the new links back from the table.
  for (std::size_t r : of_book)
    put_if_changed(linkpar, r, f_link, Value(passage_address(env, gateway, id_at(linkpar, r, f_chapter), version)));
  // Distinct pairs of section and link, in the order a distinct query gives them.
  std::set<std::pair<long long, std::string>> pairs;
  // The set sorts by section and then by link text, and each pair of a section writes to the same
  // row below, so the last link in text order stays. With chapters 9 and 10 in one section,
  // "chapter=9" sorts after "chapter=10" and is kept.
  for (std::size_t r : of_book) {
    if (id_at(linkpar, r, f_verse) != 1) continue;
    std::string link = linkpar.get(r, f_link).text();
    // Links that agree in their first 150 characters count as one pair.
    pairs.emplace(id_at(linkpar, r, f_sec), link.substr(0, std::min<std::size_t>(link.size(), 150)));
  }
  for (const auto& [section, link] : pairs) {
    auto it = first_in_section.find(section);
    // The section's first row is taken from all rows of the translation, so it need not be a verse
    // 1 row, and this link replaces whatever the pass above gave it.
    if (it != first_in_section.end()) put_if_changed(linkpar, it->second, f_link, Value(xbase::trim(link)));
  }
}

}  // namespace

// Judges the state of both translations by one NIV row, then walks the books table once and
// relinks each book in both.
void fixgw(common::Env& env) {
  auto& s = env.session;
  auto shared = s.use("linkpar").shared_table();
  xbase::Table& linkpar = *shared;
  int f_sec = field_of(linkpar, "sectionid");
  int f_link = field_of(linkpar, "link1");
  const std::vector<std::size_t> niv = xbase::rows_with(shared, "writingid", ids::kNiv);
  // Records count from 1, so 0 means that no row of the test section was found; the repair then
  // runs in full.
  std::size_t test = 0;
  for (std::size_t r : niv)
    if (id_at(linkpar, r, f_sec) == ids::kGatewayTestSection) {
      test = r;
      break;
    }
  if (test != 0 && xbase::search_equal(linkpar.get(test, f_link).text(), passage_address(env, 47, 1, kNivVersion)))
    return;

  auto first_by_section = [&](const std::vector<std::size_t>& rows) {
    std::unordered_map<long long, std::size_t> first;
    // emplace leaves an existing entry alone, so the earliest row in the list wins: rows 5 and 9
    // of one section give 5.
    for (std::size_t r : rows) first.emplace(id_at(linkpar, r, f_sec), r);
    return first;
  };
  const std::vector<std::size_t> nasb = xbase::rows_with(shared, "writingid", ids::kNasb);
  // Both maps are built once for all books; they depend on section ids only, which relink_book
  // does not change.
  auto niv_first = first_by_section(niv);
  auto nasb_first = first_by_section(nasb);

  xbase::Table& books = s.use("books").table();
  int b_book = field_of(books, "book");
  int b_gateway = field_of(books, "gateway");
  std::size_t m = books.record_count();
  for (std::size_t b = 1; b <= m; ++b) {
    env.ui.transient("Bible Links " + std::to_string(b) + " of " + std::to_string(m));
    std::string book = books.get(b, b_book).text();
    long long gateway = id_at(books, b, b_gateway);
    relink_book(env, linkpar, niv, niv_first, book, gateway, kNivVersion);
    relink_book(env, linkpar, nasb, nasb_first, book, gateway, kNasbVersion);
  }
  env.ui.transient("Done");
}

void fixmaps(common::Env& env) {
  xbase::Table& images = env.session.use("images").table();
  int f_key = field_of(images, "mapkey");
  int f_link = field_of(images, "link1");
  int f_url = field_of(images, "imageurl");
  std::size_t n = images.record_count();
  std::size_t first = 0;
  for (std::size_t r = 1; r <= n && first == 0; ++r)
    if (!xbase::blank(images.get(r, f_key).text())) first = r;
  if (first == 0) return;  // no map rows: nothing to repair
  // Only link1 is compared. A row whose link1 is already right is passed over with its imageurl as
  // it stands.
  auto repaired = [&](std::size_t r) {
    return xbase::search_equal(images.get(r, f_link).text(), map_page_address(env, images.get(r, f_key).text()));
  };
  // The first map row speaks for the whole table: when it is right, no later row is looked at.
  if (repaired(first)) return;
  for (std::size_t r = first; r <= n; ++r) {
    std::string key = images.get(r, f_key).text();
    // A row with a blank key is not a map and keeps its links.
    if (xbase::blank(key) || repaired(r)) continue;
    images.put(r, f_link, Value(map_page_address(env, key)));
    images.put(r, f_url, Value(map_picture_address(env, key)));
  }
}

std::string audio_link(const std::string& link1) {
  std::string t = xbase::trim(link1);
  // An empty link stays empty: "mp3" alone would be an address the audio page tries to open.
  if (t.empty()) return t;
  // The size test comes first because size() - 3 is unsigned and would wrap round for a shorter
  // text. The comparison is case-sensitive, so "talk.MP3" goes on to the next line and becomes
  // "talk.mp3".
  if (t.size() >= 3 && t.compare(t.size() - 3, 3, "mp3") == 0) return t;
  // The last three characters are replaced, whatever they are: "talk.wma" becomes "talk.mp3".
  return t.substr(0, t.size() >= 3 ? t.size() - 3 : 0) + "mp3";
}

void fixewtn(common::Env& env) {
  auto shared = env.session.use("linkpar").shared_table();
  xbase::Table& linkpar = *shared;
  int f_wid = field_of(linkpar, "writingid");
  int f_link = field_of(linkpar, "link1");
  std::size_t first = xbase::first_row_with(shared, "writingid", ids::kAudioCollection);
  if (first != 0) {
    std::string t = xbase::trim(linkpar.get(first, f_link).text());
    // The same ending test as in audio_link, so a first row written by the loop below ends the
    // next run here, unless its link is empty.
    if (t.size() >= 3 && t.compare(t.size() - 3, 3, "mp3") == 0) return;
  }
  env.ui.transient("Updating Audio Links");
  if (first != 0) {
    // Relies on the collection's rows lying together: the walk ends at the first row with another
    // writing id.
    for (std::size_t r = first, n = linkpar.record_count(); r <= n && id_at(linkpar, r, f_wid) == ids::kAudioCollection; ++r)
      put_if_changed(linkpar, r, f_link, Value(audio_link(linkpar.get(r, f_link).text())));
  }
  env.ui.transient("Ready");
}

}  // namespace tessarine::startup
