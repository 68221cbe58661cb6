// Region algebra against a plain pixel mask, and the constructors' edge cases.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <random>
#include <vector>

#include "platform/gfx/Region.h"

namespace morvel {
namespace {

// A pixel mask over a fixed window; the obvious reference for region algebra.
constexpr int32_t kLo = -8, kHi = 40;
constexpr int32_t kSpan = kHi - kLo;

struct Mask {
  std::vector<bool> bits = std::vector<bool>(kSpan * kSpan, false);
  bool At(int32_t x, int32_t y) const { return bits[(y - kLo) * kSpan + (x - kLo)]; }
  void Set(int32_t x, int32_t y, bool v) { bits[(y - kLo) * kSpan + (x - kLo)] = v; }
  void AddRect(const Rect& r) {
    for (int32_t y = std::max(kLo, std::min(r.top, r.bottom)); y < std::min(kHi, std::max(r.top, r.bottom)); ++y)
      for (int32_t x = std::max(kLo, std::min(r.left, r.right)); x < std::min(kHi, std::max(r.left, r.right)); ++x)
        Set(x, y, true);
  }
};

// The region must hold exactly the mask's pixels, be banded y-x with disjoint
// rectangles, and report matching extents and counts.
void ExpectSame(const Region& r, const Mask& m) {
  ASSERT_TRUE(r.Valid());
  Rect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  bool any = false;
  for (int32_t y = kLo; y < kHi; ++y)
    for (int32_t x = kLo; x < kHi; ++x) {
      ASSERT_EQ(r.Contains(x, y), m.At(x, y)) << "pixel " << x << "," << y;
      if (m.At(x, y)) {
        any = true;
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
      }
    }
  EXPECT_EQ(r.IsEmpty(), !any);
  if (any) {
    EXPECT_EQ(r.Extents(), box);
  }
  const std::vector<Rect> rects = r.Rects();
  EXPECT_EQ(rects.size(), r.RectCount());
  for (size_t i = 0; i + 1 < rects.size(); ++i) {
    const Rect& a = rects[i];
    const Rect& b = rects[i + 1];
    const bool sameBand = a.top == b.top;
    EXPECT_TRUE(sameBand ? (a.bottom == b.bottom && a.right < b.left) : a.bottom <= b.top) << "rects " << i;
  }
}

Rect RandomRect(std::mt19937& rng) {
  std::uniform_int_distribution<int32_t> c(kLo, kHi - 1);
  // Inverted and empty rectangles come up on purpose.
  return {c(rng), c(rng), c(rng), c(rng)};
}

TEST(Region, AlgebraMatchesPixelMaskOnSeededRandomInputs) {
  std::mt19937 rng(20261215);
  for (int round = 0; round < 300; ++round) {
    Region acc;
    Mask mask;
    for (int step = 0; step < 6; ++step) {
      // The operand: a few rectangles built in one pass.
      std::vector<Rect> parts(rng() % 4);
      Mask operand;
      for (Rect& p : parts) {
        p = RandomRect(rng);
        operand.AddRect(p);
      }
      Region other = Region::FromRects(parts);
      ExpectSame(other, operand);
      switch (rng() % 6) {
        case 0:
          acc.Union(other);
          for (size_t i = 0; i < mask.bits.size(); ++i) mask.bits[i] = mask.bits[i] || operand.bits[i];
          break;
        case 1:
          acc.Intersect(other);
          for (size_t i = 0; i < mask.bits.size(); ++i) mask.bits[i] = mask.bits[i] && operand.bits[i];
          break;
        case 2:
          acc.Xor(other);
          for (size_t i = 0; i < mask.bits.size(); ++i) mask.bits[i] = mask.bits[i] != operand.bits[i];
          break;
        case 3: {
          const Rect r = RandomRect(rng);
          acc.Union(r);
          mask.AddRect(r);
          break;
        }
        case 4: {
          const Rect r = RandomRect(rng);
          Mask keep;
          keep.AddRect(r);
          acc.Intersect(r);
          for (size_t i = 0; i < mask.bits.size(); ++i) mask.bits[i] = mask.bits[i] && keep.bits[i];
          break;
        }
        case 5: {
          // Offsets small enough to keep the content inside the window.
          const int32_t dx = static_cast<int32_t>(rng() % 5) - 2, dy = static_cast<int32_t>(rng() % 5) - 2;
          Region probe = acc.Clone();
          probe.Offset(dx, dy);
          Mask moved;
          bool fits = true;
          for (int32_t y = kLo; y < kHi; ++y)
            for (int32_t x = kLo; x < kHi; ++x) {
              if (!mask.At(x, y)) continue;
              if (x + dx < kLo || x + dx >= kHi || y + dy < kLo || y + dy >= kHi) fits = false;
              else moved.Set(x + dx, y + dy, true);
            }
          if (fits) {
            acc = std::move(probe);
            mask = moved;
          }
          break;
        }
      }
      ExpectSame(acc, mask);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(Region, RectangleConstructorNormalisesAndEmptyAllocatesNothing) {
  ExpectSame(Region(Rect{10, 12, 3, 4}), [] {
    Mask m;
    m.AddRect({3, 4, 10, 12});
    return m;
  }());
  for (const Rect& r : {Rect{5, 5, 5, 9}, Rect{5, 5, 9, 5}, Rect{}}) {
    Region e(r);
    EXPECT_TRUE(e.IsEmpty());
    EXPECT_EQ(e.RectCount(), 0u);
    EXPECT_EQ(e.Extents(), Rect{});
  }
}

TEST(Region, MoveEmptiesTheSourceAndCloneIsIndependent) {
  Region a(Rect{0, 0, 4, 4});
  a.Union(Rect{6, 0, 8, 2});
  Region b = std::move(a);
  EXPECT_TRUE(a.IsEmpty());  // NOLINT(bugprone-use-after-move): moved-from state is specified
  EXPECT_EQ(b.RectCount(), 3u);
  Region c = b.Clone();
  c.Intersect(Rect{0, 0, 1, 1});
  EXPECT_EQ(b.RectCount(), 3u);
  EXPECT_EQ(c.Rects(), (std::vector<Rect>{{0, 0, 1, 1}}));
  a = std::move(c);
  EXPECT_TRUE(c.IsEmpty());  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(a.Contains(0, 0));
}

TEST(Region, CoordinatesFarOutsideAnyBitmap) {
  Region far(Rect{INT32_MIN, INT32_MIN, INT32_MIN + 10, INT32_MIN + 10});
  EXPECT_TRUE(far.Contains(INT32_MIN, INT32_MIN));
  far.Union(Rect{INT32_MAX - 10, INT32_MAX - 10, INT32_MAX, INT32_MAX});
  EXPECT_EQ(far.RectCount(), 2u);
  EXPECT_EQ(far.Extents(), (Rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}));
  far.Intersect(Rect{0, 0, 100, 100});
  EXPECT_TRUE(far.IsEmpty());
  // Polygons and round rectangles with far coordinates stay bounded by their points.
  const std::array<Point, 3> tri{{{-1000000, -5}, {1000000, -5}, {0, 5}}};
  const Region t = Region::Polygon(tri);
  EXPECT_TRUE(t.Valid());
  EXPECT_TRUE(t.Contains(0, 0));
  EXPECT_EQ(t.Extents().top, -5);
  EXPECT_EQ(t.Extents().bottom, 5);
  const Region rr = Region::RoundRect(-2000000000, -10, 2000000000, 10, 400, 8);
  EXPECT_TRUE(rr.Valid());
  EXPECT_TRUE(rr.Contains(0, 0));
}

TEST(Region, PolygonFillsOverlapsByWinding) {
  // A five-pointed star drawn in one stroke: its centre has winding number 2,
  // which the winding rule fills (an alternate fill would leave it empty).
  const std::array<Point, 5> star{{{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}}};
  const Region r = Region::Polygon(star);
  EXPECT_TRUE(r.Contains(20, 20));
  EXPECT_TRUE(r.Contains(20, 5));
  EXPECT_FALSE(r.Contains(3, 30));
  // Fewer than three distinct rows or points give nothing.
  const std::array<Point, 2> line{{{0, 0}, {10, 10}}};
  EXPECT_TRUE(Region::Polygon(line).IsEmpty());
  EXPECT_TRUE(Region::Polygon({}).IsEmpty());
}

TEST(Region, RoundRectTipRowsStayInsideTheRectangle) {
  // A tall, narrow ellipse: the tip rows are the narrowest span, never wider
  // than the rectangle.
  const Region r = Region::RoundRect(50, -24, 57, 33, 7, 99);
  const Rect e = r.Extents();
  EXPECT_EQ(e, (Rect{50, -24, 56, 32}));
  EXPECT_FALSE(r.Contains(50, -24));
  EXPECT_TRUE(r.Contains(52, -24));
  EXPECT_TRUE(r.Contains(53, 31));
}

}  // namespace
}  // namespace morvel
