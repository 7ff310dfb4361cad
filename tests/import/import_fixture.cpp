/*
 * Builds small libraries on disk for the import tests, generates the pages they import and reads
 * the results back. The table builders write into the folder that the session and the home setting
 * point to, so routines run with env find those tables. Pages are made of numbered labels, which
 * lets a test tell from the text alone which record a paragraph came from. Tables can be read back
 * through the program's own reader or through a separate Python one.
 */
#include "import_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "common/staging_table.h"
#include "startup/preload.h"
#include "xbase/text.h"

namespace tessarine::import::testing {

// session takes its folder from lib, so lib has to be declared before it in the class: members are
// initialised in order of declaration.
ImportLibrary::ImportLibrary() : session(lib.folder()), env(session, ui, state) {
  state.declare();
  state.set_home(lib.folder());
}

void ImportLibrary::writings(const support::Rows& rows) {
  lib.table("writings",
            {{"writingid", 'N', 10}, {"personid", 'N', 10}, {"titleshort", 'C', 40}, {"web", 'C', 1},
             {"routine", 'C', 30}, {"link", 'C', 200}},
            rows);
}

void ImportLibrary::sections(const support::Rows& rows) {
  lib.table("sections", {{"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"subtitle1", 'C', 100}}, rows);
}

// Values are given in column order, and a row may stop early: the tests give 7 values and the
// columns from book on stay blank. Calling it again replaces the table.
void ImportLibrary::linkpar(const support::Rows& rows) {
  lib.table("linkpar",
            {{"linkparid", 'N', 10}, {"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"personid", 'N', 10},
             {"partext", 'M'}, {"par", 'N', 10}, {"refind", 'C', 1}, {"book", 'C', 20}, {"chapter", 'N', 5},
             {"verse", 'N', 5}, {"abbrev", 'C', 10}, {"bookseq", 'N', 10}, {"link1", 'C', 200}},
            rows);
}

void ImportLibrary::createff() { common::createff(env); }

std::string ImportLibrary::page(const std::string& name, const std::string& html) {
  return lib.file(name, html).string();
}

std::vector<std::string> texts(const xbase::Table& t) {
  std::vector<std::string> out;
  int f = t.field_index("partext");
  for (std::size_t r = 1; r <= t.record_count(); ++r) out.push_back(xbase::trim(t.get(r, f).text()));
  return out;
}

// Paragraphs go in unescaped, so a test can pass markup or entities such as &nbsp; for the
// importer to handle.
std::string document_page(const std::string& title, const std::vector<std::string>& paragraphs,
                          const std::string& head_extra) {
  std::string html = "<html>\n<head>\n<title>" + title + "</title>\n" + head_extra + "</head>\n<body>\n";
  for (const auto& p : paragraphs) html += "<p>" + p + "</p>\n";
  return html + "</body>\n</html>\n";
}

// Returns nullopt when the dbf module cannot be imported, so a caller can tell that from a failed
// read. A failure gives a single row beginning with FAILED, which shows up in a comparison.
std::optional<std::vector<std::string>> python_dbf_texts(const std::filesystem::path& table, const std::string& field) {
  // Debian's own interpreter: the module is installed for it, and another python3 may come first on PATH.
  const std::string python = "/usr/bin/python3";
  if (std::system((python + " -c 'import dbf' >/dev/null 2>&1").c_str()) != 0) return std::nullopt;
  // The script prints each value back in hex, so any byte survives the pipe.
  const char* script =
      "import sys, dbf\n"
      "t = dbf.Table(sys.argv[1], codepage='cp1252')\n"
      "t.open(dbf.READ_ONLY)\n"
      "for r in t:\n"
      "    v = r[sys.argv[2]]\n"
      "    print((v or '').strip().encode('cp1252').hex())\n";
  // The script stands in double quotes for the shell, so it must not contain double quotes, dollar
  // signs or backticks. Error output is merged in to become part of the FAILED text.
  std::string cmd = python + " -c \"" + script + "\" '" + table.string() + "' '" + field + "' 2>&1";
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return std::vector<std::string>{"FAILED to start python3"};
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (::pclose(p) != 0) return std::vector<std::string>{"FAILED: " + out};
  std::vector<std::string> rows;
  std::string line;
  // Each value ends with a newline, so nothing is left over after the loop, and an empty line
  // gives an empty row.
  for (char c : out) {
    if (c != '\n') {
      line += c;
      continue;
    }
    std::string bytes;
    // Two hex digits make one byte: 4142 becomes AB.
    for (std::size_t i = 0; i + 1 < line.size(); i += 2) bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
    rows.push_back(std::move(bytes));
    line.clear();
  }
  return rows;
}

// labels(2, 4) gives "R0004 alpha" and "R0005 alpha".
std::vector<std::string> labels(int count, int from) {
  std::vector<std::string> out;
  for (int i = from; i < from + count; ++i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "R%04d alpha", i);
    out.emplace_back(buf);
  }
  return out;
}

}  // namespace tessarine::import::testing
