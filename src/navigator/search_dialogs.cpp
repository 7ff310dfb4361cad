/*
 * Turns the ticked boxes, search words and passage of the search dialogs into a SearchScope, and
 * publishes the same choice as text in public variables. A box pairs a text condition with a
 * predicate; filter_text joins the texts of the ticked boxes and ticked_tests collects their
 * predicates. Nothing here derives one from the other, so a change to a condition has to be made
 * in both. The search_now methods store the words or passage first, then the filter and the scope
 * where they have one, mark the dialog as searched and call release() last.
 */
#include "navigator/search_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <stdexcept>

#include "import/routines.h"
#include "navigator/report_queries.h"
#include "xbase/text.h"

namespace tessarine::navigator {

using xbase::Row;
using xbase::RowPredicate;

namespace {

RowPredicate field_is(std::string field, std::string literal) {
  // The strings are moved into the lambda, so the predicate does not depend on the dialog that
  // made it.
  return [field = std::move(field), literal = std::move(literal)](const Row& r) {
    return xbase::query_equal(r.str(field), literal);
  };
}

RowPredicate field_between(std::string field, std::string low, std::string high) {
  return [field = std::move(field), low = std::move(low), high = std::move(high)](const Row& r) {
    const std::string v = r.str(field);
    // Both ends belong to the range. With CD to CL, "CH" passes, while "CCC" compares as "CC" and
    // falls below.
    return compare_shorter(v, low) >= 0 && compare_shorter(v, high) <= 0;
  };
}

RowPredicate id_is(std::string field, long long id) {
  return [field = std::move(field), id](const Row& r) { return r.id(field) == id; };
}

RowPredicate either(RowPredicate a, RowPredicate b) {
  return [a = std::move(a), b = std::move(b)](const Row& r) { return a(r) || b(r); };
}

// The host of a "scheme://host" prefix.
std::string host_of(std::string prefix) {
  const std::size_t p = prefix.find("://");
  if (p != std::string::npos) prefix = prefix.substr(p + 3);
  const std::size_t slash = prefix.find('/');
  return slash == std::string::npos ? prefix : prefix.substr(0, slash);
}

bool begins_all(const std::string& combo) {
  const std::string t = xbase::trim(combo);
  // A blank combo box counts as ALL, so it does not ask for a book with an empty name.
  return t.empty() || xbase::search_equal(t, "ALL");
}

void set_text(common::Env& env, std::string_view name, std::string value) { env.state.vars.set(name, xbase::Value(std::move(value))); }
void set_number(common::Env& env, std::string_view name, long long n) { env.state.vars.set(name, xbase::Value(n)); }

// The translation boxes of search2 (on linkpar) and searchb (on writings), in filter order.
struct Translation {
  const char* name;
  const char* caption;
  long long writingid;
};
// The same ten ids stand in Search1Dialog's Bible box, in its set and in its text; a translation
// added here has to be added there too. The order fixes that of the boxes and of the filter text.
constexpr Translation kTranslations[] = {{"chkNIV", "NIV", 807},         {"chkNASB", "NASB", 809},
                                         {"chkKJV", "King James", 811},  {"chkESV", "ESV", 812},
                                         {"chkNRSV", "NRSV", 813},       {"chkWEB", "WEB", 814},
                                         {"chkYOUNG", "Young's", 815},   {"chkNAB", "NAB", 3649},
                                         {"chkDOUAY", "Douay", 3650},    {"chkRSV", "RSV", 729}};

}  // namespace

bool SearchScope::admits(const Row& r) const {
  // With no tests in the list this part admits the row, so a dialog without ticks searches
  // everything. Otherwise one passing test is enough, and the extra condition must hold as well.
  if (!any.empty() && std::none_of(any.begin(), any.end(), [&r](const RowPredicate& p) { return p(r); })) return false;
  return !also || also(r);
}

// Conditions after the first begin with " OR", and so may the first one ticked. With just the
// Catechism box the text is "AND ( OR (linkpar.book='CCC') )"; the eight characters "AND ( OR" are
// replaced by "AND (", which leaves "AND ( (linkpar.book='CCC') )".
std::string filter_text(const std::vector<ScopeBox>& boxes) {
  std::string t = "AND (";
  for (const ScopeBox& b : boxes)
    if (b.box.value) t += b.condition;
  t += ")";
  if (t.rfind("AND ( OR", 0) == 0) t = "AND (" + t.substr(8);
  // No box ticked leaves "AND ()", which is taken out, so the filter is empty.
  if (const std::size_t p = t.find("AND ()"); p != std::string::npos) t.erase(p, 6);
  return t;
}

// Looks only at the length of the shorter text: "CLA" and "CL" compare equal, and an empty text
// equals anything.
int compare_shorter(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  const int c = a.substr(0, n).compare(b.substr(0, n));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Reads a sign, digits and a decimal part and ignores the rest: "12a" gives 12 and "1e5" gives 1,
// because strtod sees just the part measured here.
long long leading_number(std::string_view text) {
  const std::string t = xbase::trim(text);
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  std::size_t end = i;
  while (end < t.size() && std::isdigit(static_cast<unsigned char>(t[end]))) ++end;
  if (end < t.size() && t[end] == '.') {
    ++end;
    while (end < t.size() && std::isdigit(static_cast<unsigned char>(t[end]))) ++end;
  }
  // No digit was read: an empty text, a lone sign or a lone point. ".5" passes, since its end lies
  // two past i.
  if (end == i || (end == i + 1 && t[i] == '.')) return 0;
  // A value that round_to_int64 cannot give becomes kNoNumber, which keeps it apart from the 0 of
  // a text without a number.
  return xbase::round_to_int64(std::strtod(t.substr(0, end).c_str(), nullptr)).value_or(xbase::kNoNumber);
}

std::vector<std::string> testament_books(xbase::Session& s, std::string_view testament) {
  std::vector<std::string> books;
  // The books come in bookseq order, at most 100 of them, through a work cursor that is closed
  // again below.
  xbase::Query::from(open_area(s, "books"))
      .where([t = std::string(testament)](const Row& r) { return xbase::query_equal(r.str("testament"), t); })
      .select({"book", "bookseq"})
      .order_by({"bookseq"})
      .top(100)
      .into_cursor(s, "m1bookrows");
  {
    xbase::WorkArea& rows = s.area("m1bookrows");
    for (rows.go_top(); !rows.eof(); rows.skip()) books.push_back(xbase::trim(rows.str("book")));
  }
  // Closed after the block, when the reference to the cursor is out of scope.
  s.close("m1bookrows");
  return books;
}

// ---- SearchDialog ----

ScopeBox& SearchDialog::box(std::string_view name) {
  for (ScopeBox& b : boxes)
    if (xbase::iequal(b.name, name)) return b;
  throw std::out_of_range("no box " + std::string(name));
}

// Boxes keep the order in which they are added, and filter_text writes their conditions in that
// order.
void SearchDialog::add_box(std::string name, std::string caption, std::string condition, RowPredicate test, bool on) {
  boxes.push_back(ScopeBox{std::move(name), reader::CheckBox{std::move(caption), on}, std::move(condition), std::move(test)});
}

void SearchDialog::clear_all() {
  for (ScopeBox& b : boxes) b.box.value = false;
}

void SearchDialog::select_all() {
  // Ticks every box as it stands: no download question.
  for (ScopeBox& b : boxes) b.box.value = true;
}

void SearchDialog::take_words() {
  // msearch1 and msearch3 hold the two words; msearch2, between them, is the filter text.
  set_text(env_, "msearch1", xbase::trim(Text1.text));
  set_text(env_, "msearch3", xbase::trim(Text2.text));
}

// Returns copies, so ticking a box later does not change a scope already built.
std::vector<RowPredicate> SearchDialog::ticked_tests() const {
  std::vector<RowPredicate> tests;
  for (const ScopeBox& b : boxes)
    if (b.box.value) tests.push_back(b.test);
  return tests;
}

// ---- search1 ----

Search1Dialog::Search1Dialog(common::Env& env) : SearchDialog(env) {
  // The ids that the text condition below describes: 729, 3649 to 3650, and 807 to 815 without 808
  // and 810. Static, so the predicate can use it without a capture.
  static const std::set<long long> bible = {729, 3649, 3650, 807, 809, 811, 812, 813, 814, 815};
  add_box("chkBible", "Bible",
          " ( writingid=729 OR (writingid>=3649 AND  writingid<=3650) OR ( writingid<>808 AND  writingid<>810 AND  "
          "writingid>=807 AND  writingid<=815) )",
          [](const Row& r) { return bible.count(r.id("linkpar.writingid")) != 0; });
  add_box("chkEncyclopedia", "Encyclopedia", " OR (linkpar.book='CATH') ", field_is("linkpar.book", "CATH"));
  add_box("chkCCC", "Catechism of Catholic Church", " OR (linkpar.book='CCC') ", field_is("linkpar.book", "CCC"));
  add_box("chkCode", "Code of Canon Law", " OR (linkpar.book='CODE') ", field_is("linkpar.book", "CODE"));
  add_box("chkApocrypha", "Apocrypha", " OR (linkpar.book='AP') ", field_is("linkpar.book", "AP"));
  add_box("chkCouncil", "Council Document", " OR (linkpar.book='EC' OR linkpar.book='CN')",
          either(field_is("linkpar.book", "EC"), field_is("linkpar.book", "CN")));
  add_box("chkDoctor", "Doctor", " OR (linkpar.book='ED' OR linkpar.book='CD') ",
          either(field_is("linkpar.book", "ED"), field_is("linkpar.book", "CD")));
  // The range EA to ED takes in EC and ED, which the Council and Doctor boxes also cover, so those
  // books are found even with this box alone. It is the one box ticked at the start.
  add_box("chkEarly", "Early Church", " OR (linkpar.book>='EA' AND linkpar.book<='ED') ",
          field_between("linkpar.book", "EA", "ED"), true);
  add_box("chkOther", "Other", " OR (linkpar.book='OT') ", field_is("linkpar.book", "OT"));
  add_box("chkProtestant", "Protestant", " OR (linkpar.book='PR') ", field_is("linkpar.book", "PR"));
  add_box("chkEncyclical", "Encyclical", " OR (linkpar.book='POPE') ", field_is("linkpar.book", "POPE"));
  // The text names the upper bound first; it is the same CD to CL range as the predicate.
  add_box("chkClassic", "Classics", " OR (linkpar.book<='CL' AND linkpar.book>='CD') ",
          field_between("linkpar.book", "CD", "CL"));
  add_box("chkDravik", "Dravik", " OR linkpar.personid=467  ", id_is("linkpar.personid", 467));
  add_box("chkVelmorant", "Velmorant", " OR linkpar.personid=83 ", id_is("linkpar.personid", 83));
}

void Search1Dialog::tick(std::string_view name, bool on) {
  ScopeBox& b = box(name);
  // Set before the question, and taken back below if the user declines.
  b.box.value = on;
  if (!on) return;
  struct Offer {
    const char* box;
    long long writingid;
    const char* title;
    const char* site;
    const char* minutes;
    const char* routine;
  };
  // The two writings that can be fetched on the spot. The site is a key for site_prefix and the
  // routine a name in the import registry, so both must match entries there.
  static const Offer offers[] = {{"chkCCC", 806, "Download The Catechism from ", "catechism", "5", "ccc"},
                                 {"chkCode", 1371, "Download Code of Canon Law from ", "publisher", "8", "canon"}};
  for (const Offer& o : offers) {
    if (!xbase::iequal(b.name, o.box)) continue;
    xbase::WorkArea& writings = open_area(env_.session, "writings");
    const long long id = o.writingid;
    // A writing that is not in the table raises no question, and the box stays ticked.
    if (!writings.locate([id](const xbase::WorkArea& a) { return a.id("writingid") == id; })) return;
    if (!xbase::query_equal(writings.str("web"), "Y")) return;  // held locally: nothing to ask
    // No is the default button, so a bare Enter does not start a download of several minutes.
    const platform::Answer a = env_.ui.message(
        std::string("Download will take approximately ") + o.minutes + " minutes using broadband.  Would you like to download now?",
        o.title + host_of(env_.site_prefix(o.site)), platform::Buttons::YesNo, platform::Icon::Question,
        platform::DefaultButton::Second);
    // An answer other than Yes unticks the box, and the search leaves the writing out.
    if (a != platform::Answer::Yes) {
      b.box.value = false;
      return;
    }
    const import::Routine* routine = import::RoutineRegistry::global().find(o.routine);
    if (!routine) {
      env_.ui.message(std::string("No import routine ") + o.routine, "Tessarine");
      return;
    }
    // From here on the box stays ticked whether the import succeeds, returns false or throws. A
    // standard exception is caught and shown, so it does not leave the dialog.
    bool ok = false;
    try {
      ok = (*routine)(env_);
    } catch (const std::exception& e) {
      env_.ui.message(std::string("The download failed: ") + e.what(), "Tessarine");
      return;
    }
    if (!ok) env_.ui.message("The download did not finish; the writing is still read online.", "Tessarine");
  }
}

void Search1Dialog::search_now() {
  take_words();
  // The text and the tests come from the same ticks, so nothing may change the boxes between these
  // two lines. With no ticks the text is empty and the scope admits every row.
  set_text(env_, "msearch2", filter_text(boxes));
  scope_ = SearchScope{ticked_tests(), {}, std::nullopt, false};
  searched_ = true;
  release();
}

// ---- the Bible dialogs ----

BibleDialog::BibleDialog(common::Env& env, std::string_view field) : SearchDialog(env) {
  for (const Translation& t : kTranslations) {
    // Compares addresses, which works because t refers to the table's own entry. The first box
    // gets no " OR "; when it is unticked, filter_text removes the one that then leads.
    const bool first = &t == &kTranslations[0];
    add_box(t.name, t.caption,
            std::string(first ? " " : " OR ") + std::string(field) + "=" + std::to_string(t.writingid) + " ",
            id_is(std::string(field), t.writingid), std::string_view(t.name) == "chkRSV");
  }
  Combo1.text = "ALL";
  fill_books("Old");
}

void BibleDialog::fill_books(std::string_view testament) {
  m1books = testament_books(env_.session, testament);
  publish_books();
}

// A shorter list does not clear the elements of a longer one before it, so readers must stop at
// the count held in m1books.
void BibleDialog::publish_books() {
  // The public array: m1books[1] .. m1books[n] as the forms and the combo box read it.
  env_.state.vars.set("m1books", xbase::Value(static_cast<long long>(m1books.size())));
  for (std::size_t i = 0; i < m1books.size(); ++i)
    env_.state.vars.set("m1books[" + std::to_string(i + 1) + "]", xbase::Value(m1books[i]));
}

Search2Dialog::Search2Dialog(common::Env& env) : BibleDialog(env, "linkpar.writingid") {
  options = {"Old Testament", "New Testament", "Entire Bible"};
}

void Search2Dialog::choose_option(int n) {
  option = n;
  // Entire Bible (3) loads the Old Testament list as well, but search_now ignores the book for
  // that option.
  fill_books(n == 2 ? "New" : "Old");
  // The book chosen before may not be in the new list.
  Combo1.text = "ALL";
  set_number(env_, "myval", n);
}

void Search2Dialog::search_now() {
  take_words();
  std::string msearch5;
  // Clears the passage another dialog may have left, so that the report does not pick up an old
  // book, chapter or verse.
  set_text(env_, "m1book", "");
  set_number(env_, "m1verse", 0);
  set_number(env_, "m1chapter", 0);
  env_.state.vars.set("isgood", xbase::Value(true));
  set_number(env_, "myval", option);
  RowPredicate also;
  // Other options, such as 3 for the entire Bible, add no book condition, and the ticked
  // translations alone decide.
  if (option == 1 || option == 2) {
    if (begins_all(Combo1.text)) {
      // Book number 48 is where the New Testament begins; text and predicate split at the same
      // place.
      msearch5 = option == 1 ? " linkpar.bookseq<48 " : " linkpar.bookseq>=48 ";
      const bool old = option == 1;
      also = [old](const Row& r) { return old ? r.num("linkpar.bookseq") < 48 : r.num("linkpar.bookseq") >= 48; };
    } else {
      const std::string book = xbase::trim(Combo1.text);
      set_text(env_, "m1book", book);
      // The book stays a value: the text names the variable, the test compares with it.
      msearch5 = " linkpar.book=m1book ";
      also = field_is("linkpar.book", book);
    }
  }
  std::string msearch2 = filter_text(boxes);
  // The filter text may be empty here, in which case the result begins with " AND ".
  if (!msearch5.empty()) msearch2 += " AND " + msearch5;
  set_text(env_, "msearch5", msearch5);
  set_text(env_, "msearch2", msearch2);
  scope_ = SearchScope{ticked_tests(), also, std::nullopt, false};
  searched_ = true;
  release();
}

SearchBDialog::SearchBDialog(common::Env& env) : BibleDialog(env, "writings.writingid") {
  options = {"Old Testament", "New Testament"};
  cmdGreek.visible = false;
}

void SearchBDialog::choose_option(int n) {
  option = n;
  fill_books(n == 2 ? "New" : "Old");
  Combo1.text = n == 2 ? "Matthew" : "Genesis";
  // The Greek button is offered for the New Testament alone; the constructor hides it until that
  // option is chosen.
  cmdGreek.visible = n == 2;
  Text3.text = "1:1";
  set_number(env_, "myval", n);
}

void SearchBDialog::choose_book(std::string_view book) {
  Combo1.text = std::string(book);
  // Back to the start, since the chapter typed for the last book may not exist in this one.
  Text3.text = "1:1";
}

// The variables are cleared first, so a return without a passage leaves them blank and isgood
// false.
std::optional<Passage> SearchBDialog::read_passage(bool verse_one) {
  set_text(env_, "msearch1", "");
  set_text(env_, "msearch3", "");
  set_text(env_, "m1book", "");
  set_number(env_, "m1verse", 0);
  set_number(env_, "m1chapter", 0);
  const std::string passage = xbase::trim(Text3.text);
  // A passage needs both a reference and one named book; ALL does not do.
  const bool good = !passage.empty() && !begins_all(Combo1.text);
  env_.state.vars.set("isgood", xbase::Value(good));
  if (!good) return std::nullopt;
  Passage p;
  p.book = xbase::trim(Combo1.text);
  const std::size_t colon = passage.find(':');
  // "3:16" gives chapter 3 and verse 16. "3" gives the whole chapter, or verse 1 when the caller
  // needs a single verse, as greek does.
  if (colon != std::string::npos) {
    p.chapter = leading_number(passage.substr(0, colon));
    p.verse = leading_number(passage.substr(colon + 1));
    p.has_verse = true;
  } else {
    p.chapter = leading_number(passage);
    if (verse_one) {
      p.verse = 1;
      p.has_verse = true;
    }
  }
  set_text(env_, "m1book", p.book);
  set_number(env_, "m1chapter", p.chapter);
  set_number(env_, "m1verse", p.verse);
  return p;
}

namespace {
RowPredicate passage_test(const Passage& p, const std::string& prefix) {
  // Holds its own copy of the passage. Without a verse, every verse of the chapter passes.
  return [p, prefix](const Row& r) {
    return xbase::query_equal(r.str(prefix + "book"), p.book) && r.id(prefix + "chapter") == p.chapter &&
           (!p.has_verse || r.id(prefix + "verse") == p.verse);
  };
}
// The same condition as text: 3:16 with the prefix "linkpar." gives " linkpar.book=m1book AND
// linkpar.chapter=3 AND linkpar.verse=16 ". The book is read from the variable, so read_passage
// must have set m1book first.
std::string passage_text(const Passage& p, const std::string& prefix) {
  std::string t = " " + prefix + "book=m1book AND " + prefix + "chapter=" + std::to_string(p.chapter);
  if (p.has_verse) t += " AND " + prefix + "verse=" + std::to_string(p.verse);
  return t + " ";
}
}  // namespace

void SearchBDialog::search_now() {
  std::optional<Passage> p = read_passage(false);
  set_text(env_, "msearch5", p ? passage_text(*p, "linkpar.") : std::string());
  set_text(env_, "msearch2", filter_text(boxes));
  // Without a passage the extra condition is empty, which admits treats as met, so the boxes alone
  // decide.
  scope_ = SearchScope{ticked_tests(), p ? passage_test(*p, "linkpar.") : RowPredicate{}, p, false};
  searched_ = true;
  release();
}

void SearchBDialog::greek() {
  // Asks for verse 1 when just a chapter is typed, so the passage handed on names one verse.
  std::optional<Passage> p = read_passage(true);
  set_text(env_, "msearch5", p ? passage_text(*p, "") : std::string());
  set_text(env_, "msearch2", "AND ( GreekNT=GreekNT )");
  // The translation boxes play no part: the scope carries the passage and the last flag, but no
  // tests.
  scope_ = SearchScope{{}, {}, p, true};
  searched_ = true;
  release();
}

// ---- search3 and search4 ----

Search3Dialog::Search3Dialog(common::Env& env) : SearchDialog(env) {
  Label1.caption = "Word to Search in Title";
  for (const char* kind : {"Apocrypha", "Council Document", "Doctor", "Early Church", "Encyclical"}) {
    // Two kinds have a blank in their name and get a short box name, chkCouncil and chkEarly; the
    // others join "chk" and the kind, as in chkDoctor.
    std::string name = std::string("chk") + (std::string_view(kind) == "Council Document" ? "Council"
                                             : std::string_view(kind) == "Early Church"   ? "Early"
                                                                                          : kind);
    add_box(name, kind, std::string(" OR writings.rectype='") + kind + "' ", field_is("writings.rectype", kind),
            std::string_view(kind) == "Early Church");
  }
  // Stands outside the loop because its caption, Classics, differs from the stored type, Classic.
  add_box("chkClassic", "Classics", " OR writings.rectype='Classic' ", field_is("writings.rectype", "Classic"));
  add_box("chkDravik", "Dravik", " OR writings.personid=467  ", id_is("writings.personid", 467));
  add_box("chkVelmorant", "Velmorant", " OR writings.personid=83 ", id_is("writings.personid", 83));
}

void Search3Dialog::search_now() {
  take_words();
  set_text(env_, "msearch2", filter_text(boxes));
  scope_ = SearchScope{ticked_tests(), {}, std::nullopt, false};
  searched_ = true;
  release();
}

Search4Dialog::Search4Dialog(common::Env& env) : SearchDialog(env) {}

// Stores just the words; msearch2 and the scope are left as they were.
void Search4Dialog::search_now() {
  take_words();
  searched_ = true;
  release();
}

// Leaving without a search blanks both words and does not set searched_.
void Search4Dialog::close() {
  set_text(env_, "msearch1", "");
  set_text(env_, "msearch3", "");
  release();
}

}  // namespace tessarine::navigator
