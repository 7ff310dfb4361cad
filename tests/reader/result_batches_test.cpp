// A long result list: its page shows the first rows at once, and the rest follow in pieces
// written beside it, each appended to linkpar2 first; a list replaced before its last piece
// tells its page so, and writes no more.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "reader/search_tabs.h"
#include "reader_fixture.h"
#include "support/page_text.h"

namespace tessarine::reader::testing {
namespace {

namespace fs = std::filesystem;
using support::count_of;

// The paragraphs 5001.. of Confessions, each holding "grace".
struct GraceList : ReaderLibrary {
  explicit GraceList(int n) {
    for (int i = 1; i <= n; ++i) paragraphs.push_back(paragraph(5000 + i, 100, 10, 1, "By grace, number " + std::to_string(i) + "."));
    write();
    lib.file("searchall.pgt", support::library_file("searchall.pgt"));
  }
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Piece {
  bool exists = false;
  int number = 0;
  std::string html;
  bool last = false;
};

// A piece file as the page's script reads it: resultPiece(n, "html", last);
Piece read_piece(const std::string& page, int n) {
  const fs::path file = fs::path(page).parent_path() / (fs::path(page).stem().string() + "-" + std::to_string(n) + ".js");
  Piece p;
  if (!fs::exists(file)) return p;
  p.exists = true;
  const std::string text = read_file(file);
  std::size_t at = text.find('"');
  p.number = std::stoi(text.substr(text.find('(') + 1));
  for (++at; at < text.size() && text[at] != '"'; ++at) {
    if (text[at] != '\\') {
      p.html += text[at];
      continue;
    }
    const char e = text[++at];
    if (e == 'n') p.html += '\n';
    else if (e == 'r') p.html += '\r';
    else if (e == 'x') {
      p.html += static_cast<char>(std::stoi(text.substr(at + 1, 2), nullptr, 16));
      at += 2;
    } else p.html += e;
  }
  p.last = text.find(", true);", at) != std::string::npos;
  return p;
}

// The paragraph ids of the results, in page order.
std::vector<long long> ids_in(const std::string& html) {
  std::vector<long long> out;
  const std::string link = "lnkx://LinkparID/";
  for (std::size_t at = html.find(link); at != std::string::npos; at = html.find(link, at + 1))
    out.push_back(std::stoll(html.substr(at + link.size())));
  return out;
}

std::vector<long long> linkpar2_ids(xbase::Session& s) {
  std::vector<long long> out;
  const xbase::Table& t = s.area("linkpar2").table();
  for (std::size_t r = 1; r <= t.record_count(); ++r) out.push_back(t.get(r, "linkparid").integer());
  return out;
}

void search_all(MainWindow& w, const std::string& word) {
  w.currentmode = "S";
  w.writings.txtWordtoSearch.text = word;
  w.writings.search_go_click(w);
}

TEST(ResultBatches, ALongListComesWholeThroughItsPageAndPieces) {
  GraceList lib(2450);
  ReaderRun run(lib);
  run.ui.answer_by_default();  // No to "Only show first 500?": every row
  MainWindow& w = *run.window;
  search_all(w, "grace");

  std::vector<long long> expected;
  for (int i = 1; i <= 2450; ++i) expected.push_back(5000 + i);
  // Without a way to run work later the window writes every piece at once.
  EXPECT_EQ(linkpar2_ids(run.session), expected);
  const std::string page = run.last_navigation();
  const std::string first = run.read(page);
  EXPECT_EQ(ids_in(first).size(), kFirstResults);
  EXPECT_TRUE(support::has(first, "src = \"" + fs::path(page).stem().string() + "-\" + next + \".js\""));

  std::string all = first;
  const Piece one = read_piece(page, 1), two = read_piece(page, 2);
  ASSERT_TRUE(one.exists && two.exists);
  EXPECT_EQ(one.number, 1);
  EXPECT_FALSE(one.last);
  EXPECT_EQ(ids_in(one.html).size(), ResultBatches::kPieceRows);
  EXPECT_TRUE(two.last);
  EXPECT_FALSE(read_piece(page, 3).exists);
  EXPECT_EQ(count_of(one.html, "<html"), 0u);
  all += one.html + two.html;
  EXPECT_EQ(ids_in(all), expected);
  // Runs of a hundred past the first hundred, each closed within its piece.
  EXPECT_EQ(count_of(all, "<div class=\"run\">"), 24u);
  for (const std::string& part : {one.html, two.html})
    EXPECT_EQ(count_of(part, "<div class=\"run\">") + count_of(part, "<div class=\"result\">"), count_of(part, "</div>"));
}

TEST(ResultBatches, TheFirst500KeptComeWholeThroughThePageAndPieces) {
  GraceList lib(2450);
  ReaderRun run(lib);
  run.ui.answer(platform::Answer::Yes);  // to "Only show first 500?"
  MainWindow& w = *run.window;
  search_all(w, "grace");

  std::vector<long long> expected;
  for (int i = 1; i <= 500; ++i) expected.push_back(5000 + i);
  EXPECT_EQ(linkpar2_ids(run.session), expected);
  const std::string page = run.last_navigation();
  std::string all = run.read(page);
  EXPECT_EQ(ids_in(all).size(), kFirstResults);
  const Piece one = read_piece(page, 1);
  ASSERT_TRUE(one.exists);
  EXPECT_TRUE(one.last);
  all += one.html;
  EXPECT_EQ(ids_in(all), expected);
}

TEST(ResultBatches, AListReplacedBeforeItsEndSaysSoAndStops) {
  GraceList lib(4500);
  ReaderRun run(lib);
  run.ui.answer_by_default();
  MainWindow& w = *run.window;
  std::deque<std::function<void()>> later;
  w.view.later = [&](int, std::function<void()> work) { later.push_back(std::move(work)); };
  auto run_later = [&] {
    auto work = std::move(later.front());
    later.pop_front();
    work();
  };

  // The page comes before any piece; each piece waits for its turn.
  search_all(w, "grace");
  const std::string page = run.last_navigation();
  EXPECT_EQ(run.session.area("linkpar2").reccount(), kFirstResults);
  EXPECT_FALSE(read_piece(page, 1).exists);
  ASSERT_EQ(later.size(), 1u);
  run_later();
  EXPECT_EQ(ids_in(read_piece(page, 1).html).size(), ResultBatches::kPieceRows);
  EXPECT_EQ(run.session.area("linkpar2").reccount(), kFirstResults + ResultBatches::kPieceRows);

  // Another search's short list takes linkpar2: the first list's page is told it ends here.
  search_all(w, "number 7.");
  const Piece cut = read_piece(page, 2);
  ASSERT_TRUE(cut.exists);
  EXPECT_TRUE(cut.last);
  EXPECT_TRUE(support::has(cut.html, "a later search took their place"));
  EXPECT_EQ(linkpar2_ids(run.session), (std::vector<long long>{5007}));
  while (!later.empty()) run_later();
  EXPECT_FALSE(read_piece(page, 3).exists);
  EXPECT_EQ(linkpar2_ids(run.session), (std::vector<long long>{5007}));

  // Replaced by some other list than a search's: the next piece sees it and ends the page.
  search_all(w, "grace");
  const std::string second = run.last_navigation();
  write_results(run.session, "linkpar2", run.session.area("linkpar").table(), {1}, 1, "x", " ");
  while (!later.empty()) run_later();
  const Piece end = read_piece(second, 1);
  EXPECT_TRUE(end.last);
  EXPECT_TRUE(ids_in(end.html).empty());
  EXPECT_EQ(run.session.area("linkpar2").reccount(), 1u);
}

}  // namespace
}  // namespace tessarine::reader::testing
