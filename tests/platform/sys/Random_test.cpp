#include "platform/sys/Random.h"

#include <gtest/gtest.h>

#include <vector>

namespace morvel {
namespace {

std::vector<int32_t> Draws(int32_t n, int count) {
  std::vector<int32_t> out;
  for (int i = 0; i < count; ++i) out.push_back(Random(n));
  return out;
}

TEST(Random, ASeedFixesTheSequenceAndEveryCallAdvances) {
  RandSeed(42);
  std::vector<int32_t> first = Draws(1000, 20);
  RandSeed(42);
  EXPECT_EQ(Draws(1000, 20), first);

  // A call with n = 0 gives 0 but still moves the generator on.
  RandSeed(42);
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(-3), 0);
  std::vector<int32_t> shifted = Draws(1000, 18);
  EXPECT_EQ(shifted, std::vector<int32_t>(first.begin() + 2, first.end()));

  RandSeed(43);
  EXPECT_NE(Draws(1000, 20), first);
}

TEST(Random, IsUniformOverItsRange) {
  RandSeed(7);
  const int32_t n = 10;
  const int draws = 100000;
  std::vector<int> counts(n, 0);
  for (int i = 0; i < draws; ++i) {
    int32_t r = Random(n);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, n);
    ++counts[static_cast<size_t>(r)];
  }
  // Chi-square with 9 degrees of freedom; 27.9 is the 0.1% quantile.
  double chi = 0;
  for (int c : counts) chi += (c - draws / n) * double(c - draws / n) / (draws / n);
  EXPECT_LT(chi, 27.9);
  EXPECT_EQ(Random(1), 0);
  // The largest bound still stays in range.
  for (int i = 0; i < 1000; ++i) ASSERT_LT(Random(0x7FFFFFFF), 0x7FFFFFFF);
}

TEST(Random, RandomizeReseeds) {
  RandSeed(1);
  std::vector<int32_t> seeded = Draws(1 << 30, 4);
  Randomize();
  EXPECT_NE(Draws(1 << 30, 4), seeded);
}

}  // namespace
}  // namespace morvel
