// The whole start-up sequence, headless, on a large library: every question answered No, every
// window a no-op. Prints the time of one start next to the time of reading every table file of
// the library once with cat.
//
//   startup_bench <folder>
//   startup_bench --generate <paragraphs> <folder>
//
// The folder is a library made by `mklibrary --scale 1000000`. Where that is not at hand,
// --generate writes a plain library of that many paragraphs in which every repair is made. The
// first start may still make repairs; the time printed is that of the start after it, the one a
// user waits for every day.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/env.h"
#include "common/public_state.h"
#include "platform/ui.h"
#include "startup/demo.h"
#include "xbase/session.h"
#include "xbase/text.h"

namespace fs = std::filesystem;
using namespace tessarine;

namespace {

using bench::NoUi;

// The steady clock cannot be set back, so a difference of two calls is a true duration; a single
// value means nothing by itself.
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Each call builds its own session, state and environment, so nothing held in memory passes from
// one start to the next; only changes written to the library's files do. The clock runs around
// run_startup alone, leaving the setup out. A status other than 0 is reported on standard error,
// and the time is still returned.
double one_start(const fs::path& folder) {
  xbase::Session session(folder);
  NoUi ui;
  common::PublicState state;
  common::Env env(session, ui, state);
  startup::StartupHooks hooks;
  // The folder may be a relative path and is used again by the second start and by cat_tables, so
  // the working directory has to stay the same throughout the run.
  hooks.change_directory = false;
  double t0 = now();
  int status = startup::run_startup(env, hooks);
  double t = now() - t0;
  if (status != 0) std::cerr << "start ended with status " << status << "\n";
  return t;
}

// Makes a path one word for the shell. Inside single quotes only the quote itself is special, so
// each one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const fs::path& p) {
  std::string out = "'";
  for (char c : p.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The yardstick for one_start: a single cat over the tables, memo files and index files lying
// directly in the folder. The command is put together before the clock starts, so listing the
// folder is not counted, but starting the shell and cat is.
double cat_tables(const fs::path& folder) {
  std::string cmd = "cat";
  for (const auto& e : fs::directory_iterator(folder)) {
    // Lower case first, so that LINKPAR.DBF counts as well as linkpar.dbf.
    std::string ext = xbase::lower(e.path().extension().string());
    if (ext == ".dbf" || ext == ".fpt" || ext == ".cdx") cmd += " " + quoted(e.path());
  }
  cmd += " > /dev/null";
  double t0 = now();
  if (std::system(cmd.c_str()) != 0) std::cerr << "cat failed\n";
  return now() - t0;
}

using xbase::FieldDef;
using xbase::FieldType;
using xbase::Value;

FieldDef C(const char* n, int w) { return {n, FieldType::Character, w, 0}; }
FieldDef N(const char* n, int w) { return {n, FieldType::Numeric, w, 0}; }
FieldDef L(const char* n) { return {n, FieldType::Logical, 1, 0}; }
// The width 4 is what a memo takes in the record itself; the text lies in the memo file beside the
// table.
FieldDef M(const char* n) { return {n, FieldType::Memo, 4, 0}; }

// Values go to fields by position, so a row must follow the order of the field list. A row may be
// shorter than the list: its remaining fields stay as append_blank left them.
void table(const fs::path& folder, const char* name, std::vector<FieldDef> fields, const std::vector<std::vector<Value>>& rows) {
  auto t = xbase::Table::create(folder / (std::string(name) + ".dbf"), fields);
  for (const auto& row : rows) {
    std::size_t r = t->append_blank();
    for (std::size_t i = 0; i < row.size(); ++i) t->put(r, static_cast<int>(i), row[i]);
  }
}

void generate(const fs::path& folder, std::size_t paragraphs) {
  fs::create_directories(folder);
  std::cerr << "generating " << paragraphs << " paragraphs in " << folder << " ...\n";
  // The 1 added keeps the divisor above zero for small counts and the writing numbers within 2000.
  // For 1000000 paragraphs it gives 501 per writing, and the last paragraph falls in writing
  // 999999 / 501 + 1 = 1997, so the last three writings have none.
  const std::size_t writings = 2000, per_writing = paragraphs / writings + 1;
  std::vector<std::vector<Value>> w;
  // Number 394 gets an empty title, every 50th writing a routine name such as doc50, and every 7th
  // the type Bible. The rows end at rectype, which leaves the last four fields blank.
  for (std::size_t i = 1; i <= writings; ++i)
    w.push_back({Value(static_cast<long long>(i)), Value(1), Value(i == 394 ? std::string() : "Writing " + std::to_string(i)), Value(""),
                 Value(i % 50 == 0 ? "doc" + std::to_string(i) : std::string()), Value(i % 7 == 0 ? "Bible" : "Classic")});
  table(folder, "writings", {N("writingid", 10), N("personid", 10), C("titleshort", 60), C("web", 1), C("routine", 20),
                             C("rectype", 20), C("titlelong", 100), C("link", 200), N("year", 5), C("yearsort", 20)}, w);
  table(folder, "person", {N("personid", 10), C("father1", 40), C("name", 60), N("councilno", 5), C("writer", 1), C("classics", 1)},
        {{Value(1), Value("Writer"), Value("Writer"), Value(0), Value(""), Value("")}});
  {
    // The paragraphs are written one by one instead of through table(), which would need all the
    // rows in memory at once.
    auto t = xbase::Table::create(folder / "linkpar.dbf",
                                  {N("linkparid", 10), N("sectionid", 10), N("writingid", 10), N("personid", 10), M("partext"),
                                   N("par", 10), C("book", 20), N("chapter", 5), N("verse", 5), C("abbrev", 10),
                                   N("bookseq", 10), C("link1", 200), C("refind", 1)});
    std::string text(380, 'x');
    for (std::size_t i = 1; i <= paragraphs; ++i) {
      std::size_t r = t->append_blank();
      // Paragraphs are numbered from 1, hence the i - 1: with 501 per writing, paragraph 501 still
      // belongs to writing 1 and 502 opens writing 2.
      long long wid = static_cast<long long>((i - 1) / per_writing + 1);
      t->put(r, 0, Value(static_cast<long long>(i)));
      t->put(r, 1, Value(wid * 10));
      t->put(r, 2, Value(wid));
      // Field 3, personid, is skipped and stays blank. The numbers are positions in the field list
      // above, so a field put in the middle would shift them.
      t->put(r, 4, Value("Paragraph " + std::to_string(i) + " " + text));
      t->put(r, 5, Value(static_cast<long long>(i)));
      // Field 11 is link1. At 1000000 paragraphs these are paragraphs 3007 to 3507, the same
      // writing that the bbooks row below names.
      if (wid == 7) t->put(r, 11, Value("talk.mp3"));
    }
  }
  // An empty row list makes the table with its fields only, so the section numbers given to the
  // paragraphs match no row here.
  table(folder, "sections", {N("sectionid", 10), N("writingid", 10), C("subtitle1", 100), C("longsub", 200), C("sublink1", 200)}, {});
  table(folder, "partopar", {N("linkparid", 10), N("childid", 10), N("sortid", 10)}, {});
  table(folder, "books", {C("book", 20), N("bookseq", 5), N("gateway", 5)}, {{Value("Genesis"), Value(1), Value(1)}});
  table(folder, "bbooks", {N("writingid", 10), C("book", 20)}, {{Value(7), Value("Genesis")}});
  table(folder, "tutor", {N("tutorid", 10), C("title1", 60)}, {{Value(1), Value("Tutorial")}});
  table(folder, "usercat", {C("category", 40)}, {{Value("Saints")}});
  table(folder, "yearsort", {C("yearsort", 20), N("sorty1", 5)}, {{Value("ALL"), Value(0)}, {Value("Early"), Value(1)}});
  table(folder, "events1", {N("eventid", 10), C("title", 60), N("year", 5), C("yearsort", 20)}, {{Value(1), Value("E"), Value(33), Value("Early")}});
  table(folder, "ftest", {N("testno", 5), C("testname", 40)}, {{Value(1), Value("Quiz")}});
  table(folder, "images", {N("imageid", 10), C("mapkey", 5), M("link1"), M("imageurl")}, {});
  table(folder, "sectconv", {N("sectionid", 10), C("faithtrad", 30)}, {});
  table(folder, "download", {N("writingid", 10), C("routine", 20), L("yes_no"), C("status", 10), C("link", 200), C("weburl", 200)},
        {{Value(806), Value("")}});
  table(folder, "t50", {N("key1", 10)}, {{Value(1)}});
  table(folder, "prefs", {N("prefkey", 1), L("download"), L("newtab")}, {{Value(1), Value(false), Value(false)}});
  std::vector<FieldDef> canon;
  // Fields f1 to f32 take 8000 bytes of each record before the named ones are added.
  for (int i = 1; i <= 32; ++i) canon.push_back({"f" + std::to_string(i), FieldType::Character, 250, 0});
  for (const char* n : {"par", "sectionid", "writingid", "personid"}) canon.push_back(N(n, 10));
  canon.push_back(M("partext"));
  canon.push_back(C("subtitle1", 100));
  canon.push_back(C("link1", 200));
  table(folder, "canon", canon, {});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--generate") {
    generate(argv[3], std::stoul(argv[2]));
    // After generating, the arguments are rewritten to look like a plain call with the folder
    // alone, so the check and the timing below serve both forms.
    argv[1] = argv[3];
    argc = 2;
  }
  if (argc < 2 || !fs::exists(xbase::find_file(argv[1], "linkpar.dbf"))) {
    std::cerr << "usage: startup_bench <library folder made by mklibrary --scale 1000000>\n";
    return 2;
  }
  fs::path folder = argv[1];
  // The order matters: the first start leaves the library repaired for the second, and cat then
  // reads the files as both starts left them.
  double first = one_start(folder);
  double again = one_start(folder);
  double cat = cat_tables(folder);
  // The first start goes to standard error, so that standard output carries just the result line.
  std::cerr << "first start " << first << " s" << std::endl;
  std::cout << "startup: ours " << again << " s, cat " << cat << " s" << std::endl;
  return 0;
}
