#include "common/staging_table.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "xbase/session.h"
#include "xbase/text.h"

namespace tessarine::common {

using xbase::FieldDef;
using xbase::FieldType;

namespace {

FieldDef text(std::string name, int width) { return {std::move(name), FieldType::Character, width, 0}; }
FieldDef number(std::string name, int width) { return {std::move(name), FieldType::Numeric, width, 0}; }
FieldDef memo(std::string name) { return {std::move(name), FieldType::Memo, 10, 0}; }

}  // namespace

const std::vector<FieldDef>& ff_fields() {
  static const std::vector<FieldDef> fields = [] {
    // A source line is split, joined and cleaned in memory; of its 250-character slices the
    // table keeps the first, which holds the start of the cleaned paragraph for prefix tests.
    // The other 31 slices would make every row 8 KB wide, nearly all of it blank once a row
    // holds a paragraph: a page of many short paragraphs would be written as gigabytes.
    std::vector<FieldDef> f;
    f.push_back(text("f1", 250));
    f.push_back(number("personid", 10));
    f.push_back(number("writingid", 10));
    f.push_back(number("sectionid", 10));
    f.push_back(text("book", 20));
    f.push_back(number("chapter", 5));
    f.push_back(number("verse", 5));
    f.push_back(text("abbrev", 10));
    f.push_back(memo("partext"));
    f.push_back(number("bookseq", 10));
    f.push_back(number("recid", 10));
    f.push_back(text("title1", 40));
    f.push_back(text("father", 40));
    f.push_back(number("par", 10));
    f.push_back(number("linkid", 10));
    f.push_back(text("subtitle1", 100));
    f.push_back(text("version", 10));
    f.push_back(number("seq", 10));
    f.push_back(text("document", 30));
    f.push_back(text("doctype", 10));
    f.push_back(text("linktype", 10));
    f.push_back(number("year", 10));
    f.push_back(number("fatherid", 10));
    f.push_back(text("link1", 200));
    f.push_back(memo("newtext"));
    f.push_back(text("newpar", 1));
    f.push_back(number("linkparid", 10));
    f.push_back(text("refind", 1));
    return f;
  }();
  return fields;
}

const std::vector<FieldDef>& saved_copy_fields() {
  static const std::vector<FieldDef> fields = [] {
    // A paragraph as the library holds it: the fields ff shares with linkpar, and par.
    static const char* const kept[] = {"personid", "writingid", "sectionid", "book", "chapter", "verse", "abbrev",
                                       "partext", "bookseq", "par", "link1", "linkparid", "refind"};
    std::vector<FieldDef> f;
    for (const FieldDef& d : ff_fields())
      if (std::find(std::begin(kept), std::end(kept), d.name) != std::end(kept)) f.push_back(d);
    return f;
  }();
  return fields;
}

void createff(Env& env, bool remove_first) {
  auto& s = env.session;
  if (remove_first) {
    xbase::close_if_open(s, "ff");
    // Every case variant of the three files, so that no second ff survives beside the new one.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(s.path_of("ff.dbf").parent_path(), ec)) {
      std::string name = xbase::lower(entry.path().filename().string());
      if (name == "ff.dbf" || name == "ff.fpt" || name == "ff.cdx") std::filesystem::remove(entry.path(), ec);
    }
  }
  // Made anew before every import that fills it, so a scratch table.
  xbase::WorkArea& ff = s.create("ff", ff_fields(), {}, xbase::Durability::Scratch);
  ff.table().add_tag("par", "par");
  ff.set_order("par");
  s.select("ff");
}

}  // namespace tessarine::common

namespace tessarine::common {

std::filesystem::path saved_staging_table(const std::filesystem::path& home, std::string_view routine) {
  std::error_code ec;
  auto download = xbase::find_file(home, "download");
  if (!std::filesystem::is_directory(download, ec)) return {};
  auto folder = xbase::find_file(download, routine);
  if (!std::filesystem::is_directory(folder, ec)) return {};
  auto file = xbase::find_file(folder, "ff.dbf");
  if (!std::filesystem::is_regular_file(file, ec)) return {};
  return file;
}

}  // namespace tessarine::common
