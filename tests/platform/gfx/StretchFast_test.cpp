// The fast scaled copy against a plain one that moves every pixel on its own
// along the same axis maps (the maps themselves are checked in AxisMap_test):
// the row kernels, the order of the rows and copies within one bitmap. Seeded
// random rectangles cover enlargements, shrinks from about 1/20 upward, mirrors,
// clipping, rectangles far outside and copies within one bitmap in the shapes
// the push styles use. Every test runs once for each level of vector kernels
// the copy has and this processor offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CpuLevels.h"
#include "platform/gfx/AxisMap.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Draw.h"

namespace morvel {

namespace {

// The plain copy: every destination pixel that both axis maps write takes its
// source pixel, one Pixel/SetPixel at a time.
void RefStretchCopy(Bitmap& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, const Bitmap& src, int32_t sx,
                    int32_t sy, int32_t sw, int32_t sh) {
  if (dst.Empty() || src.Empty()) return;
  const AxisMap xs = MapAxis(dx, dw, dst.Width(), sx, sw, src.Width());
  const AxisMap ys = MapAxis(dy, dh, dst.Height(), sy, sh, src.Height());
  for (size_t r = 0; r < ys.src.size(); ++r) {
    if (ys.src[r] < 0) continue;
    for (size_t c = 0; c < xs.src.size(); ++c) {
      if (xs.src[c] < 0) continue;
      dst.SetPixel(xs.first + static_cast<int32_t>(c), ys.first + static_cast<int32_t>(r),
                   src.Pixel(xs.src[c], ys.src[r]));
    }
  }
}

// Every byte of a pixel differs from its neighbours', so a byte taken from the
// wrong pixel or channel shows.
Bitmap Noise(int32_t w, int32_t h, uint32_t seed) {
  Bitmap b(w, h);
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.SetPixel(x, y, static_cast<Color>(rng() & 0xFFFFFF));
  return b;
}

// The first differing pixel, or "" when the bitmaps agree. Bytes between the
// last pixel and the end of each row are compared too: a copy never writes them.
std::string FirstDifference(const Bitmap& got, const Bitmap& want) {
  for (int32_t y = 0; y < want.Height(); ++y) {
    const uint8_t* g = got.ScanLine(y);
    const uint8_t* w = want.ScanLine(y);
    for (size_t i = 0; i < want.Stride(); ++i)
      if (g[i] != w[i]) {
        std::ostringstream s;
        s << "byte " << i << " (pixel " << i / 3 << ") of row " << y;
        return s.str();
      }
  }
  return "";
}

struct Copy {
  int32_t dx, dy, dw, dh, sx, sy, sw, sh;
};

std::string Describe(const Copy& c) {
  std::ostringstream s;
  s << "(" << c.dx << ", " << c.dy << ", " << c.dw << ", " << c.dh << ") <- (" << c.sx << ", " << c.sy << ", "
    << c.sw << ", " << c.sh << ")";
  return s.str();
}

// An extent of `from` pixels mapped to about `ratio` times as many, with a
// random sign for mirroring.
int32_t Scaled(std::mt19937& rng, int32_t from, double ratio) {
  const int32_t n = std::max(1, static_cast<int32_t>(from * ratio));
  return rng() % 5 == 0 ? -n : n;
}

class StretchFast : public CpuLevelTest {};

INSTANTIATE_TEST_SUITE_P(Levels, StretchFast,
                         testing::ValuesIn(CpuLevelsAmong({Cpu::Level::kAvx512Vbmi, Cpu::Level::kSsse3,
                                                           Cpu::Level::kPortable})),
                         CpuLevelParamName);

TEST_P(StretchFast, MatchesThePlainCopyOverRandomRectangles) {
  std::mt19937 rng(2024);
  const Bitmap src = Noise(301, 67, 5);
  const double ratios[] = {0.05, 0.07, 0.1, 0.13, 0.2, 0.25, 0.33, 0.4, 0.5, 0.6, 0.7,
                           0.74, 0.76, 0.8, 0.83, 0.9, 0.97, 1.0, 1.03, 1.3, 2.0, 3.7};
  const int32_t extremes[] = {INT32_MIN, INT32_MIN + 1, -1000000, 1000000, INT32_MAX - 1, INT32_MAX};
  for (int round = 0; round < 1500; ++round) {
    const int32_t dstW = 1 + static_cast<int32_t>(rng() % 260), dstH = 1 + static_cast<int32_t>(rng() % 40);
    // A source part of random size, scaled by a ratio from the table.
    const int32_t sw0 = 1 + static_cast<int32_t>(rng() % 320), sh0 = 1 + static_cast<int32_t>(rng() % 70);
    Copy c{};
    c.sw = rng() % 5 == 0 ? -sw0 : sw0;
    c.sh = rng() % 5 == 0 ? -sh0 : sh0;
    c.dw = Scaled(rng, sw0, ratios[rng() % std::size(ratios)]);
    c.dh = Scaled(rng, sh0, ratios[rng() % std::size(ratios)]);
    // Mostly inside, often overhanging an edge.
    c.sx = static_cast<int32_t>(rng() % 340) - 30;
    c.sy = static_cast<int32_t>(rng() % 90) - 10;
    c.dx = static_cast<int32_t>(rng() % (dstW + 40)) - 20;
    c.dy = static_cast<int32_t>(rng() % (dstH + 20)) - 10;
    // Now and then a coordinate or an extent far outside.
    if (rng() % 25 == 0) (rng() % 2 ? c.dx : c.sx) = extremes[rng() % std::size(extremes)];
    if (rng() % 25 == 0) (rng() % 2 ? c.dw : c.sw) = extremes[rng() % std::size(extremes)];
    Bitmap got = Noise(dstW, dstH, static_cast<uint32_t>(round));
    Bitmap want = got.Clone();
    StretchCopy(got, c.dx, c.dy, c.dw, c.dh, src, c.sx, c.sy, c.sw, c.sh);
    RefStretchCopy(want, c.dx, c.dy, c.dw, c.dh, src, c.sx, c.sy, c.sw, c.sh);
    ASSERT_EQ(FirstDifference(got, want), "") << "round " << round << ", " << dstW << " x " << dstH << ": "
                                              << Describe(c);
  }
}

TEST_P(StretchFast, WholeRowsAtEveryShrinkRatio) {
  // A full-width source shrunk (and enlarged) to every width from 1 to 2.5
  // times its own, forward and mirrored: each way of gathering a row, with
  // every length of tail.
  const Bitmap src = Noise(157, 3, 9);
  for (int32_t w = 1; w <= 400; ++w) {
    for (const bool mirror : {false, true}) {
      Bitmap got(400, 3), want(400, 3);
      const Copy c{mirror ? w - 1 : 0, 0, mirror ? -w : w, 3, 0, 0, 157, 3};
      StretchCopy(got, c.dx, c.dy, c.dw, c.dh, src, c.sx, c.sy, c.sw, c.sh);
      RefStretchCopy(want, c.dx, c.dy, c.dw, c.dh, src, c.sx, c.sy, c.sw, c.sh);
      ASSERT_EQ(FirstDifference(got, want), "") << Describe(c);
    }
  }
}

TEST_P(StretchFast, ExtentsNearTheIntegerLimits) {
  // Maps whose products need more than 64 bits: long runs of one source pixel
  // and single pixels out of a vast source rectangle.
  const Bitmap src = Noise(41, 9, 3);
  const Copy cases[] = {
      {0, 0, INT32_MAX, 9, 0, 0, 41, 9},
      {-5, 0, INT32_MAX, 9, INT32_MIN, 0, INT32_MAX, 9},
      {0, 0, 40, 9, INT32_MIN + 2, 0, INT32_MAX, 9},
      {INT32_MAX, 0, INT32_MIN + 1, 9, 0, 0, 41, 9},
      {30, 0, INT32_MIN, 9, 40, 0, -41, 9},
      {0, -1000000000, 37, 2000000000, 0, 0, 41, 9},
      {0, 0, 37, 9, -1000000000, 0, 2000000000, 9},
      {3, 0, 30, 9, INT32_MAX - 20, 0, INT32_MIN, 9},
  };
  for (const Copy& c : cases) {
    Bitmap got = Noise(40, 9, 1), want = got.Clone();
    StretchCopy(got, c.dx, c.dy, c.dw, c.dh, src, c.sx, c.sy, c.sw, c.sh);
    RefStretchCopy(want, c.dx, c.dy, c.dw, c.dh, src, c.sx, c.sy, c.sw, c.sh);
    EXPECT_EQ(FirstDifference(got, want), "") << Describe(c);
  }
}

// A copy within one bitmap must equal the same copy read from an untouched clone.
void ExpectSelfCopyMatches(int32_t w, int32_t h, const Rect& d, const Rect& s, uint32_t seed) {
  Bitmap self = Noise(w, h, seed);
  const Bitmap before = self.Clone();
  Bitmap want = self.Clone();
  RefStretchCopy(want, d.left, d.top, d.Width(), d.Height(), before, s.left, s.top, s.Width(), s.Height());
  StretchCopySelf(self, d, s);
  ASSERT_EQ(FirstDifference(self, want), "")
      << w << " x " << h << ": " << Describe({d.left, d.top, d.Width(), d.Height(), s.left, s.top, s.Width(), s.Height()});
}

TEST_P(StretchFast, CopiesWithinOneBitmapInThePushShapes) {
  // The push styles' first copy for every shape: moves and squeezes of the whole
  // picture along each axis, at extents from a pixel to the whole side.
  const struct {
    int32_t w, h;
  } sizes[] = {{64, 23}, {37, 41}, {9, 5}, {200, 3}};
  for (const auto& [w, h] : sizes) {
    for (int32_t x = 0; x <= w; x += std::max(1, w / 13)) {
      const int32_t y = x * h / w;
      const Rect shapes[][2] = {
          {{x, 0, w, h}, {0, 0, w - x, h}},  // push right
          {{0, 0, w - x, h}, {x, 0, w, h}},  // push left
          {{x, 0, w, h}, {0, 0, w, h}},      // squeeze right
          {{0, 0, w - x, h}, {0, 0, w, h}},  // squeeze left
          {{0, y, w, h}, {0, 0, w, h - y}},  // push down
          {{0, 0, w, h - y}, {0, y, w, h}},  // push up
          {{0, y, w, h}, {0, 0, w, h}},      // squeeze down
          {{0, 0, w, h - y}, {0, 0, w, h}},  // squeeze up
          {{0, 0, w, h}, {x / 2, y / 2, w - x / 2, h - y / 2}},  // enlarge the middle over the whole
          {{x / 2, y / 2, w - x / 2, h - y / 2}, {0, 0, w, h}},  // shrink the whole into the middle
          {{w - 1, h - 1, -1, -1}, {0, 0, w, h}},                // mirrored both ways
          {{w - 1, y, -1, h}, {0, 0, w, h - y}},                 // columns mirrored, pushed down
      };
      for (const auto& shape : shapes) ExpectSelfCopyMatches(w, h, shape[0], shape[1], static_cast<uint32_t>(x));
    }
  }
}

TEST_P(StretchFast, RandomCopiesWithinOneBitmap) {
  std::mt19937 rng(77);
  for (int round = 0; round < 800; ++round) {
    const int32_t w = 1 + static_cast<int32_t>(rng() % 120), h = 1 + static_cast<int32_t>(rng() % 30);
    std::uniform_int_distribution<int32_t> x(-10, w + 10), y(-5, h + 5);
    ExpectSelfCopyMatches(w, h, {x(rng), y(rng), x(rng), y(rng)}, {x(rng), y(rng), x(rng), y(rng)},
                          static_cast<uint32_t>(round));
  }
}

}  // namespace
}  // namespace morvel
