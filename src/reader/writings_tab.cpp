/*
 * Keeps the two lists of the tab in step with its boxes, its layout and the user's choices, and
 * opens the page of the chosen writing. rebuild_writers and rebuild_writings query person and
 * writings into the scratch tables lstwriters and lstwritings; getwriters refreshes both,
 * getwritings just the second, and both end in showrecord2. The current records of the scratch
 * tables carry the selection from one method to the next, so an event moves the record first and
 * refreshes afterwards. The layout must be set before the lists are built, because getwriters
 * reads chkVelmorant.visible to learn whether the four one-writer boxes count.
 */
#include "reader/writings_tab.h"

#include <unordered_set>

#include "reader/main_window.h"
#include "reader/page_lookups.h"
#include "reader/search_tabs.h"
#include "reader/section_pages.h"
#include "xbase/query.h"
#include "xbase/text.h"

namespace tessarine::reader {

using xbase::Column;
using xbase::Query;
using xbase::Row;
using xbase::Value;

WritingsBoxes WritingsTab::search_boxes() const {
  WritingsBoxes b;
  b.ccc = chkCCC.value;
  b.canon = chkCanon.value;
  b.councils = chkCouncils.value;
  b.doctors = chkDoctors.value;
  b.fathers = chkFathers.value;
  b.nonchristian = chkNonChristian.value;
  b.other = chkOther.value;
  b.popes = chkPopes.value;
  b.classics = chkClassics.value;
  b.saints = chkSaints.value;
  b.dravik = chkDravik.value;
  b.velmorant = chkVelmorant.value;
  // One box speaks for the four one-writer boxes here, which holds as long as setbrowse and
  // setsearch show and hide the four together.
  b.extra_shown = chkVelmorant.visible;
  return b;
}

namespace {

bool flag(const Row& r, const char* field) { return xbase::query_equal(r.str(field), "Y"); }

}  // namespace

// The persons are ordered by their name in upper case (or by year of birth).
void WritingsTab::rebuild_writers(MainWindow& window, bool with_extra_boxes) {
  auto& s = window.session();
  xbase::WorkArea& person = open_area(s, "person");
  xbase::WorkArea& writings_area = open_area(s, "writings");

  // Collected once, so that the person query can test ownership by a set lookup instead of
  // scanning writings for each person. While the session hides deleted records, a person whose
  // writings are all deleted drops off the list.
  std::unordered_set<long long> owners;
  {
    const xbase::Table& t = writings_area.table();
    int f = t.field_index("personid");
    for (std::size_t r = 1; r <= t.record_count(); ++r)
      if (!(s.hide_deleted() && t.deleted(r))) owners.insert(t.get(r, f).integer());
  }

  auto& w = *this;
  // One test per ticked box, joined by "or": with Saints and Popes ticked, a person with popeno 12
  // and no saint flag still passes.
  std::vector<std::function<bool(const Row&)>> terms;
  if (w.chkSaints.value) terms.push_back([](const Row& r) { return flag(r, "saint"); });
  if (w.chkClassics.value) terms.push_back([](const Row& r) { return flag(r, "classics"); });
  if (w.chkFathers.value) terms.push_back([](const Row& r) { return flag(r, "father"); });
  if (w.chkDoctors.value) terms.push_back([](const Row& r) { return flag(r, "doctor"); });
  if (w.chkCouncils.value) terms.push_back([](const Row& r) { return flag(r, "councils"); });
  if (w.chkNonChristian.value) terms.push_back([](const Row& r) { return flag(r, "non"); });
  if (w.chkOther.value) terms.push_back([](const Row& r) { return flag(r, "otherch"); });
  if (w.chkPopes.value) terms.push_back([](const Row& r) { return r.num("popeno") != 0; });
  if (with_extra_boxes) {
    auto one = [](long long id) { return [id](const Row& r) { return r.id("personid") == id; }; };
    if (w.chkVelmorant.value) terms.push_back(one(kVelmorantPerson));
    if (w.chkDravik.value) terms.push_back(one(kDravikPerson));
    if (w.chkCanon.value) terms.push_back(one(kCanonLawPerson));
    if (w.chkCCC.value) terms.push_back(one(kCatechismPerson));
  }

  const xbase::Table& pt = person.table();
  // The sort key is a column of the result because order_by names it there. It takes the width of
  // father1, or 40 when person has no such field.
  int f1 = pt.field_index("father1");
  int width = f1 >= 0 ? pt.field(f1).width : 40;
  std::vector<Column> cols{xbase::computed("ufather1", {"ufather1", xbase::FieldType::Character, width, 0},
                                           [](const Row& r) { return Value(xbase::upper(r.str("father1"))); })};
  for (const auto& f : pt.fields()) cols.emplace_back(f.name);
  Query::from(person)
      .where([&](const Row& r) {
        // Ownership comes before the boxes, so no ticked box can bring in a person without a
        // writing. With no box ticked, each owner of a writing passes.
        if (!owners.count(r.id("personid"))) return false;
        if (terms.empty()) return true;
        for (const auto& t : terms)
          if (t(r)) return true;
        return false;
      })
      .select(cols)
      .order_by({window.sortby1 == "A" ? "ufather1" : "born"})
      .into_table(s, "lstwriters", xbase::Durability::Scratch);
}

void WritingsTab::rebuild_writings(MainWindow& window, long long personid) {
  auto& s = window.session();
  xbase::WorkArea& writings_area = open_area(s, "writings");
  // A negative id matches no row, but lstwritings is still created, so callers can point the list
  // at it and call go_top without a special case.
  bool any = personid >= 0;
  Query::from(writings_area)
      .where([&](const Row& r) { return any && r.id("personid") == personid; })
      .order_by({"titleshort"})
      .into_table(s, "lstwritings", xbase::Durability::Scratch);
}

void WritingsTab::getwriters(MainWindow& window) {
  auto& s = window.session();
  open_area(s, "person");
  open_area(s, "writings");
  // The lists are moved to the permanent tables first, because the scratch tables they were
  // showing are about to be closed and built again.
  lstWritings.point("writings", "titleshort");
  lstWriters.point("person", "father1");
  xbase::close_if_open(s, "lstwriters");
  xbase::close_if_open(s, "lstwritings");

  rebuild_writers(window, chkVelmorant.visible);
  lstWriters.point("lstwriters", "father1");

  xbase::WorkArea& writers = s.area("lstwriters");
  // The record lstwriters stands on decides whose writings are built, so it goes to the first row
  // before rebuild_writings reads the id.
  writers.go_top();
  // No writer left by the boxes: no writings either (not those of a writer 0).
  rebuild_writings(window, writers.eof() ? -1 : writers.id("personid"));
  lstWritings.point("lstwritings", "titleshort");

  writers.go_top();
  s.area("lstwritings").go_top();
  showrecord2(window);
  window.resize();
  window.focus("lstWriters");
}

void WritingsTab::getwritings(MainWindow& window) {
  auto& s = window.session();
  open_area(s, "person");
  open_area(s, "writings");
  lstWritings.point("writings", "titleshort");
  xbase::close_if_open(s, "lstwritings");
  // The writer is taken from the current record of lstwriters, so a caller moves that record
  // first. A table that is not open, or a record past the end, gives -1 and so an empty list.
  xbase::WorkArea* writers = s.find("lstwriters");
  rebuild_writings(window, writers && !writers->eof() ? writers->id("personid") : -1);
  lstWritings.point("lstwritings", "titleshort");
  s.area("lstwritings").go_top();
  showrecord2(window);
  window.resize();
}

void WritingsTab::showrecord2(MainWindow& window) {
  auto& s = window.session();
  xbase::WorkArea* list = s.find("lstwritings");
  // An empty writings list shows no page.
  if (!list || list->eof()) return;
  long long writingid = list->id("writingid");
  xbase::WorkArea& writings_area = open_area(s, "writings");
  goto_id(writings_area, "writingid", writingid);
  window.currentpersonid = writings_area.id("personid");
  window.currentwritingid = writingid;
  bool online = xbase::search_equal(writings_area.str("web"), "Y");

  SectionSpan span = section_span(s, writingid);
  // With sections 40 to 42, a writing marked "Y" in web opens its table of contents, and one
  // without the mark opens section 40. With no section neither page is opened, though the current
  // ids above already name the writing.
  if (span.count() > 1 && online)
    window.showtoc(writingid);
  else if (span.count() > 0)
    window.showinvoiceform(std::to_string(span.lowest));
}

// The eight category boxes keep their values, so the choice of writers by category survives a
// change of layout.
void WritingsTab::setbrowse() {
  auto& w = *this;
  for (Label* l : {&w.lblTitle, &w.lblWriter, &w.lblWordtoSearch, &w.lblWordtoSearch2, &w.lblWriters}) l->visible = true;
  for (Button* b : {&w.cmdNextChapter, &w.cmdPreviousChapter, &w.cmdTableofContents, &w.cmdSearchGo}) b->visible = true;
  w.txtWordtoSearch.visible = w.txtWordtoSearch2.visible = true;
  w.chkAllWritings.visible = w.chkThisWriting.visible = true;
  w.lblSearchWords.visible = w.lblSearchAllWritings.visible = false;
  for (CheckBox* b : {&w.chkAuthorName, &w.chkWritingText, &w.chkBookTitle, &w.chkChapterTitle}) b->visible = false;
  for (CheckBox* b : {&w.chkCanon, &w.chkCCC, &w.chkVelmorant, &w.chkDravik}) b->visible = false;
  // The four one-writer boxes are unticked as well as hidden, so no tick is left standing where
  // the user can't see it.
  for (CheckBox* b : {&w.chkWritingText, &w.chkCanon, &w.chkCCC, &w.chkVelmorant, &w.chkDravik}) b->value = false;
  w.Command4.caption = "Search All";
}

void WritingsTab::setsearch() {
  auto& w = *this;
  for (Label* l : {&w.lblTitle, &w.lblWriter}) l->visible = false;
  for (Button* b : {&w.cmdNextChapter, &w.cmdPreviousChapter, &w.cmdTableofContents}) b->visible = false;

  for (Label* l : {&w.lblWordtoSearch, &w.lblWordtoSearch2}) l->visible = true;
  w.txtWordtoSearch.visible = w.txtWordtoSearch2.visible = true;
  w.cmdSearchGo.visible = true;

  w.chkAllWritings.visible = w.chkThisWriting.visible = false;
  w.lblSearchWords.visible = true;
  for (CheckBox* b : {&w.chkAuthorName, &w.chkWritingText, &w.chkChapterTitle, &w.chkBookTitle}) b->visible = true;
  w.chkWritingText.value = true;
  for (CheckBox* b : {&w.chkCanon, &w.chkCCC, &w.chkVelmorant, &w.chkDravik}) b->visible = true;

  // The one-writer boxes start ticked when the eight category boxes are all ticked, so that
  // "everything" includes those writers too. With seven of eight ticked, the four start unticked.
  bool all = true;
  for (CheckBox* b : w.category_boxes()) all = all && b->value;
  for (CheckBox* b : {&w.chkCanon, &w.chkCCC, &w.chkVelmorant, &w.chkDravik}) b->value = all;

  w.lblSearchAllWritings.visible = true;
  w.lblWriters.visible = false;
  w.Command4.caption = "Cancel";
}

namespace {

// The list events leave search-all mode first.
void leave_search_all(MainWindow& window) {
  if (window.currentmode == "S") {
    window.currentmode = "B";
    window.writings.setbrowse();
    window.writings.Command4.caption = "Search All";
  }
}

}  // namespace

void WritingsTab::click(MainWindow& window) {
  leave_search_all(window);
  showrecord2(window);
}

void WritingsTab::writers_click(MainWindow& window, std::size_t recno) {
  // The record must be moved before getwritings runs, since that method takes the writer from it
  // and not from a parameter.
  if (xbase::WorkArea* writers = window.session().find("lstwriters")) writers->go(recno);
  leave_search_all(window);
  window.newopen = false;
  getwritings(window);
}

void WritingsTab::writings_click(MainWindow& window, std::size_t recno) {
  if (xbase::WorkArea* list = window.session().find("lstwritings")) list->go(recno);
  leave_search_all(window);
  window.newopen = false;
  showrecord2(window);
}

std::size_t WritingsTab::writers_key(MainWindow& window, int code) {
  leave_search_all(window);
  window.newopen = false;
  // The search below takes the first fitting row in table order as the next name, which works
  // while the list is sorted by name. Sorted by year, the key does nothing beyond leaving
  // search-all mode.
  if (window.sortby1 != "A") return 0;
  auto& s = window.session();
  xbase::WorkArea* writers = s.find("lstwriters");
  if (!writers || writers->eof()) return 0;

  const xbase::Table& t = writers->table();
  int f = t.field_index("father1");
  std::size_t current = writers->recno();
  const std::string name = t.get(current, f).text();
  auto begins = [](const std::string& n, char c) { return !n.empty() && xbase::upper_char(n[0]) == xbase::upper_char(c); };

  // Names are compared as stored, byte by byte.
  std::size_t target = 0;
  // The two arrow codes, 24 and 5, lie below 32, so they can't be mistaken for a printable key.
  bool printable = (code >= 32 && code <= 90) || (code >= 97 && code <= 122);
  if (!printable && code != kKeyDown && code != kKeyUp) return 0;
  std::string best;
  for (std::size_t r = 1; r <= t.record_count(); ++r) {
    if (!writers->visible(r)) continue;
    std::string n = t.get(r, f).text();
    if (printable) {
      char c = static_cast<char>(code);
      // A letter goes to the first name that begins with it, or to the next one when the current
      // name already does: from "Bede", "a" finds "Adams", and "a" again finds "Aquinas". After
      // the last such name nothing fits and the record stays.
      bool ok = begins(n, c) && (!begins(name, c) || n.compare(name) > 0);
      if (ok) {
        target = r;
        break;
      }
    } else if (code == kKeyDown) {
      if (n.compare(name) > 0) {
        target = r;
        break;
      }
    } else if (n.compare(name) < 0 && (target == 0 || n.compare(best) > 0)) {
      target = r;
      best = n;
    }
  }
  if (target == 0) target = current;

  writers->go(target);
  // The list lets go of lstwritings before the table is closed and rebuilt under it.
  lstWritings.point_nothing();
  xbase::close_if_open(s, "lstwritings");
  rebuild_writings(window, writers->id("personid"));
  lstWritings.point("lstwritings", "titleshort");
  s.area("lstwritings").go_top();
  showrecord2(window);
  return target;
}

// Mode and layout change before getwriters, which reads from the layout whether the one-writer
// boxes count. A mode other than "B" leads back to browsing.
void WritingsTab::mode_click(MainWindow& window) {
  window.newopen = false;
  if (window.currentmode == "B") {
    window.currentmode = "S";
    setsearch();
    Command4.caption = "Cancel";
  } else {
    window.currentmode = "B";
    setbrowse();
    Command4.caption = "Search All";
  }
  getwriters(window);
  // This has to follow getwriters, which ends by putting the focus on the writers list.
  if (window.currentmode == "S") window.focus("txtWordtoSearch");
}

// sortby1 is changed before getwriters because rebuild_writers picks its sort column from it. The
// caption names the order the next click will give.
void WritingsTab::sort_click(MainWindow& window) {
  if (window.sortby1 == "A") {
    window.sortby1 = "Y";
    getwriters(window);
    Command1.caption = "Sort Alpha";
  } else {
    window.sortby1 = "A";
    getwriters(window);
    Command1.caption = "Sort By Year";
  }
  window.newopen = false;
}

void WritingsTab::select_all_click(MainWindow& window) {
  // The four one-writer boxes are ticked even while hidden, but rebuild_writers ignores them until
  // they are shown.
  for (CheckBox* b : boxes()) b->value = true;
  getwriters(window);
  window.newopen = false;
}

// Does not call getwriters, so the lists keep their rows until something else rebuilds them. If no
// box is ticked by then, each owner of a writing is listed.
void WritingsTab::clear_all_click(MainWindow& window) {
  for (CheckBox* b : boxes()) b->value = false;
  window.newopen = false;
}

void WritingsTab::box_click(MainWindow& window) { getwriters(window); }

void WritingsTab::search_go_click(MainWindow& window) {
  window.newopen = false;
  writings_search_go(window);
}

std::string WritingsTab::writer_portrait(MainWindow& window) {
  xbase::WorkArea* writers = window.session().find("lstwriters");
  // An imageid of 0 means the writer has no portrait, and the result is the same empty string as
  // for no writer.
  if (!writers || writers->eof() || writers->num("imageid") == 0) return {};
  return getimg(window.session(), writers->id("imageid"));
}

}  // namespace tessarine::reader
