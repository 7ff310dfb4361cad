/*
 * Turns the listed pages of the Catechism into rows in memory, reshapes them until each row
 * matches one library paragraph, then writes them to table ccc and over the library by position.
 * ccc runs the steps, which share one vector of rows: a step marks the rows it has used up, and
 * remove_marked drops them and renumbers par. The order is strict, because later steps find rows
 * by position, par or verse as the earlier ones left them. A change to one join can therefore
 * shift what every later step hits. Failures are reported before ccc is written.
 */
#include "import/catechism.h"

#include <algorithm>
#include <optional>

#include "common/library_ids.h"
#include "xbase/table_walks.h"
#include "import/converters.h"
#include "import/fetchers.h"
#include "import/page_lists.h"
#include "import/page_processors.h"
#include "import/scripture_links.h"
#include "import/tag_cleaners.h"
#include "xbase/text.h"

namespace tessarine::import {

namespace fs = std::filesystem;
using xbase::Value;

namespace {

constexpr const char* kFolder = "ccc";
constexpr const char* kPages = "ccclinks";
constexpr const char* kBreak = "\r\n";
// Separates paragraphs that are joined into one partext, so that they stay apart to the eye while
// counting as one row. kBreak, a plain line end, is used in the passage cccproc5 rebuilds.
constexpr const char* kEmptyLine = "\r\n\r\n";
constexpr long long kRebuiltSection = 3706;  // its lines keep a dash where a span closes
constexpr const char* kCommandments = "command.htm";

// Cuts to the width of the f1 field, counting bytes; shorter text is returned whole.
std::string first250(std::string_view s) { return std::string(s.substr(0, 250)); }

// Empty text counts as empty too. Any character other than blank, tab, CR or LF makes it text.
bool empty_text(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// A line without small letters, such as a heading in capitals or a bare number, gives false.
// cccproc3 uses this to keep such lines out of the paragraph above.
bool has_lower(std::string_view s) {
  for (char c : s)
    if (xbase::upper_char(c) != c) return true;
  return false;
}

// Script lines and banners that the pages carry on every page, as a 250-character field
// begins with them.
const std::vector<std::string>& furniture() {
  // The blanks before and after each text are part of the match: a row with "}" is taken as
  // furniture only when 116 blanks follow it. A row must therefore be padded to 250 characters
  // before it is compared.
  static const std::vector<std::string> lines = [] {
    auto f = [](int lead, const std::string& text, int trail) {
      return std::string(lead, ' ') + text + std::string(trail, ' ');
    };
    return std::vector<std::string>{
        f(1, "<!-- hide from JavaScript-challenged browsers", 4),
        f(1, "function openWindow(url)", 25),
        f(1, "popupWin = window.open(url, 'remote', 'menubar=no,toolbar=no,location=no,director", 0),
        f(1, "}", 116),
        f(1, "{", 39),
        f(1, "// done hiding -->", 6),
        f(0, "Copyright permission for posting of the English translation of the CATECHISM", 1),
        f(0, "CATECHISM OF THE CATHOLIC CHURCH SECOND EDITION", 2),
    };
  }();
  return lines;
}

void erase_marked(CccRows& rows) {
  // Keeps the order of the remaining rows and leaves par alone; cccproc uses it on a single page,
  // before the rows have their numbers.
  rows.erase(std::remove_if(rows.begin(), rows.end(), [](const CccRow& r) { return r.marked; }), rows.end());
}

void set_f1_trimmed(CccRows& rows) {
  // Has to follow any change to partext whose result a later test reads through f1.
  for (CccRow& r : rows) r.f1 = first250(xbase::trim(r.partext));
}

void step(std::optional<platform::ProgressStep>& s, std::size_t i, std::size_t n) {
  if (s) s->at(i, n);
}

std::optional<platform::ProgressStep> progress(CccProgress p) {
  // Without a bar there is no step, and the helper above then does nothing, so the processing can
  // run without a progress window.
  if (!p.bar) return std::nullopt;
  return platform::ProgressStep(*p.bar, p.start, p.end);
}

}  // namespace

// Afterwards par is again the position counted from 1: when the second of four rows is marked, the
// old rows 3 and 4 become 2 and 3. Steps that look rows up by par depend on this.
void remove_marked(CccRows& rows) {
  erase_marked(rows);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].par = static_cast<long long>(i + 1);
}

namespace {

// The commandments' page is read with the others, but a list that does not name it would leave
// it unfetched and end the import: it then comes from the folder of the list's first page.
std::string unlisted_commandments_address(common::Env& env) {
  const xbase::Table& t = env.session.use(kPages).table();
  int weblink = xbase::field_of(t, "weblink"), filename = xbase::field_of(t, "filename");
  std::string first;
  for (std::size_t r = 1, n = t.record_count(); r <= n; ++r) {
    if (env.session.hide_deleted() && t.deleted(r)) continue;
    // The name is compared without regard to case, and an empty result tells the callers that
    // there is nothing extra to fetch.
    if (xbase::upper(xbase::trim(t.get(r, filename).text())) == xbase::upper(kCommandments)) return {};
    if (first.empty()) first = xbase::trim(t.get(r, weblink).text());
  }
  // Keeps the address up to its last slash and adds the page's name: "dir/p1.htm" gives
  // "dir/command.htm". Without a slash the result is empty.
  std::size_t slash = first.rfind('/');
  return slash == std::string::npos ? std::string() : first.substr(0, slash + 1) + kCommandments;
}

// The failure in words when the commandments' page was to be fetched and could not be.
std::string fetch_commandments(common::Env& env, bool again) {
  std::string address = unlisted_commandments_address(env);
  if (address.empty()) return {};
  fs::path target = listed_page(page_list_folder(env, kFolder), kCommandments);
  std::error_code ec;
  std::string failure;
  // A page already on disk is kept unless a new fetch is asked for. The form of exists with an
  // error code does not throw; a failed check counts as not there.
  if (again || !fs::exists(target, ec))
    if (Fetch fetch = grabfile(env, address, target); !fetch) failure = fetch.failure();
  env.session.select(kPages);
  return failure;
}

}  // namespace

PageListResult cccdown(common::Env& env, CccProgress p) {
  PageListFetch how;
  how.table = kPages;
  how.folder = kFolder;
  how.message = "Downloading from " + site_host(env.site_prefix("publisher"));
  how.bar = p.bar;
  how.start = p.start;
  how.end = p.end;
  PageListResult result = fetch_page_list(env, how);
  // Tried only when the listed pages came through, so an earlier failure is not overwritten. The
  // text lands in the same result, where ccc looks for it.
  if (result.ok()) result.failure = fetch_commandments(env, result.all);
  return result;
}

bool tsvatican2(common::Env& env) {
  auto& s = env.session;
  const xbase::Table& t = s.use(kPages).table();
  s.select(kPages);
  fs::path folder = page_list_folder(env, kFolder);
  int weblink = xbase::field_of(t, "weblink");
  // Every page is tried; those that could not be fetched are named together at the end.
  std::string failures;
  // Collects the failures one to a line and lets the loop go on; the function's result is true
  // only when this text stays empty.
  auto fetch = [&](const std::string& link, const fs::path& target) {
    if (Fetch f = grabfile(env, link, target); !f) failures += (failures.empty() ? "" : "\n") + f.failure();
  };
  for (std::size_t r = 1, n = t.record_count(); r <= n; ++r) {
    if (s.hide_deleted() && t.deleted(r)) continue;
    env.ui.transient(std::to_string(r) + " of " + std::to_string(n));
    std::string link = xbase::trim(t.get(r, weblink).text());
    fetch(link, listed_page(folder, link));
  }
  std::string commandments = unlisted_commandments_address(env);
  if (!commandments.empty()) fetch(commandments, listed_page(folder, kCommandments));
  s.select(kPages);
  if (!failures.empty()) env.ui.message(failures);
  return failures.empty();
}

bool cccproc(common::Env& env, CccRows& rows, CccProgress p) {
  auto& s = env.session;
  // The caller's rows are replaced, not added to, so a second run does not double the text.
  rows.clear();
  fs::path folder = page_list_folder(env, kFolder);
  // Paragraphs are written by position: a page left out would put every later text into the
  // wrong paragraph, so nothing is imported until every page is there.
  std::vector<std::string> missing = missing_pages(env, kPages, folder);
  // The commandments' page is read by a later step whether the list names it or not.
  fs::path commandments = listed_page(folder, kCommandments);
  std::error_code ec;
  // An empty file counts as missing. The second test keeps the page from being named twice when
  // the list already reported it.
  if ((!fs::is_regular_file(commandments, ec) || fs::file_size(commandments, ec) == 0) &&
      std::none_of(missing.begin(), missing.end(), [](const std::string& m) { return xbase::iequal(m, kCommandments); }))
    missing.push_back(kCommandments);
  if (!missing.empty()) {
    std::string list;
    for (const auto& m : missing) list += (list.empty() ? "" : ", ") + m;
    env.ui.message("Pages of the Catechism are missing from \"" + folder.string() + "\": " + list +
                   ". Nothing was imported.");
    return false;
  }
  const xbase::Table& pages = s.use(kPages).table();
  s.select(kPages);
  int filename = xbase::field_of(pages, "filename"), sec = xbase::field_of(pages, "sectionid");
  int first_id = xbase::field_of(pages, "linkparid");
  std::size_t count = pages.record_count();
  auto bar = progress(p);
  for (std::size_t r = 1; r <= count; ++r) {
    if (s.hide_deleted() && pages.deleted(r)) continue;
    env.ui.transient("Processing " + std::to_string(r) + " of " + std::to_string(count));
    step(bar, r, count);
    // The section and the page's first linkparid come from the list and are handed to each row of
    // the page.
    long long sectionid = xbase::id_at(pages, r, sec);
    CccRows page;
    for (std::string& line : split_lines(read_page(listed_page(folder, xbase::trim(pages.get(r, filename).text()))))) {
      CccRow row;
      row.newtext = std::move(line);
      row.f1 = first250(row.newtext);
      row.sectionid = sectionid;
      page.push_back(std::move(row));
    }
    // The page's title names its part of the catechism for every row of the page.
    std::string title;
    for (CccRow& row : page) {
      std::string f1 = xbase::trim(row.f1);
      // The first title line decides. Its seven-character tag is cut off here and notag cleans the
      // rest, so "<title>Part One</title>" gives "Part One".
      if (!xbase::upper(f1).starts_with("<TITLE>")) continue;
      title = f1.substr(7);
      // The title has already been taken, so the subtitle is still right. The placeholder text
      // keeps this row from being dropped as empty or as furniture further down.
      if (title.starts_with("Catechism of the Catholic Church - APOSTOLIC LETTER")) row.newtext = row.f1 = "AAA";
      break;
    }
    std::string subtitle = notag(title);
    for (CccRow& row : page) {
      row.subtitle1 = subtitle;
      // The whole line is kept, however long: cutting it would drop a paragraph's end unseen.
      row.newtext = xbase::trim(row.newtext);
      row.partext = notag(row.newtext);
      row.f32 = first250(row.partext);
      row.marked = empty_text(row.f32) || row.f32.starts_with("Catechism Of The Catholic Church");
    }
    erase_marked(page);
    for (CccRow& row : page) {
      row.f1 = row.f32;
      // The padding supplies the trailing blanks that the furniture texts demand; a short field
      // would otherwise never match them.
      std::string padded = xbase::pad(row.f1, 250);
      for (const std::string& f : furniture())
        if (padded.starts_with(f)) row.marked = true;
    }
    erase_marked(page);
    // The dash must go in before the tags are stripped, since the place where the span closed is
    // lost afterwards: "<span>A</span>B" becomes "A - B". Only the first closing tag within 250
    // characters is treated, and partext in this section is taken from that shortened text.
    if (sectionid == kRebuiltSection) {
      for (CccRow& row : page) {
        std::string f1 = first250(row.newtext);
        std::size_t at = f1.find("</span>");
        if (at != std::string::npos) f1.replace(at, 7, " - </span>");
        row.f1 = first250(notag(f1));
        row.partext = xbase::trim(row.f1);
      }
    }
    long long base = xbase::id_at(pages, r, first_id);
    // Counted after both removals, so the ids have no gaps: with a first id of 500 the rows get
    // 500, 501, 502.
    for (std::size_t i = 0; i < page.size(); ++i) page[i].linkparid = base - 1 + static_cast<long long>(i + 1);
    for (CccRow& row : page) rows.push_back(std::move(row));
  }
  // The next step writes to the first row, which must exist.
  if (rows.empty()) {
    env.ui.message("The pages of the Catechism gave no paragraphs. Nothing was imported.");
    return false;
  }
  rows.front().partext = rows.front().f1 = "CATECHISM OF THE CATHOLIC CHURCH SECOND EDITION ";
  // No row is marked at this point; the call gives the collected rows their first par numbers.
  remove_marked(rows);
  return true;
}

std::string note_references(const std::string& input) {
  // Turns marks such as "word~12~ next" into "word (see note 12) next". Each turn of the loop
  // takes out at least one tilde and adds none, so it ends.
  std::string t = xbase::trim(input);
  for (std::size_t at = t.find('~'); at != std::string::npos; at = t.find('~')) {
    // This view points into t, so it is read before t is changed.
    std::string_view after = std::string_view(t).substr(at + 1, 10);
    long long n = leading_number(after);
    if (n > 0) {
      std::size_t end = at + 1;
      while (end < t.size() && t[end] == ' ') ++end;
      while (end < t.size() && t[end] >= '0' && t[end] <= '9') ++end;
      // The closing mark goes, and the blank after it; any other character is text and stays.
      bool blank = false;
      if (end < t.size() && t[end] == '~') ++end;
      if (end < t.size() && t[end] == ' ') {
        ++end;
        blank = true;
      }
      // The blank swallowed above is put back after the bracket, so the words around the reference
      // stay apart and no blank appears where there was none.
      std::string ref = " (see note " + std::to_string(n) + (blank ? ") " : ")");
      t.replace(at, end - at, ref);
    } else {
      // No number follows, so both marks go and the text between them stays: "a~b~c" becomes
      // "abc". The later mark is erased first, because erasing the earlier one would shift its
      // position.
      std::size_t next = t.find('~', at + 1);
      if (next != std::string::npos) t.erase(next, 1);
      t.erase(at, 1);
    }
  }
  return xbase::trim(t);
}

void cccproc2(common::Env& env, CccRows& rows, CccProgress p) {
  // Paragraph numbers must rise. After paragraph 25 a row that begins with 26 gets verse 26, while
  // one that begins with 3 gets none and may be a footnote. A number that is far too high would
  // shut out all the smaller ones after it.
  long long last = 0;
  bool prologue = false;
  auto bar = progress(p);
  std::size_t n = rows.size();
  for (std::size_t i = 0; i < n; ++i) {
    CccRow& r = rows[i];
    if (r.f1.starts_with("PROLOGUE")) prologue = true;
    // The number is read from f1, which this step leaves unchanged while it edits partext.
    long long number = leading_number(r.f1);
    if (prologue && number > last) {
      r.verse = number;
      last = number;
    }
    env.ui.transient(std::to_string(i + 1) + " of " + std::to_string(n));
    step(bar, i + 1, n);
    r.partext = note_references(r.partext);
    std::string head = r.f1.substr(0, 70);
    // A row that starts with a number but is no paragraph is taken for a footnote. The exceptions
    // are numbered items of the text itself, recognised by their words, and the limit is a row
    // position, so it depends on what cccproc kept.
    bool footnote = i + 1 < 8828 && r.verse == 0 && number > 0 && prologue && head.find("sense") == std::string::npos &&
                    r.f1.find("The life and teaching of Jesus.") == std::string::npos &&
                    r.f1.find("The oral tradition.") == std::string::npos &&
                    r.f1.find("The written Gospels.") == std::string::npos;
    // cccproc3 looks for this prefix to keep notes out of the long-line joins.
    if (footnote) r.partext = "Note#" + xbase::trim(r.partext);
  }
}

void cccproc3(CccRows& rows) {
  // Numbered paragraphs that do not take in the next line although they may end with a colon.
  static const long long kNoColonJoin[] = {227, 525, 638, 771, 1303, 1358, 1375, 1496};
  auto excepted = [](long long v) { return std::find(std::begin(kNoColonJoin), std::end(kNoColonJoin), v) != std::end(kNoColonJoin); };
  for (CccRow& r : rows) r.marked = false;

  // Colon joins: a paragraph that ends with a colon takes in the line after it, and with it a
  // second dash item after a first one.
  std::size_t colon = 0;
  bool has_colon = false;
  for (std::size_t i = 0; i < rows.size();) {
    CccRow& r = rows[i];
    // A marked row here was just taken in by the row at colon. If it and the next row both begin
    // with a dash, the next one is added to that same row, not to the marked one, which is about
    // to go. A third dash item is not taken in by this rule.
    if (r.marked) {
      if (has_colon && i + 1 < rows.size() && xbase::trim(r.f1).starts_with("-") &&
          xbase::trim(rows[i + 1].f1).starts_with("-")) {
        rows[colon].partext += kEmptyLine + xbase::trim(rows[i + 1].partext);
        rows[i + 1].marked = true;
        i += 2;
        continue;
      }
      ++i;
      continue;
    }
    std::string t = xbase::trim(r.partext);
    // The next row must have no number of its own, or a whole paragraph would vanish into this
    // one. "These are:" followed by "one" becomes a single row with an empty line between. If the
    // result ends with a colon again, it is the next pass that goes on.
    if (r.par < 8000 && t.ends_with(":") && !excepted(r.verse) && i + 1 < rows.size() && rows[i + 1].verse == 0) {
      r.partext = t + kEmptyLine + xbase::trim(rows[i + 1].partext);
      rows[i + 1].marked = true;
      colon = i;
      has_colon = true;
    }
    ++i;
  }

  // Continuation joins: a line that begins with a small letter goes on the paragraph above it.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    CccRow& r = rows[i];
    // Rows already taken in are passed over, and "Cf." keeps references from being glued to the
    // text above.
    if (r.marked || r.f1.empty() || xbase::upper_char(r.f1[0]) == r.f1[0] || r.f1.find("Cf.") != std::string::npos)
      continue;
    // Walks up past marked rows to the one that survives: with "A", "b", "c" both small-letter
    // lines end up in "A", in order. This needs the marked rows still in place, so they are
    // removed after this loop.
    std::size_t k = i;
    while (k > 0 && rows[k - 1].marked) --k;
    if (k == 0) continue;
    CccRow& above = rows[k - 1];
    above.partext = xbase::trim(above.partext) + " " + xbase::trim(r.partext);
    r.marked = true;
  }
  // The next loop compares neighbours and reads f1, so the used rows must be gone and f1 refilled
  // from the joined texts first.
  remove_marked(rows);
  set_f1_trimmed(rows);

  // Long-line joins: a numbered paragraph takes in a long unnumbered line after it.
  for (std::size_t i = 0; i < rows.size();) {
    CccRow& r = rows[i];
    // Takes in at most one row per numbered paragraph in a pass; ccc calls this function three
    // times, so longer runs are gathered step by step. Lines of 75 characters or fewer, lines
    // without small letters and notes stay as they are.
    if (r.verse > 0 && r.verse != 1375 && r.verse != 1496 && i + 1 < rows.size()) {
      CccRow& next = rows[i + 1];
      std::string text = xbase::trim(next.partext);
      if (next.verse == 0 && has_lower(next.f1) && !xbase::trim(next.f1).starts_with("Note#") && text.size() > 75) {
        r.partext = xbase::trim(r.partext) + kEmptyLine + text;
        next.marked = true;
        i += 2;
        continue;
      }
    }
    ++i;
  }
  remove_marked(rows);
}

void fold_by_number(CccRows& rows, const std::vector<std::pair<long long, int>>& folds, bool trim_f1) {
  // For each pair the first row with that number takes in the given count of rows after it,
  // whatever they hold: {517, 3} joins four rows into one. A number that is not found is skipped,
  // and the count stops at the last row.
  for (CccRow& r : rows) r.marked = false;
  for (auto [number, count] : folds) {
    auto it = std::find_if(rows.begin(), rows.end(), [n = number](const CccRow& r) { return r.verse == n; });
    if (it == rows.end()) continue;
    std::size_t at = static_cast<std::size_t>(it - rows.begin());
    std::string text = xbase::trim(rows[at].partext);
    for (std::size_t k = at + 1; k <= at + static_cast<std::size_t>(count) && k < rows.size(); ++k) {
      text += kEmptyLine + xbase::trim(rows[k].partext);
      rows[k].marked = true;
    }
    rows[at].partext = text;
  }
  // The rows go only after all the folds, so positions do not move while the pairs are worked
  // through.
  remove_marked(rows);
  if (trim_f1)
    set_f1_trimmed(rows);
  else
    for (CccRow& r : rows) r.f1 = first250(r.partext);
}

void cccproc4(CccRows& rows) {
  // The counts fit the rows as the three passes of cccproc3 leave them. Another pass or a changed
  // join there would make these folds swallow the wrong rows.
  fold_by_number(rows,
                 {{165, 1},  {198, 1},  {193, 1},  {517, 3},  {688, 6},  {576, 1},  {609, 1},  {782, 2},
                  {821, 4},  {1135, 2}, {1212, 1}, {1321, 1}, {1358, 1}, {1361, 1}, {1496, 1}, {1532, 1},
                  {1631, 1}, {1697, 3}, {1720, 2}, {1750, 2}, {1855, 1}, {1868, 1}, {1986, 1}},
                 true);
}

// Runs after cccproc5 and cccproc6, so its folds cannot shift the positions those two rely on.
void cccproc7(CccRows& rows) { fold_by_number(rows, {{2211, 2}, {2401, 1}, {2520, 1}, {2565, 1}, {2837, 1}}, false); }

bool cccproc5(CccRows& rows) {
  // The passage these rows hold is rebuilt by position: on pages of another layout the rows
  // would be other paragraphs.
  if (rows.size() < 592) return false;
  for (CccRow& r : rows) r.marked = false;
  // Positions count from 1 and the text is read from the live rows, so the order of reading and
  // writing below matters.
  auto text = [&](std::size_t pos) { return xbase::trim(rows[pos - 1].partext); };
  for (std::size_t pos : {576, 577, 578}) rows[pos - 1].marked = true;
  std::string row589 = text(589);
  // The lines of two passages lie interleaved: 581, 583 and 585 belong to the first, 582, 584 and
  // 586 to the second, and 587 goes into both. Row 589 is split after 123 characters, its start
  // ending the first passage before row 590 and its rest closing the second.
  std::string first = text(581) + kBreak + text(583) + kBreak + text(585) + kBreak + text(587) + kBreak +
                      row589.substr(0, 123) + "." + kBreak + text(590);
  std::string shortened = xbase::trim(row589.size() > 123 ? row589.substr(123) : std::string());
  rows[588].partext = shortened;
  // Row 580 moves down to 581 before its own place is overwritten with the first passage; the
  // other way round its text would be lost.
  rows[580].partext = text(580);
  rows[579].partext = first;
  std::string second = text(582) + kBreak + text(584) + kBreak + text(586) + kBreak + text(587) + kBreak + shortened;
  rows[581].partext = second;
  // Together with rows 576 to 578 this removes 13 rows, so par drops by 13 for everything after
  // the passage. cccproc6 counts on those new numbers.
  for (std::size_t pos = 583; pos <= 592; ++pos) rows[pos - 1].marked = true;
  remove_marked(rows);
  set_f1_trimmed(rows);
  return true;
}

bool cccproc6(common::Env& env, CccRows& rows) {
  // The commandments' rows are found by number: on pages of another layout they are not there.
  if (rows.size() < 6134) return false;
  // Drops 32 rows, all after 6102, so the numbers 6098 to 6102 used below still name the same
  // rows.
  for (CccRow& r : rows) r.marked = r.par >= 6103 && r.par <= 6134;
  remove_marked(rows);
  fs::path folder = page_list_folder(env, kFolder);
  htmlproc(env, xbase::find_file(folder, "command.htm").string());
  const xbase::Table& ff = env.session.area("ff").table();
  int ff_f1 = xbase::field_of(ff, "f1"), ff_text = xbase::field_of(ff, "partext");
  std::size_t ff_rows = ff.record_count();
  // The pointer leads into rows and stays good because nothing is added or removed after this
  // point.
  auto by_par = [&](long long par) -> CccRow* {
    for (CccRow& r : rows)
      if (r.par == par) return &r;
    return nullptr;
  };
  for (long long par : {6099, 6100, 6101}) {
    CccRow* row = by_par(par);
    if (row == nullptr) return true;
    // The row is found again in ff by the first 14 characters of its f1; the first match wins. If
    // a row or its match is not there, the function ends with true and leaves the remaining rows
    // as they are.
    std::string key = xbase::trim(row->f1).substr(0, 14);
    std::size_t found = 0;
    for (std::size_t r = 1; r <= ff_rows && found == 0; ++r)
      if (xbase::search_equal(ff.get(r, ff_f1).text(), key)) found = r;
    if (found == 0) return true;
    // Distances from the matched row: a match at row 40 gathers rows 40, 43, 46, 48 and so on,
    // stopping at the end of ff. For 6101 the distance 6 is left out.
    std::vector<std::size_t> offsets = {0, 3, 6, 8, 11, 14, 17, 20, 23, 26, 29};
    if (par == 6101) offsets.erase(offsets.begin() + 2);
    std::string text;
    for (std::size_t off : offsets) {
      std::size_t r = found + off;
      if (r > ff_rows) break;
      if (!text.empty() || off != 0) text += kEmptyLine;
      text += xbase::trim(ff.get(r, ff_text).text());
    }
    row->partext = text;
    row->f1 = first250(text);
  }
  // Row 6102 receives a copy of the text of 6098, whose own row is left unchanged.
  CccRow* from = by_par(6098);
  CccRow* to = by_par(6102);
  if (from && to) {
    to->partext = from->partext;
    to->f1 = first250(from->partext);
  }
  return true;
}

namespace {

// ccc as the steps left it, with its tag, for the positional overwrite and the saved copy.
xbase::Table& write_ccc(common::Env& env, const CccRows& rows) {
  auto& s = env.session;
  xbase::WorkArea* a = s.find("ccc");
  // The table is emptied below, which calls for exclusive use; ccc is reopened when it is closed
  // or open in another mode.
  if (a == nullptr || a->table().mode() != xbase::OpenMode::Exclusive) a = &s.reopen("ccc", xbase::OpenMode::Exclusive);
  xbase::Table& t = a->table();
  t.zap();
  std::vector<Value> blank(t.fields().size());
  // Each record starts from the blank values, so fields that the steps do not fill are still well
  // formed.
  for (std::size_t i = 0; i < blank.size(); ++i) blank[i] = t.blank_value(static_cast<int>(i));
  auto at = [&](const char* f) { return t.field_index(f); };
  int f1 = at("f1"), f32 = at("f32"), text = at("partext"), newtext = at("newtext"), verse = at("verse"), par = at("par");
  int sec = at("sectionid"), sub = at("subtitle1"), id = at("linkparid"), person = at("personid"), wid = at("writingid");
  std::vector<std::vector<Value>> out;
  out.reserve(rows.size());
  for (const CccRow& r : rows) {
    std::vector<Value> v = blank;
    auto put = [&](int f, Value x) {
      // A field that the table does not have is skipped instead of ending the import.
      if (f >= 0) v[f] = std::move(x);
    };
    put(f1, Value(r.f1));
    put(f32, Value(r.f32));
    put(text, Value(r.partext));
    put(newtext, Value(r.newtext));
    put(verse, Value(r.verse));
    put(par, Value(r.par));
    put(sec, Value(r.sectionid));
    put(sub, Value(r.subtitle1));
    put(id, Value(r.linkparid));
    put(person, Value(kCatechismWriter));
    put(wid, Value(common::ids::kCatechism));
    out.push_back(std::move(v));
  }
  t.append_rows(out);
  if (!t.has_tag("par")) t.add_tag("par", "par");
  return t;
}

}  // namespace

void cccproc8(common::Env& env, CccProgress p) {
  // Works on ccc as write_ccc leaves it, filled and open.
  overwrite_by_position(env, env.session.area("ccc").table(), common::ids::kCatechism, p.bar, p.start, p.end);
}

bool ccc(common::Env& env) {
  auto& s = env.session;
  platform::ThermometerBar bar(env.progress_view);
  bar.show();
  PageListResult fetched;
  if (!fetch_with_cancel(env, bar, "The import of the Catechism was cancelled. Nothing was imported.",
                         [&] { fetched = cccdown(env, {&bar, 0, 31}); }))
    return false;
  if (!fetched.ok()) {
    bar.release();
    env.ui.message(fetched.failure + ". Nothing was imported.");
    return false;
  }
  CccRows rows;
  if (!cccproc(env, rows, {&bar, 31, 48})) return false;
  cccproc2(env, rows, {&bar, 49, 66});
  // The passes build on each other: a row that grew in one pass can meet the conditions for a
  // further join in the next.
  for (int pass = 0; pass < 3; ++pass) {
    cccproc3(rows);
    bar.set_value(69 + pass);
  }
  cccproc4(rows);
  bar.set_value(72);
  bool layout = cccproc5(rows);
  bar.set_value(73);
  // cccproc6 is not run when cccproc5 refused the layout. The check below stands before write_ccc,
  // so a refusal leaves both ccc and the library's paragraphs as they were.
  layout = layout && cccproc6(env, rows);
  if (!layout) {
    env.ui.message("The pages of the Catechism do not have the layout this import is made for. Nothing was imported.");
    return false;
  }
  bar.set_value(75);
  cccproc7(rows);
  bar.set_value(76);
  write_ccc(env, rows);
  cccproc8(env, {&bar, 76, 100});
  env.ui.transient("Done");
  bar.release();

  xbase::close_if_open(s, "ff");
  // Saved before ccc is closed; the writing is marked local last, when its paragraphs are already
  // in the library.
  save_paragraph_table(env, s.area("ccc").table(), kFolder);
  s.close("ccc");
  mark_writing_local(env, common::ids::kCatechism);
  env.ui.transient("Completed");
  return true;
}

void register_catechism_routines(RoutineRegistry& registry) {
  registry.add("ccc", ccc, "Imports the catechism (writing 806) from the pages listed in ccclinks");
  registry.add("tsvatican2", tsvatican2, "Fetches the catechism's pages again, without question or progress window");
}

}  // namespace tessarine::import
