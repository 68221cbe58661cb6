// The mask builders as pixel sets, the random builders against their draw
// order, and the two pixel effects against plain per-pixel arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

#include "platform/sys/Random.h"
#include "transition/EffectsTestSupport.h"
#include "transition/Masks.h"

namespace morvel {
namespace {

using testing::FirstDifference;
using testing::PixelsOf;
using testing::PixelsWhere;

using Pred = std::function<bool(int32_t, int32_t)>;

bool Even(int32_t v) { return v % 10 < 5; }

void ExpectPixels(const std::optional<Region>& r, int32_t w, int32_t h, const Pred& want,
                  const std::string& what) {
  ASSERT_TRUE(r.has_value()) << what;
  const auto diff = FirstDifference(PixelsOf(*r, w, h), PixelsWhere(w, h, want), w);
  EXPECT_FALSE(diff.has_value()) << what << ": first difference at (" << diff->x << ", " << diff->y << ")";
}

TEST(StripeMask, BarsGrowInTwoHalves) {
  // 800 x 600, Step 4 (M = 36), the bars of the styles that pass 2X and 2Y.
  struct Case {
    int32_t hx, vy;
    uint8_t rows, columns;
    Pred want;
    const char* what;
  };
  const Case cases[] = {
      {400, 0, 1, 0, [](int32_t x, int32_t y) { return Even(y) && x >= 400; }, "P 25 rows 1"},
      {640, 0, 1, 0, [](int32_t x, int32_t y) { return Even(y) && x >= 160; }, "P 40 rows 1"},
      {784, 0, 1, 0, [](int32_t, int32_t y) { return Even(y); }, "P 49 rows 1: within M, full"},
      {960, 0, 1, 0, [](int32_t x, int32_t y) { return Even(y) || x >= 640; }, "P 60 rows 1"},
      {400, 0, 2, 0, [](int32_t x, int32_t y) { return Even(y) && x < 400; }, "P 25 rows 2"},
      {960, 0, 2, 0, [](int32_t x, int32_t y) { return Even(y) || x < 160; }, "P 60 rows 2"},
      {960, 0, 4, 0, [](int32_t x, int32_t y) { return Even(y) || x >= 640; }, "P 60 rows 4"},
      {400, 0, 5, 0, [](int32_t x, int32_t y) { return Even(y) && x >= 400; }, "P 25 rows 5"},
      {960, 0, 5, 0, [](int32_t x, int32_t y) { return Even(y) || x < 160; }, "P 60 rows 5"},
      {0, 300, 0, 2, [](int32_t x, int32_t y) { return Even(x) && y < 300; }, "P 50 columns 2"},
      {0, 900, 0, 1, [](int32_t x, int32_t y) { return Even(x) || y >= 300; }, "P 75 columns 1"},
      {400, 300, 1, 2,
       [](int32_t x, int32_t y) { return (Even(y) && x >= 400) || (Even(x) && y < 300); },
       "rows and columns together"},
  };
  for (const Case& c : cases) {
    ExpectPixels(StripeMask(c.hx, c.vy, 800, 600, 36, c.rows, c.columns), 800, 600, c.want, c.what);
  }
}

TEST(StripeMask, KindThreeGrowsFromBothEdgesAndCoversAllAtTheEnd) {
  ExpectPixels(StripeMask(300, 0, 800, 600, 0, 3, 0), 800, 600,
               [](int32_t x, int32_t y) { return Even(y) ? x >= 500 : x < 300; }, "rows 3 at X 300");
  ExpectPixels(StripeMask(800, 0, 800, 600, 0, 3, 0), 800, 600, [](int32_t, int32_t) { return true; },
               "rows 3 at X = W");
  ExpectPixels(StripeMask(0, 603, 801, 603, 0, 0, 3), 801, 603, [](int32_t, int32_t) { return true; },
               "columns 3 at Y = H");
  EXPECT_FALSE(StripeMask(300, 300, 800, 600, 36, 0, 0).has_value());
}

TEST(RaggedMask, StraightEdgesOnceTheExtentIsReached) {
  // Even sides: the halves of kinds 3 and 4 meet at the centre line (an odd
  // side leaves its middle column to the finish at progress 100).
  for (int kind = 1; kind <= 4; ++kind) {
    ExpectPixels(RaggedMask(402, 0, 402, 303, kind, 0), 402, 303, [](int32_t, int32_t) { return true; },
                 "rows kind " + std::to_string(kind));
    ExpectPixels(RaggedMask(0, 300, 403, 300, 0, kind), 403, 300, [](int32_t, int32_t) { return true; },
                 "columns kind " + std::to_string(kind));
  }
}

TEST(RaggedMask, RowEdgesFollowTheGeneratorInOrder) {
  // Rows of kind 1 end at W - X + r1 - r2 with r1, r2 drawn in this order per
  // row; each row is 5 + H mod 5 high so that the last one reaches H.
  const int32_t w = 700, h = 303, x = 300, j = w / 7;
  RandSeed(41);
  const std::optional<Region> mask = RaggedMask(x, 0, w, h, 1, 0);
  RandSeed(41);
  std::vector<int32_t> left;
  for (int32_t y = 0; y < h; y += 5) {
    const int32_t r1 = Random(j);
    const int32_t r2 = Random(j);
    left.push_back(w - x + r1 - r2);
  }
  ASSERT_TRUE(mask.has_value());
  ExpectPixels(mask, w, h,
               [&](int32_t px, int32_t py) {
                 // Row y0 covers y0 .. y0 + 7; a pixel is in when any row over it reaches it.
                 for (int32_t y0 = (py / 5) * 5; y0 >= 0 && py < y0 + 5 + h % 5; y0 -= 5)
                   if (px >= left[static_cast<size_t>(y0 / 5)]) return true;
                 return false;
               },
               "rows kind 1");
  bool jagged = false;
  for (int32_t l : left) {
    EXPECT_GT(l, w - x - j);
    EXPECT_LT(l, w - x + j);
    jagged |= l != w - x;
  }
  EXPECT_TRUE(jagged);
}

TEST(SpeckleMask, SmallFramesUseTwoPixelSpecksAndTinyOnesNone) {
  // W 150: depth 15, specks 2 pixels, at most 7 ahead of the edge; the nearest
  // is always drawn (Random(1) is 0).
  RandSeed(5);
  const std::optional<Region> mask = SpeckleMask(60, 0, 150, 40, 2, 0);
  ASSERT_TRUE(mask.has_value());
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < 62; ++x) ASSERT_TRUE(mask->Contains(x, y)) << x << "," << y;
    for (int32_t x = 74; x < 150; ++x) ASSERT_FALSE(mask->Contains(x, y)) << x << "," << y;
  }
  // W under 10: no speckled zone, only the solid bands.
  ExpectPixels(SpeckleMask(4, 0, 8, 6, 2, 0), 8, 6, [](int32_t x, int32_t) { return x < 4; }, "rows 2");
  ExpectPixels(SpeckleMask(4, 0, 8, 6, 1, 0), 8, 6, [](int32_t x, int32_t) { return x >= 4; }, "rows 1");
  ExpectPixels(SpeckleMask(0, 3, 9, 7, 0, 1), 9, 7, [](int32_t, int32_t y) { return y >= 4; }, "columns 1");
}

TEST(SpeckleMask, SpecksThinOutAwayFromTheEdge) {
  // 1000 wide: depth 100, specks 5 pixels, 20 places ahead of the edge; near
  // ones come with probability 2/k at most 1, far ones 1/k.
  RandSeed(9);
  const std::optional<Region> mask = SpeckleMask(0, 400, 1000, 1000, 0, 1);  // columns from the bottom
  ASSERT_TRUE(mask.has_value());
  int nearCount = 0, farCount = 0, total = 0;
  for (int32_t x = 0; x < 1000; x += 5) {
    ++total;
    nearCount += mask->Contains(x, 600 - 3);   // k = 1
    farCount += mask->Contains(x, 600 - 98);   // k = 20
    EXPECT_FALSE(mask->Contains(x, 600 - 101));
  }
  EXPECT_EQ(nearCount, total);
  EXPECT_LT(farCount, total / 3);
}

// The plain union of a ragged mask's parts, one CombineRgn per part, with the
// draws taken in the same order.
Region PlainRagged(int32_t x, int32_t y, int32_t w, int32_t h, int32_t rowKind, int32_t columnKind) {
  Region acc;
  if (rowKind != 0) {
    const int32_t j = x < w ? w / 7 : 0;
    for (int32_t t = 0; t < h; t += 5) {
      const int32_t b = t + 5 + h % 5;
      const int32_t r1 = Random(j), r2 = Random(j);
      if (rowKind == 1) acc.Union(Rect{w - x + r1 - r2, t, w, b});
      if (rowKind == 2) acc.Union(Rect{0, t, x + r1 - r2, b});
      if (rowKind < 3) continue;
      const int32_t r3 = Random(j), r4 = Random(j);
      if (rowKind == 3) {
        acc.Union(Rect{(r1 + w - x - r2) / 2, t, w / 2, b});
        acc.Union(Rect{w / 2, t, (r3 + w + x - r4) / 2, b});
      } else {
        acc.Union(Rect{w - (x + r1 - r2) / 2, t, w, b});
        acc.Union(Rect{0, t, (x + r3 - r4) / 2, b});
      }
    }
  }
  if (columnKind != 0) {
    const int32_t j = y < h ? h / 7 : 0;
    for (int32_t l = 0; l < w; l += 5) {
      const int32_t e = l + 5 + w % 5;
      const int32_t r1 = Random(j), r2 = Random(j);
      if (columnKind == 1) acc.Union(Rect{l, h - y + r1 - r2, e, h});
      if (columnKind == 2) acc.Union(Rect{l, 0, e, y + r1 - r2});
      if (columnKind < 3) continue;
      const int32_t r3 = Random(j), r4 = Random(j);
      if (columnKind == 3) {
        acc.Union(Rect{l, (r1 + h - y - r2) / 2, e, h / 2});
        acc.Union(Rect{l, h / 2, e, (r3 + h + y - r4) / 2});
      } else {
        acc.Union(Rect{l, h - (y + r1 - r2) / 2, e, h});
        acc.Union(Rect{l, 0, e, (y + r3 - r4) / 2});
      }
    }
  }
  return acc;
}

TEST(RaggedMask, MatchesThePlainUnionOfItsParts) {
  // Sides that leave a remainder of 5, small extents (whose jitter turns the
  // rectangles inside out), and the kinds alone and together.
  struct Size {
    int32_t w, h;
  };
  for (const Size size : {Size{403, 302}, Size{12, 9}}) {
    for (int32_t p : {1, 8, 50, 93, 100}) {
      const int32_t x = size.w * p / 100, y = size.h * p / 100;
      for (int32_t rows = 0; rows <= 5; ++rows) {
        for (int32_t columns = 0; columns <= 5; ++columns) {
          if (rows + columns == 0 || (rows != 0 && columns != 0 && rows != columns && rows + columns != 5)) continue;
          RandSeed(static_cast<uint32_t>(p * 100 + rows * 10 + columns));
          const std::optional<Region> got = RaggedMask(x, y, size.w, size.h, rows, columns);
          RandSeed(static_cast<uint32_t>(p * 100 + rows * 10 + columns));
          const Region want = PlainRagged(x, y, size.w, size.h, rows, columns);
          ASSERT_TRUE(got.has_value());
          ASSERT_TRUE(got->Valid());
          EXPECT_EQ(got->Rects(), want.Rects())
              << size.w << " x " << size.h << " P " << p << " rows " << rows << " columns " << columns;
        }
      }
    }
  }
}

// The plain union of a speckle mask's bands and specks, with the draws taken
// in the same order.
Region PlainSpeckle(int32_t x, int32_t y, int32_t w, int32_t h, int32_t rowKind, int32_t columnKind) {
  Region acc;
  auto direction = [&](int32_t extent, int32_t length, int32_t across, bool fromFar, bool rows) {
    const int32_t e = extent < length ? length / 10 : 0;
    const int32_t s = std::max(e / 20, 2);
    auto place = [&](int32_t a0, int32_t a1, int32_t c0, int32_t c1) {
      acc.Union(rows ? Rect{a0, c0, a1, c1} : Rect{c0, a0, c1, a1});
    };
    for (int32_t c = 0; c < across; c += s / 2) {
      if (fromFar) place(length - extent, length, c, c + s);
      else place(0, extent, c, c + s);
      for (int32_t k = e / s; k >= 1; --k) {
        if (Random(k) > (k <= ((3 * e) / s) / 4 ? 1 : 0)) continue;
        if (fromFar) place(length - extent - k * s, length - extent - k * s + s, c, c + s);
        else place(extent + k * s - s, extent + k * s, c, c + s);
      }
    }
  };
  if (rowKind != 0) direction(x, w, h, rowKind == 1, true);
  if (columnKind != 0) direction(y, h, w, columnKind == 1, false);
  return acc;
}

TEST(SpeckleMask, MatchesThePlainUnionOfBandsAndSpecks) {
  struct Case {
    int32_t w, h, p, rows, columns;
  };
  // Full frames at several stages, a frame under 200 (two-pixel specks), one
  // with odd speck sizes, and rows and columns together.
  const Case cases[] = {{1920, 1080, 5, 1, 0},  {1920, 1080, 50, 2, 0}, {1920, 1080, 97, 0, 1},
                        {1920, 1080, 30, 0, 2}, {150, 90, 40, 1, 0},    {150, 90, 40, 0, 2},
                        {733, 611, 20, 2, 0},   {733, 611, 61, 0, 1},   {640, 480, 45, 1, 2},
                        {640, 480, 100, 2, 1}};
  for (const Case& c : cases) {
    const int32_t x = c.w * c.p / 100, y = c.h * c.p / 100;
    RandSeed(static_cast<uint32_t>(c.p + c.w));
    const std::optional<Region> got = SpeckleMask(x, y, c.w, c.h, c.rows, c.columns);
    RandSeed(static_cast<uint32_t>(c.p + c.w));
    const Region want = PlainSpeckle(x, y, c.w, c.h, c.rows, c.columns);
    ASSERT_TRUE(got.has_value());
    ASSERT_TRUE(got->Valid());
    EXPECT_EQ(got->Rects(), want.Rects()) << c.w << " x " << c.h << " P " << c.p << " rows " << c.rows
                                          << " columns " << c.columns;
  }
}

TEST(RandomBlockMask, SquaresFollowTheGeneratorAndProgress) {
  // 800 x 600 at P 1: pitch 12, squares 24 wide centred on the grid points.
  RandSeed(77);
  const Region mask = RandomBlockMask(800, 600, 1);
  RandSeed(77);
  std::vector<bool> want(800 * 600, false);
  int chosen = 0;
  for (int32_t x = 0; x < 800; x += 12) {
    for (int32_t y = 0; y < 600; y += 12) {
      if (Random(100) >= 1) continue;
      ++chosen;
      for (int32_t py = std::max(y - 12, 0); py < std::min(y + 12, 600); ++py)
        for (int32_t px = std::max(x - 12, 0); px < std::min(x + 12, 800); ++px) want[py * 800 + px] = true;
    }
  }
  EXPECT_GT(chosen, 0);
  EXPECT_FALSE(FirstDifference(PixelsOf(mask, 800, 600), want, 800).has_value());
  EXPECT_TRUE(RandomBlockMask(800, 600, 0).IsEmpty());
  EXPECT_EQ(RandomBlockMask(30, 20, 100).Extents(), (Rect{-10, -10, 30, 20}));  // pitch 10, all chosen
}

// d * (100 - p) div 100 + n * p div 100, byte by byte.
uint8_t BlendByte(uint8_t d, uint8_t n, int p) { return static_cast<uint8_t>(d * (100 - p) / 100 + n * p / 100); }

TEST(PercentBlend, DividesEachProductOnItsOwn) {
  Bitmap display(1, 1), picture(1, 1);
  display.SetPixel(0, 0, MakeColor(200, 200, 200));
  picture.SetPixel(0, 0, MakeColor(100, 100, 100));
  PercentBlend(display, picture, 30);
  EXPECT_EQ(display.Pixel(0, 0), MakeColor(170, 170, 170));

  display.SetPixel(0, 0, MakeColor(255, 255, 255));
  picture.SetPixel(0, 0, MakeColor(255, 255, 255));
  PercentBlend(display, picture, 33);
  EXPECT_EQ(display.Pixel(0, 0), MakeColor(254, 254, 254));
}

TEST(PercentBlend, EveryByteAndProgressDividesExactly) {
  // Row 0 holds every byte value over a black picture, row 1 black over every
  // byte value: each product d * (100 - p) and n * p meets the division alone.
  Bitmap old(256, 2), picture(256, 2);
  for (int32_t v = 0; v < 256; ++v) {
    old.SetPixel(v, 0, MakeColor(v, v, v));
    picture.SetPixel(v, 1, MakeColor(v, v, v));
  }
  for (int p = 0; p <= 100; ++p) {
    Bitmap display = old.Clone();
    PercentBlend(display, picture, static_cast<uint8_t>(p));
    for (int32_t v = 0; v < 256; ++v) {
      ASSERT_EQ(ColorR(display.Pixel(v, 0)), v * (100 - p) / 100) << "old " << v << " P " << p;
      ASSERT_EQ(ColorR(display.Pixel(v, 1)), v * p / 100) << "new " << v << " P " << p;
    }
  }
}

TEST(PercentBlend, MatchesTheByteFormulaForEveryProgress) {
  // 17 pixels a row leaves a padding byte per row, which must stay untouched.
  std::mt19937 gen(3);
  Bitmap old(17, 5), picture(17, 5);
  for (Bitmap* b : {&old, &picture})
    for (int32_t y = 0; y < 5; ++y)
      for (size_t i = 0; i < b->Stride(); ++i) b->ScanLine(y)[i] = static_cast<uint8_t>(gen());
  old.ScanLine(0)[0] = 255;
  picture.ScanLine(0)[0] = 255;
  for (int p = 0; p <= 100; ++p) {
    Bitmap display = old.Clone();
    PercentBlend(display, picture, static_cast<uint8_t>(p));
    for (int32_t y = 0; y < 5; ++y) {
      for (size_t i = 0; i < display.Stride(); ++i) {
        const uint8_t want = i < 51 ? BlendByte(old.ScanLine(y)[i], picture.ScanLine(y)[i], p) : old.ScanLine(y)[i];
        ASSERT_EQ(display.ScanLine(y)[i], want) << "P " << p << " row " << y << " byte " << i;
      }
    }
  }
}

TEST(PivotRotate, QuarterTurnKeepsTheOldPictureAndNoTurnShowsTheNew) {
  const int32_t w = 50, h = 30;
  const Point pivots[] = {{-1, -1}, {-1, h}, {w, -1}, {w, h}};
  const Bitmap old = testing::Coded(w, h, 1), picture = testing::Coded(w, h, 2);
  for (const Point& pivot : pivots) {
    Bitmap display = old.Clone();
    PivotRotate(display, picture, pivot.x, pivot.y, std::numbers::pi / 2);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) ASSERT_EQ(display.Pixel(x, y), old.Pixel(x, y));
    PivotRotate(display, picture, pivot.x, pivot.y, 0.0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) ASSERT_EQ(display.Pixel(x, y), picture.Pixel(x, y));
  }
}

TEST(PivotRotate, MatchesAPlainPerPixelTurn) {
  // Wider and taller than the tiles the fast path walks in.
  const int32_t w = 300, h = 70;
  const Bitmap old = testing::Coded(w, h, 1), picture = testing::Coded(w, h, 2);
  const double angles[] = {0.3, 1.2, std::numbers::pi / 4, 0.01};
  for (double angle : angles) {
    for (const Point pivot : {Point{-1, -1}, Point{w, h}, Point{-1, h}, Point{w, -1}}) {
      Bitmap display = old.Clone();
      PivotRotate(display, picture, pivot.x, pivot.y, angle);
      const double c = std::cos(angle), s = std::sin(angle);
      for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
          const double dx = x - pivot.x, dy = y - pivot.y;
          const long u = pivot.x + std::lrint(std::nearbyint(dx * c - dy * s));
          const long v = pivot.y + std::lrint(std::nearbyint(dx * s + dy * c));
          const Color want = (u >= 0 && u < w && v >= 0 && v < h)
                                 ? picture.Pixel(static_cast<int32_t>(u), static_cast<int32_t>(v))
                                 : old.Pixel(x, y);
          ASSERT_EQ(display.Pixel(x, y), want) << "angle " << angle << " at " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace morvel
