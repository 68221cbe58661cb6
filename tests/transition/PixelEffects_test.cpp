// The fade and the pivot turn: the one-pass forms against the old picture drawn
// first, the turn against a plain per-pixel rotation, on bitmaps of mixed sizes
// whose padding bytes must stay as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "CpuLevels.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Draw.h"
#include "transition/Masks.h"

namespace morvel {

namespace {

// Each test runs with the vector loops the processor has and with the portable
// ones, which other processors run.
std::vector<Cpu::Level> Levels() { return CpuLevelsAmong({Cpu::Level::kAvx2, Cpu::Level::kPortable}); }

class PercentBlendWays : public CpuLevelTest {};
class PivotRotateWays : public CpuLevelTest {};
INSTANTIATE_TEST_SUITE_P(Levels, PercentBlendWays, testing::ValuesIn(Levels()), CpuLevelParamName);
INSTANTIATE_TEST_SUITE_P(Levels, PivotRotateWays, testing::ValuesIn(Levels()), CpuLevelParamName);

// Random bytes everywhere, row padding included.
Bitmap Noise(Size size, std::mt19937& gen) {
  Bitmap b(size.width, size.height);
  for (int32_t y = 0; y < b.Height() && !b.Empty(); ++y)
    for (size_t i = 0; i < b.Stride(); ++i) b.ScanLine(y)[i] = static_cast<uint8_t>(gen());
  return b;
}

// Every byte of the rows, padding included; the first difference, if any.
std::string Difference(const Bitmap& got, const Bitmap& want) {
  if (got.Width() != want.Width() || got.Height() != want.Height()) return "sizes differ";
  for (int32_t y = 0; y < got.Height() && !got.Empty(); ++y) {
    for (size_t i = 0; i < got.Stride(); ++i) {
      if (got.ScanLine(y)[i] != want.ScanLine(y)[i]) {
        return "row " + std::to_string(y) + " byte " + std::to_string(i) + ": " +
               std::to_string(got.ScanLine(y)[i]) + " instead of " + std::to_string(want.ScanLine(y)[i]);
      }
    }
  }
  return "";
}

struct Sizes {
  Size display, old, picture;
};

// Equal sizes, each of the three the largest and the smallest in turn, rows
// with and without padding, several AVX2 blocks and tiles wide, and empty
// pictures.
std::vector<Sizes> MixedSizes() {
  std::vector<Sizes> out = {
      {{150, 40}, {150, 40}, {150, 40}}, {{131, 37}, {131, 37}, {131, 37}}, {{1, 1}, {1, 1}, {1, 1}},
      {{150, 40}, {90, 50}, {120, 30}},  {{60, 20}, {150, 45}, {70, 18}},   {{80, 35}, {33, 70}, {150, 41}},
      {{67, 19}, {0, 0}, {67, 19}},      {{67, 19}, {67, 19}, {0, 0}},      {{10, 90}, {12, 5}, {3, 100}},
  };
  std::mt19937 gen(5);
  std::uniform_int_distribution<int32_t> side(1, 140);
  for (int i = 0; i < 12; ++i) {
    out.push_back({{side(gen), side(gen)}, {side(gen), side(gen)}, {side(gen), side(gen)}});
  }
  return out;
}

std::string Describe(const Sizes& s) {
  auto one = [](Size z) { return std::to_string(z.width) + "x" + std::to_string(z.height); };
  return "display " + one(s.display) + ", old " + one(s.old) + ", picture " + one(s.picture);
}

TEST_P(PercentBlendWays, OnePassEqualsTheOldPictureDrawnFirst) {
  std::mt19937 gen(7);
  for (const Sizes& sizes : MixedSizes()) {
    const Bitmap display = Noise(sizes.display, gen), old = Noise(sizes.old, gen), picture = Noise(sizes.picture, gen);
    for (int p : {0, 1, 37, 50, 99, 100}) {
      // The old picture may be the new one.
      for (const Bitmap* under : {&old, &picture}) {
        Bitmap want = display.Clone();
        DrawBitmap(want, 0, 0, *under);
        PercentBlend(want, picture, static_cast<uint8_t>(p));
        Bitmap got = display.Clone();
        PercentBlend(got, *under, picture, static_cast<uint8_t>(p));
        ASSERT_EQ(Difference(got, want), "")
            << Describe(sizes) << (under == &picture ? ", same picture" : "") << ", P " << p;
      }
    }
  }
}

TEST_P(PercentBlendWays, OnePassMatchesTheByteFormulaForEveryProgress) {
  // 101 pixels a row: nine 32-byte blocks, a tail and a padding byte.
  std::mt19937 gen(9);
  const Bitmap display = Noise({101, 3}, gen), old = Noise({101, 3}, gen), picture = Noise({101, 3}, gen);
  for (int p = 0; p <= 100; ++p) {
    Bitmap got = display.Clone();
    PercentBlend(got, old, picture, static_cast<uint8_t>(p));
    for (int32_t y = 0; y < 3; ++y) {
      for (size_t i = 0; i < got.Stride(); ++i) {
        const int d = old.ScanLine(y)[i], n = picture.ScanLine(y)[i];
        const int want = i < 303 ? d * (100 - p) / 100 + n * p / 100 : display.ScanLine(y)[i];
        ASSERT_EQ(got.ScanLine(y)[i], want) << "P " << p << " row " << y << " byte " << i;
      }
    }
  }
}

// The turn as written down, pixel by pixel, in 64-bit integers: the turned part
// is where display and picture overlap, and a source must land inside it.
Bitmap PlainTurn(const Bitmap& display, const Bitmap* old, const Bitmap& picture, Point pivot, double angle) {
  Bitmap out = display.Clone();
  if (old != nullptr) DrawBitmap(out, 0, 0, *old);
  const int64_t w = std::min(display.Width(), picture.Width()), h = std::min(display.Height(), picture.Height());
  if (picture.Empty() || display.Empty()) return out;
  const double c = std::cos(angle), s = std::sin(angle);
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; ++x) {
      const double dx = static_cast<double>(x) - pivot.x, dy = static_cast<double>(y) - pivot.y;
      const int64_t u = pivot.x + std::llrint(std::nearbyint(dx * c - dy * s));
      const int64_t v = pivot.y + std::llrint(std::nearbyint(dx * s + dy * c));
      if (u >= 0 && u < w && v >= 0 && v < h) {
        std::memcpy(out.ScanLine(static_cast<int32_t>(y)) + 3 * x, picture.ScanLine(static_cast<int32_t>(v)) + 3 * u, 3);
      }
    }
  }
  return out;
}

const double kAngles[] = {0.0, 1e-9, 0.01, 0.3, std::numbers::pi / 4, 1.2, std::numbers::pi / 2,
                          -0.4, -std::numbers::pi / 2 + 0.01, 3.0, 2 * std::numbers::pi};

std::vector<Point> PivotsFor(int32_t w, int32_t h) {
  return {{-1, -1}, {-1, h}, {w, -1}, {w, h}, {w / 3, h / 2}, {5000, -7000}, {-260, 3 * h}};
}

TEST_P(PivotRotateWays, MatchesAPlainTurnInBothForms) {
  std::mt19937 gen(13);
  for (const Sizes& sizes : MixedSizes()) {
    const Bitmap display = Noise(sizes.display, gen), old = Noise(sizes.old, gen), picture = Noise(sizes.picture, gen);
    const int32_t w = std::min(sizes.display.width, sizes.picture.width), h = std::min(sizes.display.height, sizes.picture.height);
    for (const Point pivot : PivotsFor(w, h)) {
      for (double angle : kAngles) {
        const std::string what = Describe(sizes) + ", pivot " + std::to_string(pivot.x) + "," +
                                 std::to_string(pivot.y) + ", angle " + std::to_string(angle);
        Bitmap turned = display.Clone();
        PivotRotate(turned, picture, pivot.x, pivot.y, angle);
        ASSERT_EQ(Difference(turned, PlainTurn(display, nullptr, picture, pivot, angle)), "") << what;

        Bitmap fused = display.Clone();
        PivotRotate(fused, old, picture, pivot.x, pivot.y, angle);
        ASSERT_EQ(Difference(fused, PlainTurn(display, &old, picture, pivot, angle)), "") << what;

        Bitmap same = display.Clone();
        PivotRotate(same, picture, picture, pivot.x, pivot.y, angle);
        ASSERT_EQ(Difference(same, PlainTurn(display, &picture, picture, pivot, angle)), "") << what << ", same picture";
      }
    }
  }
}

TEST_P(PivotRotateWays, AFrameOfManyTilesMatchesAPlainTurn) {
  // Larger than the tiles the turn is walked in, with padded rows, so that whole
  // tiles fall outside, inside and across the picture's edges.
  std::mt19937 gen(17);
  const Bitmap display = Noise({389, 203}, gen), old = Noise({389, 203}, gen), picture = Noise({389, 203}, gen);
  for (const Point pivot : PivotsFor(389, 203)) {
    for (double angle : {0.05, 0.7, 1.5}) {
      Bitmap fused = display.Clone();
      PivotRotate(fused, old, picture, pivot.x, pivot.y, angle);
      ASSERT_EQ(Difference(fused, PlainTurn(display, &old, picture, pivot, angle)), "")
          << "pivot " << pivot.x << "," << pivot.y << ", angle " << angle;
    }
  }
}

TEST_P(PivotRotateWays, PivotsAtTheEndsOfTheIntegerRange) {
  // Offsets of about 2^31 bring the picture back in place: they must not wrap.
  std::mt19937 gen(19);
  const Bitmap display = Noise({70, 20}, gen), old = Noise({70, 20}, gen), picture = Noise({70, 20}, gen);
  const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  for (const Point pivot : {Point{lo, lo}, Point{hi, hi}, Point{lo, 10}, Point{35, hi}}) {
    for (double angle : {0.0, 1e-12, 1e-9, 0.5}) {
      Bitmap fused = display.Clone();
      PivotRotate(fused, old, picture, pivot.x, pivot.y, angle);
      ASSERT_EQ(Difference(fused, PlainTurn(display, &old, picture, pivot, angle)), "")
          << "pivot " << pivot.x << "," << pivot.y << ", angle " << angle;
    }
  }
  // Angle 0 about any pivot shows the whole picture.
  Bitmap straight = display.Clone();
  PivotRotate(straight, old, picture, lo, lo, 0.0);
  Bitmap want = display.Clone();
  DrawBitmap(want, 0, 0, picture);
  EXPECT_EQ(Difference(straight, want), "");
}

TEST_P(PivotRotateWays, AnAngleWithoutSineTurnsNothingIn) {
  std::mt19937 gen(23);
  const Bitmap display = Noise({40, 10}, gen), old = Noise({40, 10}, gen), picture = Noise({40, 10}, gen);
  for (double angle : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    Bitmap fused = display.Clone();
    PivotRotate(fused, old, picture, -1, -1, angle);
    EXPECT_EQ(Difference(fused, old), "");
    Bitmap turned = display.Clone();
    PivotRotate(turned, picture, -1, -1, angle);
    EXPECT_EQ(Difference(turned, display), "");
  }
}

}  // namespace
}  // namespace morvel
