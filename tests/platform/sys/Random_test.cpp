#include "platform/sys/Random.h"

#include <gtest/gtest.h>

#include <vector>

namespace morvel {
namespace {

// The generator written out plainly: 64-bit PCG, seeded by one step, the seed
// added and one more step, and bounded draws by rejection of the incomplete
// last block of n.
struct Reference {
  uint64_t state = 0;
  explicit Reference(uint32_t seed) {
    Next();
    state += seed;
    Next();
  }
  uint32_t Next() {
    const uint64_t old = state;
    state = old * 6364136223846793005ULL + 1442695040888963407ULL;
    const uint32_t x = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (x >> rot) | (x << ((32u - rot) & 31u));
  }
  int32_t Draw(int32_t n) {
    uint32_t draw = Next();
    if (n <= 0) return 0;
    const uint32_t bound = static_cast<uint32_t>(n);
    while (draw < (0u - bound) % bound) draw = Next();
    return static_cast<int32_t>(draw % bound);
  }
};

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

TEST(Random, CallsAndRunsDrawWhatThePlainGeneratorDraws) {
  // Bounds with and without rejected draws (2^31 - 1 rejects almost half of
  // them), the smallest ones, and none. After the run the next call must go
  // on from where the run left the generator.
  const std::vector<int32_t> bounds = {0x7FFFFFFF, 0x40000001, 3, 1, 0, -5, 100, 7, 0x7FFFFFFF, 21, 2};
  Reference reference(99);
  std::vector<int32_t> expected;
  for (int i = 0; i < 400; ++i) expected.push_back(reference.Draw(bounds[i % bounds.size()]));
  expected.push_back(reference.Draw(1 << 30));

  std::vector<int32_t> drawn;
  RandSeed(99);
  for (int i = 0; i < 200; ++i) drawn.push_back(Random(bounds[i % bounds.size()]));
  {
    RandomRun random;
    for (int i = 200; i < 400; ++i) drawn.push_back(random(bounds[i % bounds.size()]));
  }
  drawn.push_back(Random(1 << 30));
  EXPECT_EQ(drawn, expected);
}

TEST(Random, RandomizeReseeds) {
  RandSeed(1);
  std::vector<int32_t> seeded = Draws(1 << 30, 4);
  Randomize();
  EXPECT_NE(Draws(1 << 30, 4), seeded);
}

}  // namespace
}  // namespace morvel
