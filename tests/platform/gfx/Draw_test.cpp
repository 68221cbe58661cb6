// Bitmaps and the copies between them: tiny fixtures with exact pixels, and
// seeded random rectangles (far outside, empty, inverted, mirrored) that must
// never write outside the destination rectangle or the bitmap.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CpuLevels.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Draw.h"
#include "platform/gfx/PixelKernels.h"
#include "platform/gfx/Region.h"
#include "platform/gfx/Resample.h"

namespace morvel {
namespace {

// Every pixel gets its own colour, so a copy shows where each pixel came from.
Bitmap Numbered(int32_t w, int32_t h, uint8_t tag = 0) {
  Bitmap b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.SetPixel(x, y, MakeColor(static_cast<uint8_t>(x + 1), static_cast<uint8_t>(y + 1), tag));
  return b;
}

// One row of the bitmap as "x.y" of the numbered source, "-" for untouched black.
std::string Row(const Bitmap& b, int32_t y) {
  std::string s;
  for (int32_t x = 0; x < b.Width(); ++x) {
    const Color c = b.Pixel(x, y);
    if (!s.empty()) s += ' ';
    s += c == 0 ? std::string("-") : std::to_string(ColorR(c) - 1) + "." + std::to_string(ColorG(c) - 1);
  }
  return s;
}

bool SamePixels(const Bitmap& a, const Bitmap& b) {
  if (a.GetSize() != b.GetSize()) return false;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

TEST(Bitmap, LayoutCopiesAndSizes) {
  Bitmap b(5, 3);
  EXPECT_EQ(b.Stride(), 16u);  // 15 bytes rounded up to a 4-byte boundary
  EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), 16);
  b.SetPixel(4, 2, MakeColor(1, 2, 3));
  const uint8_t* p = b.ScanLine(2) + 12;
  EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{3, 2, 1}));  // blue, green, red
  Bitmap c = b.Clone();
  c.SetPixel(4, 2, clWhite);
  EXPECT_EQ(b.Pixel(4, 2), MakeColor(1, 2, 3));
  EXPECT_THROW(Bitmap(-1, 4), std::invalid_argument);
  EXPECT_TRUE(Bitmap(0, 7).Empty());
  Bitmap moved = std::move(c);
  EXPECT_TRUE(c.Empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(moved.Pixel(4, 2), clWhite);
  moved.SetSize(2, 2);
  EXPECT_EQ(moved.Pixel(1, 1), clBlack);
}

TEST(Bitmap, CanvasLockIsTriedWithoutWaiting) {
  Bitmap b(2, 2);
  ASSERT_TRUE(b.TryLockCanvas());
  EXPECT_FALSE(b.TryLockCanvas());
  bool triedElsewhere = true;
  std::thread([&] { triedElsewhere = b.TryLockCanvas(); }).join();
  EXPECT_FALSE(triedElsewhere);
  b.UnlockCanvas();
  {
    CanvasLock lock(b);
    EXPECT_TRUE(b.CanvasLocked());
  }
  EXPECT_FALSE(b.CanvasLocked());
  // A waiting lock proceeds once the holder lets go.
  ASSERT_TRUE(b.TryLockCanvas());
  std::thread waiter([&] { CanvasLock lock(b); });
  b.UnlockCanvas();
  waiter.join();
  EXPECT_FALSE(b.CanvasLocked());
}

TEST(Draw, UnscaledDrawClipsAtEveryEdge) {
  const Bitmap src = Numbered(3, 2);
  struct Case {
    int32_t x, y;
    const char* row0;
    const char* row1;
  };
  const Case cases[] = {
      {1, 0, "- 0.0 1.0 2.0", "- 0.1 1.1 2.1"},
      {-2, 1, "- - - -", "2.0 - - -"},
      {3, -1, "- - - 0.1", "- - - -"},
      {INT32_MAX - 1, 0, "- - - -", "- - - -"},
      {INT32_MIN, INT32_MIN, "- - - -", "- - - -"},
  };
  for (const Case& c : cases) {
    Bitmap dst(4, 2);
    DrawBitmap(dst, c.x, c.y, src);
    EXPECT_EQ(Row(dst, 0), c.row0) << c.x << "," << c.y;
    EXPECT_EQ(Row(dst, 1), c.row1) << c.x << "," << c.y;
  }
}

TEST(Draw, ClippedDrawWritesExactlyTheRegionsPixels) {
  std::mt19937 rng(7);
  const Bitmap src = Numbered(23, 17, 9);
  for (int round = 0; round < 200; ++round) {
    std::uniform_int_distribution<int32_t> c(-30, 50);
    std::vector<Rect> parts(rng() % 6);
    for (Rect& r : parts) r = {c(rng), c(rng), c(rng), c(rng)};
    const Region clip = Region::FromRects(parts);
    const int32_t x = c(rng) / 2, y = c(rng) / 2;
    Bitmap dst(31, 19);
    DrawBitmapClipped(dst, x, y, src, clip);
    for (int32_t py = 0; py < dst.Height(); ++py)
      for (int32_t px = 0; px < dst.Width(); ++px) {
        const bool inside = clip.Contains(px, py) && px - x >= 0 && px - x < src.Width() && py - y >= 0 &&
                            py - y < src.Height();
        ASSERT_EQ(dst.Pixel(px, py), inside ? src.Pixel(px - x, py - y) : clBlack) << px << "," << py;
      }
  }
  // Placements and clips at the ends of the coordinate range write nothing.
  const Region everything(Rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
  Bitmap dst(31, 19);
  for (const int32_t far : {INT32_MIN, INT32_MIN + 5, INT32_MAX - 5, INT32_MAX}) {
    DrawBitmapClipped(dst, far, 0, src, everything);
    DrawBitmapClipped(dst, 0, far, src, everything);
  }
  DrawBitmapClipped(dst, 0, 0, src, Region(Rect{INT32_MIN, INT32_MIN, -1, -1}));
  for (int32_t py = 0; py < dst.Height(); ++py)
    for (int32_t px = 0; px < dst.Width(); ++px) ASSERT_EQ(dst.Pixel(px, py), clBlack);
}

TEST(Draw, ClippedDrawThroughBandsOfManyNarrowSpans) {
  // Comb-shaped clips (bars, criss-cross) take the row-select path; the pixels
  // must be exactly those of the span-by-span copy.
  std::mt19937 rng(11);
  const Bitmap src = Numbered(41, 23, 5);
  for (int round = 0; round < 100; ++round) {
    std::uniform_int_distribution<int32_t> c(-8, 48);
    std::vector<Rect> parts;
    const int32_t top = c(rng) / 2, bottom = top + 1 + static_cast<int32_t>(rng() % 20);
    for (int32_t x = c(rng) / 4; x < 50; x += 2 + static_cast<int32_t>(rng() % 3)) {
      parts.push_back({x, top, x + 1 + static_cast<int32_t>(rng() % 2), bottom});
    }
    parts.push_back({c(rng), c(rng), c(rng), c(rng)});
    const Region clip = Region::FromRects(parts);
    const int32_t x = c(rng) / 3, y = c(rng) / 3;
    Bitmap dst(37, 21);
    FillRect(dst, dst.Bounds(), MakeColor(1, 2, 3));
    DrawBitmapClipped(dst, x, y, src, clip);
    for (int32_t py = 0; py < dst.Height(); ++py)
      for (int32_t px = 0; px < dst.Width(); ++px) {
        const bool inside = clip.Contains(px, py) && px - x >= 0 && px - x < src.Width() && py - y >= 0 &&
                            py - y < src.Height();
        ASSERT_EQ(dst.Pixel(px, py), inside ? src.Pixel(px - x, py - y) : MakeColor(1, 2, 3))
            << round << ": " << px << "," << py;
      }
  }
}

// The composed frame's select over a row, with the vector loop the processor
// has and with the portable one.
class ComposeLevels : public CpuLevelTest {};
INSTANTIATE_TEST_SUITE_P(Levels, ComposeLevels,
                         testing::ValuesIn(CpuLevelsAmong({Cpu::Level::kAvx2, Cpu::Level::kPortable})),
                         CpuLevelParamName);

TEST_P(ComposeLevels, ComposedFrameEqualsOldDrawnThenNewClipped) {
  // Clips of every shape the transitions make: combs of narrow spans (the
  // select path), a few wide spans, bands above and below the bitmap, and the
  // empty region; with and without the picture on top.
  std::mt19937 rng(17);
  const Bitmap under = Numbered(53, 29, 1);
  // Every byte of a pixel differs between the two, so a channel taken from the
  // wrong one shows.
  Bitmap over(53, 29);
  for (int32_t y = 0; y < 29; ++y)
    for (int32_t x = 0; x < 53; ++x)
      over.SetPixel(x, y, MakeColor(static_cast<uint8_t>(200 - x), static_cast<uint8_t>(100 - y), 2));
  for (int round = 0; round < 300; ++round) {
    std::uniform_int_distribution<int32_t> c(-10, 62);
    std::vector<Rect> parts;
    const int kind = round % 3;
    const int count = kind == 0 ? 0 : 1 + static_cast<int>(rng() % 6);
    for (int k = 0; k < count; ++k) parts.push_back({c(rng), c(rng), c(rng), c(rng)});
    if (kind == 2) {
      const int32_t top = c(rng) / 2, bottom = top + 1 + static_cast<int32_t>(rng() % 25);
      // Teeth of 1 to 7 pixels: mask spans of every length the fill handles.
      for (int32_t x = c(rng) / 4; x < 60; x += 2 + static_cast<int32_t>(rng() % 8))
        parts.push_back({x, top, x + 1 + static_cast<int32_t>(rng() % 7), bottom});
    }
    const Region clip = Region::FromRects(parts);
    Bitmap expected(53, 29), got(53, 29), kept(53, 29);
    FillRect(expected, expected.Bounds(), MakeColor(9, 9, 9));
    FillRect(got, got.Bounds(), MakeColor(9, 9, 9));
    FillRect(kept, kept.Bounds(), MakeColor(9, 9, 9));
    DrawBitmap(expected, 0, 0, under);
    DrawBitmapClipped(expected, 0, 0, over, clip);
    ComposeClipped(got, under, &over, clip);
    ASSERT_TRUE(SamePixels(got, expected)) << "round " << round;
    ComposeClipped(kept, under, nullptr, clip);
    for (int32_t py = 0; py < kept.Height(); ++py)
      for (int32_t px = 0; px < kept.Width(); ++px)
        ASSERT_EQ(kept.Pixel(px, py), clip.Contains(px, py) ? MakeColor(9, 9, 9) : under.Pixel(px, py))
            << "round " << round << ": " << px << "," << py;
  }
}

// Where the destination rectangle of a scaled copy lies, whatever the signs.
Rect Covered(int32_t x, int32_t y, int32_t w, int32_t h) {
  auto span = [](int64_t p, int64_t n) {
    return n >= 0 ? std::pair<int64_t, int64_t>{p, p + n} : std::pair<int64_t, int64_t>{p + n + 1, p + 1};
  };
  const auto [l, r] = span(x, w);
  const auto [t, b] = span(y, h);
  auto c = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return {c(l), c(t), c(r), c(b)};
}

TEST(Draw, ScaledCopyWritesExactlyItsReportedRectangleForAnyRectangles) {
  std::mt19937 rng(99);
  const Bitmap src = Numbered(13, 11);
  const int32_t extremes[] = {INT32_MIN, INT32_MIN + 1, -1000000, 0, 1000000, INT32_MAX - 1, INT32_MAX};
  for (int round = 0; round < 3000; ++round) {
    auto coord = [&](int32_t lo, int32_t hi) {
      if (rng() % 8 == 0) return extremes[rng() % std::size(extremes)];
      return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
    };
    const int32_t dx = coord(-20, 30), dy = coord(-20, 30), dw = coord(-40, 40), dh = coord(-40, 40);
    const int32_t sx = coord(-10, 20), sy = coord(-10, 20), sw = coord(-25, 25), sh = coord(-25, 25);
    Bitmap dst(17, 9);
    StretchCopy(dst, dx, dy, dw, dh, src, sx, sy, sw, sh);
    const Rect d = Covered(dx, dy, dw, dh);
    // The rectangle the copy reports as written, where the edges fit 32 bits.
    auto fits = [](int64_t a, int64_t b) { return a + b >= INT32_MIN && a + b <= INT32_MAX; };
    std::optional<Rect> bounds;
    if (fits(dx, dw) && fits(dy, dh) && fits(sx, sw) && fits(sy, sh))
      bounds = StretchCopyBounds(dst, {dx, dy, dx + dw, dy + dh}, src, {sx, sy, sx + sw, sy + sh});
    for (int32_t py = 0; py < dst.Height(); ++py)
      for (int32_t px = 0; px < dst.Width(); ++px) {
        const Color c = dst.Pixel(px, py);
        if (bounds) {
          const bool inBounds = px >= bounds->left && px < bounds->right && py >= bounds->top && py < bounds->bottom;
          ASSERT_EQ(c != clBlack, inBounds) << px << "," << py << " for " << dx << " " << dy << " " << dw << " " << dh
                                            << " / " << sx << " " << sy << " " << sw << " " << sh;
        }
        if (c == clBlack) continue;
        ASSERT_TRUE(px >= d.left && px < d.right && py >= d.top && py < d.bottom)
            << "wrote " << px << "," << py << " for " << dx << " " << dy << " " << dw << " " << dh << " / " << sx
            << " " << sy << " " << sw << " " << sh;
        // Every written pixel is a real source pixel.
        ASSERT_GE(ColorR(c), 1);
        ASSERT_LE(ColorR(c), src.Width());
        ASSERT_GE(ColorG(c), 1);
        ASSERT_LE(ColorG(c), src.Height());
      }
  }
}

TEST(Draw, MirroredCopyReversesRowsAndColumns) {
  const Bitmap src = Numbered(3, 2);
  Bitmap dst(3, 2);
  // Negative destination extents from the far corner: columns 2..0, rows 1..0.
  StretchCopy(dst, 2, 1, -3, -2, src, 0, 0, 3, 2);
  EXPECT_EQ(Row(dst, 0), "2.1 1.1 0.1");
  EXPECT_EQ(Row(dst, 1), "2.0 1.0 0.0");
  // Doubling: each source column twice.
  Bitmap wide(6, 1);
  StretchCopy(wide, 0, 0, 6, 1, src, 0, 0, 3, 1);
  EXPECT_EQ(Row(wide, 0), "0.0 0.0 1.0 1.0 2.0 2.0");
}

TEST(Draw, CopyWithinOneBitmapReadsTheSourceAsItWas) {
  std::mt19937 rng(3);
  for (int round = 0; round < 300; ++round) {
    std::uniform_int_distribution<int32_t> c(-5, 25), n(-20, 20);
    const Rect d{c(rng), c(rng), 0, 0};
    const Rect dr{d.left, d.top, d.left + n(rng), d.top + n(rng)};
    const Rect s{c(rng), c(rng), 0, 0};
    const Rect sr{s.left, s.top, s.left + n(rng), s.top + n(rng)};
    Bitmap self = Numbered(19, 15);
    const Bitmap before = self.Clone();
    Bitmap expected = self.Clone();
    StretchCopy(expected, dr, before, sr);
    StretchCopySelf(self, dr, sr);
    ASSERT_TRUE(SamePixels(self, expected)) << dr.left << "," << dr.top << "," << dr.right << "," << dr.bottom
                                            << " <- " << sr.left << "," << sr.top << "," << sr.right << ","
                                            << sr.bottom;
  }
  // The unscaled draw of a bitmap onto itself, shifted, moves like memmove.
  Bitmap b = Numbered(4, 3);
  DrawBitmap(b, 1, 1, b);
  EXPECT_EQ(Row(b, 0), "0.0 1.0 2.0 3.0");
  EXPECT_EQ(Row(b, 1), "0.1 0.0 1.0 2.0");
  EXPECT_EQ(Row(b, 2), "0.2 0.1 1.1 2.1");
}

TEST(Draw, FillsAndPatternTiles) {
  Bitmap dst(5, 3);
  FillRect(dst, {4, 2, 1, 0}, MakeColor(7, 8, 9));  // inverted: the same pixels as (1, 0, 4, 2)
  FillRect(dst, {-100, 2, 100, 100}, MakeColor(1, 1, 1));
  FillRect(dst, {INT32_MIN, INT32_MIN, INT32_MIN + 1, INT32_MAX}, clWhite);
  EXPECT_EQ(dst.Pixel(0, 0), clBlack);
  EXPECT_EQ(dst.Pixel(1, 0), MakeColor(7, 8, 9));
  EXPECT_EQ(dst.Pixel(3, 1), MakeColor(7, 8, 9));
  EXPECT_EQ(dst.Pixel(4, 1), clBlack);
  EXPECT_EQ(dst.Pixel(0, 2), MakeColor(1, 1, 1));
  EXPECT_EQ(dst.Pixel(4, 2), MakeColor(1, 1, 1));

  // The pattern's origin is the bitmap's (0, 0), not the rectangle's corner.
  const Bitmap tile = Numbered(2, 2);
  Bitmap tiled(5, 3);
  FillPattern(tiled, {1, 1, 5, 3}, tile);
  EXPECT_EQ(Row(tiled, 0), "- - - - -");
  EXPECT_EQ(Row(tiled, 1), "- 1.1 0.1 1.1 0.1");
  EXPECT_EQ(Row(tiled, 2), "- 1.0 0.0 1.0 0.0");
  FillPattern(tiled, {0, 0, 5, 3}, Bitmap());  // an empty pattern draws nothing
  EXPECT_EQ(Row(tiled, 0), "- - - - -");
}

TEST(Draw, SmoothResampleAveragesWhenShrinkingAndBlendsWhenEnlarging) {
  // A black and white checkerboard shrunk by two is an even grey.
  Bitmap board(8, 6);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) board.SetPixel(x, y, (x + y) % 2 ? clWhite : clBlack);
  const Bitmap grey = ResampleSmooth(board, 4, 3);
  ASSERT_EQ(grey.GetSize(), (Size{4, 3}));
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(grey.Pixel(x, y), MakeColor(128, 128, 128));
  // Shrinking by a non-integer factor keeps a flat colour flat.
  Bitmap flat(7, 5);
  FillRect(flat, flat.Bounds(), MakeColor(10, 200, 30));
  const Bitmap flatSmall = ResampleSmooth(flat, 3, 2);
  EXPECT_EQ(flatSmall.Pixel(2, 1), MakeColor(10, 200, 30));
  // Two pixels enlarged to eight rise steadily from black to white, with the
  // ends kept.
  Bitmap pair(2, 1);
  pair.SetPixel(1, 0, clWhite);
  const Bitmap ramp = ResampleSmooth(pair, 8, 1);
  EXPECT_EQ(ramp.Pixel(0, 0), clBlack);
  EXPECT_EQ(ramp.Pixel(7, 0), clWhite);
  for (int32_t x = 1; x < 8; ++x) EXPECT_GE(ColorR(ramp.Pixel(x, 0)), ColorR(ramp.Pixel(x - 1, 0)));
  EXPECT_GT(ColorR(ramp.Pixel(4, 0)), 0);
  EXPECT_LT(ColorR(ramp.Pixel(3, 0)), 255);
  EXPECT_TRUE(ResampleSmooth(pair, 0, 5).Empty());
  EXPECT_TRUE(ResampleSmooth(Bitmap(), 4, 4).GetSize() == (Size{4, 4}));
}

// The weight of source index j in output index i along one axis, from the
// definition: the share of the output pixel's area that source pixel covers
// when shrinking, the tent between the two nearest source centres when
// enlarging (the ends held).
double ReferenceWeight(int32_t i, int32_t j, int32_t srcLen, int32_t dstLen) {
  const double scale = static_cast<double>(srcLen) / dstLen;
  if (dstLen < srcLen) {
    const double a = i * scale, b = (i + 1) * scale;
    return std::max(0.0, std::min<double>(b, j + 1) - std::max<double>(a, j)) / scale;
  }
  const double c = std::clamp((i + 0.5) * scale - 0.5, 0.0, static_cast<double>(srcLen - 1));
  return std::max(0.0, 1.0 - std::abs(c - j));
}

TEST(Draw, SmoothResampleMatchesThePlainDefinitionAndRowByRowFeeding) {
  std::mt19937 rng(7);
  struct Case {
    Size from, to;
  };
  const Case cases[] = {{{37, 23}, {10, 7}}, {{9, 31}, {20, 5}}, {{5, 4}, {13, 11}}, {{64, 3}, {3, 64}},
                        {{1, 1}, {4, 3}},    {{30, 30}, {30, 30}}, {{3, 50}, {3, 1}}};
  for (const Case& c : cases) {
    Bitmap src(c.from.width, c.from.height);
    for (int32_t y = 0; y < src.Height(); ++y)
      for (int32_t x = 0; x < src.Width(); ++x)
        src.SetPixel(x, y, MakeColor(static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())));
    const Bitmap out = ResampleSmooth(src, c.to.width, c.to.height);
    // Fed one row at a time, with the same pixels as a whole bitmap gives.
    RowResampler rows(c.from, c.to);
    for (int32_t y = 0; y < src.Height(); ++y) {
      EXPECT_FALSE(rows.Complete());
      rows.Push(src.ScanLine(y));
    }
    const Bitmap streamed = rows.Take();
    ASSERT_EQ(out.GetSize(), c.to);
    ASSERT_EQ(streamed.GetSize(), c.to);
    for (int32_t y = 0; y < c.to.height; ++y)
      for (int32_t x = 0; x < c.to.width; ++x) {
        ASSERT_EQ(streamed.Pixel(x, y), out.Pixel(x, y));
        double ref[3] = {0, 0, 0};
        for (int32_t j = 0; j < c.from.height; ++j) {
          const double wy = ReferenceWeight(y, j, c.from.height, c.to.height);
          if (wy == 0) continue;
          for (int32_t k = 0; k < c.from.width; ++k) {
            const double w = wy * ReferenceWeight(x, k, c.from.width, c.to.width);
            const Color p = src.Pixel(k, j);
            ref[0] += w * ColorR(p);
            ref[1] += w * ColorG(p);
            ref[2] += w * ColorB(p);
          }
        }
        const Color got = out.Pixel(x, y);
        EXPECT_NEAR(ColorR(got), ref[0], 1.0) << c.from.width << "x" << c.from.height << " at " << x << "," << y;
        EXPECT_NEAR(ColorG(got), ref[1], 1.0);
        EXPECT_NEAR(ColorB(got), ref[2], 1.0);
      }
  }
}

}  // namespace
}  // namespace morvel

namespace morvel {
namespace {

// A row into the window's 4-byte image, with the vector loop and the portable
// one: every length around the vector step (the last source bytes of a row are
// never read past), at both alignments of the source.
class ToXrgbLevels : public CpuLevelTest {};
INSTANTIATE_TEST_SUITE_P(Levels, ToXrgbLevels,
                         testing::ValuesIn(CpuLevelsAmong({Cpu::Level::kAvx2, Cpu::Level::kPortable})),
                         CpuLevelParamName);

TEST_P(ToXrgbLevels, SpreadsEachPixelAndMakesItOpaque) {
  const ToXrgbFn convert = ToXrgbKernel();
  for (size_t pixels = 0; pixels <= 40; ++pixels) {
    for (size_t offset : {0, 1}) {
      // The source ends exactly where the row does, so an overread shows under
      // the address sanitizer.
      std::vector<uint8_t> src(offset + 3 * pixels);
      for (size_t k = 0; k < src.size(); ++k) src[k] = static_cast<uint8_t>(k * 37 + pixels);
      std::vector<uint8_t> dst(4 * pixels + 4, 0x5A);
      convert(dst.data(), src.data() + offset, pixels);
      for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* s = src.data() + offset + 3 * i;
        ASSERT_EQ(dst[4 * i], s[0]) << pixels << " pixels, pixel " << i;
        ASSERT_EQ(dst[4 * i + 1], s[1]) << pixels << " pixels, pixel " << i;
        ASSERT_EQ(dst[4 * i + 2], s[2]) << pixels << " pixels, pixel " << i;
        ASSERT_EQ(dst[4 * i + 3], 255) << pixels << " pixels, pixel " << i;
      }
      for (size_t k = 4 * pixels; k < dst.size(); ++k) ASSERT_EQ(dst[k], 0x5A) << "written past the row";
    }
  }
}

}  // namespace
}  // namespace morvel
