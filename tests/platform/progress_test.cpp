#include <gtest/gtest.h>

#include <vector>

#include "platform/progress.h"

namespace tessarine::platform {
namespace {

std::vector<int> walk(int start, int end, std::size_t rows, ThermometerBar& bar) {
  ProgressStep step(bar, start, end);
  for (std::size_t r = 1; r <= rows; ++r) step.at(r, rows);
  return bar.history();
}

TEST(ProgressStep, TwoHundredRowsDrawEachPercentAtMostOnce) {
  ThermometerBar bar;
  auto values = walk(1, 100, 200, bar);
  EXPECT_LE(values.size(), 100u);
  ASSERT_FALSE(values.empty());
  for (std::size_t i = 1; i < values.size(); ++i) EXPECT_LT(values[i - 1], values[i]) << "at " << i;
  EXPECT_EQ(values.back(), 100);
}

TEST(ProgressStep, RoundsHalvesUpwardWithinItsPartOfTheBar) {
  struct Case {
    int start, end;
    std::size_t rows;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {93, 100, 7, {94, 95, 96, 97, 98, 99, 100}},
      {0, 1, 2, {1}},           // 0.5 rounds up on the first row; the second repeats and is not drawn
      {0, 100, 1000, {}},       // checked below: the first rows still round to 0 and draw nothing
      {37, 93, 0, {}},          // an empty table draws nothing
  };
  for (const auto& c : cases) {
    ThermometerBar bar;
    auto values = walk(c.start, c.end, c.rows, bar);
    if (c.rows == 1000) {
      ASSERT_EQ(values.size(), 100u);
      EXPECT_EQ(values.front(), 1);  // row 5 is the first to reach 0.5
      continue;
    }
    EXPECT_EQ(values, c.expected) << c.start << ".." << c.end << " over " << c.rows;
  }
}

TEST(ThermometerBar, EmptyAndFullBar) {
  ThermometerBar bar;
  bar.set_value(0);
  EXPECT_EQ(bar.bar_width(), 0);
  EXPECT_EQ(bar.caption(), "0%");
  bar.set_value(100);
  EXPECT_EQ(bar.bar_width(), 380);
  EXPECT_EQ(bar.caption(), "100%");
  bar.set_value(34);
  EXPECT_EQ(bar.bar_width(), 129);
  EXPECT_EQ(bar.caption(), "34%");
  bar.set_value(140);  // out of range values only ever draw inside the bar
  EXPECT_EQ(bar.bar_width(), 380);
}

TEST(ThermometerBar, ViewSeesShowEveryChangeAndRelease) {
  struct Recorder : ProgressView {
    std::vector<std::string> events;
    void shown(const ThermometerBar& b) override { events.push_back("shown " + b.caption()); }
    void changed(const ThermometerBar& b) override { events.push_back(b.caption()); }
    void released(const ThermometerBar&) override { events.push_back("released"); }
  } view;
  {
    ThermometerBar bar(&view);
    bar.show();
    bar.set_value(50);
    bar.set_value(50);  // every assignment redraws, as the window's change handler does
  }  // a bar left visible is released when it goes
  EXPECT_EQ(view.events, (std::vector<std::string>{"shown 0%", "50%", "50%", "released"}));
}

TEST(WholeShare, BatchRunnersTakeTheWholePart) {
  EXPECT_EQ(whole_share(1, 16), 6);
  EXPECT_EQ(whole_share(15, 16), 93);
  EXPECT_EQ(whole_share(16, 16), 100);
  EXPECT_EQ(whole_share(13, 14), 92);
  EXPECT_EQ(whole_share(0, 0), 0);
}

}  // namespace
}  // namespace tessarine::platform
