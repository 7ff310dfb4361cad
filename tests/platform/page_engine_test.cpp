/*
 * Renders small templates, text with Lua code in tags, and compares the HTML or the error that
 * comes back. The fixture builds a library with two tables, opens them in a session and hands the
 * engine pointers to that session and to two sets of variables, so what a test or a registered
 * function changes later is seen by the page. The tests go from output and name look-up to error
 * lines, the closed-off parts of Lua, and limits on steps, memory and page size. The last ones
 * cover the separate convert and run steps, merging, and the text helpers, which need no session.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/page_engine.h"
#include "support/fixture.h"
#include "xbase/session.h"

namespace tessarine::platform {
namespace {

using xbase::Value;

std::string read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class PageEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Character fields come back padded to their width: "Chapter 1" has 9 characters in a field of
    // 12, hence the three blanks in later expectations.
    lib.table("sections", {{"sectionid", 'N', 10}, {"subtitle1", 'C', 12}, {"notes", 'M'}},
              {{7, "Chapter 1", "a memo\r\nwith two lines"}});
    // The books run 1, 2, 1, so a filter and a walk that stops at the first mismatch give
    // different rows.
    lib.table("linkpar2", {{"linkparid", 'N', 10}, {"book", 'N', 3}, {"partext", 'C', 30}},
              {{1, 1, "In the beginning"}, {2, 2, "Now these are <names>"}, {3, 1, "And God said"}});
    // Opened after the tables are written, as use() needs them in the folder.
    session = std::make_unique<xbase::Session>(lib.folder());
    session->use("sections");
    session->use("linkpar2");
    engine.set_session(session.get());
    engine.set_public(&publics);
    engine.set_private(&privates);
  }

  // The name given here is the one that error messages put before the line number.
  PageResult render(std::string_view text) { return engine.render(text, "t.pgt"); }

  // Members are destroyed in reverse order, so the engine goes before the variables, session and
  // folder that it works with.
  support::TempLibrary lib;
  std::unique_ptr<xbase::Session> session;
  Variables publics, privates;
  PageEngine engine;
};

TEST_F(PageEngineTest, EscapesValuesAndInsertsFragmentsAsTheyAre) {
  privates.set("mtitle", Value("Tom & \"Jerry\" <b>"));
  privates.set("pcChapterList", Value("<ul><li>1</li></ul>"));
  // The same variable is inserted twice: the dash tag puts it in as it is, the equals tag escapes
  // it. The second spelling is in lower case, as names ignore case.
  auto r = render("<h1><%= mtitle %></h1>\n<%- pcChapterList %><%= pcchapterlist %>");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.html,
            "<h1>Tom &amp; &quot;Jerry&quot; &lt;b&gt;</h1>\n<ul><li>1</li></ul>&lt;ul&gt;&lt;li&gt;1&lt;/li&gt;&lt;/ul&gt;");
}

TEST_F(PageEngineTest, TextOutsideTagsIsKeptByteForByte) {
  // Holds what would break if the text were pasted carelessly into Lua source: quotes, a
  // backslash, closing brackets, a spelled-out \n, a CR LF pair, which Lua's long strings turn
  // into one newline, and bytes that are not UTF-8.
  std::string text = "quote \" backslash \\ tab\t cr\r\n high \x93\xe9\x94 \"]]\" \\n end";
  auto r = render(text);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.html, text);
}

TEST_F(PageEngineTest, NamesResolvePageVariablesFirstThenPublicThenTablesThenFunctions) {
  publics.set("imgpath", Value("/lib/images/"));
  publics.set("lcSectionid", Value("public"));
  // The same name exists in both sets with different values; the 7 in the output shows that the
  // private one wins.
  privates.set("lcSectionid", Value(7));
  // Returns two values, and the template receives both, as from a Lua function with several
  // results.
  engine.register_function("getcap", [](const PageEngine::Values& a) {
    return PageEngine::Values{Value("caption of " + a.at(0).text()), Value(2)};
  });
  auto r = render(
      "<%= LCSECTIONID %>|<%= imgpath %>|[<%= sections.subtitle1 %>]|<%= sections.sectionid + 1 %>|"
      "<% local c, n = GetCap(sections.sectionid) %><%= c %>,<%= n %>|<%= sections.notes %>");
  ASSERT_TRUE(r.ok) << r.error;
  // The field keeps its padding, and the number stays a number: 7 + 1 prints as 8.
  EXPECT_EQ(r.html, "7|/lib/images/|[Chapter 1   ]|8|caption of 7,2|a memo\r\nwith two lines");
}

TEST_F(PageEngineTest, WalksATableFromItsFirstRowOptionallyFiltered) {
  // Puts the table on its last row, so a walk that began at the current row would miss the first
  // two.
  session->select("linkpar2").go_bottom();
  const char* tpl =
      "<% for _ in rows('linkpar2') do %><li><%= trim(linkpar2.partext) %></li><% end %>\n"
      "<% for _ in rows('linkpar2', function() return linkpar2.book == 1 end) do %><%= linkpar2.linkparid %>;<% end %>";
  auto r = render(tpl);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.html, "<li>In the beginning</li><li>Now these are &lt;names&gt;</li><li>And God said</li>\n1;3;");

  session->select("linkpar2").go_top();
  r = render("<% for _ in rows_while('linkpar2', function() return linkpar2.book == 1 end) do %>"
             "<%= linkpar2.linkparid %><% end %>");
  ASSERT_TRUE(r.ok) << r.error;
  // Row 2 has book 2 and ends the walk, so row 3 is not reached although it would pass. The
  // filtered rows() above skips row 2 and goes on, giving 1 and 3.
  EXPECT_EQ(r.html, "1");
}

// A page reads its tables and functions by name at every use, so what a look-up function
// changes while the page runs shows in what follows it.
TEST_F(PageEngineTest, NamesAreLookedUpAgainAtEveryUse) {
  engine.register_function("getcap", [](const PageEngine::Values&) { return PageEngine::Values{Value("first")}; });
  engine.register_function("change", [this](const PageEngine::Values&) {
    // Replaces the table under the same name while the page is running: closed, written anew with
    // a narrower field, then opened again. A page that held on to the old table or field layout
    // would not show "other ", padded to 6.
    session->close("sections");
    lib.table("sections", {{"subtitle1", 'C', 6}}, {{"other"}});
    session->use("sections");
    engine.register_function("getcap", [](const PageEngine::Values&) { return PageEngine::Values{Value("second")}; });
    return PageEngine::Values{};
  });
  engine.register_function("shadow", [this](const PageEngine::Values&) {
    // Page variables are looked up before tables, so from here on the name gives the variable. The
    // call stands last in the template because the earlier tags still need the table.
    privates.set("linkpar2", Value("a variable"));
    return PageEngine::Values{};
  });
  auto r = render(
      "<% for _ in rows('linkpar2') do %><%= linkpar2.linkparid %>,<%= Linkpar2.book %>;<% end %>"
      "[<%= sections.subtitle1 %>|<%= getcap() %>]<% change() %>[<%= sections.subtitle1 %>|<%= getcap() %>]"
      "<% shadow() %><%= linkpar2 %>");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.html, "1,1;2,2;3,1;[Chapter 1   |first][other |second]a variable");
}

TEST_F(PageEngineTest, ErrorsNameTheTemplateAndItsLine) {
  struct Case {
    const char* tpl;
    const char* expected;
  };
  // The tags stand on different lines, so a position that was fixed or counted from the generated
  // code's start would not match throughout.
  const Case cases[] = {
      {"line 1\nline 2\n<%= nosuch.field %>", "t.pgt:3:"},                      // run time
      {"a\n<% if then %>", "t.pgt:2:"},                                        // syntax
      {"<% -- a comment %>\n<%= sections.nofield %>", "t.pgt:2:"},             // a look-up in C++
      {"\n\n\n<% for _ in rows('closedtable') do end %>", "t.pgt:4:"},         // inside a walk
      {"<%= sections %>", "t.pgt:1:"},                                         // a table is not a value
      {"<% error('stop here') %>", "t.pgt:1: stop here"},
      {"<%= sections.subtitle1 .. nothing %>", "t.pgt:1:"},
  };
  // One engine takes all the cases in turn, so an error in one page must not spoil the next.
  for (const auto& c : cases) {
    auto r = render(c.tpl);
    EXPECT_FALSE(r.ok) << c.tpl;
    EXPECT_NE(r.error.find(c.expected), std::string::npos) << c.tpl << " gave " << r.error;
  }
  engine.register_function("searchc", [](const PageEngine::Values&) -> PageEngine::Values {
    // A C++ exception from a registered function has to arrive as a page error with the template's
    // line, not pass through the Lua calls to the caller.
    throw std::runtime_error("search failed");
  });
  auto r = render("\n<%= searchc('x') %>");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("t.pgt:2: search failed"), std::string::npos) << r.error;
}

TEST_F(PageEngineTest, TemplatesCannotReachFilesProgramsOrOtherCode) {
  // Appears only if one of the attempts manages to write or to run a command, so it is looked for
  // once, after all of them.
  auto marker = lib.folder() / "made.txt";
  const std::string m = marker.string();
  // The attempts go through the system, file, loading, package and debug functions. The last
  // spells the library in capitals, since a look-up that ignores case could otherwise open a
  // second way in.
  const std::string attempts[] = {
      "<% os.execute('touch " + m + "') %>",
      "<% io.open('" + m + "', 'w'):write('x') %>",
      "<% require('os').execute('touch " + m + "') %>",
      "<% load(\"os.execute('touch " + m + "')\")() %>",
      "<% dofile('" + m + "') %>",
      "<% loadfile('" + m + "') %>",
      "<% package.loadlib('libc.so.6', 'system') %>",
      "<% debug.getregistry() %>",
      "<% string.dump(function() end) %>",
      "<% OS.execute('touch " + m + "') %>",
  };
  for (const auto& tpl : attempts) {
    auto r = render(tpl);
    EXPECT_FALSE(r.ok) << tpl;
    EXPECT_FALSE(r.error.empty()) << tpl;
  }
  EXPECT_FALSE(std::filesystem::exists(marker));
  // A page cannot change a table either.
  auto r = render("<% sections.subtitle1 = 'x' %>");
  EXPECT_FALSE(r.ok);
  // Reads the row through the session, not the page, to see that the refused assignment left the
  // stored value as it was.
  EXPECT_EQ(session->select("sections").str("subtitle1"), "Chapter 1   ");
}

// A template that never ends or grows without end is stopped with an error naming its line, on
// every road, and the engine goes on with the next page.
TEST_F(PageEngineTest, RunawayTemplatesAreStoppedAtTheirLine) {
  // The window's own limits.
  auto r = render("top\n<% while true do end %>");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("t.pgt:2: the page was stopped after"), std::string::npos) << r.error;
  r = render("a\n<% local t = {} %>\n<% while true do t[#t + 1] = string.rep('x', 1000) .. #t end %>");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("t.pgt:3: the page was stopped when its script used more than 256 MB"), std::string::npos)
      << r.error;
  // An ordinary page after two stopped ones: neither the spent steps nor the used memory is
  // carried over.
  r = render("<% for _ in rows('linkpar2') do %><%= linkpar2.linkparid %>,<% end %>");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.html, "1,2,3,");
  // A pattern that backtracks without end inside one call, where no instruction is counted.
  r = render("x\n<%= (string.rep('a', 30) .. 'b'):find(('a*'):rep(20) .. 'c') %>");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("t.pgt:2: the page was stopped after 200000000 steps"), std::string::npos) << r.error;

  // Smaller limits stop the same kinds of runaway sooner.
  engine.set_limits({.steps = 1'000'000, .memory = 4u << 20, .page = 1u << 20});
  struct Case {
    std::string tpl;
    const char* expected;
  };
  // The messages repeat the limits just set: 4u << 20 bytes is 4 MB and 1u << 20 is 1 MB. A string
  // of 1 << 30 bytes asks for 1 GB at once, while s .. s doubles from one byte and gets there in
  // about 22 rounds. The page case adds 1000 bytes a round and passes 1 MB after about 1,049.
  const Case cases[] = {
      {"\n<% local n = 0 %>\n<% while true do n = n + 1 end %>", "t.pgt:3: the page was stopped after 1000000 steps"},
      // A pcall cannot catch the stop and go on.
      {"<% while true do pcall(function() while true do end end) end %>", "t.pgt:1: the page was stopped after"},
      {"<% for _ in rows('linkpar2') do while true do end end %>", "t.pgt:1: the page was stopped after"},
      {"<% local s = 'x' %>\n<% while true do s = s .. s end %>", "t.pgt:2: the page was stopped when its script"},
      {"\n<%= string.rep('x', 1 << 30) %>", "t.pgt:2: the page was stopped when its script used more than 4 MB"},
      {"<% while true do pcall(string.rep, 'x', 1 << 30) end %>", "t.pgt:1: the page was stopped when its script"},
      {"<% local s = string.rep('x', 1000) %>\n<% while true do %><%- s %><% end %>",
       "t.pgt:2: the page was stopped when it grew past 1 MB"},
      // Backtracking patterns, by every function that matches, even under a pcall.
      {"<% local s, p = string.rep('a', 30) .. 'b', ('a*'):rep(20) .. 'c' %>\n<% local m = s:match(p) %>",
       "t.pgt:2: the page was stopped after 1000000 steps"},
      {"<% local s, p = string.rep('a', 30) .. 'b', ('a*'):rep(20) .. 'c' %>\n\n<% for m in s:gmatch(p) do end %>",
       "t.pgt:3: the page was stopped after 1000000 steps"},
      {"<% local s, p = string.rep('a', 30) .. 'b', ('a*'):rep(20) .. 'c' %>\n<%= string.gsub(s, p, 'x') %>",
       "t.pgt:2: the page was stopped after 1000000 steps"},
      {"<% local s, p = string.rep('a', 30) .. 'b', ('a*'):rep(20) .. 'c' %>\n<% while true do pcall(string.find, s, p) end %>",
       "t.pgt:2: the page was stopped after 1000000 steps"},
      // Matches that are each quick, but many: the steps of all of them count.
      {"<% local s = string.rep('ab', 5000) %>\n<% while true do s:gsub('%w', '%0') end %>",
       "t.pgt:2: the page was stopped after 1000000 steps"},
  };
  for (const auto& c : cases) {
    r = render(c.tpl);
    EXPECT_FALSE(r.ok) << c.tpl;
    EXPECT_NE(r.error.find(c.expected), std::string::npos) << c.tpl << " gave " << r.error;
    // A stopped page gives no partial output, even when much of it had already been produced.
    EXPECT_TRUE(r.html.empty()) << c.tpl;
  }
  for (const char* expr : {"(function() while true do end end)()", "string.rep('x', 1 << 30)",
                           "(string.rep('a', 30) .. 'b'):match(('a*'):rep(20) .. 'c')"}) {
    auto m = engine.merge(std::string("a\n<% ") + expr + " %>", "m.pgt");
    EXPECT_FALSE(m.ok) << expr;
    EXPECT_NE(m.error.find("m.pgt:2: the page was stopped"), std::string::npos) << m.error;
    auto e = engine.evaluate(expr, "x");
    EXPECT_NE(e.error.find("x:1: the page was stopped"), std::string::npos) << e.error;
  }
  // The small limits still apply, so this shows that a modest page fits within them and that its
  // counts start afresh after all the stopped ones.
  EXPECT_TRUE(render("<% for i = 1, 1000 do end %><%- string.rep('x', 1000) %>").ok);
}

TEST_F(PageEngineTest, ConvertedCodeKeepsTemplateLinesAndReplacesTheLastCodeFile) {
  std::string code = engine.convert_to_file("one\n<% local x = 1 %>\n<%= x %>", lib.folder());
  // Two newlines in the template and two in the code: converting keeps them one for one, which
  // lets a line number from Lua be used directly as the template's.
  EXPECT_EQ(std::count(code.begin(), code.end(), '\n'), 2);
  EXPECT_EQ(read(lib.folder() / PageEngine::kCodeFile), code);
  // The second conversion must replace the file whole, leaving nothing of the longer first one.
  engine.convert_to_file("two", lib.folder());
  EXPECT_EQ(read(lib.folder() / PageEngine::kCodeFile), PageEngine::convert("two"));
  auto r = engine.run(code, "t.pgt");
  ASSERT_TRUE(r.ok) << r.error;
  // The code tag gives no text but the newline after it stays, hence the empty line. What runs is
  // the string kept from the first conversion, not the file, which now holds the second.
  EXPECT_EQ(r.html, "one\n\n1");
}

TEST_F(PageEngineTest, MergeEvaluatesEachTagOnce) {
  // The value itself contains a tag. It must come out untouched, since merged text is not searched
  // again, although mTOC has a value.
  privates.set("pcHistoryList", Value("<li>holds <% mTOC %> literally</li>"));
  privates.set("mTOC", Value("TOC"));
  auto r = engine.merge("<%=mTOC%>/<% mTOC %>/<%= pcHistoryList %>/<%=alltrim(sections.subtitle1)%>", "history.pgt");
  ASSERT_TRUE(r.ok) << r.error;
  // Merging treats a tag with or without the equals sign alike and does not escape: the list item
  // keeps its angle brackets.
  EXPECT_EQ(r.html, "TOC/TOC/<li>holds <% mTOC %> literally</li>/Chapter 1");

  // A tag that is not closed is no error here; it stays in the output as plain text.
  r = engine.merge("<p>5 <% 3 %></p><% unfinished", "m.pgt");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.html, "<p>5 3</p><% unfinished");

  r = engine.merge("a\nb\n<%= nosuch.x %>", "m.pgt");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("m.pgt:3:"), std::string::npos) << r.error;
  // The road through merge is closed to the system library as well.
  r = engine.merge("<% os.execute('true') %>", "m.pgt");
  EXPECT_FALSE(r.ok);
}

TEST(PageHelpers, EncodingTrimmingAndBetween) {
  // Encoding works byte by byte, so 0x93 becomes %93 without any conversion, and a blank becomes
  // %20, not a plus.
  EXPECT_EQ(url_encode("St. John 3:16 & \x93you\x94"), "St.%20John%203%3A16%20%26%20%93you%94");
  for (const char* s : {"", "a b/c?d=e&f", "100%", "\x93\xe9\x94", "+plus+"}) EXPECT_EQ(url_decode(url_encode(s)), s);
  // Escapes that are malformed or cut off by the end are left as they stand.
  EXPECT_EQ(url_decode("a%2Fb%zz%4"), "a/b%zz%4");
  // A plus is not read as a blank, which matches the encoder.
  EXPECT_EQ(url_decode("a+b"), "a+b");
  EXPECT_EQ(text_between("<a>1</a><a>2</a>", "<a>", "</a>"), "1");
  // Occurrences are counted from 1. One that does not exist, or has no closing mark, gives an
  // empty string, while an empty closing mark means up to the end.
  EXPECT_EQ(text_between("<a>1</a><a>2</a>", "<a>", "</a>", 2), "2");
  EXPECT_EQ(text_between("<a>1</a>", "<a>", "</a>", 3), "");
  EXPECT_EQ(text_between("<a>1", "<a>", "</a>"), "");
  EXPECT_EQ(text_between("key=value", "=", ""), "value");
  EXPECT_EQ(number_text(5), "5");
  EXPECT_EQ(number_text(-2.5), "-2.5");

  // A bare engine, with no session or variables set: the helpers must work without them.
  PageEngine engine;
  auto r = engine.render("<%= numtext(7.0) %>|<%= numtext('12abc') %>|<%= between('[x]', '[', ']') %>|"
                         "<%= urlencode('a b') %>|<%= urldecode('a%20b') %>|[<%= rtrim('  x  ') %>]|[<%= ltrim('  x  ') %>]",
                         "h.pgt");
  ASSERT_TRUE(r.ok) << r.error;
  // A whole number prints without decimals, and text counts up to its first non-digit, so "12abc"
  // gives 12. Each one-sided trim leaves the blanks at the other end.
  EXPECT_EQ(r.html, "7|12|x|a%20b|a b|[  x]|[x  ]");
}

}  // namespace
}  // namespace tessarine::platform
