// The look-ups pages call: picture files, caption lines, whether a person writes, passages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "platform/page_engine.h"
#include "reader/page_lookups.h"
#include "reader_fixture.h"
#include "support/page_text.h"
#include "xbase/session.h"

namespace tessarine::reader::testing {
namespace {

namespace fs = std::filesystem;

struct LookupLibrary {
  LookupLibrary() {
    lib.table("images", layout::images,
              {{7, "GIF89a", "The Nativity", "gif", "Giotto", 1305},
               {8, "JPEG", "A map", "jpg", "Unknown painter", 1500},
               {9, "PNG", "Saint", "png", "", 0},
               {10, "PNG", "Icon", "/.g", "Rublev", 0}});
    lib.table("writings", layout::writings, {writing(1, 5, "Gospel")});
    // Psalm 1 has 6 verses, Psalm 2 follows; Proverbs after the Psalms.
    support::Rows rows;
    long long id = 1;
    for (int c = 1; c <= 2; ++c)
      for (int v = 1; v <= 6; ++v) rows.push_back(paragraph(id++, c, 1, 5, "P" + std::to_string(c) + ":" + std::to_string(v), "Psalms", c, v));
    rows.push_back(paragraph(id++, 3, 1, 5, "Pr1:1", "Proverbs", 1, 1));
    lib.table("linkpar", layout::linkpar, rows);
    lib.table("person", layout::person, {});
  }
  support::TempLibrary lib;
};

TEST(GetImg, WritesThePictureEveryCallAndNothingForZero) {
  LookupLibrary l;
  xbase::Session s(l.lib.folder());
  s.use("person");
  EXPECT_EQ(getimg(s, 0), "");
  EXPECT_FALSE(s.is_open("images"));
  std::string path = getimg(s, 7);
  EXPECT_EQ(path, (l.lib.folder() / "images" / "p7.gif").string());
  EXPECT_EQ(s.selected(), "person");
  fs::remove(path);
  getimg(s, 7);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(getimg(s, 99), "");
  // A file type can only name an extension, never another folder.
  EXPECT_EQ(getimg(s, 10), (l.lib.folder() / "images" / "p10.g").string());
}

// Another program may be showing the picture: a file already right is left as it is, and one
// holding other bytes is replaced by a new file, never cut short and rewritten in place.
TEST(GetImg, ReplacesAStalePictureWholeAndLeavesACurrentOneAlone) {
  LookupLibrary l;
  xbase::Session s(l.lib.folder());
  const fs::path path = getimg(s, 7);
  auto inode = [](const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const auto first = inode(path);
  getimg(s, 7);
  EXPECT_EQ(inode(path), first);

  support::spit(path, "an older picture, longer than the new one");
  const auto stale = inode(path);
  getimg(s, 7);
  EXPECT_EQ(support::slurp(path), "GIF89a");
  EXPECT_NE(inode(path), stale);
  for (const auto& e : fs::directory_iterator(path.parent_path()))
    EXPECT_EQ(e.path().extension(), ".gif") << e.path();
}

TEST(GetCap, CaptionLines) {
  LookupLibrary l;
  xbase::Session s(l.lib.folder());
  struct Case {
    long long id;
    const char* line;
  } cases[] = {{7, "The Nativity [Giotto 1305]"}, {8, "A map [1500]"}, {9, "Saint"}, {10, "Icon [Rublev]"}};
  for (const Case& c : cases) {
    getimg(s, c.id);
    EXPECT_EQ(getcap(s, c.id), c.line) << c.id;
  }
  getimg(s, 7);
  EXPECT_EQ(getcap(s, 9), "The Nativity [Giotto 1305]");  // the row getimg left
  getimg(s, 99);
  EXPECT_EQ(getcap(s, 8), "A map [1500]");  // at the end it searches
}

TEST(HasWrit, PersonsWithAndWithoutWritings) {
  LookupLibrary l;
  xbase::Session s(l.lib.folder());
  EXPECT_TRUE(haswrit(s, 5));
  EXPECT_FALSE(haswrit(s, 6));
  EXPECT_TRUE(s.area("writings").eof());
}

TEST(GetPar2, PassagesKeepToTheirChapterAndBook) {
  LookupLibrary l;
  xbase::Session s(l.lib.folder());
  xbase::WorkArea& linkpar = s.use("linkpar");
  linkpar.table().add_tag("sectionid", "sectionid");
  linkpar.set_order("sectionid");
  EXPECT_EQ(getpar2(s, 2, 4), "P1:2 P1:3 P1:4");
  // Past the end of the chapter the next chapter is not run into.
  EXPECT_EQ(getpar2(s, 5, 10), "P1:5 P1:6");
  EXPECT_EQ(getpar2(s, 12, 9), "P2:6");  // the book ends
  EXPECT_EQ(getpar2(s, 4, 2), "");
  EXPECT_EQ(getpar2(s, 99, 9), "");
  EXPECT_EQ(linkpar.order(), "sectionid");
}

TEST(PageLookups, TemplatesCallThem) {
  LookupLibrary l;
  xbase::Session s(l.lib.folder());
  platform::PageEngine engine;
  engine.set_session(&s);
  register_lookups(engine, s);
  auto page = engine.render("<%= getpar2(1, 2) %>|<%= tostring(haswrit(5)) %>|<% getimg(7) %><%= getcap(7) %>", "t.pgt");
  ASSERT_TRUE(page.ok) << page.error;
  EXPECT_EQ(page.html, "P1:1 P1:2|true|The Nativity [Giotto 1305]");
}

}  // namespace
}  // namespace tessarine::reader::testing
