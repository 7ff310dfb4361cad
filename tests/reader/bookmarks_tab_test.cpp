// The Bookmarks tab: the categories and their bookmarks, the bookmarks page and its links, and
// the dialogs that add, edit and delete bookmarks and categories.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

#include "reader/bookmark_dialogs.h"
#include "reader_fixture.h"
#include "support/child_process.h"
#include "support/page_text.h"
#include "xbase/text.h"

namespace tessarine::reader::testing {
namespace {

using Strings = std::vector<std::string>;
using xbase::Value;

const std::vector<support::Field> kBookmark{
    {"bookmarkid", 'N', 10}, {"linkparid", 'N', 10}, {"sectionid", 'N', 10}, {"writingid", 'N', 10},
    {"personid", 'N', 10},   {"partext", 'M', 10},   {"par", 'N', 10},       {"book", 'C', 20},
    {"chapter", 'N', 5},     {"verse", 'N', 5},      {"abbrev", 'C', 10},    {"bookseq", 'N', 10},
    {"link1", 'C', 200},     {"refind", 'C', 1},     {"note", 'M', 10},      {"category", 'C', 40},
    {"subtitle1", 'C', 200}};

support::Rows::value_type mark(long long id, long long linkparid, long long bookseq, const std::string& category,
                               const std::string& heading, const std::string& text, const std::string& note = "") {
  return {id, linkparid, 100, 10, 1, text, 0, "", 0, 0, "", bookseq, "", "", note, category, heading};
}

using support::has;
using support::library_file;

// The reader fixture with a Bible chapter (writer "Bible", section 300 "John 3", verses 3001 to
// 3003) and the user's categories and bookmarks:
//   Favourites: 4 (no paragraph, bookseq 1), 3 (bookseq 2), 2 (bookseq 5, paragraph 1000),
//               1 (bookseq 5, paragraph 1001)
//   Study: 5; Study Notes: 6; no category: 7; "Empty One" has none.
struct BookmarkLibrary : ReaderLibrary {
  explicit BookmarkLibrary(bool with_bookmarks = true) {
    persons.push_back(person(5, "Bible", 0, ""));
    writings.push_back(writing(30, 5, "King James Version", "", "Bible"));
    sections.push_back(section(300, 30, "John 3"));
    for (long long v = 1; v <= 3; ++v) {
      auto p = paragraph(3000 + v, 300, 30, 5, "Verse " + std::to_string(v) + " of John 3.", "John", 3, v);
      p[10] = Value(43);  // bookseq
      paragraphs.push_back(p);
    }
    if (with_bookmarks)
      marks = {mark(1, 1001, 5, "Favourites", "Augustine The Confessions Book I", "And man desires to praise thee."),
               mark(2, 1000, 5, "Favourites", "Augustine Opening", "Great art thou, O Lord.", "The opening line"),
               mark(3, 2000, 2, "Favourites", "Aquinas Question 1", "Whether <God> exists."),
               mark(4, 0, 1, "Favourites", "A loose note", "Kept without a paragraph."),
               mark(5, 1010, 3, "Study", "Study one", "Of my boyhood."),
               mark(6, 1020, 4, "Study Notes", "Notes one", "To Carthage I came."),
               mark(7, 1010, 6, "", "Uncategorised", "Of my boyhood.")};
  }
  void write_all() {
    write();
    lib.table("usercat", {{"category", 'C', 40}},
              {{Value("Study Notes")}, {Value("Favourites")}, {Value("Study")}, {Value("Empty One")}});
    lib.table("bookmark", kBookmark, marks);
    lib.file("bookmarks.pgt", library_file("bookmarks.pgt"));
  }
  support::Rows marks;
};

struct BookmarkRun : ReaderRun {
  explicit BookmarkRun(BookmarkLibrary& l) : ReaderRun((l.write_all(), l)) {}
  MainWindow& w() { return *window; }
  BookmarksTab& tab() { return window->bookmarks; }
  Strings shown(const ListBox& list) {
    Strings out;
    for (const auto& r : list_rows(session, list)) out.push_back(r.text);
    return out;
  }
  std::size_t category_row(const std::string& name) {
    for (const auto& r : list_rows(session, tab().lstCategories))
      if (r.text == name) return r.recno;
    return 0;
  }
  std::string page() { return read(last_navigation()); }
  // The bookmark table's rows: id, category and heading.
  Strings bookmarks() {
    Strings out;
    const xbase::Table& t = session.area("bookmark").table();
    for (std::size_t r = 1; r <= t.record_count(); ++r)
      if (!t.deleted(r))
        out.push_back(xbase::trim(t.get(r, "bookmarkid").text()) + " " + xbase::trim(t.get(r, "category").text()) + ": " +
                      xbase::trim(t.get(r, "subtitle1").text()));
    return out;
  }
  Strings categories() {
    Strings out;
    const xbase::Table& t = session.area("usercat").table();
    for (std::size_t r = 1; r <= t.record_count(); ++r)
      if (!t.deleted(r)) out.push_back(xbase::trim(t.get(r, "category").text()));
    return out;
  }
};

TEST(BookmarksTab, TabClickListsTheCategoriesAndTheFirstCategorysBookmarksInReadingOrder) {
  BookmarkLibrary lib;
  BookmarkRun run(lib);
  BookmarksTab& b = run.tab();

  const std::size_t pages = run.browser.navigations().size();
  run.w().tab_click(9);
  // getcategories shows the page, then the Click shows it once more.
  EXPECT_EQ(run.browser.navigations().size(), pages + 2);
  EXPECT_EQ(run.shown(b.lstCategories), (Strings{"Empty One", "Favourites", "Study", "Study Notes"}));
  EXPECT_EQ(run.shown(b.lstBookmarks), Strings{});
  EXPECT_EQ(b.lblTitle.caption, "");
  EXPECT_EQ(b.lblWriter.caption, "Bookmarks");
  EXPECT_EQ(run.history_titles().back(), "Bookmarks Empty One");
  const std::string empty = run.page();
  EXPECT_TRUE(has(empty, "<td colspan=\"2\" class=\"category\"></td>"));
  EXPECT_FALSE(has(empty, "class=\"heading\""));
  EXPECT_TRUE(has(empty, "function SetRef"));

  b.categories_click(run.w(), run.category_row("Favourites"));
  EXPECT_EQ(run.shown(b.lstBookmarks),
            (Strings{"A loose note", "Aquinas Question 1", "Augustine Opening", "Augustine The Confessions Book I"}));
  EXPECT_EQ(b.lblTitle.caption, "Favourites");
  EXPECT_EQ(run.history_titles().back(), "Bookmarks Favourites");
  const std::string page = run.page();
  EXPECT_TRUE(has(page, "action=\"history.pgt\""));
  EXPECT_TRUE(has(page, "Great art thou, O Lord.<br>Note: The opening line"));
  EXPECT_TRUE(has(page, "Whether &lt;God&gt; exists.<br></td>"));  // no note: no "Note: "
  EXPECT_TRUE(has(page, "href=\"lnkx://LinkparID/1000\">Read</a>"));
  EXPECT_TRUE(has(page, "href=\"lnkx://EDITBOOKMARKID/2\">Edit</a>"));
  EXPECT_TRUE(has(page, "href=\"lnkx://DELBOOKMARKID/2\">Delete</a>"));
  // The bookmark without a paragraph has no links.
  EXPECT_TRUE(has(page, "Kept without a paragraph.<br></td><td class=\"links\" align=\"center\"></td>"));
  EXPECT_FALSE(has(page, "EDITBOOKMARKID/4"));

  // Only the category's own bookmarks: "Study" holds none of "Study Notes", and the bookmark
  // filed under no category is under none.
  b.categories_click(run.w(), run.category_row("Study"));
  EXPECT_EQ(run.shown(b.lstBookmarks), Strings{"Study one"});
  b.categories_click(run.w(), run.category_row("Study Notes"));
  EXPECT_EQ(run.shown(b.lstBookmarks), Strings{"Notes one"});
  EXPECT_TRUE(run.ui.messages().empty());
}

TEST(BookmarksTab, HeadingFromWriterTitleAndChapter) {
  struct Case {
    const char* writer;
    const char* title;
    const char* chapter;
    const char* heading;
  } cases[] = {
      {"Bible", "King James Version", "John 3", "John 3"},
      {" Bible (Douay) ", "Douay-Rheims", " Psalms 23 ", "Psalms 23"},
      {"Augustine", "Confessions", "Book I", "Augustine Confessions Book I"},
      {"Catechism", "Catechism of the Church", "Part Two", "Catechism Part Two"},
      {"", "Anonymous Letter", "Chapter 1", " Chapter 1"},
      {" Aquinas ", " Summa ", " Question 1 ", "Aquinas Summa Question 1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bookmark_heading(c.writer, c.title, c.chapter), c.heading) << c.writer << " / " << c.title;
}

TEST(BookmarksTab, AddBookmarkLinkCopiesTheParagraphAndTakesTheNextId) {
  struct Case {
    bool with_bookmarks;
    long long expected_id;
  } cases[] = {{false, 1}, {true, 8}};
  for (const Case& c : cases) {
    BookmarkLibrary lib(c.with_bookmarks);
    BookmarkRun run(lib);
    run.w().currentmode = "S";
    long long saved = 0;
    run.ui.on_dialog("addmark", [&](platform::Dialog& d) {
      auto& m = dynamic_cast<AddMarkDialog&>(d);
      EXPECT_EQ(m.Edit2.text, "Verse 3 of John 3.");
      EXPECT_EQ(m.Text1.text, "Bible");
      EXPECT_EQ(m.Text2.text, "The King James Version");
      EXPECT_EQ(m.Text3.text, "John 3");
      EXPECT_EQ(m.Edit1.text, "");
      EXPECT_EQ(m.Combo1.text, "");
      EXPECT_EQ(m.choices, (Strings{"Empty One", "Favourites", "Study", "Study Notes"}));
      // The copy was taken when the dialog opened: moving linkpar now changes nothing.
      run.session.area("linkpar").go_top();
      m.Edit2.text = "  Verse 3, edited.  ";
      m.Edit1.text = " Look again ";
      m.Combo1.text = "Study";
      m.save();
      saved = m.saved_id();
    });
    EXPECT_FALSE(run.browser.follow("lnkx://AddBookmarkID/3003")) << "the link is ours, and cancelled";
    EXPECT_EQ(run.ui.dialogs_run(), Strings{"addmark"});
    EXPECT_EQ(saved, c.expected_id);
    EXPECT_EQ(run.w().currentmode, "B");

    xbase::WorkArea& bm = run.session.area("bookmark");
    ASSERT_TRUE(bm.locate([&](const xbase::WorkArea& a) { return a.id("bookmarkid") == c.expected_id; }));
    EXPECT_EQ(bm.id("linkparid"), 3003);
    EXPECT_EQ(bm.id("sectionid"), 300);
    EXPECT_EQ(bm.id("writingid"), 30);
    EXPECT_EQ(bm.id("personid"), 5);
    EXPECT_EQ(bm.id("bookseq"), 43);
    EXPECT_EQ(bm.id("verse"), 3);
    EXPECT_EQ(xbase::trim(bm.str("partext")), "Verse 3, edited.");
    EXPECT_EQ(xbase::trim(bm.str("note")), "Look again");
    EXPECT_EQ(xbase::trim(bm.str("category")), "Study");
    EXPECT_EQ(xbase::trim(bm.str("subtitle1")), "John 3");

    // The tab shows it the next time its lists are built; its Read link opens the chapter at
    // the verse.
    run.w().tab_click(9);
    run.tab().categories_click(run.w(), run.category_row("Study"));
    EXPECT_TRUE(has(run.page(), "href=\"lnkx://LinkparID/3003\">Read</a>"));
    EXPECT_FALSE(run.browser.follow("lnkx://LinkparID/3003"));
    EXPECT_EQ(run.w().currentsectionid, 300);
    EXPECT_NE(run.last_navigation().find("#3003"), std::string::npos) << run.last_navigation();
  }
}

TEST(BookmarksTab, AddBookmarkOnAParagraphTheLibraryLacksOpensNoDialog) {
  BookmarkLibrary lib;
  BookmarkRun run(lib);
  EXPECT_FALSE(run.browser.follow("lnkx://AddBookmarkID/999999"));
  EXPECT_TRUE(run.ui.dialogs_run().empty());
  EXPECT_EQ(run.ui.messages(), Strings{"This paragraph is not in the library, so it cannot be bookmarked."});
  EXPECT_EQ(run.bookmarks().size(), 7u);
}

TEST(BookmarksTab, AddNewCategoryFromTheBookmarkDialog) {
  struct Case {
    const char* typed;      // nullptr: the user presses Close
    const char* category;   // the bookmark dialog's category afterwards
    bool appended;          // a usercat row was added
  } cases[] = {
      {"Pilgrimage", "Pilgrimage", true},
      {"  Study  ", "Study", false},   // there already
      {"Stud", "Stud", true},          // only the beginning of "Study": a category of its own
      {"", "", false},                 // an empty name is no category
      {nullptr, "", false},
  };
  for (const Case& c : cases) {
    BookmarkLibrary lib;
    BookmarkRun run(lib);
    Strings list_after;
    run.ui.on_dialog("addcat", [&](platform::Dialog& d) {
      auto& cat = dynamic_cast<AddCatDialog&>(d);
      if (!c.typed) return cat.close();
      cat.txtCategory.text = c.typed;
      cat.save();
    });
    run.ui.on_dialog("addmark", [&](platform::Dialog& d) {
      auto& m = dynamic_cast<AddMarkDialog&>(d);
      m.Combo1.text = "Favourites";
      m.add_new();
      EXPECT_EQ(m.Combo1.text, c.category) << (c.typed ? c.typed : "(Close)");
      list_after = m.choices;
      m.save();
    });
    EXPECT_FALSE(run.browser.follow("lnkx://AddBookmarkID/1000"));
    Strings cats = run.categories();
    EXPECT_EQ(cats.size(), c.appended ? 5u : 4u) << (c.typed ? c.typed : "(Close)");
    if (c.appended) {
      EXPECT_EQ(cats.back(), c.category);
      EXPECT_NE(std::find(list_after.begin(), list_after.end(), c.category), list_after.end());
      // The bookmark filed under the new category is listed under it.
      run.w().tab_click(9);
      run.tab().categories_click(run.w(), run.category_row(c.category));
      EXPECT_EQ(run.shown(run.tab().lstBookmarks), Strings{"Augustine The Confessions Book I"});
    }
  }
}

TEST(BookmarksTab, EditAndDeleteThroughThePageLinks) {
  BookmarkLibrary lib;
  BookmarkRun run(lib);
  BookmarksTab& b = run.tab();
  run.w().tab_click(9);
  b.categories_click(run.w(), run.category_row("Favourites"));

  // Edit: the dialog shows the bookmark and its section's own title; Save writes the boxes and
  // the page is rebuilt.
  run.ui.on_dialog("editmark", [&](platform::Dialog& d) {
    auto& m = dynamic_cast<EditMarkDialog&>(d);
    EXPECT_EQ(m.id.text, "2");
    EXPECT_EQ(m.Edit2.text, "Great art thou, O Lord.");
    EXPECT_EQ(m.Edit1.text, "The opening line");
    EXPECT_EQ(m.Combo1.text, "Favourites");
    EXPECT_EQ(m.Text1.text, "Augustine");
    EXPECT_EQ(m.Text2.text, "The Confessions");
    EXPECT_EQ(m.Text3.text, "Book I");
    m.Edit1.text = "  Said on the first page ";
    m.save();
  });
  const std::size_t pages = run.browser.navigations().size();
  EXPECT_FALSE(run.browser.follow("lnkx://EDITBOOKMARKID/2"));
  EXPECT_EQ(run.browser.navigations().size(), pages + 1);
  EXPECT_TRUE(has(run.page(), "Note: Said on the first page"));
  EXPECT_EQ(run.shown(b.lstBookmarks)[2], "Augustine The Confessions Book I");  // the heading made anew

  // Delete: removed at once, no question, and the page is rebuilt without it.
  run.ui.on_dialog("editmark", [&](platform::Dialog& d) { dynamic_cast<EditMarkDialog&>(d).del(); });
  EXPECT_FALSE(run.browser.follow("lnkx://DELBOOKMARKID/3"));
  EXPECT_EQ(run.bookmarks().size(), 6u);
  EXPECT_EQ(run.session.area("bookmark").reccount(), 6u);  // packed
  EXPECT_FALSE(has(run.page(), "Whether &lt;God&gt; exists."));
  EXPECT_EQ(run.shown(b.lstBookmarks).size(), 3u);

  // Close changes nothing but still rebuilds the page.
  run.ui.on_dialog("editmark", [&](platform::Dialog& d) { dynamic_cast<EditMarkDialog&>(d).close(); });
  const std::size_t before = run.browser.navigations().size();
  EXPECT_FALSE(run.browser.follow("lnkx://EDITBOOKMARKID/1"));
  EXPECT_EQ(run.browser.navigations().size(), before + 1);

  // An Edit link of an older page on the bookmark deleted since: a message, no dialog.
  const std::size_t dialogs = run.ui.dialogs_run().size();
  EXPECT_FALSE(run.browser.follow("lnkx://EDITBOOKMARKID/3"));
  EXPECT_EQ(run.ui.dialogs_run().size(), dialogs);
  EXPECT_EQ(run.ui.messages(), Strings{"This bookmark has been deleted."});

  // Ids go on from the largest left.
  run.ui.on_dialog("editmark", [&](platform::Dialog& d) { dynamic_cast<EditMarkDialog&>(d).del(); });
  EXPECT_FALSE(run.browser.follow("lnkx://DELBOOKMARKID/7"));
  long long saved = 0;
  run.ui.on_dialog("addmark", [&](platform::Dialog& d) {
    auto& m = dynamic_cast<AddMarkDialog&>(d);
    m.save();
    saved = m.saved_id();
  });
  EXPECT_FALSE(run.browser.follow("lnkx://AddBookmarkID/1000"));
  EXPECT_EQ(saved, 7);
}

TEST(BookmarksTab, EditCategoryRenamesOrDeletesAndLeavesTheBookmarks) {
  BookmarkLibrary lib;
  BookmarkRun run(lib);
  auto& s = run.session;
  auto on = [&](const char* name) {
    xbase::WorkArea& usercat = s.area("usercat");
    ASSERT_TRUE(usercat.locate([&](const xbase::WorkArea& a) { return xbase::trim(a.str("category")) == name; }));
  };
  // Rename "Study" to "Studies": its bookmark keeps "Study" and is listed under no category.
  on("Study");
  std::string category = "Study";
  {
    EditCatDialog d(run.env, category);
    d.txtCategory().text = " Studies ";
    d.save();
    EXPECT_TRUE(d.released());
  }
  EXPECT_EQ(run.categories(), (Strings{"Study Notes", "Favourites", "Studies", "Empty One"}));
  EXPECT_EQ(run.bookmarks()[4], "5 Study: Study one");

  // Delete "Favourites": the row goes at once; its bookmarks stay.
  on("Favourites");
  category = "Favourites";
  {
    EditCatDialog d(run.env, category);
    d.del();
  }
  EXPECT_EQ(run.categories(), (Strings{"Study Notes", "Studies", "Empty One"}));
  EXPECT_EQ(s.area("usercat").reccount(), 3u);
  EXPECT_EQ(run.bookmarks().size(), 7u);
  run.w().tab_click(9);
  EXPECT_EQ(run.shown(run.tab().lstCategories), (Strings{"Empty One", "Studies", "Study Notes"}));
}

// The reader and the navigator on one library, each with the bookmark tables open since before
// the other wrote: bookmarks added in turn, then many at once, never share an id, and a
// category added by both is there once.
TEST(BookmarksTab, TwoProgramsAddingBookmarksNeverShareAnId) {
  BookmarkLibrary lib;
  lib.write_all();
  auto program = [&lib] {
    auto run = std::make_shared<std::unique_ptr<ReaderRun>>();
    return std::make_unique<support::StepChild>([&lib, run](char c) {
      if (!*run) *run = std::make_unique<ReaderRun>(lib, false);  // its own tables, in its own process
      xbase::Session& s = (*run)->session;
      auto add = [&] {
        xbase::WorkArea& linkpar = open_area(s, "linkpar");
        if (!linkpar.locate([](const xbase::WorkArea& a) { return a.id("linkparid") == 3003; }))
          throw std::runtime_error("no paragraph 3003");
        AddMarkDialog d((*run)->env);
        d.Combo1.text = "Study";
        d.save();
      };
      if (c == 'o') {
        open_area(s, "bookmark");
        open_area(s, "usercat");
      }
      if (c == 'c') {
        AddCatDialog d((*run)->env);
        d.txtCategory.text = "Prayer";
        d.save();
      }
      if (c == 'a') add();
      if (c == 'm')
        for (int i = 0; i < 40; ++i) add();
    });
  };
  auto reader = program(), navigator = program();
  ASSERT_TRUE(reader->run('o'));
  ASSERT_TRUE(navigator->run('o'));
  for (auto* turn : {reader.get(), navigator.get(), reader.get(), navigator.get()}) ASSERT_TRUE(turn->run('a'));
  // A new category added by both is added once.
  ASSERT_TRUE(reader->run('c'));
  ASSERT_TRUE(navigator->run('c'));
  reader->start('m');
  navigator->start('m');
  EXPECT_TRUE(reader->done());
  EXPECT_TRUE(navigator->done());
  EXPECT_EQ(reader->finish(), 0);
  EXPECT_EQ(navigator->finish(), 0);

  xbase::Session s(lib.lib.folder());
  const xbase::Table& t = open_area(s, "bookmark").table();
  ASSERT_EQ(t.record_count(), 7u + 4u + 80u);
  std::set<long long> ids;
  for (std::size_t r = 1; r <= t.record_count(); ++r) {
    const long long id = t.get(r, "bookmarkid").integer();
    EXPECT_TRUE(ids.insert(id).second) << "bookmark id " << id << " twice";
    if (r > 7) EXPECT_EQ(xbase::trim(t.get(r, "partext").text()), "Verse 3 of John 3.") << "record " << r;
  }
  EXPECT_EQ(*ids.rbegin(), 91);
  EXPECT_EQ(user_categories(s), (Strings{"Empty One", "Favourites", "Prayer", "Study", "Study Notes"}));
  EXPECT_EQ(open_area(s, "usercat").reccount(), 5u);
}

}  // namespace
}  // namespace tessarine::reader::testing
