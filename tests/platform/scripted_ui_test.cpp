#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/ui.h"
#include "support/scripted_browser.h"
#include "support/scripted_ui.h"

namespace tessarine {
namespace {

using platform::Answer;
using platform::Buttons;
using support::ScriptedUi;
using support::Shown;

TEST(MessageBoxCode, RuntimeSumsBecomeNamedValues) {
  // The sum is 276 and splits into three independent parts: 4 for Yes and No, 16 for the stop icon
  // and 256 for the second button.
  auto box = platform::message_box_from_code("Only show first 500?", 4 + 16 + 256, "Search");
  EXPECT_EQ(box.buttons, Buttons::YesNo);
  EXPECT_EQ(box.icon, platform::Icon::Stop);
  EXPECT_EQ(box.default_button, platform::DefaultButton::Second);
  EXPECT_EQ(box.title, "Search");
  auto plain = platform::message_box_from_code("Done", 0);
  EXPECT_EQ(plain.buttons, Buttons::Ok);
  EXPECT_EQ(plain.icon, platform::Icon::None);
  auto three = platform::message_box_from_code("Save?", 3 + 32 + 512);
  EXPECT_EQ(three.buttons, Buttons::YesNoCancel);
  EXPECT_EQ(three.icon, platform::Icon::Question);
  EXPECT_EQ(three.default_button, platform::DefaultButton::Third);
}

TEST(ScriptedUi, AnswersQuestionsInOrderAndRecordsEverythingShown) {
  ScriptedUi ui;
  ui.answers({Answer::No, Answer::Yes});
  ui.transient("One Moment...");
  EXPECT_EQ(ui.message("first?", "", Buttons::YesNo), Answer::No);
  EXPECT_EQ(ui.message("just so you know"), Answer::Ok);  // an OK box takes no answer
  // Gets the second queued answer, which shows that the OK box in between did not use it up.
  EXPECT_EQ(ui.message("second?", "", Buttons::YesNoCancel), Answer::Yes);
  ui.transient("");
  EXPECT_EQ(ui.answers_left(), 0u);
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"first?", "just so you know", "second?"}));
  EXPECT_EQ(ui.transients(), (std::vector<std::string>{"One Moment...", ""}));
  EXPECT_EQ(ui.transient_text(), "");
  // Messages and transient texts share one list in the order shown: one transient, three messages,
  // one transient.
  ASSERT_EQ(ui.shown().size(), 5u);
  EXPECT_EQ(ui.shown()[0].kind, Shown::Kind::Transient);
  EXPECT_EQ(ui.shown()[1].answer, Answer::No);
}

TEST(ScriptedUi, AnUnansweredQuestionFailsTheTestAndGetsItsDefault) {
  ScriptedUi ui;
  Answer a = Answer::Ok;
  // The macro catches the failure that the scripted interface raises, so this test still passes.
  // The variable starts as Ok, so No proves that the call returned the second button's answer.
  EXPECT_NONFATAL_FAILURE(a = ui.message("Would you like to restore them now?", "", Buttons::YesNo,
                                         platform::Icon::Question, platform::DefaultButton::Second),
                          "unanswered question");
  EXPECT_EQ(a, Answer::No);
}

TEST(ScriptedUi, DefaultAnswersTakeEachBoxsDefaultButtonWithoutFailing) {
  struct Case {
    int code;  // the runtime's sum of buttons and default
    Answer expected;
  } cases[] = {{0, Answer::Ok},        {4, Answer::Yes},           {4 + 256, Answer::No},
               {3, Answer::Yes},       {3 + 256, Answer::No},      {3 + 512, Answer::Cancel},
               {4 + 512, Answer::No}};  // a default past the last button is the last button
  ScriptedUi ui;
  ui.answer_by_default();
  for (const Case& c : cases) {
    auto box = platform::message_box_from_code("Replace?", c.code);
    // The free function and the scripted box must agree. For 3 + 512 the third of Yes, No and
    // Cancel is Cancel, while 4 + 512 has no third button and falls back to No.
    EXPECT_EQ(platform::default_answer(box), c.expected) << c.code;
    EXPECT_EQ(ui.message(box), c.expected) << c.code;
  }
  ui.answer(Answer::No);  // a scripted answer still comes first
  EXPECT_EQ(ui.message(platform::message_box_from_code("Replace?", 4)), Answer::No);

  struct Chooser : platform::Dialog {
    std::string kind() const override { return "chooser"; }
  } chooser;
  ui.run_modal(chooser);  // no handler: closed at once
  EXPECT_TRUE(chooser.released());
}

TEST(ScriptedUi, DesktopBrowserTakesOnlyWebAddresses) {
  ScriptedUi ui;
  EXPECT_TRUE(ui.open_in_desktop_browser("https://broadcaster.example/audio.mp3"));
  // The scheme is matched without regard to case, and the address is recorded as it was given.
  EXPECT_TRUE(ui.open_in_desktop_browser("HTTP://host/x"));
  // The last one has a web scheme but no host, so checking the prefix alone would not be enough.
  for (const char* bad : {"file:///etc/passwd", "lnkx://SectionID/5", "javascript:alert(1)", "/usr/bin/xterm", "http://"}) {
    EXPECT_FALSE(ui.open_in_desktop_browser(bad)) << bad;
  }
  EXPECT_EQ(ui.opened_addresses(), (std::vector<std::string>{"https://broadcaster.example/audio.mp3", "HTTP://host/x"}));
  EXPECT_EQ(ui.messages().size(), 5u);  // each refusal is told
}

TEST(ScriptedUi, ModalDialogsArePlayedByTheirKindsHandler) {
  struct Chooser : platform::Dialog {
    std::string kind() const override { return "chooser"; }
    int ticked = 0;
  } chooser;
  ScriptedUi ui;
  // The handler is found by the text that kind() returns. The cast holds because Chooser is the
  // type run under that kind here, and the release is what marks the dialog closed.
  ui.on_dialog("chooser", [](platform::Dialog& d) {
    static_cast<Chooser&>(d).ticked = 3;
    d.release();
  });
  ui.run_modal(chooser);
  EXPECT_TRUE(chooser.released());
  EXPECT_EQ(chooser.ticked, 3);
  EXPECT_EQ(ui.dialogs_run(), (std::vector<std::string>{"chooser"}));

  // The queued path serves one call, so the second save_file finds nothing.
  ui.save_answer(std::filesystem::path("/tmp/x.htm"));
  EXPECT_EQ(ui.save_file("Save as", "export/a.HTM", "HTM"), std::filesystem::path("/tmp/x.htm"));
  EXPECT_EQ(ui.save_file("Save as", "export/a.HTM", "HTM"), std::nullopt);  // nothing queued: cancelled
}

TEST(ScriptedBrowser, LinksGoThroughTheSameCallbackAndCanBeCancelled) {
  support::ScriptedBrowser browser;
  std::vector<std::string> seen;
  // The address is noted before the decision, so cancelled links appear in seen as well.
  browser.set_before_navigate([&](const std::string& url, bool& cancel) {
    seen.push_back(url);
    cancel = url.rfind("lnkx://", 0) == 0;
  });
  // The trailing spaces are removed before the callback sees the address and before it becomes the
  // location.
  browser.navigate("/home/lib/cache/ab12cd34.htm#17   ");
  EXPECT_EQ(browser.location(), "/home/lib/cache/ab12cd34.htm#17");
  EXPECT_EQ(browser.ready_state(), 4);
  EXPECT_FALSE(browser.follow("lnkx://SectionID/5"));
  EXPECT_EQ(browser.location(), "/home/lib/cache/ab12cd34.htm#17");
  EXPECT_TRUE(browser.follow("https://publisher.example/doc.htm"));
  // The cancelled link never entered the history, so one step back from the publisher's page
  // returns to the cached one. Going back also passes through the callback, which makes the fourth
  // entry in seen.
  browser.go_back();
  EXPECT_EQ(browser.location(), "/home/lib/cache/ab12cd34.htm#17");
  EXPECT_EQ(seen, (std::vector<std::string>{"/home/lib/cache/ab12cd34.htm#17", "lnkx://SectionID/5",
                                            "https://publisher.example/doc.htm", "/home/lib/cache/ab12cd34.htm#17"}));
  EXPECT_EQ(browser.cancelled(), (std::vector<std::string>{"lnkx://SectionID/5"}));
  browser.navigate("   ");  // nothing to go to
  // The count stays at four, so a blank address does not even reach the callback.
  EXPECT_EQ(seen.size(), 4u);

  browser.register_method("updateans", [](const std::vector<std::string>& a) { return "got " + a.at(0); });
  // The method was registered in lower case and is called in mixed case, so names must match
  // without regard to case.
  EXPECT_EQ(browser.page_call("UpdateAns", {"3"}), "got 3");
  EXPECT_EQ(browser.page_call("nosuch"), std::nullopt);
}

}  // namespace
}  // namespace tessarine
