// mklibrary: builds a home folder (the library the program runs on) from the sources in
// library/ and the Bible text exported by sword_export.
//
//   mklibrary --source <repo>/library --bible <export dir> --out <folder> [--scale N]
//   mklibrary --source <repo>/library --pages-into <library folder>
//
// The second form copies only the start page, the page templates and the report forms into a
// library built earlier, so that a large library need not be rebuilt to try this tree's pages.
//
// The same inputs always give the same bytes. The folder is built beside its final place and
// moved there only when it is complete, so a failed build never leaves half a library.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "mklibrary/model.h"
#include "platform/heap.h"
#include "reader/search_index.h"
#include "xbase/mapped_file.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using namespace tessarine::mklibrary;

namespace {

int usage() {
  std::cerr << "usage: mklibrary --source <library dir> --bible <sword_export dir> --out <folder> [--scale N]\n"
               "       mklibrary --source <library dir> --pages-into <library folder>\n";
  return 2;
}

// Plain files of the home folder: the start page and the page templates (*.pgt) at the top of
// library/, and whatever the templates and reports folders hold.
void copy_files(const fs::path& source, const fs::path& out) {
  auto copy_dir = [&](const fs::path& dir, bool only_pages) {
    if (!fs::is_directory(dir)) return;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      std::string ext = f.extension().string();
      if (only_pages && ext != ".htm" && ext != ".html" && ext != ".pgt") continue;
      fs::copy_file(f, out / f.filename(), fs::copy_options::overwrite_existing);
    }
  };
  copy_dir(source, true);
  copy_dir(source / "templates", false);
  copy_dir(source / "reports", false);
}

// Only a folder that is empty or holds a library is replaced: a mistyped --out must not
// remove someone's files.
void check_replaceable(const fs::path& out) {
  if (!fs::exists(out)) return;
  if (!fs::is_directory(out)) throw BuildError(out.string() + " is not a folder");
  bool empty = fs::directory_iterator(out) == fs::directory_iterator();
  if (!empty && !fs::exists(out / "t50.dbf"))
    throw BuildError(out.string() + " holds files but no library; give an empty or new folder");
}

// The paragraphs' search cache beside them, so that the library's first search reads it rather
// than building it. Written last of the paragraphs' files: it describes them as they are then,
// their times included, which are set to the tables' header date first so that the same inputs
// still give the same bytes.
void write_search_cache(const fs::path& folder) {
  const fs::path linkpar = folder / "linkpar.dbf";
  if (!fs::exists(linkpar)) return;
  using namespace std::chrono;
  const auto built = file_clock::from_sys(time_point_cast<nanoseconds>(sys_days{year{2010} / September / 1}));
  for (const char* name : {"linkpar.dbf", "linkpar.fpt"})
    if (fs::exists(folder / name)) fs::last_write_time(folder / name, built);
  tessarine::reader::LinkparCache cache;
  cache.build(tessarine::xbase::Table::open(linkpar, tessarine::xbase::OpenMode::ReadOnly));
}

}  // namespace

int main(int argc, char** argv) {
  // The builder reads each file it wrote once, right after writing it: pages it keeps mapped
  // would only add to its peak. Large blocks (a tag's keys, the search columns) go back to the
  // system when freed, so that one table's tags do not hold the next one's room.
  tessarine::xbase::detail::set_resident_bound(std::size_t{32} << 20);
  tessarine::platform::return_large_blocks_when_freed();
  fs::path source, bible, out, pages_into;
  std::size_t scale = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw BuildError(a + " needs a value");
      return argv[++i];
    };
    try {
      if (a == "--source") source = value();
      else if (a == "--bible") bible = value();
      else if (a == "--out") out = value();
      else if (a == "--pages-into") pages_into = value();
      else if (a == "--scale") {
        std::string v = value();
        if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) throw BuildError("--scale needs a number");
        scale = std::stoull(v);
      } else
        return usage();
    } catch (const std::exception& e) {
      std::cerr << "mklibrary: " << e.what() << "\n";
      return 2;
    }
  }
  if (!pages_into.empty()) {
    if (source.empty() || !bible.empty() || !out.empty() || scale > 0) return usage();
    try {
      // Only a folder that already holds a library: a mistyped name must not scatter pages.
      if (!fs::exists(pages_into / "t50.dbf")) throw BuildError(pages_into.string() + " holds no library");
      copy_files(source, pages_into);
    } catch (const std::exception& e) {
      std::cerr << "mklibrary: " << e.what() << "\n";
      return 1;
    }
    return 0;
  }
  if (source.empty() || bible.empty() || out.empty()) return usage();
  try {
    if (!fs::is_directory(source / "data")) throw BuildError(source.string() + " has no data folder");
    check_replaceable(out);
    fs::path part = out;
    part += ".part";
    std::size_t tables = 0, paragraphs = 0;
    {
      Library lib;
      read_sources(source / "data", lib);
      expand_sites(lib);
      add_bibles(lib, bible, source / "bible" / "samples.csv");
      resolve_references(lib);
      if (scale > 0) add_scale(lib, scale);
      add_derived(lib);
      check(lib);
      draw_pictures(lib);

      fs::remove_all(part);
      fs::create_directories(part);
      write_tables(lib, part);
      tables = lib.names().size();
      paragraphs = lib.table("linkpar").size();
    }
    // The library's rows in memory are let go of first, back to the system: the index tags and
    // the search cache need room of their own.
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    write_tags(part);
    write_search_cache(part);
    write_logo_and_icon(part);
    copy_files(source, part);
    check_replaceable(out);
    fs::remove_all(out);
    fs::rename(part, out);
    std::cout << "mklibrary: " << tables << " tables, " << paragraphs << " paragraphs in " << out.string() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "mklibrary: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
