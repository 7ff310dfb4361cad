#include "xbase/tag_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using tessarine::xbase::TagOrder;

// Records going in and out at random places, across many block splits and emptied blocks,
// against a plain vector doing the same: every place, every record's place and every search
// agree.
TEST(TagOrder, KeysGoingInAndOutAnywhereKeepEveryPlace) {
  std::mt19937 rng(5);
  constexpr std::size_t kRecords = 9000;
  std::vector<std::size_t> model;
  std::vector<std::uint32_t> first;
  for (std::uint32_t r = 1; r <= 3000; ++r) first.push_back(r);
  std::shuffle(first.begin(), first.end(), rng);
  TagOrder order;
  order.assign(first, 3000);
  model.assign(first.begin(), first.end());
  std::vector<std::size_t> out;  // records not held
  for (std::size_t r = 3001; r <= kRecords; ++r) out.push_back(r);
  order.grow(kRecords);
  auto check = [&] {
    ASSERT_EQ(order.size(), model.size());
    ASSERT_TRUE(order == model);
    for (std::size_t i = 0; i < model.size(); i += 97) {
      EXPECT_EQ(order[i], model[i]);
      EXPECT_EQ(order.position(model[i]), i);
    }
    // A walk step by step, on and back, and one that jumps.
    std::size_t block = 0;
    for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(order.at(i, block), model[i]) << i;
    for (std::size_t i = model.size(); i-- > 0;) ASSERT_EQ(order.at(i, block), model[i]) << i;
    for (std::size_t i = 0; i < model.size(); i += 1 + rng() % 3000) ASSERT_EQ(order.at(i, block), model[i]) << i;
    for (std::size_t r : {out.empty() ? std::size_t{0} : out.front(), kRecords + 5}) {
      EXPECT_FALSE(order.holds(r));
      EXPECT_EQ(order.position(r), order.size());
    }
    // The order held by place: a search by place finds each record's own.
    if (!model.empty()) {
      const std::size_t i = rng() % model.size();
      std::vector<std::size_t> place(kRecords + 1);
      for (std::size_t j = 0; j < model.size(); ++j) place[model[j]] = j;
      EXPECT_EQ(order.partition_point([&](std::size_t r) { return place[r] < i; }), i);
    }
  };
  for (int step = 0; step < 20000; ++step) {
    const bool adding = !out.empty() && (model.empty() || rng() % 100 < (step < 12000 ? 60 : 25));
    if (adding) {
      const std::size_t k = rng() % out.size();
      const std::size_t r = out[k];
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(k));
      // Most at the end, as rows are appended in key order; the rest anywhere.
      const std::size_t at = rng() % 3 == 0 ? model.size() : rng() % (model.size() + 1);
      order.insert(at, r);
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), r);
    } else {
      const std::size_t r = model[rng() % model.size()];
      order.erase(r);
      model.erase(std::find(model.begin(), model.end(), r));
      out.push_back(r);
    }
    if (step % 1000 == 0) check();
  }
  check();
  while (!model.empty()) {
    order.erase(model.back());
    model.pop_back();
  }
  check();
  EXPECT_TRUE(order.begin() == order.end());
  order.insert(0, 7);
  EXPECT_TRUE(order == std::vector<std::size_t>{7});
}
