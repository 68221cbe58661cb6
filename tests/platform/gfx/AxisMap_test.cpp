// The axis map of the scaled copy against its definition evaluated pixel by
// pixel, with one wide division each. Where the source rectangle lies inside its
// bitmap the definition gives every pixel of the map; where it overhangs, the
// pixels at the clipped edge follow the platform's own rounding, which the
// recorded answers of the reference test pin down, and this test checks what
// the definition still says there: where each written pixel reads from.
#include "platform/gfx/AxisMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

namespace morvel {
namespace {

using Wide = __int128;

Wide FloorDiv(Wide a, Wide b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
Wide CeilDiv(Wide a, Wide b) { return -FloorDiv(-a, b); }

// The source pixel of destination pixel i, both counted from the rectangles'
// first pixels along their own directions, for extents sn, dn > 0. Enlarging
// takes the source pixel under the centre of destination pixel i, a centre on
// a boundary going to the lower pixel. Shrinking takes the last pixel of i's
// group, whose end (i + 1) * sn / dn is rounded half up; a one-pixel
// destination takes the pixel before the last.
int64_t PlainSource(int64_t i, int64_t sn, int64_t dn) {
  if (dn >= sn) return static_cast<int64_t>(CeilDiv(Wide{2} * i * sn + sn, Wide{2} * dn)) - 1;
  if (dn == 1) return sn - 2;
  return static_cast<int64_t>(FloorDiv(Wide{2} * (i + 1) * sn + dn, Wide{2} * dn)) - 1;
}

// The pixels an edge and an extent cover: a negative extent runs backwards
// from the edge, so (5, -4) covers 2..5.
int64_t Lo(int64_t x, int64_t n) { return n >= 0 ? x : x + n + 1; }
int64_t Hi(int64_t x, int64_t n) { return n >= 0 ? x + n : x + 1; }

struct Axis {
  int64_t d, dn, dLimit, s, sn, sLimit;
};

std::string Describe(const Axis& a) {
  std::ostringstream o;
  o << "(" << a.d << ", " << a.dn << ") of " << a.dLimit << " <- (" << a.s << ", " << a.sn << ") of " << a.sLimit;
  return o.str();
}

// The source pixel the definition gives destination pixel p, which lies in the
// destination rectangle.
int64_t PlainPixel(const Axis& a, int64_t p) {
  const int64_t i = a.dn > 0 ? p - a.d : a.d - p;
  const int64_t j = PlainSource(i, a.sn < 0 ? -a.sn : a.sn, a.dn < 0 ? -a.dn : a.dn);
  return a.sn > 0 ? a.s + j : a.s - j;
}

// The source rectangle inside its bitmap: every destination pixel inside both
// the rectangle and the bitmap is written, from the pixel the definition gives.
void ExpectPlainMap(const Axis& a) {
  ASSERT_TRUE(Lo(a.s, a.sn) >= 0 && Hi(a.s, a.sn) <= a.sLimit) << Describe(a) << ": the source overhangs";
  const AxisMap m = MapAxis(a.d, a.dn, a.dLimit, a.s, a.sn, a.sLimit);
  const int64_t lo = std::max<int64_t>(Lo(a.d, a.dn), 0), hi = std::min<int64_t>(Hi(a.d, a.dn), a.dLimit);
  if (a.dn == 0 || a.sn == 0 || lo >= hi) {
    EXPECT_TRUE(m.Empty()) << Describe(a);
    return;
  }
  ASSERT_EQ(m.first, lo) << Describe(a);
  ASSERT_EQ(static_cast<int64_t>(m.src.size()), hi - lo) << Describe(a);
  for (int64_t p = lo; p < hi; ++p)
    ASSERT_EQ(m.src[static_cast<size_t>(p - lo)], PlainPixel(a, p)) << Describe(a) << ", pixel " << p;
}

TEST(AxisMap, SourceInsideItsBitmapFollowsTheDefinitionAtEveryRatio) {
  std::mt19937 rng(31);
  for (int round = 0; round < 20000; ++round) {
    const int64_t sLimit = 1 + rng() % 400;
    int64_t sn = 1 + static_cast<int64_t>(rng() % sLimit);
    const int64_t sLo = static_cast<int64_t>(rng() % (sLimit - sn + 1));
    const bool mirrorSource = rng() % 3 == 0;
    const int64_t s = mirrorSource ? sLo + sn - 1 : sLo;
    if (mirrorSource) sn = -sn;
    // Ratios from a twentieth to several times, and extents equal to the source's.
    int64_t dn = rng() % 6 == 0 ? (sn < 0 ? -sn : sn) : 1 + static_cast<int64_t>(rng() % 700);
    if (rng() % 3 == 0) dn = -dn;
    const int64_t dLimit = 1 + rng() % 300;
    const int64_t d = static_cast<int64_t>(rng() % (dLimit + 700)) - 500;  // often overhanging either edge
    ExpectPlainMap({d, dn, dLimit, s, sn, sLimit});
  }
}

TEST(AxisMap, ExtentsNearTheIntegerLimits) {
  // Products of indices and extents that need more than 64 bits; the source
  // side is large enough to hold the source rectangle, which no bitmap needs.
  const int64_t big = int64_t{1} << 33;
  const Axis cases[] = {
      {0, INT32_MAX, 500, 0, 41, 41},
      {-5, INT32_MAX, 500, 0, INT32_MAX, big},
      {INT32_MIN + 7, INT32_MAX, 300, 0, INT32_MAX - 3, big},
      {INT32_MAX, INT32_MIN + 1, 200, 0, 41, 41},
      {30, INT32_MIN, 64, 40, -41, 41},
      {-1000000000, 2000000000, 37, 0, 9, 9},
      {0, 37, 37, 0, 2000000000, big},
      {3, 30, 90, INT32_MAX, INT32_MIN + 1, big},
      {-INT32_MAX, INT32_MAX, 100, INT32_MAX - 1, -INT32_MAX, big},
  };
  for (const Axis& a : cases) ExpectPlainMap(a);
}

TEST(AxisMap, OverhangingSourceWritesOneRunFromItsOwnPixels) {
  // Where the source rectangle overhangs its bitmap, the written pixels form
  // one run inside the destination rectangle and read only pixels inside both
  // the source rectangle and the bitmap. Unless one side mirrors against the
  // other (which shifts the destination), a written pixel reads the pixel the
  // definition gives when that pixel is inside the bitmap, and otherwise, in a
  // shrink, another pixel of its group.
  std::mt19937 rng(43);
  for (int round = 0; round < 20000; ++round) {
    Axis a{};
    a.sLimit = 1 + rng() % 200;
    a.sn = 1 + static_cast<int64_t>(rng() % 300);
    a.s = static_cast<int64_t>(rng() % (a.sLimit + 200)) - 150;
    if (rng() % 3 == 0) a.sn = -a.sn;
    a.dn = 1 + static_cast<int64_t>(rng() % 400);
    if (rng() % 3 == 0) a.dn = -a.dn;
    a.dLimit = 1 + rng() % 300;
    a.d = static_cast<int64_t>(rng() % (a.dLimit + 400)) - 300;
    const AxisMap m = MapAxis(a.d, a.dn, a.dLimit, a.s, a.sn, a.sLimit);
    size_t first = 0, last = m.src.size();
    while (first < last && m.src[first] < 0) ++first;
    while (last > first && m.src[last - 1] < 0) --last;
    const int64_t sn = a.sn < 0 ? -a.sn : a.sn, dn = a.dn < 0 ? -a.dn : a.dn;
    const bool shifted = (a.sn < 0) != (a.dn < 0);
    for (size_t k = first; k < last; ++k) {
      const int64_t p = m.first + static_cast<int64_t>(k), got = m.src[k];
      const std::string where = Describe(a) + ", pixel " + std::to_string(p);
      ASSERT_GE(got, 0) << where << ": a gap inside the written run";
      ASSERT_TRUE(p >= Lo(a.d, a.dn) && p < Hi(a.d, a.dn) && p >= 0 && p < a.dLimit) << where;
      ASSERT_TRUE(got >= Lo(a.s, a.sn) && got < Hi(a.s, a.sn) && got < a.sLimit) << where << " reads " << got;
      if (shifted) continue;
      const int64_t want = PlainPixel(a, p);
      if (want >= 0 && want < a.sLimit) {
        ASSERT_EQ(got, want) << where;
      } else {
        ASSERT_GT(sn, dn) << where << ": an enlarged pixel whose source is clipped away is written";
        const int64_t i = a.dn > 0 ? p - a.d : a.d - p;
        const int64_t groupFirst = i > 0 ? PlainSource(i - 1, sn, dn) + 1 : 0;
        const int64_t j = a.sn > 0 ? got - a.s : a.s - got;
        ASSERT_TRUE(j >= groupFirst && j <= PlainSource(i, sn, dn)) << where << " reads " << got;
      }
    }
  }
}

}  // namespace
}  // namespace morvel
