// Region algebra against a plain pixel mask, and the constructors' edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <random>
#include <string>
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

// The union of the rectangles made one CombineRgn at a time.
Region PlainUnion(const std::vector<Rect>& rects) {
  Region r;
  for (const Rect& part : rects) r.Union(part);
  return r;
}

TEST(Region, FromRectsMatchesThePlainUnionOnSeededRandomSets) {
  std::mt19937 rng(1215);
  std::uniform_int_distribution<int32_t> small(kLo, kHi - 1);
  for (int round = 0; round < 400; ++round) {
    std::vector<Rect> rects(rng() % 40);
    Mask mask;
    for (Rect& r : rects) {
      // Inverted and empty rectangles, and edges from a few values so that
      // rectangles touch and share tops and bottoms.
      r = rng() % 3 ? RandomRect(rng) : Rect{small(rng) / 8 * 8, small(rng) / 8 * 8, small(rng) / 8 * 8, small(rng) / 8 * 8};
      mask.AddRect(r);
    }
    if (round % 4 == 0) {
      // Sorted input, as the builders hand it over, takes other paths.
      std::sort(rects.begin(), rects.end(), [](const Rect& a, const Rect& b) {
        return std::min(a.top, a.bottom) != std::min(b.top, b.bottom) ? std::min(a.top, a.bottom) < std::min(b.top, b.bottom)
                                                                      : std::min(a.left, a.right) < std::min(b.left, b.right);
      });
    }
    const Region r = Region::FromRects(rects);
    ExpectSame(r, mask);
    EXPECT_EQ(r.Rects(), PlainUnion(rects).Rects()) << "round " << round;
    if (HasFailure()) return;
  }
}

TEST(Region, FromRectsOfBandsAndFarApartRectangles) {
  // Rows one under the other, as a round rectangle gives them; a band of
  // several spans; then the same with one row out of place.
  std::vector<Rect> rows{{0, 0, 10, 1}, {2, 1, 8, 2}, {2, 2, 8, 3}, {0, 5, 3, 9}, {4, 5, 6, 9}, {6, 5, 9, 9}};
  EXPECT_EQ(Region::FromRects(rows).Rects(), PlainUnion(rows).Rects());
  EXPECT_EQ(Region::FromRects(rows).Rects(), (std::vector<Rect>{{0, 0, 10, 1}, {2, 1, 8, 3}, {0, 5, 3, 9}, {4, 5, 9, 9}}));
  std::swap(rows[1], rows[4]);
  EXPECT_EQ(Region::FromRects(rows).Rects(), PlainUnion(rows).Rects());
  // Tops too far apart for a counting sort.
  const std::vector<Rect> far{{5, INT32_MAX - 3, 9, INT32_MAX},
                              {0, INT32_MIN, 4, INT32_MIN + 2},
                              {INT32_MIN, 0, INT32_MAX, 1},
                              {3, INT32_MIN + 1, 6, INT32_MIN + 5}};
  EXPECT_EQ(Region::FromRects(far).Rects(), PlainUnion(far).Rects());
  EXPECT_TRUE(Region::FromRects(far).Valid());
}

TEST(Region, BuilderMatchesFromRectsInAndOutOfOrder) {
  std::mt19937 rng(77);
  std::uniform_int_distribution<int32_t> c(kLo, kHi - 1);
  for (int round = 0; round < 400; ++round) {
    // Bands in order unless the round says otherwise; spans in order of left
    // (touching, overlapping, empty, inverted) unless the round says otherwise.
    const bool bandsInOrder = round % 3 != 0, spansInOrder = round % 5 != 0;
    Region::Builder builder;
    std::vector<Rect> rects;
    Mask mask;
    int32_t y = kLo;
    const int bands = static_cast<int>(rng() % 12);
    for (int b = 0; b < bands; ++b) {
      int32_t top, bottom;
      if (bandsInOrder) {
        top = std::min<int32_t>(y + static_cast<int32_t>(rng() % 3), kHi - 1);
        bottom = std::min<int32_t>(top + static_cast<int32_t>(rng() % 5), kHi);
        y = bottom;
        if (rng() % 4 == 0) std::swap(top, bottom);  // inverted band
      } else {
        top = c(rng);
        bottom = c(rng);
      }
      std::vector<Region::Span> spans(rng() % 6);
      int32_t x = kLo;
      for (Region::Span& s : spans) {
        if (spansInOrder) {
          s.left = std::min<int32_t>(x + static_cast<int32_t>(rng() % 6) - 2, kHi - 1);
          s.left = std::max(s.left, x);
          s.right = std::min<int32_t>(s.left + static_cast<int32_t>(rng() % 8), kHi);
          x = s.left;
        } else {
          s = {c(rng), c(rng)};
        }
        const Rect r{s.left, top, s.right, bottom};
        rects.push_back(r);
        mask.AddRect(r);
      }
      builder.AddBand(top, bottom, spans);
    }
    const Region r = builder.Finish();
    ExpectSame(r, mask);
    EXPECT_EQ(r.Rects(), Region::FromRects(rects).Rects()) << "round " << round;
    if (HasFailure()) return;
  }
}

TEST(Region, BuilderJoinsEqualBandsAndStartsAfreshAfterFinish) {
  Region::Builder b;
  const Region::Span two[] = {{0, 3}, {5, 8}};
  const Region::Span touching[] = {{0, 2}, {2, 3}, {5, 8}};
  b.AddBand(0, 2, two);
  b.AddBand(2, 4, touching);  // the same spans once joined: one band 0..4
  b.AddBand(5, 6, two);       // a gap: a band of its own
  EXPECT_EQ(b.Finish().Rects(), (std::vector<Rect>{{0, 0, 3, 4}, {5, 0, 8, 4}, {0, 5, 3, 6}, {5, 5, 8, 6}}));
  EXPECT_TRUE(b.Finish().IsEmpty());
  const Region::Span one[] = {{4, 9}};
  b.AddBand(1, 3, one);
  EXPECT_EQ(b.Finish().Rects(), (std::vector<Rect>{{4, 1, 9, 3}}));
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
