/*
 * Defines the layout of the staging table ff and makes it anew. createff() can first close an open
 * ff and delete its files, then creates the table from ff_fields(), adds the index tag and leaves
 * ff as the selected work area, so a caller can start adding rows at once.
 */
#include "common/staging_table.h"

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
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const std::vector<FieldDef> fields = [] {
    std::vector<FieldDef> f;
    // Gives f1 to f32, 250 characters wide; the 27 named fields below bring the count to 59.
    for (int i = 1; i <= 32; ++i) {
      std::string name(1, 'f');
      name.append(std::to_string(i));
      f.push_back(text(name, 250));
    }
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

void createff(Env& env, bool remove_first) {
  auto& s = env.session;
  if (remove_first) {
    // Comes before the deletion, so that the session does not hold ff open while its files are
    // removed.
    xbase::close_if_open(s, "ff");
    // Every case variant of the three files, so that no second ff survives beside the new one.
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives no entries instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(s.folder(), ec)) {
      std::string name = xbase::lower(entry.path().filename().string());
      if (name == "ff.dbf" || name == "ff.fpt" || name == "ff.cdx") std::filesystem::remove(entry.path(), ec);
    }
  }
  // Made anew before every import that fills it, so a scratch table.
  xbase::WorkArea& ff = s.create("ff", ff_fields(), {}, xbase::Durability::Scratch);
  ff.table().add_tag("par", "par");
  // Makes the tag the active order, so ff is walked by par and not by the order in which rows were
  // added.
  ff.set_order("par");
  s.select("ff");
}

}  // namespace tessarine::common
