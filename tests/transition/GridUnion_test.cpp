// The grid union against the plain union of the same rectangles, on seeded
// random columns and rows: overlapping, touching, empty, inverted and off the
// grid.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "transition/GridUnion.h"

namespace morvel {
namespace {

// Both must be the same pixel set; in the canonical banded form that means the
// same rectangles.
void ExpectSameRegion(const Region& got, const std::vector<Rect>& parts, const std::string& what) {
  Region want;
  for (const Rect& r : parts) want.Union(r);  // one CombineRgn per part
  ASSERT_TRUE(got.Valid()) << what;
  EXPECT_EQ(got.Rects(), want.Rects()) << what;
}

struct Grid {
  int32_t pitch, width;
};

// Seeded random columns (a few off the grid on either side) and rows, added to
// acc and listed in parts. Tops and bottoms from a narrow range make runs of
// equal edges. Returns whether anything was added.
bool AddRandomParts(std::mt19937& rng, const Grid& g, int32_t columns, GridUnion& acc, std::vector<Rect>& parts) {
  auto coord = [&](int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(rng() % static_cast<uint32_t>(hi - lo)); };
  const int nColumns = static_cast<int>(rng() % 300);
  const int nRows = static_cast<int>(rng() % 12);
  for (int k = 0; k < nColumns; ++k) {
    const int32_t c = coord(-2, columns + 2);
    const int32_t top = coord(-5, 40), bottom = rng() % 4 ? coord(-5, 40) : top;
    acc.AddColumn(c, top, bottom);
    parts.push_back({c * g.pitch, top, c * g.pitch + g.width, bottom});
  }
  for (int k = 0; k < nRows; ++k) {
    const Rect r{coord(-10, columns * g.pitch + 10), coord(-5, 40), coord(-10, columns * g.pitch + 10),
                 coord(-5, 40)};
    acc.AddRow(r);
    parts.push_back(r);
  }
  return nColumns + nRows > 0;
}

// Touching columns, overlapping ones (the ragged masks' 5 + w mod 5), the
// widest a grid allows, and a grid that breaks the rule.
const Grid kGrids[] = {{5, 5}, {5, 8}, {3, 5}, {1, 1}, {2, 4}};

TEST(GridUnion, MatchesThePlainUnionOfItsParts) {
  std::mt19937 rng(615);
  for (const Grid& g : kGrids) {
    for (int round = 0; round < 200; ++round) {
      const int32_t columns = 1 + static_cast<int32_t>(rng() % 150);
      GridUnion acc(g.pitch, g.width, columns);
      std::vector<Rect> parts;
      const bool anything = AddRandomParts(rng, g, columns, acc, parts);
      const std::optional<Region> got = acc.Take();
      ASSERT_EQ(got.has_value(), anything);
      if (anything) ExpectSameRegion(*got, parts, "pitch " + std::to_string(g.pitch) + " round " + std::to_string(round));
      if (HasFailure()) return;
    }
  }
}

TEST(GridUnion, TheIntersectionMatchesTheTwoUnionsIntersected) {
  std::mt19937 rng(616);
  for (const Grid& g : kGrids) {
    for (int round = 0; round < 300; ++round) {
      const int32_t columns = 1 + static_cast<int32_t>(rng() % 150);
      GridUnion a(g.pitch, g.width, columns), b(g.pitch, g.width, columns);
      std::vector<Rect> partsA, partsB;
      const bool hasA = AddRandomParts(rng, g, columns, a, partsA);
      const bool hasB = AddRandomParts(rng, g, columns, b, partsB);
      Region want, other;
      for (const Rect& r : partsA) want.Union(r);
      for (const Rect& r : partsB) other.Union(r);
      if (hasB) want.Intersect(other);
      const std::optional<Region> got = GridUnion::TakeIntersection(a, b);
      const std::string what = "pitch " + std::to_string(g.pitch) + " round " + std::to_string(round);
      ASSERT_EQ(got.has_value(), hasA) << what;
      if (hasA) {
        ASSERT_TRUE(got->Valid()) << what;
        EXPECT_EQ(got->Rects(), want.Rects()) << what;
      }
      if (HasFailure()) return;
    }
  }
}

TEST(GridUnion, AnIntersectionWithNothingOrWithItself) {
  GridUnion some(5, 5, 10), none(5, 5, 10), again(5, 5, 10);
  some.AddColumn(2, 0, 9);
  EXPECT_FALSE(GridUnion::TakeIntersection(none, some).has_value());
  const std::optional<Region> kept = GridUnion::TakeIntersection(some, again);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->Rects(), std::vector<Rect>({{10, 0, 15, 9}}));
  GridUnion self(5, 5, 10);
  self.AddColumn(2, 0, 9);
  self.AddColumn(3, 4, 12);
  const std::optional<Region> whole = GridUnion::TakeIntersection(self, self);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->Rects(), std::vector<Rect>({{10, 0, 15, 4}, {10, 4, 20, 9}, {15, 9, 20, 12}}));
}

TEST(GridUnion, AnEmptyPartStillCountsAsAdded) {
  GridUnion acc(5, 5, 10);
  acc.AddColumn(3, 7, 7);
  const std::optional<Region> r = acc.Take();
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->IsEmpty());
  EXPECT_FALSE(GridUnion(5, 5, 10).Take().has_value());
}

TEST(GridUnion, AGridThatBreaksTheRuleFallsBackToPlainRectangles) {
  // Columns 4 wide every 2 pixels reach past their neighbours: runs are not
  // spans, so the columns are swept like rows.
  GridUnion acc(2, 4, 20);
  std::vector<Rect> parts;
  for (int32_t c = 0; c < 20; c += 2) {
    acc.AddColumn(c, c, 30 - c);
    parts.push_back({2 * c, c, 2 * c + 4, 30 - c});
  }
  ExpectSameRegion(acc.Build(), parts, "pitch 2 width 4");
}

}  // namespace
}  // namespace morvel
