// The effect procedures of the procedure styles with the numbers that define
// them, and every style on tiny and extreme pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "transition/Effects.h"
#include "transition/EffectsTestSupport.h"

namespace morvel {
namespace {

using testing::Coded;
using testing::Filled;
using testing::Source;
using testing::SourceOf;

using Runs = std::vector<std::pair<int32_t, int32_t>>;

// One frame of a procedure style over a coded old picture (tag 1) and a coded
// new one (tag 2).
struct Frame {
  Bitmap old, picture, display;
  Frame(int style, int32_t w, int32_t h, int32_t step, int32_t p)
      : old(Coded(w, h, 1)), picture(Coded(w, h, 2)), display(old.Clone()) {
    EffectTable[style - 1].Proc(display, picture, Rect{0, 0, w, h}, step, p);
  }
  bool IsNew(int32_t x, int32_t y) const { return SourceOf(display, x, y).tag == 2; }
  // Runs of new pixels along row y (or column x).
  Runs RowRuns(int32_t y) const { return RunsOf(display.Width(), [&](int32_t i) { return IsNew(i, y); }); }
  Runs ColumnRuns(int32_t x) const { return RunsOf(display.Height(), [&](int32_t i) { return IsNew(x, i); }); }
  // Every new pixel shows the new picture in place (a clipped draw).
  bool NewInPlace() const {
    for (int32_t y = 0; y < display.Height(); ++y)
      for (int32_t x = 0; x < display.Width(); ++x) {
        const Source s = SourceOf(display, x, y);
        if (s.x != x || s.y != y) return false;
      }
    return true;
  }

  template <typename F>
  static Runs RunsOf(int32_t n, F isNew) {
    Runs runs;
    for (int32_t i = 0; i < n;) {
      if (!isNew(i)) {
        ++i;
        continue;
      }
      const int32_t start = i;
      while (i < n && isNew(i)) ++i;
      runs.emplace_back(start, i);
    }
    return runs;
  }
};

Runs Periodic(int32_t first, int32_t pitch, int32_t open, int32_t limit) {
  Runs runs;
  for (int32_t a = first; a < limit; a += pitch) runs.emplace_back(std::max(a, 0), std::min(a + open, limit));
  return runs;
}

TEST(PushStyles, OldPictureMovesAsItWasOnEntry) {
  // 800 x 600, P 25 (X = 200): the old columns 0..599 appear at 200..799 and
  // the new picture's columns 600..799 at 0..199.
  const Frame f(128, 800, 600, 4, 25);
  for (int32_t x = 0; x < 800; x += 7) {
    for (int32_t y : {0, 299, 599}) {
      const Source want = x < 200 ? Source{2, x + 600, y} : Source{1, x - 200, y};
      ASSERT_EQ(SourceOf(f.display, x, y), want) << x << "," << y;
    }
  }
  // Pushing up (133): the old rows Y..H move to 0..H - Y, the new rows 0..Y fill the bottom.
  const Frame up(133, 80, 60, 4, 50);  // Y = 30
  EXPECT_EQ(SourceOf(up.display, 5, 0), (Source{1, 5, 30}));
  EXPECT_EQ(SourceOf(up.display, 5, 29), (Source{1, 5, 59}));
  EXPECT_EQ(SourceOf(up.display, 5, 30), (Source{2, 5, 0}));
  // Squeezing right (130): the whole old picture squeezed into X..W.
  const Frame squeeze(130, 80, 60, 4, 50);  // X = 40
  EXPECT_EQ(SourceOf(squeeze.display, 40, 3), (Source{1, 1, 3}));  // 2 to 1, pixel centres
  EXPECT_EQ(SourceOf(squeeze.display, 79, 3), (Source{1, 79, 3}));
  EXPECT_EQ(SourceOf(squeeze.display, 39, 3), (Source{2, 79, 3}));
}

TEST(BlindStyles, SlatWidthFollowsTheStep) {
  // 800 x 600: Step 4 gives M = 36 and slats 22 wide, 37 of them, each open
  // 11 pixels at P 50; Step 10 gives M = 89 and slats 8 wide.
  const Frame four(136, 800, 600, 4, 50);
  EXPECT_EQ(four.RowRuns(100), Periodic(0, 22, 11, 800));
  EXPECT_EQ(four.RowRuns(100).size(), 37u);
  const Frame ten(136, 800, 600, 10, 50);
  EXPECT_EQ(ten.RowRuns(5), Periodic(0, 8, 4, 800));
  const Frame rows(137, 800, 600, 4, 50);  // slats 600 div 36 = 16 high, open 8
  EXPECT_EQ(rows.ColumnRuns(3), Periodic(0, 16, 8, 600));
  EXPECT_TRUE(four.NewInPlace());
}

TEST(UnevenBlindStyles, PitchIsTheExtent) {
  // 800 x 600, P 50: X = 400, Y = 300.
  EXPECT_EQ(Frame(138, 800, 600, 4, 50).RowRuns(9), (Runs{{0, 200}, {400, 600}}));
  EXPECT_EQ(Frame(139, 800, 600, 4, 50).RowRuns(9), (Runs{{200, 400}, {600, 800}}));
  EXPECT_EQ(Frame(140, 800, 600, 4, 50).ColumnRuns(9), (Runs{{0, 150}, {300, 450}}));
  EXPECT_EQ(Frame(141, 800, 600, 4, 50).ColumnRuns(9), (Runs{{150, 300}, {450, 600}}));
  // P 20: X = 160, slats of 32 at 0, 160, ... 640.
  EXPECT_EQ(Frame(138, 800, 600, 4, 20).RowRuns(0), Periodic(0, 160, 32, 800));
}

TEST(RectangularShred, GridOfRectanglesAboutTheGridPoints) {
  // 800 x 600, Step 4, P 50: M = 36, hx = 11, hy = 8, n = 18, cells 44 x 33:
  // 19 x 19 rectangles 22 x 16 centred on (44 j, 33 i).
  const Frame f(142, 800, 600, 4, 50);
  EXPECT_EQ(f.RowRuns(0), Periodic(-11, 44, 22, 800));
  EXPECT_EQ(f.RowRuns(0).size(), 19u);
  EXPECT_EQ(f.ColumnRuns(0), Periodic(-8, 33, 16, 600));
  EXPECT_EQ(f.ColumnRuns(0).size(), 19u);
  EXPECT_EQ(f.RowRuns(33 * 18 - 3).size(), 19u);
  EXPECT_TRUE(f.RowRuns(33 * 9 + 8).empty());
}

// A point at screen angle a (radians, clockwise from 3 o'clock) and distance d from (cx, cy).
Point At(int32_t cx, int32_t cy, double degrees, double d) {
  const double a = degrees * std::numbers::pi / 180;
  return {cx + static_cast<int32_t>(std::lround(d * std::cos(a))), cy + static_cast<int32_t>(std::lround(d * std::sin(a)))};
}

TEST(SweepStyles, FanStopsOneStepShortOfItsEnd) {
  // 800 x 600 at P 25: the fan about (400, 300) starts at 12 o'clock and its
  // last arc point lies 3.6 degrees short of 3 o'clock.
  const Frame cw(143, 800, 600, 4, 25);
  const std::pair<double, bool> clockwise[] = {{-89, true}, {-45, true}, {-6, true}, {-1.5, false},
                                               {5, false},  {-93, false}, {180, false}};
  for (const auto& [deg, in] : clockwise) {
    const Point p = At(400, 300, deg, 250);
    EXPECT_EQ(cw.IsNew(p.x, p.y), in) << deg << " degrees";
  }
  const Frame acw(144, 800, 600, 4, 25);
  const std::pair<double, bool> anticlockwise[] = {{-91, true}, {-174, true}, {-178.5, false}, {-87, false}};
  for (const auto& [deg, in] : anticlockwise) {
    const Point p = At(400, 300, deg, 250);
    EXPECT_EQ(acw.IsNew(p.x, p.y), in) << deg << " degrees";
  }
  EXPECT_TRUE(cw.NewInPlace());
  // The fan reaches the corners: its radius is the rounded-up half diagonal.
  const Frame nearlyAll(143, 800, 600, 4, 99);
  EXPECT_TRUE(nearlyAll.IsNew(0, 0));
  EXPECT_TRUE(nearlyAll.IsNew(799, 599));
}

TEST(FanRegion, ArcPointsAreSpacedFromTheStartAngle) {
  // Two arc points at 0 and 45 degrees with radius 100: a thin triangle.
  const Region fan = FanRegion(0, 0, 100, 0.0L, std::numbers::pi_v<long double> / 2, 2);
  EXPECT_EQ(fan.Extents().left, 0);
  EXPECT_LE(fan.Extents().right, 100);
  EXPECT_LE(fan.Extents().bottom, 71);
  EXPECT_TRUE(fan.Contains(60, 20));
  EXPECT_FALSE(fan.Contains(20, 60));  // beyond 45 degrees: the last step is left out
  EXPECT_TRUE(FanRegion(0, 0, 100, 0.0L, 1.0L, 0).IsEmpty());
}

TEST(RotatePoints, TurnsAboutTheCentreWithRounding) {
  std::vector<Point> points = {{10, 0}, {0, 5}, {3, 4}, {99, 99}};
  RotatePoints(points, 2, 0, 0, std::numbers::pi / 2);
  EXPECT_EQ(points, (std::vector<Point>{{0, 10}, {-5, 0}, {-4, 3}, {99, 99}}));
  std::vector<Point> sixth = {{110, 100}};
  RotatePoints(sixth, 0, 100, 100, std::numbers::pi / 6);  // (8.66, 5.0) about (100, 100)
  EXPECT_EQ(sixth[0], (Point{109, 105}));
}

TEST(RotationalStyles, RectangleTurnedAQuarterAtProgress25) {
  // 800 x 600 at P 25: a 200 x 150 rectangle about (400, 300), turned a
  // quarter: 150 wide and 200 high.
  const Frame f(149, 800, 600, 4, 25);
  EXPECT_EQ(f.RowRuns(300), (Runs{{325, 475}}));
  EXPECT_EQ(f.ColumnRuns(400), (Runs{{200, 400}}));
  EXPECT_TRUE(f.NewInPlace());
  // The star at P 50 (half a turn) keeps its tips on the axes: 2X = 800 left and right.
  const Frame star(150, 800, 600, 4, 50);
  EXPECT_TRUE(star.IsNew(5, 300));
  EXPECT_TRUE(star.IsNew(400, 5));
  EXPECT_FALSE(star.IsNew(5, 5));
}

TEST(AllStyles, TinyAndExtremePicturesNeitherDivideByZeroNorHang) {
  struct Case {
    int32_t w, h, step;
  };
  const Case cases[] = {{1, 1, 4}, {1, 500, 4}, {44, 44, 1}, {500, 1, 100}, {3, 2, 100}, {2, 90, 1}};
  const Color oldColour = MakeColor(10, 20, 30), newColour = MakeColor(200, 100, 50);
  for (const Case& c : cases) {
    const Bitmap old = Filled(c.w, c.h, oldColour), picture = Filled(c.w, c.h, newColour);
    for (int style = 1; style <= kLastStyle; ++style) {
      if (style == 118) continue;  // the fade mixes the two colours
      for (int32_t p = 1; p <= 99; p += 7) {
        Bitmap display = old.Clone();
        EffectTable[style - 1].Proc(display, picture, old.Bounds(), c.step, p);
        for (int32_t y = 0; y < c.h; ++y)
          for (int32_t x = 0; x < c.w; ++x) {
            const Color v = display.Pixel(x, y);
            ASSERT_TRUE(v == oldColour || v == newColour)
                << "style " << style << " " << c.w << "x" << c.h << " P " << p;
          }
      }
    }
  }
}

TEST(BlindStyles, ZeroSpanOrPitchBecomesOneSlat) {
  // 44 x 44 with Step 1 has M = 0; 500 x 1 with Step 100 has a slat width of
  // 500 div 556 = 0. Both draw the whole side as one slat, a wipe by progress.
  EXPECT_EQ(Frame(136, 44, 44, 1, 50).RowRuns(10), (Runs{{0, 22}}));
  EXPECT_EQ(Frame(137, 44, 44, 1, 25).ColumnRuns(10), (Runs{{0, 11}}));
  EXPECT_EQ(Frame(136, 500, 1, 100, 50).RowRuns(0), (Runs{{0, 250}}));
  // One band about the middle, and the slats of 138 (X = 22) beside it.
  EXPECT_EQ(Frame(145, 44, 44, 1, 50).ColumnRuns(15), (Runs{{11, 33}}));
  // The shred grid with M = 0 stands on the four corners and meets in the middle at the end.
  const Frame shred(142, 44, 44, 1, 50);
  EXPECT_TRUE(shred.IsNew(0, 0));
  EXPECT_TRUE(shred.IsNew(43, 43));
  EXPECT_FALSE(shred.IsNew(22, 22));
}

}  // namespace
}  // namespace morvel
