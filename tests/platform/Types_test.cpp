#include "platform/gfx/Types.h"

#include <gtest/gtest.h>

namespace morvel {
namespace {

TEST(MulDiv, RoundsHalvesAwayFromZeroAndRejectsBadResults) {
  struct Case { int32_t a, b, c, expected; };
  const Case cases[] = {
      {-5, 3, 2, -8}, {7, 1, 2, 4}, {5, 3, 2, 8}, {-7, 1, 2, -4}, {7, 1, -2, -4},
      {800, 25, 100, 200}, {600, 200, 800, 150}, {800, 4, 90, 36}, {1, 1, 3, 0},
      {2, 1, 3, 1}, {10, 10, 0, -1}, {0x7FFFFFFF, 4, 1, -1}, {0x7FFFFFFF, 2, 2, 0x7FFFFFFF},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(MulDiv(k.a, k.b, k.c), k.expected) << k.a << "*" << k.b << "/" << k.c;
  }
}

TEST(RoundHalfEven, TiesGoToEven) {
  EXPECT_EQ(RoundHalfEven(0.5), 0);
  EXPECT_EQ(RoundHalfEven(1.5), 2);
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(RoundHalfEven(-1.4), -1);
  EXPECT_EQ(RoundHalfEven(2.6), 3);
}

}  // namespace
}  // namespace morvel
