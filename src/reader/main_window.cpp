#include "reader/main_window.h"

#include <filesystem>
#include <initializer_list>
#include <system_error>

#include "common/end_program.h"
#include "reader/page_lookups.h"
#include "reader/search_tabs.h"
#include "reader/snippets.h"
#include "xbase/query.h"
#include "xbase/text.h"

namespace tessarine::reader {

namespace fs = std::filesystem;
using xbase::Query;
using xbase::Row;
using xbase::Value;

const std::array<const char*, 25> kWindowTables{
    "writings",  "person",     "linkpar",     "sections",         "lstWritings",   "partopar",   "lstTranslations",
    "lstBooks",  "lstChapters", "lstchapters2", "ency2",           "lsttests",      "ftest",      "doctrine",
    "lstdoccats", "lstdocs",   "docref",      "lsttopics",        "lsttopics2",    "lstImageSubject",
    "lstImageSubject2", "lstImageType", "lstsaints1", "lstsainti", "lsttrad"};

namespace {

// The tags the window relies on that the table lacks, named after their fields; added together,
// so that a table without them has its index file written once.
void ensure_tags(xbase::WorkArea& area, std::initializer_list<const char*> fields) {
  std::vector<xbase::TagDef> missing;
  for (const char* field : fields)
    if (area.has_field(field) && !area.table().has_tag(field)) {
      xbase::TagDef d;
      d.name = field;
      d.field = field;
      missing.push_back(std::move(d));
    }
  if (!missing.empty()) area.table().add_tags(std::move(missing));
}

// The key of a relation: the parent's field as a number, so that the child's numeric tag is
// sought by value.
xbase::WorkArea::KeyExpr key_field(std::string field) {
  return [field](const xbase::WorkArea& a) { return Value(a.num(field)); };
}

}  // namespace

bool goto_id(xbase::WorkArea& area, std::string_view field, long long id) {
  xbase::Table& t = area.table();
  if (t.has_tag(field) && t.tag_numeric(field)) {
    for (std::size_t r : t.tag_records_of_key(field, xbase::key_of_number(static_cast<double>(id))))
      if (area.visible(r)) {
        area.go(r);
        return true;
      }
    // Past the end, as a failed search leaves a table (GO itself refuses that record).
    area.go_bottom();
    area.skip(1);
    return false;
  }
  std::string f(field);
  return area.locate([&](const xbase::WorkArea& a) { return a.id(f) == id; });
}

MainWindow::MainWindow(common::Env& env, platform::Browser& browser)
    : env_(env), browser_(browser), road_(env, browser) {
  browser_.set_before_navigate([this](const std::string& url, bool& cancel) {
    event([&] { before_navigate(url, cancel); });
  });
}

std::string MainWindow::current_folder() const {
  std::string f = env_.session.folder().string();
  if (f.empty() || f.back() != '/') f += '/';
  return f;
}

void MainWindow::open() {
  open_tables();
  // The page engine: templates see the open tables, the public variables and the page's own.
  engine_.set_session(&env_.session);
  engine_.set_public(&env_.state.vars);
  engine_.set_private(&page_vars_);
  register_lookups(engine_, env_.session);
  register_snippets(engine_);
  register_strong_functions(engine_, env_.session);
  test.create(*this);
  startup();
  // The text search's cache takes a while on a large library: it is built while the user looks
  // at the start page, so that the first search finds it ready.
  if (xbase::WorkArea* linkpar = env_.session.find("linkpar")) search_cache.build_in_background(linkpar->shared_table());
}

void MainWindow::open_tables() {
  auto& s = env_.session;
  for (const char* name : kWindowTables) xbase::open_if_there(s, name);
  // The three relations, for the life of the window: sections moves writings to its writing
  // and linkpar to its first paragraph; writings moves person to its writer.
  xbase::WorkArea* person = s.find("person");
  xbase::WorkArea* writings = s.find("writings");
  xbase::WorkArea* sections = s.find("sections");
  xbase::WorkArea* linkpar = s.find("linkpar");
  if (person) {
    ensure_tags(*person, {"personid"});
    person->set_order("personid");
  }
  if (writings) {
    ensure_tags(*writings, {"writingid"});
    writings->set_order("writingid");
    if (person) writings->set_relation("person", key_field("personid"));
  }
  if (linkpar) {
    ensure_tags(*linkpar, {"sectionid", "linkparid"});
    linkpar->set_order("sectionid");
  }
  if (sections) {
    // Sections keep table order (reading order); the tag only speeds up finding one by id.
    ensure_tags(*sections, {"sectionid"});
    if (writings) sections->set_relation("writings", key_field("writingid"));
    if (linkpar) sections->set_relation("linkpar", key_field("sectionid"));
  }
}

void MainWindow::startup() {
  auto& s = env_.session;

  // The tutorials list. Like the other lists the start builds, it is built again (here or by the
  // check-up) before anything reads it, so it is kept as a scratch table.
  xbase::close_if_open(s, "lstvideos");
  if (xbase::WorkArea* tutor = xbase::open_if_there(s, "tutor")) {
    Query::from(*tutor).order_by({"tutorid"}).into_table(s, "lstvideos", xbase::Durability::Scratch);
    tutorials.lstVideos.point("lstvideos", "title1");
  }

  road_.clear_history();

  // Page files of the last run.
  {
    std::error_code ec;
    fs::path cache = xbase::find_file(s.folder(), "cache");
    for (fs::directory_iterator it(cache, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec)) fs::remove(it->path(), ec);
  }

  doctrines = true;
  newopen = true;
  show_start_page();

  for (const char* name : {"lstImageSubject2", "lstImageSubject", "lstImageType", "lstsainti", "lstsaints1", "usercat"})
    xbase::open_if_there(s, name);

  xbase::close_if_open(s, "lstcategories");
  if (xbase::WorkArea* usercat = s.find("usercat"))
    Query::from(*usercat).order_by({"category"}).into_table(s, "lstcategories", xbase::Durability::Scratch);
  xbase::close_if_open(s, "lstbookmarks");
  if (xbase::WorkArea* bookmark = xbase::open_if_there(s, "bookmark"))
    Query::from(*bookmark).order_by({"bookseq", "linkparid"}).into_table(s, "lstbookmarks");

  currentmode = "B";
  sortby1 = "A";

  // The boxes.
  for (CheckBox* box : {&writings.chkAllWritings, &writings.chkCCC, &writings.chkCanon, &writings.chkDravik,
                        &writings.chkVelmorant})
    box->value = false;
  history.reset_boxes(*this);
  for (CheckBox* box : writings.category_boxes()) box->value = true;
  bible.reset_boxes(*this);

  // The Writings tab laid out for browsing.
  auto& w = writings;
  for (Label* l : {&w.lblSearchAllWritings, &w.lblSearchWords}) l->visible = false;
  for (CheckBox* b : {&w.chkAuthorName, &w.chkWritingText, &w.chkBookTitle, &w.chkChapterTitle}) b->visible = false;
  for (Label* l : {&w.lblWriters, &w.lblTitle, &w.lblWriter, &w.lblWordtoSearch, &w.lblWordtoSearch2}) l->visible = true;
  for (Button* b : {&w.cmdNextChapter, &w.cmdPreviousChapter, &w.cmdTableofContents, &w.cmdSearchGo}) b->visible = true;
  w.txtWordtoSearch.visible = w.txtWordtoSearch2.visible = true;
  w.chkAllWritings.visible = w.chkThisWriting.visible = true;
  w.chkThisWriting.value = true;
  for (CheckBox* b : {&w.chkCanon, &w.chkCCC, &w.chkDravik, &w.chkVelmorant}) b->visible = false;

  // The events of the second period, read while rows marked deleted still count.
  s.set_hide_deleted(false);
  if (xbase::WorkArea* periods = xbase::open_if_there(s, "lstyearsort")) {
    bool has_second = periods->reccount() >= 2;
    std::string second;
    if (has_second) {
      periods->go(2);
      second = periods->str("yearsort");
    }
    if (xbase::WorkArea* events = xbase::open_if_there(s, "events1"))
      Query::from(*events)
          .where([&](const Row& r) { return has_second && xbase::query_equal(r.str("yearsort"), second); })
          .order_by({"year"})
          .into_table(s, "lstevents", xbase::Durability::Scratch);
  }

  for (const char* name : {"linkpar", "sections", "person", "writings"}) xbase::open_if_there(s, name);
  chtmlpagepath = current_folder();

  // From here on rows marked deleted are hidden, in every table and query.
  s.set_hide_deleted(true);

  for (const char* name : {"fquest", "lstdocs", "lstMass", "lstMassDetail", "lstdoccats", "ftest"}) xbase::open_if_there(s, name);

  // The quiz lists.
  if (xbase::WorkArea* ftest = s.find("ftest")) {
    ftest->go_top();
    long long testno = ftest->eof() ? 0 : ftest->id("testno");
    bool has_test = !ftest->eof();
    test.lstTests.point("ftest", "testname");
    Query::from(*ftest).order_by({"testno"}).into_table(s, "lsttests");
    if (xbase::WorkArea* fquest = s.find("fquest"))
      Query::from(*fquest)
          .where([&](const Row& r) { return has_test && r.id("testno") == testno; })
          .order_by({"questno"})
          .into_table(s, "lstquest");
    xbase::open_if_there(s, "lsttopics");
    test.lstTests.point("lsttests", "testname");
  }

  test.lblCompleted.caption = "Not Taken";

  writings.getwriters(*this);
  // The guard keeps the start page in front of the start-up's own first page. When that page
  // was a contents page the guard was never used; left up, it would swallow the user's first
  // section instead.
  newopen = false;
}

namespace {

// The eleven tabs in the order of the page frame: what a click on the tab does, the tab's title
// and writer labels (none for Writings, Test and Tutorials), and whether the click puts the focus
// into the tab's search box.
struct TabEntry {
  void (*click)(MainWindow&);
  TabLabels* (*labels)(MainWindow&);
  bool focus_search;
};

constexpr TabLabels* (*kNoLabels)(MainWindow&) = nullptr;

const std::array<TabEntry, PageFrame::kPages> kTabs{{
    {[](MainWindow& w) { w.writings.click(w); }, kNoLabels, true},
    {[](MainWindow& w) { w.bible.click(w); }, [](MainWindow& w) -> TabLabels* { return &w.bible; }, true},
    {[](MainWindow& w) { w.encyclopedia.click(w); }, [](MainWindow& w) -> TabLabels* { return &w.encyclopedia; },
     true},
    {[](MainWindow& w) {
       // The period list starts on its second period, not its first.
       if (xbase::WorkArea* periods = w.session().find("lstyearsort")) {
         periods->go_top();
         periods->skip(1);
         if (periods->eof()) periods->go_top();
       }
       w.history.click(w);
     },
     [](MainWindow& w) -> TabLabels* { return &w.history; }, true},
    {[](MainWindow& w) { w.apologetics.click(w); }, [](MainWindow& w) -> TabLabels* { return &w.apologetics; },
     false},
    {[](MainWindow& w) { w.mass.click(w); }, [](MainWindow& w) -> TabLabels* { return &w.mass; }, false},
    {[](MainWindow& w) { w.saints.click(w); }, [](MainWindow& w) -> TabLabels* { return &w.saints; }, false},
    {[](MainWindow& w) { w.images.click(w); }, [](MainWindow& w) -> TabLabels* { return &w.images; }, false},
    {[](MainWindow& w) { w.bookmarks.click(w); }, [](MainWindow& w) -> TabLabels* { return &w.bookmarks; }, false},
    {[](MainWindow& w) { w.test.click(w); }, kNoLabels, false},
    {[](MainWindow& w) { w.tutorials.click(w); }, kNoLabels, false},
}};

}  // namespace

TabLabels* MainWindow::tab_labels(int page) {
  if (page < 1 || page > PageFrame::kPages) return nullptr;
  const TabEntry& tab = kTabs[static_cast<std::size_t>(page - 1)];
  return tab.labels ? tab.labels(*this) : nullptr;
}

void MainWindow::tab_click(int page) {
  if (page < 1 || page > PageFrame::kPages) return;
  Pageframe1.active = page;
  const TabEntry& tab = kTabs[static_cast<std::size_t>(page - 1)];
  tab.click(*this);
  if (tab.focus_search) focus("txtWordtoSearch");
}

void MainWindow::show_start_page() {
  mysplash = current_folder() + kStartPage;
  // Recorded now, in the order the pages are shown: the browser's own report of it comes later,
  // after a page the start made meanwhile, and is then the page on show again.
  road_.record_address(mysplash);
  navigate(mysplash);
}

void MainWindow::navigate(const std::string& address) {
  std::string target = xbase::rtrim(address);
  if (target.empty()) return;
  browser_.navigate(target);
}

void MainWindow::go() { navigate(txtUrl.text); }
void MainWindow::address_box_left() { navigate(); }
void MainWindow::back() { road_.back(); }
void MainWindow::forward() { road_.forward(); }
void MainWindow::logo_click() { show_start_page(); }

void MainWindow::close() {
  if (view.quit) {
    view.quit();
    return;
  }
  throw common::EndProgram("Close", 0);
}

void MainWindow::event(const std::function<void()>& work) {
  try {
    work();
  } catch (const common::EndProgram&) {
    throw;
  } catch (const std::exception& e) {
    env_.ui.message(e.what());
  }
}

void MainWindow::focus(const std::string& control) {
  if (view.focus) view.focus(control);
}

void MainWindow::resize() {
  if (view.resize) view.resize();
}

bool MainWindow::merge_page(const std::string& template_name, const std::string& title, const MergeMessages& messages) {
  return road_.merge_page(engine_, chtmlpagepath, template_name, title, messages);
}

bool MainWindow::merge_page(const std::string& template_name, const std::string& title, const MergeMessages& messages,
                            const std::string& anchor) {
  return road_.merge_page(engine_, chtmlpagepath, template_name, title, messages, anchor);
}

std::optional<std::string> MainWindow::script_page(const std::string& template_name, const std::string& title) {
  return road_.script_page(engine_, chtmlpagepath, template_name, title);
}

bool MainWindow::script_page_to(const std::string& template_name, const std::string& path) {
  return road_.script_page_to(engine_, chtmlpagepath, template_name, path);
}

platform::PageResult MainWindow::run_page_code(const std::string& code, const std::string& template_name,
                                               const platform::Variables& page_vars) {
  engine_.set_private(&page_vars);
  platform::PageResult page = engine_.run(code, template_name);
  engine_.set_private(&page_vars_);
  return page;
}

}  // namespace tessarine::reader
