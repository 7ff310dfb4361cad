/*
 * Runs the start form against a scripted previewer, and reads the new-tab preference from a prefs
 * table into the public variables.
 */
#include <gtest/gtest.h>

#include "navigator/navigator_entry.h"
#include "navigator/start_form.h"
#include "navigator_fixture.h"

namespace tessarine::navigator {
namespace {

using testing::NavigatorLibrary;

TEST(StartForm, InitShowsTheMasterIndexInANewModalPreviewerAndGoesWhenItIsClosed) {
  NavigatorLibrary n;
  support::ScriptedPreviewer window;
  n.nav->new_previewer = [&window] { return &window; };
  StartForm form(*n.nav);
  bool open_while_shown = false;
  // This runs while the window is modal, so it sees whether the form is still unreleased then.
  window.on_modal([&](support::ScriptedPreviewer&) { open_while_shown = !form.released(); });
  form.init();
  EXPECT_TRUE(open_while_shown);
  EXPECT_TRUE(form.released());
  ASSERT_EQ(window.tabs().size(), 1u);
  EXPECT_EQ(window.tabs()[0].caption, "Master");
  EXPECT_EQ(window.modal_shows(), 1);
}

TEST(NavigatorEntry, TheNewTabPreferenceComesFromPrefsRowOne) {
  NavigatorLibrary n;
  // Row one means prefkey 1, not the first row stored: key 2 comes first with newtab false, yet
  // true is expected.
  n.lib.table("prefs", {{"prefkey", 'N', 5}, {"download", 'L'}, {"newtab", 'L'}}, {{2, false, false}, {1, false, true}});
  common::PublicState state;
  {
    xbase::Session s(n.lib.folder());
    common::Env env(s, n.ui, state);
    prepare_navigator_state(env);
    EXPECT_TRUE(state.vars.logical("mnewtab"));
  }
  // Without a prefkey 1 the variable must become false, although state still holds true from the
  // first part.
  n.lib.table("prefs", {{"prefkey", 'N', 5}, {"download", 'L'}, {"newtab", 'L'}}, {{2, false, true}});
  xbase::Session s2(n.lib.folder());
  common::Env env2(s2, n.ui, state);
  prepare_navigator_state(env2);
  EXPECT_FALSE(state.vars.logical("mnewtab"));
}

}  // namespace
}  // namespace tessarine::navigator
