// A walk over the sample library as a reader would make it: from every tab's first page in the
// reader, and from the navigator's master index and the dialogs its entries open, every generated
// link is followed breadth-first. Every page must show text beyond its heading and no error, every
// report code must be reached and every kind of the program's links followed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/env.h"
#include "common/public_state.h"
#include "navigator/edit_reports.h"
#include "navigator/report_dispatch.h"
#include "navigator/search_dialogs.h"
#include "platform/browser.h"
#include "platform/page_engine.h"
#include "reader/bookmark_dialogs.h"
#include "reader/link_dispatch.h"
#include "reader/main_window.h"
#include "reader/search_filter.h"
#include "startup/demo.h"
#include "support/scripted_browser.h"
#include "support/scripted_clock.h"
#include "support/scripted_previewer.h"
#include "support/scripted_ui.h"
#include "xbase/session.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace fs = std::filesystem;
using namespace tessarine;

namespace {

// Every code the navigator answers.
const std::set<int> kReportCodes = {
    0,   24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  37,  42,  43,  90,  91,  322, 323, 324,
    325, 326, 327, 328, 329, 330, 331, 332, 333, 334, 335, 336, 337, 338, 339, 341, 567, 660, 805, 1006,
    4199, 1,  2,   3,   4,   5,   121, 309, 100, 101, 102, 110, 120, 122, 170, 180, 200, 201, 210, 220,
    229, 38,  39,  40,  41,  44,  45,  47,  52,  53,  54,  55,  92,  95,  130, 135, 136, 140, 142, 144,
    146, 250, 252, 413, 451, 452, 462, 463, 35,  36,  199, 454, 500, 600, 650, 655};

// The Bible alone gives tens of thousands of chapter and verse links of one shape: each report
// code and each kind of link is followed with its first keys in the order they are met.
constexpr int kKeysPerKind = 5;

// A copy of the sample library, removed with the object: the walk writes bookmarks and scratch
// tables.
struct LibraryCopy {
  fs::path folder;
  explicit LibraryCopy(const char* name)
      : folder(fs::temp_directory_path() / (std::string(name) + std::to_string(::getpid()))) {
    fs::remove_all(folder);
    fs::copy(TESSARINE_LIBRARY_HOME, folder, fs::copy_options::recursive);
  }
  ~LibraryCopy() { fs::remove_all(folder); }
};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The text a person sees, one line per piece between tags: no markup, no scripts or styles, and
// the first heading left out.
std::vector<std::string> visible_lines(const std::string& html) {
  std::string s = html;
  for (const char* tag : {"script", "style", "title"}) {
    for (std::size_t p; (p = lower(s).find(std::string("<") + tag)) != std::string::npos;) {
      std::size_t e = lower(s).find(std::string("</") + tag, p);
      s.erase(p, e == std::string::npos ? std::string::npos : s.find('>', e) + 1 - p);
    }
  }
  const std::string l = lower(s);
  for (const char* h : {"<h1", "<h2", "<h3"}) {
    std::size_t p = l.find(h);
    if (p == std::string::npos) continue;
    std::size_t e = l.find(std::string("</") + (h + 1), p);
    if (e != std::string::npos) s.erase(p, l.find('>', e) + 1 - p);
    break;
  }
  std::vector<std::string> out(1);
  bool tag = false;
  for (char c : s) {
    if (c == '<') {
      tag = true;
      out.emplace_back();
    } else if (c == '>') {
      tag = false;
    } else if (!tag) {
      out.back() += c;
    }
  }
  for (std::string& line : out) {
    for (const char* entity : {"&nbsp;", "&#160;"})
      for (std::size_t p; (p = line.find(entity)) != std::string::npos;) line.replace(p, std::string(entity).size(), " ");
    line = tessarine::xbase::trim(line);
  }
  std::erase_if(out, [](const std::string& line) { return line.empty(); });
  return out;
}

bool has_words(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (std::any_of(line.begin(), line.end(), [](unsigned char c) { return std::isalnum(c); })) return true;
  return false;
}

// What the program shows in place of a result, or a script's failure (texts of the library,
// such as a verse saying that Enoch "was not found", are not faults).
std::string error_in(const std::string& line) {
  const std::string l = lower(line);
  for (const char* e : {"no results", "no matches", "no matches found", "user cancelled", "not found"})
    if (l == e) return e;
  for (const char* e : {"error", "lua", "[string ", "attempt to index", "attempt to call"})
    if (l.rfind(e, 0) == 0) return e;
  if (l.find("stack traceback") != std::string::npos) return "stack traceback";
  return {};
}

std::vector<std::string> links_in(const std::string& html) {
  std::vector<std::string> out;
  const std::string l = lower(html);
  for (std::size_t p = l.find("lnkx://"); p != std::string::npos; p = l.find("lnkx://", p + 7)) {
    std::size_t e = html.find_first_of("\"' <>", p);
    out.push_back(html.substr(p, e - p));
  }
  return out;
}

std::string read_file(const std::string& target) {
  std::ifstream in(platform::split_file_target(target).path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The user: Yes/No questions are answered No (nothing is deleted or replaced), and each dialog
// is played by the next of its scripts.
class CrawlUi : public support::ScriptedUi {
 public:
  using Script = std::function<void(platform::Dialog&)>;
  std::map<std::string, std::vector<Script>> scripts;
  std::map<std::string, std::size_t> played;
  std::vector<std::string> texts;  // the text of every message that is no question

  platform::Answer message(const platform::MessageBox& box) override {
    if (box.buttons == platform::Buttons::Ok) {
      texts.push_back(box.text);
      return platform::Answer::Ok;
    }
    return platform::Answer::No;
  }
  using platform::Ui::message;
  void run_modal(platform::Dialog& dialog) override {
    last_dialog = dialog.kind();
    auto it = scripts.find(last_dialog);
    if (it == scripts.end() || it->second.empty()) return dialog.release();
    std::size_t& n = played[last_dialog];
    it->second[n % it->second.size()](dialog);
    ++n;
  }
  bool more(const std::string& kind) const {
    auto it = scripts.find(kind);
    auto p = played.find(kind);
    return it != scripts.end() && p != played.end() && p->second < it->second.size();
  }
  std::string last_dialog;
};

struct Problems {
  std::vector<std::string> list;
  int blank = 0;
  void page(const std::string& where, const std::string& html) {
    const std::vector<std::string> lines = visible_lines(html);
    if (!has_words(lines)) {
      ++blank;
      list.push_back(where + ": blank");
      return;
    }
    for (const std::string& line : lines)
      if (std::string e = error_in(line); !e.empty()) {
        list.push_back(where + ": shows \"" + line + "\"");
        break;
      }
  }
};

// The outside sites at an address where nothing answers: the walk never leaves the machine.
std::string offline(std::string_view) { return "http://127.0.0.1:9"; }

void navigator_scripts(CrawlUi& ui) {
  using namespace navigator;
  ui.scripts["search1"] = {[](platform::Dialog& d) {
    auto& s = dynamic_cast<Search1Dialog&>(d);
    s.tick("chkDoctor", true);
    s.Text1.text = "grace";
    s.search_now();
  }};
  ui.scripts["search2"] = {[](platform::Dialog& d) {
    auto& s = dynamic_cast<Search2Dialog&>(d);
    s.choose_option(2);
    s.tick("chkKJV", true);
    s.Text1.text = "loved";
    s.search_now();
  }};
  ui.scripts["searchb"] = {[](platform::Dialog& d) {
                             auto& s = dynamic_cast<SearchBDialog&>(d);
                             s.choose_option(2);
                             s.choose_book("John");
                             s.Text3.text = "3:16";
                             s.greek();
                           },
                           [](platform::Dialog& d) {
                             auto& s = dynamic_cast<SearchBDialog&>(d);
                             s.choose_option(1);
                             s.choose_book("Genesis");
                             s.Text3.text = "1:1";
                             s.greek();
                           },
                           [](platform::Dialog& d) {
                             auto& s = dynamic_cast<SearchBDialog&>(d);
                             s.choose_option(2);
                             s.choose_book("John");
                             s.Text3.text = "3";
                             s.search_now();
                           }};
  ui.scripts["search3"] = {[](platform::Dialog& d) {
    auto& s = dynamic_cast<Search3Dialog&>(d);
    s.Text1.text = "letter";
    s.search_now();
  }};
  ui.scripts["search4"] = {[](platform::Dialog& d) {
    auto& s = dynamic_cast<Search4Dialog&>(d);
    s.Text1.text = "a";
    s.search_now();
  }};
  ui.scripts["editpref"] = {[](platform::Dialog& d) { dynamic_cast<EditPrefDialog&>(d).save(); }};
  ui.scripts["addref"] = {[](platform::Dialog& d) {
    auto& a = dynamic_cast<AddRefDialog&>(d);
    a.chosen = 0;
    a.save();
  }};
}

}  // namespace

TEST(SampleLibraryCrawl, EveryPageAndReportShowsSomething) {
  LibraryCopy copy("tessarine_crawl");
  Problems problems;
  std::set<int> codes;
  std::set<std::string> kinds;
  int pages = 0;

  // ---- the navigator: the master index, then every report link
  {
    xbase::Session session(copy.folder);
    CrawlUi ui;
    navigator_scripts(ui);
    common::PublicState state;
    state.declare();
    state.set_home(copy.folder);
    common::Env env(session, ui, state);
    support::ScriptedEnvironment clock;
    env.clock = &clock;
    env.site_prefix = offline;
    platform::PageEngine engine;
    support::ScriptedPreviewer previewer;
    previewer.set_visible(true);
    env.previewer = &previewer;
    navigator::Navigator nav{env, engine, [&previewer] { return &previewer; }, {}};
    struct Visit {
      int code;
      std::string key;
      int variant;
    };
    std::deque<Visit> queue{{0, "", 0}};
    std::map<int, int> keys_of;
    std::set<std::string> seen;
    while (!queue.empty()) {
      Visit v = queue.front();
      queue.pop_front();
      if (!seen.insert(std::to_string(v.code) + "/" + v.key + "/" + std::to_string(v.variant)).second) continue;
      if (v.variant == 0 && ++keys_of[v.code] > kKeysPerKind) continue;
      ui.last_dialog.clear();
      const std::size_t before = ui.texts.size();
      navigator::runreport(nav, v.code, v.key, &previewer);
      ++pages;
      codes.insert(v.code);
      const std::string where = "report " + std::to_string(v.code) + " \"" + v.key + "\"" +
                                (ui.last_dialog.empty() ? "" : " (" + ui.last_dialog + " #" + std::to_string(v.variant) + ")");
      const std::string html = previewer.tabs().empty() ? std::string() : previewer.tabs().back().document.html;
      problems.page(where, html);
      for (std::size_t i = before; i < ui.texts.size(); ++i)
        // Offline, a download can only fail, and says so.
        if (v.code != 199)
          problems.list.push_back(where + ": message \"" + ui.texts[i] + "\"");
      if (!ui.last_dialog.empty() && ui.more(ui.last_dialog)) queue.push_back({v.code, v.key, v.variant + 1});
      for (const std::string& link : links_in(html))
        if (auto l = navigator::parse_report_link(link)) queue.push_back({l->code, l->key, 0});
    }
  }

  // ---- the reader, started as the program starts it: every tab's first page, then every link
  // of the program's scheme
  {
    xbase::Session session(copy.folder);
    CrawlUi ui;
    ui.scripts["addmark"] = {[](platform::Dialog& d) { dynamic_cast<reader::AddMarkDialog&>(d).save(); }};
    ui.scripts["editmark"] = {[](platform::Dialog& d) { dynamic_cast<reader::EditMarkDialog&>(d).save(); }};
    support::ScriptedBrowser browser;
    support::ScriptedEnvironment clock;
    common::PublicState state;
    common::Env env(session, ui, state);
    env.clock = &clock;
    env.site_prefix = offline;
    startup::StartupHooks hooks;
    hooks.change_directory = false;
    hooks.main_window = [&](common::Env& e) {
      reader::MainWindow window(e, browser);
      window.open();
      std::deque<std::string> queue;
      std::set<std::string> seen;
      std::map<std::string, int> keys_of;
      auto take_page = [&](const std::string& where, std::size_t before_messages, const std::string& before_location) {
        for (std::size_t i = before_messages; i < ui.texts.size(); ++i)
          problems.list.push_back(where + ": message \"" + ui.texts[i] + "\"");
        const std::string location = browser.location();
        if (location == before_location || location.empty()) return;
        const std::string html = read_file(location);
        ++pages;
        problems.page(where, html);
        for (const std::string& link : links_in(html)) queue.push_back(link);
      };
      for (int page = 1; page <= 11; ++page) {
        const std::size_t before = ui.texts.size();
        const std::string location = browser.location();
        window.tab_click(page);
        take_page("tab " + std::to_string(page), before, location);
      }
      // The Apologetics tab's other half: the conversion stories, and the doctrines.
      for (int option : {reader::ApologeticsTab::kConverts, reader::ApologeticsTab::kDoctrines}) {
        const std::size_t before = ui.texts.size();
        const std::string location = browser.location();
        window.apologetics.option_click(window, option);
        take_page("apologetics option " + std::to_string(option), before, location);
      }
      while (!queue.empty()) {
        std::string link = queue.front();
        queue.pop_front();
        if (!seen.insert(lower(link)).second) continue;
        reader::ParsedLink parsed = reader::parse_link(link);
        if (!parsed.row) {
          problems.list.push_back(link + ": no such kind of link");
          continue;
        }
        if (++keys_of[parsed.row->key] > kKeysPerKind) continue;
        kinds.insert(parsed.row->key);
        const std::size_t before = ui.texts.size();
        const std::string location = browser.location();
        browser.follow(link);
        take_page(link, before, location);
      }
      return 0;
    };
    startup::demo(env, hooks);
  }

  int reached = 0;
  for (int c : codes) reached += kReportCodes.count(c) ? 1 : 0;
  std::cout << "crawl: " << pages << " pages, " << reached << " of " << kReportCodes.size() << " report codes, "
            << kinds.size() << " of " << reader::kLinkKinds.size() << " link kinds, " << problems.blank << " blank\n";
  std::string missing;
  for (int c : kReportCodes)
    if (!codes.count(c)) missing += " " + std::to_string(c);
  std::string kinds_missing;
  for (const auto& k : reader::kLinkKinds)
    if (!kinds.count(k.key)) kinds_missing += std::string(" ") + k.key;
  for (const std::string& p : problems.list) ADD_FAILURE() << p;
  EXPECT_EQ(missing, "");
  EXPECT_EQ(kinds_missing, "");
}

// Each category box of the Writings tab's search-all mode finds the writings of its kind in the
// sample library, and (but for "Doctors", whose codes lie inside the ranges of "Early" and
// "Classics", and "Saints", which admits everything) one writing that no other box finds.
TEST(SampleLibraryCrawl, CategoryBoxesFindTheirOwnKinds) {
  auto linkpar = xbase::Table::open(fs::path(TESSARINE_LIBRARY_HOME) / "linkpar.dbf", xbase::OpenMode::ReadOnly);
  using Boxes = reader::WritingsBoxes;
  struct Case {
    const char* box;
    bool Boxes::*tick;
    std::set<long long> finds;  // writings it finds
    long long own;              // a writing no other box but "Saints" finds (0: none)
    long long never;            // a writing it must not find
  };
  const std::vector<Case> cases = {
      {"Catechism", &Boxes::ccc, {806}, 806, 2003},
      {"Canon Law", &Boxes::canon, {1371}, 1371, 806},
      {"Councils", &Boxes::councils, {346, 348, 349}, 346, 2001},
      {"Doctors", &Boxes::doctors, {2002, 2003, 2004, 2005}, 0, 2001},
      {"Early", &Boxes::fathers, {2001, 2002, 2005}, 2001, 2003},
      {"Non-Christian", &Boxes::nonchristian, {2401, 2301}, 2401, 2402},
      {"Other Christian", &Boxes::other, {2402, 2101, 2201, 2601, 2701}, 2402, 2401},
      {"Popes", &Boxes::popes, {1070, 1071, 1072, 1073}, 1071, 346},
      {"Classics", &Boxes::classics, {2501, 2502, 2503}, 2501, 2001},
      {"Dravik", &Boxes::dravik, {2201}, 0, 2101},
      {"Velmorant", &Boxes::velmorant, {2101, 2102}, 0, 2201},
      {"Saints", &Boxes::saints, {2701, 811, 2001}, 0, -1},
  };
  const int book = linkpar->field_index("book"), person = linkpar->field_index("personid"),
            writing = linkpar->field_index("writingid");
  auto found_by = [&](const Case& c) {
    Boxes boxes;
    boxes.extra_shown = true;
    boxes.*(c.tick) = true;
    const reader::ParagraphFilter f = reader::writings_filter(boxes, 'S', 0, 0, false).filter;
    std::set<long long> out;
    for (std::size_t r = 1; r <= linkpar->record_count(); ++r)
      if (f.admits(reader::book_categories(linkpar->get(r, book).text()),
                   static_cast<long long>(linkpar->get(r, person).number()),
                   static_cast<long long>(linkpar->get(r, writing).number())))
        out.insert(static_cast<long long>(linkpar->get(r, writing).number()));
    return out;
  };
  std::map<std::string, std::set<long long>> found;
  for (const Case& c : cases) found[c.box] = found_by(c);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    for (long long w : c.finds) EXPECT_TRUE(found[c.box].count(w)) << w;
    EXPECT_FALSE(found[c.box].count(c.never));
    if (c.own == 0) continue;
    for (const Case& other : cases)
      if (other.box != c.box && std::string(other.box) != "Saints") EXPECT_FALSE(found[other.box].count(c.own)) << other.box;
  }
}

// Every category box finds every writer it lists: with that box alone ticked in search-all mode,
// a search for a word of the writer's own text finds the writer's paragraph. (The Bible
// translations' owners are left out: verses carry their book's name, which no box chooses.)
TEST(SampleLibraryCrawl, EveryCategoryBoxFindsEveryWriterItLists) {
  LibraryCopy copy("tessarine_category_writers");
  xbase::Session session(copy.folder);
  CrawlUi ui;
  support::ScriptedBrowser browser;
  common::PublicState state;
  state.declare();
  common::Env env(session, ui, state);
  reader::MainWindow w(env, browser);
  w.open();
  reader::WritingsTab& t = w.writings;
  t.mode_click(w);
  ASSERT_EQ(w.currentmode, "S");

  // Each writer's paragraphs and whether the writer owns a Bible translation.
  std::map<long long, std::vector<std::string>> texts;
  std::set<long long> bible_owners;
  {
    auto person = xbase::Table::open(copy.folder / "person.dbf", xbase::OpenMode::ReadOnly);
    for (std::size_t r = 1; r <= person->record_count(); ++r)
      if (xbase::trim(person->get(r, "rectype").text()) == "Bible")
        bible_owners.insert(person->get(r, "personid").integer());
    auto linkpar = xbase::Table::open(copy.folder / "linkpar.dbf", xbase::OpenMode::ReadOnly);
    for (std::size_t r = 1; r <= linkpar->record_count(); ++r) {
      const long long id = linkpar->get(r, "personid").integer();
      if (!bible_owners.count(id)) texts[id].push_back(linkpar->get(r, "partext").text());
    }
  }
  // The longest word of a text: rare enough to keep the result list short.
  auto word_of = [](const std::string& text) {
    std::string best, cur;
    for (char c : text + " ") {
      if (std::isalpha(static_cast<unsigned char>(c))) {
        cur += c;
      } else {
        if (cur.size() > best.size()) best = cur;
        cur.clear();
      }
    }
    return best;
  };

  using Box = reader::CheckBox reader::WritingsTab::*;
  const std::vector<std::pair<const char*, Box>> boxes = {
      {"Saints", &reader::WritingsTab::chkSaints},        {"Classics", &reader::WritingsTab::chkClassics},
      {"Early", &reader::WritingsTab::chkFathers},        {"Doctors", &reader::WritingsTab::chkDoctors},
      {"Councils", &reader::WritingsTab::chkCouncils},    {"Non-Christian", &reader::WritingsTab::chkNonChristian},
      {"Other Christian", &reader::WritingsTab::chkOther}, {"Popes", &reader::WritingsTab::chkPopes},
  };
  std::size_t checked = 0;
  for (const auto& [caption, box] : boxes) {
    SCOPED_TRACE(caption);
    t.clear_all_click(w);
    (t.*box).value = true;
    t.box_click(w);
    std::vector<std::pair<long long, std::string>> listed;
    {
      xbase::WorkArea* writers = session.find("lstwriters");
      ASSERT_NE(writers, nullptr);
      for (writers->go_top(); !writers->eof(); writers->skip(1))
        listed.emplace_back(writers->id("personid"), xbase::trim(writers->str("father1")));
    }
    ASSERT_FALSE(listed.empty());
    for (const auto& [id, name] : listed) {
      if (bible_owners.count(id)) continue;
      bool found = false;
      for (const std::string& text : texts[id]) {
        t.txtWordtoSearch.text = word_of(text);
        t.txtWordtoSearch2.text = "";
        t.search_go_click(w);
        xbase::WorkArea* results = session.find("linkpar2");
        if (!results) continue;
        for (results->go_top(); !results->eof() && !found; results->skip(1)) found = results->id("personid") == id;
        if (found) break;
      }
      EXPECT_TRUE(found) << name << " is listed but none of their paragraphs is found";
      ++checked;
    }
  }
  EXPECT_GT(checked, 20u);
}
