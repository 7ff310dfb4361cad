// The page processors on fixture pages: script removal, title, joining lines into paragraphs.
#include <gtest/gtest.h>

#include "common/end_program.h"
#include "import/page_processors.h"
#include "import_fixture.h"
#include "xbase/text.h"

namespace tessarine::import {
namespace {

using testing::document_page;
using testing::ImportLibrary;
using testing::labels;
using testing::texts;

std::string script_block(int lines) {
  std::string s = "<script type=\"text/javascript\">\n";
  for (int i = 0; i < lines - 2; ++i) s += "var line" + std::to_string(i) + " = 0;\n";
  return s + "</script>\n";
}

using Processor = std::string (*)(common::Env&, const std::string&);

std::vector<std::string> run(ImportLibrary& f, Processor p, const std::string& html, std::string* title = nullptr) {
  std::string t = p(f.env, f.page("page.htm", html));
  if (title) *title = t;
  return texts(f.session.area("ff").table());
}

class Processors : public ::testing::Test {
 protected:
  void SetUp() override { f.createff(); }
  ImportLibrary f;
};

TEST_F(Processors, OneRowPerParagraphWithTheTitleTaken) {
  std::string title;
  auto html = document_page("Test Document Seven", labels(3), script_block(10) + script_block(10));
  EXPECT_EQ(run(f, tshtmlproc, html, &title), labels(3));
  EXPECT_EQ(title, "Test Document Seven");
  EXPECT_EQ(f.state.vars.str("mtitle"), "Test Document Seven");
  EXPECT_EQ(f.session.selected(), "ff");
  xbase::Table& ff = f.session.area("ff").table();
  EXPECT_EQ(xbase::trim(ff.get(1, "f1").text()), "R0001 alpha");
  // Each round of the script removal says so, the last (finding nothing) included.
  int rounds = 0;
  for (const auto& t : f.ui.transients()) rounds += t == "Removing Javascripts";
  EXPECT_EQ(rounds, 3);
}

TEST_F(Processors, ScriptBlocksWithinTheLimitOnly) {
  // 25 rows from the opening to the closing line: within 29 rows, beyond 19.
  auto html = document_page("T", labels(2), script_block(26));
  EXPECT_EQ(run(f, tshtmlproc, html), labels(2));
  auto kept = run(f, htmlproc, html);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_TRUE(kept[0].starts_with("var line0 = 0; var line1 = 0;")) << kept[0];

  // A closing line before the first opening keeps every script line.
  std::string early = "<html>\n</script>\n<script>\nvar a;\n</script>\n<p>R0001 alpha</p>\n</html>\n";
  EXPECT_EQ(run(f, tshtmlproc, early), (std::vector<std::string>{"var a;", "R0001 alpha"}));

  // A script opened and closed on one line pairs with the next closing line, taking the text
  // between with it.
  std::string one_line = "<script>x()</script>\n<p>R0001 lost</p>\n</script>\n<p>R0002 alpha</p>\n";
  EXPECT_EQ(run(f, tshtmlproc, one_line), (std::vector<std::string>{"R0002 alpha"}));
}

TEST_F(Processors, LinesJoinBetweenEmptyLines) {
  std::string title = "x";
  // Three empty lines in a row make no empty paragraph; the lines after the last empty line
  // are the last paragraph.
  std::string html = "first line\nsecond  line\n\n\n\nthird<br>\nlast a\nlast b";
  EXPECT_EQ(run(f, tshtmlproc, html, &title),
            (std::vector<std::string>{"first line second  line", "third", "last a last b"}));
  EXPECT_EQ(title, "");

  // A title split over two lines gives the rest of its first line.
  EXPECT_EQ(run(f, tshtmlproc, "<title>First part\nsecond</title>\n\n<p>R0001 alpha</p>", &title),
            (std::vector<std::string>{"second", "R0001 alpha"}));
  EXPECT_EQ(title, "First part");
}

TEST_F(Processors, TheFamilyDiffersWhereItShould) {
  // The papal processor keeps the title's line: its text begins the first paragraph.
  std::string papal = "<title>Letter One</title> Intro\nmore intro\n\n<p>R0002 alpha</p>";
  EXPECT_EQ(run(f, tsvq3_htmlproc2, papal), (std::vector<std::string>{"Letter One Intro more intro", "R0002 alpha"}));

  // htmlproc cleans the joined paragraph again: an entity that the tag strip brought together
  // is replaced the second time.
  std::string entity = "<p>A &<i>amp;</i> B</p>";
  EXPECT_EQ(run(f, tshtmlproc, entity), (std::vector<std::string>{"A &amp; B"}));
  EXPECT_EQ(run(f, htmlproc, entity), (std::vector<std::string>{"A & B"}));

  // The canon-law processor drops anchors and lists with their content.
  std::string canon = "<title>Code</title>\n<a href=\"i.htm\">Index</a><ul><li>nav</li></ul>\n<p>Can. 1 text</p>";
  std::string title;
  EXPECT_EQ(run(f, htmlproc3, canon, &title), (std::vector<std::string>{"Can. 1 text"}));
  EXPECT_EQ(title, "Code");
}

TEST_F(Processors, ALongLineKeepsItsWholeText) {
  std::string long_text = "R0001 " + std::string(9000, 'w') + " end";
  auto got = run(f, tshtmlproc, "<p>" + long_text + "</p>\n<p>R0002 alpha</p>");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], long_text);
  EXPECT_EQ(xbase::trim(f.session.area("ff").table().get(1, "f1").text()), long_text.substr(0, 250));
}

TEST_F(Processors, AMissingOrEmptyPageEndsTheProgramAndLeavesFfAsItWas) {
  run(f, tshtmlproc, document_page("T", labels(2)));
  for (std::string page : {f.lib.path("nosuch.htm").string(), f.page("empty.htm", "")}) {
    f.ui.clear_record();
    EXPECT_THROW(tsvq3_htmlproc2(f.env, page), common::EndProgram);
    EXPECT_EQ(f.ui.messages(), std::vector<std::string>{page + " not found"});
    EXPECT_EQ(texts(f.session.area("ff").table()), labels(2));
  }
}

TEST_F(Processors, OnlyWindows1252ReachesTheTable) {
  // Each page's paragraphs against what ff holds: bytes the code page leaves undefined and NUL
  // become "?", whether the page is Windows-1252 or UTF-8; the letters it has are kept.
  struct Case {
    const char* name;
    std::string page;
    std::vector<std::string> kept;
  };
  const std::string nul(1, '\0');
  const std::vector<Case> cases = {
      {"windows-1252",
       "<p>caf\xe9 \x80" "5</p>\n<p>a\x81" "b\x8D" "c\x8F" "d\x90" "e\x9D" "f</p>\n<p>x" + nul + "y</p>\n",
       {"caf\xe9 \x80" "5", "a?b?c?d?e?f", "x?y"}},
      {"utf-8 declared",
       "<meta charset=\"utf-8\">\n<p>caf\xc3\xa9 \xe2\x82\xac" "5</p>\n<p>a\xc2\x81" "b\xc2\x9d" "c</p>\n"
       "<p>x" + nul + "y \xe4\xb8\x80</p>\n",
       {"caf\xe9 \x80" "5", "a?b?c", "x?y ?"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(f, tshtmlproc, c.page), c.kept) << c.name;
    f.session.close("ff");  // python3-dbf reads the file as it stands on disk
    if (auto read = testing::python_dbf_texts(f.lib.path("ff.dbf"), "partext")) EXPECT_EQ(*read, c.kept) << c.name;
  }
}

TEST_F(Processors, ReopensASharedFfForExclusiveUseWithItsTag) {
  // createff leaves ff open shared, as the start does.
  EXPECT_EQ(f.session.area("ff").table().mode(), xbase::OpenMode::Shared);
  run(f, tshtmlproc, document_page("T", labels(1)));
  xbase::WorkArea& ff = f.session.area("ff");
  EXPECT_EQ(ff.table().mode(), xbase::OpenMode::Exclusive);
  EXPECT_TRUE(ff.table().has_tag("par"));
  EXPECT_EQ(ff.order(), "");
}

}  // namespace
}  // namespace tessarine::import
