/*
 * Pins exact results of the integer scaling, rounding and rectangle helpers, with ties, negative
 * values and extremes among the inputs.
 */
#include "platform/gfx/Types.h"

#include <gtest/gtest.h>

#include <climits>

namespace morvel {
namespace {

TEST(MulDiv, RoundsHalvesAwayFromZeroAndRejectsBadResults) {
  struct Case { int32_t a, b, c, expected; };
  // -5 * 3 / 2 is -7.5 and gives -8. The product may exceed 32 bits as long as the quotient fits,
  // as in the last case; a quotient too large, or a zero divisor, gives -1.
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
  // Tells this rule from MulDiv's, which would take 2.5 to 3.
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(RoundHalfEven(-1.4), -1);
  EXPECT_EQ(RoundHalfEven(2.6), 3);
}

TEST(Rect, NormalisedOrdersTheEdgesAndIntersectionKeepsWhatBothCover) {
  struct Case { Rect r, normalised; };
  // Each axis is ordered by itself: {5, 2, 1, 7} swaps only its first and third values.
  const Case orders[] = {
      {{1, 2, 5, 7}, {1, 2, 5, 7}}, {{5, 7, 1, 2}, {1, 2, 5, 7}}, {{5, 2, 1, 7}, {1, 2, 5, 7}},
      {{3, 3, 3, 9}, {3, 3, 3, 9}}, {{INT32_MAX, 0, INT32_MIN, -1}, {INT32_MIN, -1, INT32_MAX, 0}},
  };
  for (const Case& c : orders) EXPECT_EQ(c.r.Normalised(), c.normalised);

  struct Pair { Rect a, b, both; bool empty; };
  // Rectangles that lie apart give inverted edges, {30, 40, 10, 10}, not a zeroed result, so
  // IsEmpty must accept those as well as zero width.
  const Pair pairs[] = {
      {{0, 0, 10, 10}, {5, -3, 20, 4}, {5, 0, 10, 4}, false},   // overlapping corners
      {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, false},      // one inside the other
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, true}, // sharing an edge only
      {{0, 0, 10, 10}, {30, 40, 50, 60}, {30, 40, 10, 10}, true},
  };
  for (const Pair& p : pairs) {
    EXPECT_EQ(Intersection(p.a, p.b), p.both);
    EXPECT_EQ(Intersection(p.b, p.a), p.both);
    EXPECT_EQ(Intersection(p.a, p.b).IsEmpty(), p.empty);
  }
}

}  // namespace
}  // namespace morvel
