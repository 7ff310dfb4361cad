// The fetchers against a loopback server that stands in for the publisher's site.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "import/converters.h"
#include "import/fetchers.h"
#include "import_fixture.h"
#include "platform/scratch.h"
#include "platform/sites.h"
#include "support/loopback_server.h"
#include "xbase/text.h"

namespace tessarine::import {
namespace {

namespace fs = std::filesystem;
using testing::ImportLibrary;

// Sorted because directory_iterator gives no fixed order. It throws for a folder that does not
// exist, so an empty result also proves that the folder is there.
std::vector<std::string> names(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class Fetchers : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::write_sites(f.lib.folder(), {{"publisher", server.prefix()}});
    server.page("/doc/page.htm", "<p>the page</p>");
    server.page("/doc/", "<p>the index</p>");
    server.page("/doc/page.htm?id=3", "<p>page three</p>");
  }
  support::LoopbackServer server;
  ImportLibrary f;
};

// Both the second and the third routine begin with tsv_nostra, and the earlier row wins. The
// folder takes the name that was asked for, not the longer routine name in the table.
TEST_F(Fetchers, DownloadStepFetchesTheWritingsPageIntoItsRoutinesFolder) {
  f.writings({{1, 10, "Other", "Y", "tsv_other", "https://publisher.example/doc/other.htm"},
              {2, 20, "Nostra", "Y", "TSV_NOSTRA_AETATE", "https://publisher.example/doc/page.htm"},
              {3, 30, "Second", "Y", "tsv_nostra2", "https://publisher.example/doc/"}});
  // The first routine in table order that begins with the name, in any case.
  std::string page = tsvatican2down(f.env, "tsv_nostra");
  fs::path expected = f.lib.folder() / "download" / "tsv_nostra" / "page.htm";
  EXPECT_EQ(page, expected.string());
  EXPECT_EQ(read_file(page), "<p>the page</p>");
  // The step leaves writings selected and standing on the row it found.
  EXPECT_EQ(f.session.selected(), "writings");
  EXPECT_EQ(f.session.area("writings").recno(), 2u);
  // The closing empty transient takes the download message away again.
  EXPECT_EQ(f.ui.transients(),
            (std::vector<std::string>{"Downloading https://publisher.example/doc/page.htm", ""}));
  EXPECT_TRUE(f.ui.messages().empty());

  // Folders made by an earlier run, in another case, are used again and named.
  f.ui.clear_record();
  // The name now fits only the third row, whose link ends in a slash, so the page is saved as
  // index.htm.
  std::string again = tsvq3_down(f.env, "TSV_Nostra2");
  EXPECT_EQ(again, (f.lib.folder() / "download" / "TSV_Nostra2" / "index.htm").string());
  EXPECT_EQ(read_file(again), "<p>the index</p>");
  EXPECT_EQ(f.ui.transients().front(), "\"" + (f.lib.folder() / "download").string() + "\" exists");
}

TEST_F(Fetchers, DownloadStepStopsWithAMessageAndReturnsNothing) {
  f.writings({{1, 10, "A", "Y", "tsv_a", "https://publisher.example/doc/page.htm"},
              {2, 10, "Gone", "Y", "tsv_gone", "https://publisher.example/doc/gone.htm"},
              {3, 10, "Local", "Y", "tsv_file", "file:///etc/hostname"},
              {4, 10, "Cut", "Y", "tsv_cut", "https://publisher.example/doc/cut.htm"}});
  server.cut("/doc/cut.htm", "<p>part of a page");
  struct Case {
    const char* name;
    std::string message;
  };
  const Case cases[] = {
      {"nosuch", "nosuch not found"},
      {"", " not found"},  // an empty name would match every routine
      {"../tsv_a", "../tsv_a not found"},
      // Named as really fetched, with the cause.
      {"tsv_gone", server.url("/doc/gone.htm") + " could not be downloaded: 404 Not Found"},
      {"tsv_file", "file:///etc/hostname could not be downloaded: only http and https addresses are fetched"},
      {"tsv_cut", server.url("/doc/cut.htm") + " could not be downloaded: the transfer was cut short"},
  };
  // An older copy of a page that now fails stays where it was, but is not handed on.
  fs::create_directories(f.lib.folder() / "download" / "tsv_gone");
  f.lib.file("download/tsv_gone/gone.htm", "<p>old</p>");
  for (const auto& c : cases) {
    f.ui.clear_record();
    EXPECT_EQ(tcenc2down(f.env, c.name), "") << c.name;
    EXPECT_EQ(f.ui.messages(), std::vector<std::string>{c.message}) << c.name;
  }
  EXPECT_EQ(names(f.lib.folder() / "download"), (std::vector<std::string>{"tsv_cut", "tsv_file", "tsv_gone"}));
  EXPECT_EQ(names(f.lib.folder() / "download" / "tsv_gone"), std::vector<std::string>{"gone.htm"});
  EXPECT_EQ(read_file(f.lib.folder() / "download" / "tsv_gone" / "gone.htm"), "<p>old</p>");
  EXPECT_TRUE(names(f.lib.folder() / "download" / "tsv_cut").empty());
  EXPECT_TRUE(names(f.lib.folder() / "download" / "tsv_file").empty());
}

// A page that another host sends is taken, and that host is named: in the transient message
// when it arrives, in the message when it fails.
TEST_F(Fetchers, ARedirectToAnotherHostIsFollowedAndNamed) {
  const std::string other = "http://localhost:" + server.prefix().substr(server.prefix().rfind(':') + 1);
  server.page("/new/page.htm", "<p>moved</p>");
  server.redirect("/doc/moved.htm", other + "/new/page.htm");
  server.redirect("/doc/moved-gone.htm", other + "/new/gone.htm");
  server.redirect("/doc/same-host.htm", "/new/page.htm");
  f.writings({{1, 10, "A", "Y", "tsv_moved", "https://publisher.example/doc/moved.htm"},
              {2, 10, "B", "Y", "tsv_gone", "https://publisher.example/doc/moved-gone.htm"},
              {3, 10, "C", "Y", "tsv_same", "https://publisher.example/doc/same-host.htm"}});
  std::string page = tcenc2down(f.env, "tsv_moved");
  EXPECT_EQ(read_file(page), "<p>moved</p>");
  EXPECT_EQ(f.ui.transients().back(), server.url("/doc/moved.htm") + " came from " + other + "/new/page.htm");

  f.ui.clear_record();
  EXPECT_EQ(tcenc2down(f.env, "tsv_gone"), "");
  EXPECT_EQ(f.ui.messages(), std::vector<std::string>{server.url("/doc/moved-gone.htm") +
                                                      " could not be downloaded (redirected to " + other +
                                                      "/new/gone.htm): 404 Not Found"});

  // Within the one host a redirect is the site's own business.
  f.ui.clear_record();
  EXPECT_NE(tcenc2down(f.env, "tsv_same"), "");
  EXPECT_EQ(f.ui.transients().back(), "");
}

// The name is what follows the last slash of the trimmed link, without query or fragment, or
// index.htm when nothing is left. Other characters, such as a backslash, a percent sign or a
// space, become underscores, and so does a leading dot: ..%2F..%2Fprefs.dbf gives
// _._2F.._2Fprefs.dbf, and a bare .. gives _. followed by nothing that could climb a folder.
TEST(PageFileName, StaysInsideTheFolder) {
  struct Case {
    const char* link;
    const char* name;
  };
  const Case cases[] = {
      {"https://h.example/doc/page.htm", "page.htm"},
      {"  https://h.example/doc/page.htm  ", "page.htm"},
      {"https://h.example/doc/page.htm?id=3#p2", "page.htm"},
      {"https://h.example/doc/", "index.htm"},
      {"https://h.example", "index.htm"},
      {"page.htm", "page.htm"},
      {"https://h.example/a/..%2F..%2Fprefs.dbf", "_._2F.._2Fprefs.dbf"},
      {"https://h.example/a\\..\\b.htm", "a_.._b.htm"},
      {"https://h.example/..", "_."},
      {"https://h.example/my page.htm", "my_page.htm"},
  };
  for (const auto& c : cases) EXPECT_EQ(page_file_name(c.link), c.name) << c.link;
}

TEST_F(Fetchers, SiteAddressesGoToTheConfiguredPrefix) {
  EXPECT_EQ(site_address(f.env, "https://publisher.example/doc/page.htm"), server.url("/doc/page.htm"));
  EXPECT_EQ(site_address(f.env, "HTTPS://Publisher.Example/x"), server.url("/x"));
  // The whole host has to match, in any case of letters. A host that merely begins with the site's
  // name is left as it is.
  EXPECT_EQ(site_address(f.env, "https://publisher.example.org/x"), "https://publisher.example.org/x");
  EXPECT_EQ(site_address(f.env, "https://catechism.example/x"), "https://catechism.example/x");  // its default
  EXPECT_EQ(site_address(f.env, "http://other.org/x"), "http://other.org/x");
}

TEST_F(Fetchers, ShownPartOfAnAddress) {
  platform::write_sites(f.lib.folder(), {{"publisher", "https://www.publisher.va"}});
  struct Case {
    const char* address;
    const char* shown;
  };
  const Case cases[] = {
      {"http://www.publisher.VA/x/y.htm", "www.publisher.va"},
      {"http://abc.ORG/x/y", "http://abc.ORG/"},
      {"http://a.net/b.com/c", "http://a.net/b.com/"},  // .COM wins over an earlier .NET
      {"http://a.edu", "http://a.edu"},
      {"ftp://nothing-here-at-all/x", "ftp://nothing-here-a"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown_address(f.env, c.address), c.shown) << c.address;

  // A publisher by number has no domain: its own host is shown for its addresses, and another
  // address by number shows its host, not the publisher's.
  platform::write_sites(f.lib.folder(), {{"publisher", "http://192.0.2.1:8080"}});
  const Case by_number[] = {
      {"http://192.0.2.1:8080/canon/p1.htm", "192.0.2.1:8080"},
      {"http://10.0.0.1/page.htm", "10.0.0.1"},
      {"http://abc.ORG/x/y", "http://abc.ORG/"},
  };
  for (const auto& c : by_number) EXPECT_EQ(shown_address(f.env, c.address), c.shown) << c.address;
}

TEST_F(Fetchers, DownurlFetchesOnlyWhatItHasNotJustFetched) {
  // The variable belongs to the whole process, so its value is kept and put back at the end. An
  // empty value is treated as unset.
  const std::string own_scratch = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
  // Has to come before scratch_file is asked for a path, so that the scratch page lies inside this
  // test's library, at run/tessarine/temp.htm.
  setenv("XDG_RUNTIME_DIR", (f.lib.folder() / "run").c_str(), 1);
  fs::path scratch = platform::scratch_file("c:\\temp.htm");
  fs::path target = f.lib.path("got.htm");
  std::string page = "https://publisher.example/doc/page.htm";
  auto fetches = [&] { return server.requests().size(); };

  // The starting value is the beginning of no address used here, so the first call has to fetch.
  // From then on mcache holds the last address asked for.
  EXPECT_EQ(f.state.vars.str("mcache"), "X");
  downurl(f.env, page, target);
  EXPECT_EQ(fetches(), 1u);
  EXPECT_EQ(read_file(target), "<p>the page</p>");
  EXPECT_EQ(f.state.vars.str("mcache"), page);
  EXPECT_EQ(f.ui.transients().front(), "Downloading from... " + server.prefix().substr(7));

  // The same address again, and one that the last begins with: nothing is fetched and the
  // scratch page stays.
  f.lib.file("run/tessarine/temp.htm", "scratch");
  downurl(f.env, page, target);
  // The comparison runs one way: this address is a beginning of the one in mcache, so it counts as
  // already fetched. The longer address further down is not, and is fetched.
  downurl(f.env, "https://publisher.example/doc/page", target);
  EXPECT_EQ(fetches(), 1u);
  EXPECT_TRUE(fs::exists(scratch));

  // A longer address is fetched, deleting the scratch page.
  downurl(f.env, page + "?id=3", target);
  EXPECT_EQ(fetches(), 2u);
  EXPECT_EQ(read_file(target), "<p>page three</p>");
  EXPECT_FALSE(fs::exists(scratch));

  // The same address into another file, and a retry after a failure, fetch again.
  downurl(f.env, page + "?id=3", f.lib.path("other.htm"));
  EXPECT_EQ(fetches(), 3u);
  EXPECT_EQ(read_file(f.lib.path("other.htm")), "<p>page three</p>");
  std::string gone = "https://publisher.example/doc/gone.htm";
  downurl(f.env, gone, target);
  downurl(f.env, gone, target);
  // Both calls reached the server, although mcache already held the address at the second one: a
  // failed fetch does not count as just fetched.
  EXPECT_EQ(fetches(), 5u);
  EXPECT_EQ(f.state.vars.str("mcache"), gone);
  EXPECT_EQ(read_file(target), "<p>page three</p>");  // the failed fetches left it alone
  // The checks above are all EXPECT, which do not leave the test, so a failed one still gets the
  // variable restored.
  if (own_scratch.empty())
    unsetenv("XDG_RUNTIME_DIR");
  else
    setenv("XDG_RUNTIME_DIR", own_scratch.c_str(), 1);
}

}  // namespace
}  // namespace tessarine::import
