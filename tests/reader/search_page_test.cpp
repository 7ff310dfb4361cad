// The results page: the search's result table rendered through the library's own template, with
// the snippet functions registered for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/page_engine.h"
#include "platform/ui.h"
#include "support/scripted_ui.h"
#include "platform/variables.h"
#include "reader/search.h"
#include "reader/snippets.h"
#include "support/fixture.h"
#include "support/page_text.h"
#include "xbase/session.h"

namespace tessarine::reader {
namespace {

using xbase::Value;

using support::count_of;

// The paragraphs given searched for "grace" and the result table rendered through the library's
// results template.
platform::PageResult results_page(const std::vector<std::vector<Value>>& paragraphs) {
  support::TempLibrary lib;
  lib.table("linkpar",
            {{"linkparid", 'N', 10}, {"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"personid", 'N', 10},
             {"partext", 'M'}, {"book", 'C', 20}, {"chapter", 'N', 5}, {"verse", 'N', 5}, {"bookseq", 'N', 10}},
            paragraphs);
  xbase::Session session(lib.folder());
  session.set_hide_deleted(true);
  support::ScriptedUi ui;
  ui.answer_by_default();
  platform::Variables vars;
  SearchContext ctx{session, ui, vars, nullptr};
  if (!writings_search(ctx, "grace", "", WritingsBoxes{}, 'S', 0, 0, false)) return {false, {}, "the search failed"};

  platform::PageEngine engine;
  engine.set_session(&session);
  engine.set_public(&vars);
  register_snippets(engine);
  const std::string tpl = support::library_file("searchall.pgt");
  if (tpl.empty()) return {false, {}, "searchall.pgt cannot be read"};
  return engine.render(tpl, "searchall.pgt");
}

TEST(SearchResultsPage, ShowsEverySnippetWithItsReadMoreLink) {
  platform::PageResult page = results_page(
      {{Value(743480), Value(1), Value(1), Value(1), Value("By grace you are saved & kept."), Value("Ephesians"),
        Value(2), Value(8), Value(49)},
       {Value(12), Value(2), Value(2), Value(2), Value("Grace <b>abounds</b>."), Value("CCC"), Value(0), Value(0),
        Value(3)},
       {Value(13), Value(2), Value(2), Value(2), Value("Nothing here."), Value("CCC"), Value(0), Value(0), Value(3)}});
  ASSERT_TRUE(page.ok) << page.error;

  EXPECT_EQ(count_of(page.html, ">Read More</a>"), 2u);
  // In result order: the catechism paragraph (bookseq 3) before the verse (bookseq 49).
  const std::size_t first = page.html.find("lnkx://LinkparID/12\""), second = page.html.find("lnkx://LinkparID/743480\"");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_NE(page.html.find("<font color=\"#FF0000\" >Grace</font> &lt;b&gt;abounds&lt;/b&gt;."), std::string::npos);
  EXPECT_NE(page.html.find("saved &amp; kept."), std::string::npos);
  EXPECT_NE(page.html.find("Ephesians 2:8"), std::string::npos);
  EXPECT_NE(page.html.find("Searched for <b>grace</b></p>"), std::string::npos);
}

// The page lays its results out in runs past the first hundred: each result must still come
// once, in order, with every run closed, whichever side of a run's edge the count falls.
TEST(SearchResultsPage, EveryResultOnceInOrderAcrossTheRuns) {
  for (int n : {1, 100, 101, 200, 250}) {
    SCOPED_TRACE(n);
    std::vector<std::vector<Value>> rows;
    for (int i = 1; i <= n; ++i)
      rows.push_back({Value(1000 + i), Value(1), Value(1), Value(1), Value("grace " + std::to_string(i)),
                      Value("Ephesians"), Value(2), Value(i), Value(i)});
    platform::PageResult page = results_page(rows);
    ASSERT_TRUE(page.ok) << page.error;

    EXPECT_EQ(count_of(page.html, "<div class=\"result\">"), static_cast<std::size_t>(n));
    EXPECT_EQ(count_of(page.html, "<div class=\"run\">"), static_cast<std::size_t>(n > 100 ? (n - 1) / 100 : 0));
    EXPECT_EQ(count_of(page.html, "<div"), count_of(page.html, "</div>"));
    std::size_t at = 0;
    for (int i = 1; i <= n; ++i) {
      const std::string link = "lnkx://LinkparID/" + std::to_string(1000 + i) + "\"";
      const std::size_t next = page.html.find(link, at);
      ASSERT_NE(next, std::string::npos) << link;
      EXPECT_EQ(page.html.find(link, next + 1), std::string::npos) << link;
      at = next;
    }
  }
}

}  // namespace
}  // namespace tessarine::reader
