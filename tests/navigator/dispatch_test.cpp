/*
 * Checks how a report code and its key end up as a tab: caption, rendered forms, links, messages
 * and the flag for a new tab. The Runreport tests build a NavigatorLibrary of their own, run a
 * code and then read the previewer and the scripted UI, so a deleted file or a changed preference
 * stays within one test. The other tests call the link parser, the key reader and the handler
 * table directly, with no library behind them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "navigator/report_dispatch.h"
#include "navigator_fixture.h"

namespace tessarine::navigator {
namespace {

using testing::NavigatorLibrary;

TEST(Runreport, MasterIndexListsTheMenuUnderMasterWithLinksIntoTheReports) {
  NavigatorLibrary n;
  const auto& tab = n.run(0);
  EXPECT_EQ(tab.caption, "Master");
  EXPECT_EQ(tab.document.forms, std::vector<std::string>{"masterindex"});
  EXPECT_NE(tab.document.html.find("Writers-Alpha"), std::string::npos);
  EXPECT_NE(tab.document.html.find("lnkx://report/24/24"), std::string::npos);
  // The fixture writes row 1 last and puts 1 and 30 in one group, so this is the order of
  // masterid, neither that of the table nor that of the groups.
  EXPECT_EQ(n.column("masterindex", "masterid"), (std::vector<std::string>{"1", "24", "26", "28", "30"}));
  EXPECT_EQ(n.previewer.toolbar_mode(), 2);
}

TEST(Runreport, UnknownCodeIsToldAndHandsOverAnEmptyDocumentWithoutCaption) {
  NavigatorLibrary n;
  const auto& tab = n.run(9999, "1");
  EXPECT_EQ(tab.caption, "");
  EXPECT_TRUE(tab.document.forms.empty());
  ASSERT_EQ(n.ui.messages().size(), 1u);
  EXPECT_NE(n.ui.messages()[0].find("9999"), std::string::npos);
}

TEST(Runreport, NewTabPreferenceChoosesBetweenANewTabAndReplacingTheCurrentOne) {
  NavigatorLibrary n;
  n.run(91, "1");
  n.state.set_newtab(true);
  n.run(91, "2");
  EXPECT_EQ(n.previewer.new_tab_flags(), (std::vector<bool>{false, true}));
}

TEST(Runreport, CodeZeroOpensANewPreviewerWhichIsShownModallyWhenNotOnShow) {
  NavigatorLibrary n;
  support::ScriptedPreviewer second;
  n.nav->new_previewer = [&second] { return &second; };
  // Called directly because run() returns the last tab of n.previewer, and that previewer must
  // stay empty here.
  runreport(*n.nav, 0, "", &n.previewer);
  EXPECT_EQ(second.creates(), 1);
  EXPECT_EQ(second.modal_shows(), 1);
  ASSERT_EQ(second.tabs().size(), 1u);
  EXPECT_EQ(second.tabs()[0].caption, "Master");
  EXPECT_TRUE(n.previewer.tabs().empty());
}

TEST(Runreport, AMissingFormIsToldAndTheNextFormStillRenders) {
  NavigatorLibrary n;
  std::filesystem::remove(n.lib.path("personindex.rpf"));
  const auto& tab = n.run(27, "24");
  EXPECT_EQ(tab.document.forms, std::vector<std::string>{"writerlist"});
  EXPECT_EQ(tab.caption, "Councils");
  ASSERT_FALSE(n.ui.transients().empty());
  EXPECT_NE(n.ui.transients().back().find("personindex.rpf"), std::string::npos);
}

TEST(Runreport, AFailingQueryIsToldAndThePreviewerStillGetsTheDocument) {
  NavigatorLibrary n;
  std::filesystem::remove(n.lib.path("tutor.dbf"));
  const auto& tab = n.run(567);
  EXPECT_TRUE(tab.document.forms.empty());
  ASSERT_EQ(n.ui.messages().size(), 1u);
  EXPECT_NE(n.ui.messages()[0].find("Report 567 failed"), std::string::npos);
}

TEST(ReportLinks, KeysRoundTripAsDataAndOtherAddressesAreNoReportLinks) {
  // A slash, a percent sign, quotes and trailing blanks must come back unchanged, so the key has
  // to be escaped in the address and may not be trimmed.
  for (std::string key : {"", "12", "Faith & 'hope' \"x\"/y%z", "Early Church        "}) {
    auto link = parse_report_link(report_link(92, key));
    ASSERT_TRUE(link) << key;
    EXPECT_EQ(link->code, 92);
    EXPECT_EQ(link->key, key);
  }
  for (const char* bad : {"http://report/1/2", "lnkx://report/", "lnkx://report/12a/3", "lnkx://SectionID/5"})
    EXPECT_FALSE(parse_report_link(bad)) << bad;
}

TEST(ReportKeys, AnIdIsTheKeysLeadingNumber) {
  // Leading blanks are skipped, a minus sign counts, reading stops at the first character that is
  // no digit, and a key without a leading number gives 0.
  const std::pair<const char*, long long> cases[] = {{"42", 42}, {"  7 ", 7}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"-3", -3}};
  for (const auto& [key, id] : cases) EXPECT_EQ(key_number(key), id) << key;
}

TEST(ReportTable, EveryOwnCodeHasAHandler) {
  const int codes[] = {0,   24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  37,  42,  43,  90,  91,
                       322, 329, 337, 338, 339, 341, 567, 660, 805, 1006, 4199, 100, 101, 102, 110, 120,
                       122, 170, 180, 200, 201, 210, 220, 229};
  for (int c : codes) EXPECT_TRUE(report_table().has(c)) << c;
  EXPECT_FALSE(report_table().has(9999));
}

}  // namespace
}  // namespace tessarine::navigator
