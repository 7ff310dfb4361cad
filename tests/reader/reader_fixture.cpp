/*
 * Builds a small library on disk and runs the reader window over it. The rows start in memory,
 * where a test may change them, and go to the library folder as tables, page templates and a start
 * page before the window is built. The window and the helpers share one session, so the history
 * read back is what the window recorded. Pages are checked by taking the last navigation and
 * reading that file's text.
 */
#include "reader_fixture.h"

#include <fstream>
#include <sstream>

#include "platform/browser.h"
#include "xbase/text.h"

namespace tessarine::reader::testing {

namespace fs = std::filesystem;
using xbase::Value;

namespace layout {
// Rows are matched to fields by position, so a field added or moved here needs the same change in
// person() below.
const std::vector<support::Field> person{{"personid", 'N', 10}, {"father1", 'C', 40}, {"name", 'C', 60},
                                         {"born", 'N', 5},      {"imageid", 'N', 10}, {"saint", 'C', 1},
                                         {"classics", 'C', 1},  {"father", 'C', 1},   {"doctor", 'C', 1},
                                         {"councils", 'C', 1},  {"non", 'C', 1},      {"otherch", 'C', 1},
                                         {"popeno", 'N', 5}};
const std::vector<support::Field> writings{{"writingid", 'N', 10}, {"personid", 'N', 10}, {"titleshort", 'C', 40},
                                           {"titlelong", 'C', 80}, {"rectype", 'C', 20},  {"web", 'C', 1},
                                           {"link", 'C', 100}};
const std::vector<support::Field> sections{{"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"subtitle1", 'C', 100},
                                           {"longsub", 'C', 200}, {"sublink1", 'C', 100}};
// The 10 on the memo field partext is the width of the pointer kept in the record, not a limit on
// the text.
const std::vector<support::Field> linkpar{{"linkparid", 'N', 10}, {"sectionid", 'N', 10}, {"writingid", 'N', 10},
                                          {"personid", 'N', 10},  {"partext", 'M', 10},   {"par", 'N', 10},
                                          {"book", 'C', 20},      {"chapter", 'N', 5},    {"verse", 'N', 5},
                                          {"abbrev", 'C', 10},    {"bookseq", 'N', 10},   {"link1", 'C', 200},
                                          {"refind", 'C', 1}};
const std::vector<support::Field> partopar{{"linkparid", 'N', 10}, {"childid", 'N', 10}, {"sortid", 'N', 10}};
const std::vector<support::Field> images{{"imageid", 'I', 4},  {"bimage", 'G', 10}, {"bcaption", 'M', 10},
                                         {"ftype", 'C', 3},    {"artist", 'C', 40}, {"year", 'N', 4}};
const std::vector<support::Field> historyt{{"url", 'C', 250}, {"title", 'C', 100}};
const std::vector<support::Field> yearsort{{"yearsort", 'C', 30}, {"sorty1", 'N', 5}};
}  // namespace layout

support::Rows::value_type person(long long id, const std::string& name, long long born, const std::string& flags,
                                 long long imageid) {
  // Gives "Y" when the letter occurs in flags and an empty value otherwise: "sf" sets saint and
  // father and leaves classics and doctor empty.
  auto f = [&](char c) { return Value(flags.find(c) != std::string::npos ? "Y" : ""); };
  return {id, name, name, born, imageid, f('s'), f('c'), f('f'), f('d'), Value(""), Value(""), Value(""), 0};
}

support::Rows::value_type writing(long long id, long long person, const std::string& title, const std::string& web,
                                  const std::string& rectype) {
  // The long title differs from the short one, "The Confessions" against "Confessions", so a page
  // shows which field it used.
  return {id, person, title, "The " + title, rectype, web, ""};
}

support::Rows::value_type section(long long id, long long writing, const std::string& title) {
  return {id, writing, title, title, ""};
}

support::Rows::value_type paragraph(long long id, long long section, long long writing, long long person,
                                    const std::string& text, const std::string& book, long long chapter,
                                    long long verse, const std::string& link1) {
  // The four ids share one type, so swapping two of them compiles and silently links the paragraph
  // to the wrong parent.
  return {id, section, writing, person, text, 0, book, chapter, verse, "", 1, link1, ""};
}

// Fills memory only. Dropping an id's last digit gives its parent: paragraph 1010 is in section
// 101, which is in writing 10, by person 1.
ReaderLibrary::ReaderLibrary() {
  persons = {person(1, "Augustine", 354, "sf", 7), person(2, "Aquinas", 1225, "sd"), person(3, "Jerome", 347, "sf")};
  writings = {writing(10, 1, "Confessions"), writing(11, 1, "City of God", "Y"), writing(20, 2, "Summa")};
  sections = {section(100, 10, "Book I"), section(101, 10, "Book II"), section(102, 10, "Book III"),
              section(110, 11, "Part 1"), section(111, 11, "Part 2"),  section(112, 11, "Part 3"),
              section(200, 20, "Question 1")};
  // The paragraphs of writing 11 have no text, only a link, and section 112 has no paragraph.
  paragraphs = {paragraph(1000, 100, 10, 1, "Great art thou, O Lord."),
                paragraph(1001, 100, 10, 1, "And man desires to praise thee."),
                paragraph(1010, 101, 10, 1, "Of my boyhood."),
                paragraph(1020, 102, 10, 1, "To Carthage I came."),
                paragraph(1100, 110, 11, 1, "", "", 0, 0, "http://example.org/city/1"),
                paragraph(1110, 111, 11, 1, "", "", 0, 0, "http://example.org/city/2"),
                paragraph(2000, 200, 20, 2, "Whether God exists.")};
  // Paragraph 1000 refers to 2000 and then to 1010; the third value is the sort position, which
  // here runs against id order.
  references = {{1000, 2000, 1}, {1000, 1010, 2}};
  pictures = {{7, "GIF89a-bytes", "St Augustine", "gif", "Unknown artist", 1480}};
}

// SaintsLibrary calls this first and then writes its own, wider images table.
void ReaderLibrary::write() {
  lib.table("person", layout::person, persons);
  lib.table("writings", layout::writings, writings);
  lib.table("sections", layout::sections, sections);
  lib.table("linkpar", layout::linkpar, paragraphs);
  lib.table("partopar", layout::partopar, references);
  lib.table("images", layout::images, pictures);
  lib.table("historyt", layout::historyt);
  lib.table("lstyearsort", layout::yearsort, {{"Early Church", 1}, {"Middle Ages", 2}, {"Modern", 3}});
  lib.folder("cache");
  lib.folder("images");
  for (const char* name : {"writings.pgt", "section.pgt", "references.pgt", "open1.htm"}) {
    // Binary mode copies the templates byte for byte, without line-end translation.
    std::ifstream in(fs::path(TESSARINE_SOURCE_DIR) / "library" / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    lib.file(name, text.str());
  }
  // Keeps ReaderRun from writing the standard tables again over ones a test has since replaced.
  written = true;
}

// The library is held by reference and must outlive the run. The window is the last member, so it
// is destroyed before the session, browser and state it works with.
ReaderRun::ReaderRun(ReaderLibrary& l, bool open)
    : library(l), session(l.lib.folder()), env(session, ui, state) {
  // The tables must be on disk before the window opens.
  if (!library.written) library.write();
  env.clock = &clock;
  state.declare();
  state.set_home(library.lib.folder());
  window = std::make_unique<MainWindow>(env, browser);
  // With open false the window is built but not opened, leaving the test to call open() itself.
  if (open) window->open();
}

std::vector<std::string> ReaderRun::history_urls() {
  std::vector<std::string> out;
  const xbase::Table& t = session.area("historyt").table();
  // Record numbers start at 1. Character fields are padded to their full width, 250 for url, hence
  // the trim.
  for (std::size_t r = 1; r <= t.record_count(); ++r) out.push_back(xbase::trim(t.get(r, "url").text()));
  return out;
}

std::vector<std::string> ReaderRun::history_titles() {
  std::vector<std::string> out;
  const xbase::Table& t = session.area("historyt").table();
  for (std::size_t r = 1; r <= t.record_count(); ++r) out.push_back(xbase::trim(t.get(r, "title").text()));
  return out;
}

std::string ReaderRun::last_navigation() const {
  // back() on an empty list is undefined, so no navigation yet gives an empty string.
  return browser.navigations().empty() ? std::string() : browser.navigations().back();
}

std::string ReaderRun::read(const std::string& path) const {
  // A page that cannot be opened reads as empty text.
  std::ifstream in(platform::split_file_target(path).path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ReaderRun::start_page() const { return (library.lib.folder() / "open1.htm").string(); }

}  // namespace tessarine::reader::testing
