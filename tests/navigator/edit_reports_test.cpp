// The editing codes: bookmarks and categories through the reader's dialogs, the preferences, a
// paragraph added as a doctrine quotation, and a writing's import.
#include <gtest/gtest.h>

#include "navigator/edit_reports.h"
#include "navigator/report_queries.h"
#include "navigator_fixture.h"
#include "reader/bookmark_dialogs.h"

namespace tessarine::navigator {
namespace {

using platform::Dialog;
using testing::NavigatorLibrary;
using Strings = std::vector<std::string>;

// Adds the doctrine, quotation, category and bookmark tables that the editing codes read and
// write. The base constructor has already run, so the folder and session exist when these tables
// are written, and a test can still replace a table before its first report opens it.
struct EditLibrary : NavigatorLibrary {
  EditLibrary() {
    lib.table("doctrine", {{"docid", 'N', 10}, {"descr", 'C', 100}, {"category", 'C', 40}, {"subcat", 'C', 40}},
              {{1, "Baptism of desire", "Sacraments", "B"}, {2, "Baptism", "Sacraments", "A"}});
    // The one quotation has the id 7, so a new one numbered after it gets 8, which a count of the
    // rows (2 after the append) could not give by chance.
    lib.table("docref",
              {{"docrefid", 'N', 10}, {"docid", 'N', 10}, {"linkparid", 'N', 10}, {"rectype", 'C', 20},
               {"linktype", 'C', 10}, {"ref1", 'C', 40}, {"verse2", 'N', 5}, {"partext", 'M'}, {"text1", 'C', 100},
               {"f1", 'C', 250}, {"descr", 'C', 100}, {"sortno", 'N', 5}},
              {{7, 1, 1000, "Early"}});
    lib.table("doclink", {{"docrefid", 'N', 10}, {"linkparid", 'N', 10}, {"book", 'C', 20}, {"chap", 'C', 10}, {"partext", 'M'}});
    // "Prayer" stands before "Pray", so a search that accepts a mere beginning would stop at the
    // wrong row first, and a list in table order would differ from the sorted one.
    lib.table("usercat", {{"category", 'C', 40}}, {{"Prayer"}, {"Pray"}});
    lib.table("bookmark",
              {{"bookmarkid", 'N', 10}, {"linkparid", 'N', 10}, {"sectionid", 'N', 10}, {"writingid", 'N', 10},
               {"personid", 'N', 10}, {"partext", 'M'}, {"par", 'N', 10}, {"book", 'C', 20}, {"chapter", 'N', 5},
               {"verse", 'N', 5}, {"abbrev", 'C', 10}, {"bookseq", 'N', 10}, {"link1", 'C', 200}, {"refind", 'C', 1},
               {"note", 'M'}, {"category", 'C', 40}, {"subtitle1", 'C', 200}},
              {{1, 1000, 100, 10, 1, "Paragraph 1000.", 1, "", 0, 0, "", 0, "", "", "", "Pray", "Book One"}});
  }
  // Reads through the session the reports themselves use. The caller moves to the wanted row
  // first, with go_bottom or go_top, before it asks for a field.
  xbase::WorkArea& table(const char* name) { return open_area(*session, name); }
};

// Scripts the reader's part in the quotation dialog. The handler runs only later, when the report
// opens "addref", so quote() has to come before run(). For the same reason it captures its
// arguments by value; the doctrine is kept as a bare pointer and must outlive the run, as a
// literal does.
void quote(EditLibrary& n, const char* doctrine, std::string text = {}) {
  n.ui.on_dialog("addref", [doctrine, text](Dialog& d) {
    auto& a = dynamic_cast<AddRefDialog&>(d);
    // Compares whole entries, so "Baptism" does not select "Baptism of desire". When no entry is
    // equal, the choice stays as the dialog set it, and save() then meets a dialog without a
    // doctrine.
    for (std::size_t i = 0; i < a.myarr.size(); ++i)
      if (a.myarr[i] == doctrine) a.chosen = static_cast<int>(i);
    // An empty text leaves the edit box as the dialog filled it.
    if (!text.empty()) a.Edit1.text = text;
    a.save();
  });
}

TEST(EditReports, QuotationIsFiledUnderTheChosenDoctrine) {
  struct Case {
    const char* key;
    const char* text1;
    const char* rectype;
    const char* ref1;
  };
  const Case cases[] = {
      // A verse of a Bible translation: the reference, a blank and the quoted text.
      {"1600", "Mt 1:1 \"Verse one\"", "Biblical Evidence", "Mt 1:1"},
      // The writing's title differs from the writer's name: name, title and section follow.
      {"1000", "\"Verse one\" Augustine Confessions Book One", "Early Church", ""},
      // The title is the writer's name: only the name and then the section.
      {"3100", "\"Verse one\" Clement First Letter", "Encyclicals", ""},
  };
  for (const Case& c : cases) {
    EditLibrary n;
    // Retitles writing 13 from "Second Letter" to "Clement", the name of its writer, and section
    // 31 from "Clement" to "First Letter". The name must then appear once: "Clement First Letter",
    // not "Clement Clement First Letter". The key is wrapped in a string_view because == on two
    // char pointers would compare addresses.
    if (std::string_view(c.key) == "3100") {
      n.lib.table("person", {{"personid", 'N', 10}, {"father1", 'C', 60}}, {{1, "Augustine"}, {2, "Clement"}});
      n.lib.table("writings", {{"writingid", 'N', 10}, {"personid", 'N', 10}, {"titlelong", 'C', 150}, {"rectype", 'C', 20}, {"year", 'N', 6}, {"web", 'C', 1}},
                  {{10, 1, "Confessions", "Early Church", 400}, {13, 2, "Clement", "Encyclicals", 97}, {16, 1, "Bible Version A", "Bible", 1}});
      n.lib.table("sections", {{"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"subtitle1", 'C', 100}},
                  {{31, 13, "First Letter"}, {100, 10, "Book One"}, {160, 16, "Matthew 1"}});
    }
    // The blanks around the text are deliberate: the stored quotation has them trimmed inside its
    // quotation marks.
    quote(n, "Baptism", "  Verse one ");
    const auto& tab = n.run(500, c.key);
    SCOPED_TRACE(c.key);
    xbase::WorkArea& docref = n.table("docref");
    ASSERT_EQ(docref.reccount(), 2u);
    docref.go_bottom();
    EXPECT_EQ(docref.id("docrefid"), 8);
    // "Baptism" whole, not "Baptism of desire", which comes first in the table.
    EXPECT_EQ(docref.id("docid"), 2);
    EXPECT_EQ(xbase::trim(docref.str("text1")), c.text1);
    EXPECT_EQ(xbase::trim(docref.str("f1")), c.text1);
    EXPECT_EQ(xbase::trim(docref.str("rectype")), c.rectype);
    EXPECT_EQ(xbase::trim(docref.str("ref1")), c.ref1);
    // The table starts empty, so this one row is the link written along with the quotation.
    EXPECT_EQ(n.table("doclink").reccount(), 1u);
    EXPECT_EQ(n.column("doctdetail", "docrefid"), Strings{"8"});
    EXPECT_EQ(tab.caption, "");
  }
}

TEST(EditReports, QuotationClosedOrWithoutDoctrineAppendsNothing) {
  EditLibrary n;
  n.ui.on_dialog("addref", [](Dialog& d) {
    auto& a = dynamic_cast<AddRefDialog&>(d);
    a.save();  // no doctrine chosen: asks, stays open
    EXPECT_FALSE(a.released());
    // Closing is what ends the dialog here, since the refused save left it open; the report then
    // still renders its form.
    a.close();
  });
  const auto& tab = n.run(500, "1000");
  EXPECT_EQ(n.table("docref").reccount(), 1u);
  EXPECT_EQ(n.table("doclink").reccount(), 0u);
  EXPECT_EQ(tab.document.forms, Strings{"doctdetail"});
  EXPECT_EQ(n.ui.messages().size(), 1u);
}

TEST(EditReports, CategoryLinkOpensTheWholeNameOnly) {
  EditLibrary n;
  std::string opened;
  // The handler stays registered for the second run, so only the clearing of opened and the list
  // of dialogs run show that "Pr" did not reach it.
  n.ui.on_dialog("editcat", [&opened](Dialog& d) {
    opened = dynamic_cast<reader::EditCatDialog&>(d).txtCategory().text;
    d.release();
  });
  const auto& tab = n.run(655, "Pray");
  EXPECT_EQ(opened, "Pray");
  EXPECT_EQ(tab.caption, "Categories");
  EXPECT_EQ(n.column("usercats", "category"), (Strings{"Pray", "Prayer"}));
  opened.clear();
  n.run(655, "Pr");
  EXPECT_EQ(opened, "");  // no category "Pr": a message, no dialog
  EXPECT_EQ(n.ui.dialogs_run(), Strings{"editcat"});
}

TEST(EditReports, BookmarkDialogsRunAndTheListFollows) {
  EditLibrary n;
  n.ui.on_dialog("addmark", [](Dialog& d) { dynamic_cast<reader::AddMarkDialog&>(d).close(); });
  const auto& tab = n.run(600, "1200");
  EXPECT_EQ(tab.caption, "Bookmarks");
  EXPECT_EQ(n.column("bookmarks", "bookmarkid"), Strings{"1"});
  // A paragraph that does not exist opens no dialog; the list still shows.
  n.run(600, "4242");
  // The bookmark table holds only id 1, so key 99 finds nothing to edit and no second dialog may
  // appear.
  n.run(650, "99");
  EXPECT_EQ(n.ui.dialogs_run(), Strings{"addmark"});
  EXPECT_EQ(n.previewer.tabs().back().caption, "Bookmarks");
  EXPECT_EQ(n.run(36).caption, "Categories");
}

TEST(EditReports, PreferencesTakeEffectForTheSameCall) {
  EditLibrary n;
  // Switched on beforehand, so that the false flag seen below can only come from the dialog: the
  // preference has to be read after the dialog closes, not when the call begins.
  n.state.set_newtab(true);
  n.ui.on_dialog("editpref", [](Dialog& d) {
    auto& p = dynamic_cast<EditPrefDialog&>(d);
    p.chkLink.value = false;
    p.chkWeb.value = true;
    p.save();
  });
  const auto& tab = n.run(454);
  EXPECT_EQ(tab.caption, "Master");
  EXPECT_FALSE(n.state.vars.logical("mnewtab"));
  EXPECT_EQ(n.previewer.new_tab_flags().back(), false);
  xbase::WorkArea& prefs = n.table("prefs");
  prefs.go_top();
  // The web check box is stored in the prefs column called download.
  EXPECT_TRUE(prefs.logical("download"));
}

TEST(EditReports, ImportOfAnUnknownRoutineRunsNothingAndListsTheWritings) {
  EditLibrary n;
  // Writing 13 names the routine "tcsome", which the program does not have.
  const auto& tab = n.run(199, "13");
  EXPECT_EQ(n.ui.messages(), Strings{"No import routine tcsome"});
  // Both writings belong to person 2, the writer of writing 13, whose name is also the caption.
  EXPECT_EQ(n.column("books1", "writingid"), (Strings{"12", "13"}));
  EXPECT_EQ(xbase::trim(tab.caption), "Clement");
}

}  // namespace
}  // namespace tessarine::navigator
