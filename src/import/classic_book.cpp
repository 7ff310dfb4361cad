#include "import/classic_book.h"

#include <system_error>
#include <vector>

#include "common/staging_table.h"
#include "xbase/new_ids.h"
#include "xbase/table_walks.h"
#include "import/converters.h"
#include "import/fetchers.h"
#include "import/page_lists.h"
#include "import/page_processors.h"
#include "import/paragraph_merge.h"
#include "import/tag_cleaners.h"
#include "xbase/text.h"

namespace tessarine::import {

namespace fs = std::filesystem;
using xbase::Value;

namespace {

constexpr const char* kFolder = "Everlast";
constexpr const char* kContentsFile = "tc.htm";
constexpr std::size_t kSlice = 250;
// The file name that ends the chapter list: the book's last appendix.
constexpr const char* kLastChapter = "appenb";

using First = ChapterTrim::First;

// Chapter pages carry the site's navigation before the text and its list of books after it; the
// amounts are fixed by the site's layout of each page.
const std::vector<ChapterTrim>& trims() {
  static const std::vector<ChapterTrim> list = {
      {"intro.htm", First::Delete, 0, "List of Books      "},
      {"part1c1.htm  ", First::Delete, 0, "List of Books      "},
      {"part1c2.htm    ", First::Drop, 49, "Part 1 Chapter 1     "},
      {"part1c3.htm    ", First::Drop, 48, "Part 1 Chapter 2B  "},
      {"part1c4.htm    ", First::Drop, 47, "Part 1 "},
      {"part1c5a.htm    ", First::Drop, 39, "Part 1 "},
      {"part1c6.htm    ", First::Drop, 46, "Part 1 "},
      {"part1c7.htm    ", First::AfterDoubleBlank, 0, "Part 1 "},
      {"part1c8.htm    ", First::AfterDoubleBlank, 0, "Part 1 "},
      // Before the other pages of the second part, which share one layout.
      {"part2c3", First::Drop, 50, "Part"},
      {"part2", First::AfterDoubleBlank, 0, "Part"},
      {"conclusion.htm", First::Drop, 30, "List of Books"},
      {"appen.htm", First::Drop, 30, "List of Books"},
      {"appenb.htm", First::DeleteAndDropSecond, 14, "List of Books"},
  };
  return list;
}

// The first row (physical order, hidden rows skipped) whose field begins with the text, or 0.
std::size_t first_row_beginning(common::Env& env, const xbase::Table& t, std::string_view field, std::string_view text) {
  int f = xbase::field_of(t, field);
  for (std::size_t r = 1, n = t.record_count(); r <= n; ++r) {
    if (env.session.hide_deleted() && t.deleted(r)) continue;
    if (xbase::search_equal(t.get(r, f).text(), text)) return r;
  }
  return 0;
}

// Fills ff with the file's lines as they stand, one record per line: f1 holds its first 250
// characters, all that the links are read from.
void load_raw_lines(xbase::Table& ff, const fs::path& file) {
  const int f1 = xbase::field_of(ff, "f1");
  std::vector<Value> blank(ff.fields().size());
  for (std::size_t i = 0; i < blank.size(); ++i) blank[i] = ff.blank_value(static_cast<int>(i));
  std::vector<std::vector<Value>> rows;
  for (const std::string& line : split_lines(read_page(file))) {
    std::vector<Value> v = blank;
    v[f1] = Value(line.substr(0, kSlice));
    rows.push_back(std::move(v));
  }
  ff.append_rows(rows);
}

bool non_empty_file(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec) && fs::file_size(file, ec) > 0 && !ec;
}

// Removes an earlier run's copy of a page (in whatever case its name was written), so that a
// fetch that fails leaves no page behind to pass for the new one.
void remove_old_page(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  fs::remove(xbase::find_file(folder, name), ec);
  fs::remove(folder / name, ec);
}

bool begins_any_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && xbase::iequal(text.substr(0, prefix.size()), prefix);
}

// Steps 3 to 5: the contents page becomes toc1. Returns false after a message when the page did
// not arrive or lists no chapter.
bool read_contents(common::Env& env, const fs::path& folder, const ClassicBookSettings& set) {
  auto& s = env.session;
  fs::path page = folder / kContentsFile;
  remove_old_page(folder, kContentsFile);
  Fetch fetch = downurl(env, set.contents_address, page);
  if (!non_empty_file(page)) {
    std::string why = fetch.ok() ? "it is empty" : fetch.result.message;
    env.ui.message("The contents page of " + set.book_title + " (" + fetch.address + ") could not be downloaded: " +
                   why + ". Nothing was imported.");
    return false;
  }

  xbase::WorkArea& area = open_ff_exclusive(env);
  xbase::Table& ff = area.table();
  ff.zap();
  load_raw_lines(ff, page);
  int f1 = xbase::field_of(ff, "f1"), link1 = xbase::field_of(ff, "link1");
  int subtitle1 = xbase::field_of(ff, "subtitle1"), title1 = xbase::field_of(ff, "title1");
  const std::size_t n = ff.record_count();

  // One link per line: the text after href=" of the line's first link.
  for (std::size_t r = 1; r <= n; ++r) {
    std::string line = ff.get(r, f1).text();
    std::size_t at = xbase::ifind(line, "HREF");
    if (at != std::string::npos) ff.put(r, link1, Value(at + 6 < line.size() ? line.substr(at + 6) : std::string()));
  }
  // The last appendix closes the chapters; what follows is the site's furniture.
  std::size_t last = 0;
  for (std::size_t r = 1; r <= n && last == 0; ++r)
    if (begins_any_case(ff.get(r, link1).text(), kLastChapter)) last = r;
  if (last == 0) {
    // Without it every link of the page (navigation, footer) would pass for a chapter.
    env.ui.message("The contents page of " + set.book_title + " (" + set.contents_address +
                   ") has no link to a page whose name begins with \"" + kLastChapter +
                   "\": it is not the page this import reads. Nothing was imported.");
    return false;
  }
  for (std::size_t r = last + 1; r <= n; ++r) ff.set_deleted(r, true);
  for (std::size_t r = 1; r <= n; ++r)
    if (xbase::blank(ff.get(r, link1).text())) ff.set_deleted(r, true);

  // The link text is the chapter's title; the link's file name, before the closing quote, its page.
  const std::string folder_address = chapter_folder_address(set.contents_address);
  std::vector<std::string> refused;
  for (std::size_t r = 1; r <= n; ++r) {
    if (ff.deleted(r)) continue;
    std::string link = ff.get(r, link1).text();
    std::size_t gt = link.find('>');
    std::string title = gt == std::string::npos ? std::string() : notag(link.substr(gt + 1));
    std::string name = link.substr(0, gt == std::string::npos ? link.size() : gt);
    if (!name.empty()) name.pop_back();
    name = xbase::trim(name);
    // The name becomes a local file and part of an address: a link to another folder, another
    // site or a file outside download/Everlast/ is no chapter of this book.
    if (!is_plain_chapter_name(name) || name.size() > static_cast<std::size_t>(ff.field(title1).width)) {
      refused.push_back(name);
      ff.set_deleted(r, true);
      continue;
    }
    ff.put(r, subtitle1, Value(title));
    ff.put(r, title1, Value(name));
    ff.put(r, link1, Value(folder_address + name));
  }
  if (!refused.empty()) {
    std::string list;
    for (const std::string& l : refused) list += (list.empty() ? "" : ", ") + l;
    env.ui.message("These links of the contents page of " + set.book_title +
                   " do not name a page of the book's own folder and were left out: " + list);
  }
  ff.pack();

  std::vector<xbase::FieldDef> toc_fields;
  for (const char* name : {"link1", "subtitle1", "title1"}) toc_fields.push_back(ff.field(xbase::field_of(ff, name)));
  xbase::Table& toc1 = s.create("toc1", toc_fields).table();
  toc1.append_from(ff);
  s.select("ff");
  if (toc1.record_count() == 0) {
    env.ui.message("The contents page of " + set.book_title + " lists no chapter. Nothing was imported.");
    return false;
  }
  return true;
}

// Step 6: every chapter's paragraphs, trimmed, in reading order into ffchest.
void read_chapters(common::Env& env, const fs::path& folder, const ClassicBookSettings& set) {
  auto& s = env.session;
  xbase::Table& toc1 = s.area("toc1").table();
  const std::size_t count = toc1.record_count();
  for (std::size_t r = 1; r <= count; ++r) {
    std::string address = xbase::trim(toc1.get(r, "link1").text());
    std::string title = xbase::trim(toc1.get(r, "subtitle1").text());
    std::string file = xbase::trim(toc1.get(r, "title1").text());
    std::string shown = std::to_string(r) + " of " + std::to_string(count) + "--" + title;
    env.ui.transient(shown);

    fs::path page = folder / file;
    remove_old_page(folder, file);
    downurl(env, address, page);
    env.ui.transient(shown);
    // A page that did not arrive ends the run here, before anything is added to the library.
    htmlproc(env, page.string());
    env.ui.transient(shown);

    xbase::Table& ff = s.area("ff").table();
    for (std::size_t p = 1, n = ff.record_count(); p <= n; ++p) {
      ff.put(p, "link1", Value(address));
      ff.put(p, "subtitle1", Value(title));
      ff.put(p, "title1", Value(set.book_title));
    }
    if (const ChapterTrim* trim = chapter_trim(file)) apply_chapter_trim(ff, *trim);
    ff.pack();
    xbase::open_exclusive(env.session, "ffchest").table().append_from(ff);
    s.close("ff");
  }
}

}  // namespace

ClassicBookSettings& classic_book_settings() {
  static ClassicBookSettings settings;
  return settings;
}

std::string chapter_folder_address(std::string_view contents_address) {
  std::string_view a = xbase::trim_view(contents_address);
  std::size_t slash = a.rfind('/');
  return std::string(slash == std::string_view::npos ? std::string_view() : a.substr(0, slash + 1));
}

bool is_plain_chapter_name(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  for (unsigned char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-';
    if (!ok) return false;
  }
  return true;
}

const ChapterTrim* chapter_trim(std::string_view file_name) {
  // The name as its 40-character field holds it: the blanks that end some keys make their test
  // one of the whole name.
  std::string padded = xbase::pad(xbase::trim(file_name), 40);
  for (const ChapterTrim& t : trims())
    if (begins_any_case(padded, t.key)) return &t;
  return nullptr;
}

void apply_chapter_trim(xbase::Table& ff, const ChapterTrim& trim) {
  const std::size_t n = ff.record_count();
  auto text_of = [&](std::size_t r) { return ff.get(r, "partext").text(); };
  auto drop_chars = [&](std::size_t r, std::size_t k) {
    std::string t = text_of(r);
    rewrite(ff, r, xbase::trim(k < t.size() ? t.substr(k) : std::string()));
  };
  if (n >= 1) {
    switch (trim.first) {
      case First::Keep:
        break;
      case First::Delete:
        drop(ff, 1);
        break;
      case First::Drop:
        drop_chars(1, trim.drop);
        break;
      case First::AfterDoubleBlank: {
        std::string t = text_of(1);
        std::size_t at = t.find("  ");
        // Without two adjacent blanks only the first character goes.
        drop_chars(1, at == std::string::npos ? 1 : at + 2);
        break;
      }
      case First::DeleteAndDropSecond:
        drop(ff, 1);
        if (n >= 2) drop_chars(2, trim.drop);
        break;
    }
  }
  int f1 = xbase::field_of(ff, "f1");
  for (std::size_t r = 1; r <= n; ++r) {
    if (xbase::search_equal(ff.get(r, f1).text(), trim.cut)) {
      cut_from(ff, r);
      break;
    }
  }
}

bool tceverlast(common::Env& env) {
  auto& s = env.session;
  const ClassicBookSettings set = classic_book_settings();

  // The new writing takes its writer from the template: without one it would be listed under
  // nobody and no one could reach it, so the run stops before anything is fetched.
  {
    xbase::Table& writings = s.use("writings").table();
    const std::size_t templ = first_row_beginning(env, writings, "titleshort", set.template_title);
    const long long writer = templ != 0 ? writings.get(templ, "personid").integer() : 0;
    bool known = false;
    if (writer != 0) {
      xbase::Session::SelectGuard keep(s);
      known = xbase::first_row_with(s.use("person").table(), "personid", writer) != 0;
    }
    if (!known) {
      env.ui.message(set.book_title + " was not imported: it is added as a copy of its writer's other book, \"" +
                     set.template_title + "\", and the library holds no writing of that title " +
                     (templ == 0 ? "at all." : "with a writer."));
      return false;
    }
  }

  // 1-2. Every scratch table starts afresh; files are overwritten without a question.
  for (const char* alias : {"writings9", "linkpar9", "sections9", "ffchest"}) xbase::close_if_open(env.session, alias);
  fs::path folder = download_folder(env, kFolder);
  common::createff(env, true);
  s.create("ffchest", common::ff_fields());
  s.select("ff");

  // 3-6. The contents, then the chapters, fetched under the progress window with its Cancel:
  // until they are all in, only the scratch tables have changed.
  platform::ThermometerBar bar(env.progress_view);
  bar.show();
  bool read = false;
  if (!fetch_with_cancel(
          env, bar, "The import of " + set.book_title + " was cancelled. Nothing was imported.", [&] {
            read = read_contents(env, folder, set);
            if (read) read_chapters(env, folder, set);
          }))
    return false;
  if (!read) return false;

  // 7. The whole book in ff.
  xbase::Table& chest = s.area("ffchest").table();
  xbase::Table& ff = open_ff_exclusive(env).table();
  ff.zap();
  ff.append_from(chest);
  s.close("ffchest");

  // 8-10. The new id, the template, and whether the book is there already.
  xbase::Table& writings = s.use("writings").table();
  // Each new id's table is held from the read of its largest id until the new rows are in
  // (11.7), so that no other program adds rows with the same ids meanwhile. The holds are taken
  // in the order writings, sections, paragraphs, as every maker of several tables' ids takes them.
  xbase::NewIdsHold writings_hold(writings);
  const long long writingid = xbase::max_id(writings, "writingid") + 1;
  const std::size_t templ = first_row_beginning(env, writings, "titleshort", set.template_title);
  if (first_row_beginning(env, writings, "titleshort", set.book_title) != 0) return true;
  if (ff.record_count() == 0) {
    env.ui.message("The chapter pages of " + set.book_title + " gave no paragraphs. Nothing was imported.");
    return false;
  }

  // 11.1. The writing: the template's row under the new id and title.
  xbase::Table& writings9 = s.create("writings9", writings.fields()).table();
  writings9.append_blank();
  if (templ != 0) xbase::copy_row_by_name(writings, templ, writings9, 1);
  writings9.put(1, "writingid", Value(writingid));
  writings9.put(1, "titleshort", Value(set.book_title));
  if (writings9.has_field("titlelong")) writings9.put(1, "titlelong", Value(set.book_title));
  // The new book's text is held here, whatever the template's own flag says: a copied "read
  // online" would send the reader to the other book's page.
  if (writings9.has_field("web")) writings9.put(1, "web", Value(" "));
  const long long personid = writings9.get(1, "personid").integer();
  const long long year = writings9.has_field("year") ? writings9.get(1, "year").integer() : 0;

  // 11.2. The paragraphs numbered through the whole book.
  for (std::size_t r = 1, n = ff.record_count(); r <= n; ++r) {
    ff.put(r, "personid", Value(personid));
    ff.put(r, "writingid", Value(writingid));
    ff.put(r, "bookseq", Value(year));
    ff.put(r, "par", Value(static_cast<long long>(r)));
  }

  // 11.3-4. One section per chapter.
  xbase::Table& sections = s.use("sections").table();
  xbase::Table& linkpar = s.use("linkpar").table();
  xbase::NewIdsHold sections_hold(sections);
  const long long section_base = xbase::max_id(sections, "sectionid");
  xbase::Table& sections9 = s.create("sections9", sections.fields()).table();
  xbase::Table& toc1 = s.area("toc1").table();
  std::vector<std::string> section_titles;
  for (std::size_t r = 1, n = toc1.record_count(); r <= n; ++r) {
    std::size_t row = sections9.append_blank();
    xbase::copy_row_by_name(toc1, r, sections9, row);
    xbase::copy_row_by_name(writings9, 1, sections9, row);
    sections9.put(row, "sublink1", Value(toc1.get(r, "link1").text()));
    sections9.put(row, "writingid", Value(writingid));
    sections9.put(row, "sectionid", Value(section_base + static_cast<long long>(r)));
    sections9.put(row, "longsub", Value(xbase::trim(toc1.get(r, "subtitle1").text())));
    sections9.put(row, "rectype", Value("Source"));
    section_titles.push_back(sections9.get(row, "subtitle1").text());
  }

  // 11.5-6. The paragraphs, each in the first section whose title begins with its chapter's.
  xbase::NewIdsHold linkpar_hold(linkpar);
  const long long id_base = xbase::max_id(linkpar, "linkparid");
  xbase::Table& linkpar9 = s.create("linkpar9", linkpar.fields()).table();
  env.ui.transient("Final Phase Adding " + set.book_title);
  for (std::size_t r = 1, n = ff.record_count(); r <= n; ++r) {
    std::string chapter = xbase::trim(ff.get(r, "subtitle1").text());
    std::size_t section = 0;
    for (std::size_t k = 0; k < section_titles.size() && section == 0; ++k)
      if (xbase::search_equal(section_titles[k], chapter)) section = k + 1;
    if (section == 0) continue;
    ff.put(r, "sectionid", Value(sections9.get(section, "sectionid").integer()));
    ff.put(r, "linkparid", Value(id_base + ff.get(r, "par").integer()));
    std::size_t row = linkpar9.append_blank();
    xbase::copy_row_by_name(ff, r, linkpar9, row);
    linkpar9.put(row, "book", Value("CL"));
  }

  // 11.7. Into the library.
  writings.append_from(writings9);
  sections.append_from(sections9);
  linkpar.append_from(linkpar9);
  for (const char* alias : {"writings9", "linkpar9", "sections9"}) s.close(alias);
  env.ui.transient("Done");
  return true;
}

void register_classic_routines(RoutineRegistry& registry) {
  registry.add("tceverlast", tceverlast,
               "Adds a classic book as a new writing from its contents page and chapter pages");
}

}  // namespace tessarine::import
