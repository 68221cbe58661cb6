// The catalogue, the frame quantities and the geometry of the rectangle and
// mask styles, pinned with the numbers the styles are defined by.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/sys/Random.h"
#include "transition/Effects.h"
#include "transition/EffectsTestSupport.h"

namespace morvel {
namespace {

using testing::Coded;
using testing::Source;
using testing::SourceOf;

// Pins the numbers behind the styles: the rounding of the frame quantities, the names and families
// in the table, and what one effect step yields. After the first two tests everything goes through
// RunStep, which performs the step without the finish. Rectangle styles are judged by the pieces
// the step copies and the pair D and S it leaves over, mask styles by the clip region it returns,
// without reading a pixel.
TEST(FrameMetrics, LongerSideFollowsProgressAndTheOtherIsScaled) {
  struct Case {
    Rect r;
    int32_t step, p;
    FrameQuantities want;
  };
  // The wanted values are W, H, X, Y, M. M is the longer side times step / 90, rounded: 800 * 4 /
  // 90 = 35.6 gives 36, and 44 / 90 = 0.49 gives 0. The last row rounds a half up, 3.5 to 4.
  const Case cases[] = {
      {{0, 0, 800, 600}, 4, 25, {800, 600, 200, 150, 36}},
      {{0, 0, 600, 800}, 4, 25, {600, 800, 150, 200, 36}},
      {{0, 0, 500, 500}, 4, 33, {500, 500, 165, 165, 22}},    // square: X from P, Y from X
      {{10, 20, 810, 620}, 10, 100, {800, 600, 800, 600, 89}},  // only the size of R counts
      {{0, 0, 44, 44}, 1, 50, {44, 44, 22, 22, 0}},
      {{0, 0, 0, 0}, 4, 50, {0, 0, 0, 0, 0}},  // no -1 from a zero divisor
      {{0, 0, 0, 7}, 4, 50, {0, 7, 0, 4, 0}},
  };
  for (const Case& c : cases) {
    const FrameQuantities q = FrameMetrics(c.r, c.step, c.p);
    EXPECT_EQ(q.W, c.want.W);
    EXPECT_EQ(q.H, c.want.H);
    EXPECT_EQ(q.X, c.want.X) << c.r.right << "x" << c.r.bottom << " P " << c.p;
    EXPECT_EQ(q.Y, c.want.Y) << c.r.right << "x" << c.r.bottom << " P " << c.p;
    EXPECT_EQ(q.M, c.want.M);
  }
}

TEST(EffectTable, NamesAndFamiliesAsTheCatalogueGivesThem) {
  struct Row {
    int style;
    std::string name;
    StyleFamily family;
  };
  // Several rows sit where one family ends and the next begins, such as 57 and 58. Names are
  // compared letter for letter, so keep the table's spelling.
  const Row rows[] = {
      {1, "Expand from right", StyleFamily::Rectangle},
      {33, "Expand from bottom", StyleFamily::Rectangle},
      {34, "Expand in from top", StyleFamily::Rectangle},
      {57, "Quarters Slide in to middle", StyleFamily::Rectangle},
      {58, "Curved Reveal from left", StyleFamily::Mask},
      {76, "Unven shred from bottom", StyleFamily::Mask},
      {117, "Triangular shred to top left", StyleFamily::Mask},
      {118, "Fade", StyleFamily::Pixel},
      {122, "Pivot from bottom right", StyleFamily::Pixel},
      {123, "Speckle appear from right", StyleFamily::Mask},
      {127, "Random squares appear", StyleFamily::Mask},
      {128, "Push right", StyleFamily::Procedure},
      {134, "Push and sqeeze down", StyleFamily::Procedure},
      {145, "Rectangles apear from left and disapear to right", StyleFamily::Procedure},
      {148, "Rectangles apear from bottom and disapear to up", StyleFamily::Procedure},
      {150, "Rotational star", StyleFamily::Procedure},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(EffectTable[row.style - 1].Name, row.name) << row.style;
    EXPECT_EQ(FamilyOf(row.style), row.family) << row.style;
  }
  EXPECT_EQ(FamilyOf(0), StyleFamily::CustomDraw);
  EXPECT_EQ(FamilyOf(-1), StyleFamily::None);
  EXPECT_EQ(FamilyOf(kLastStyle + 1), StyleFamily::None);
  // 33 shares its name with 18, and 34 with 25, so a name does not identify a style.
  EXPECT_EQ(std::string(EffectTable[32].Name), EffectTable[17].Name);
  EXPECT_EQ(std::string(EffectTable[33].Name), EffectTable[24].Name);
  for (int style = 1; style <= kLastStyle; ++style) {
    EXPECT_NE(EffectTable[style - 1].Proc, nullptr) << style;
    EXPECT_NE(std::string(EffectTable[style - 1].Name), "") << style;
  }
}

// The step of one style on an 800 x 600 frame, with the pieces it copied itself.
struct StepRun {
  // Holds the style's last copy as D, the destination, and S, the source, which the step leaves to
  // the finish; for mask styles, clip holds the revealed area.
  EffectStepResult result;
  std::vector<Rect> pieces;
};

// The step draws its own pieces into display, so a test that reads pixels must fill it beforehand
// and again between runs.
StepRun RunStep(int style, int32_t w, int32_t h, int32_t p, Bitmap& display, const Bitmap& picture,
                int32_t step = 4) {
  StepRun run;
  run.result = RendererEffectStep(style, display, picture, step, p,
                                  [&](const Rect& r) { run.pieces.push_back(r); });
  (void)w;
  (void)h;
  return run;
}

TEST(RectangleStyles, GeometryAt800x600Progress25) {
  struct Case {
    int style;
    Rect d, s;
    std::vector<Rect> pieces;
  };
  // Here X = 200 and Y = 150. The stretched strip of 16 is 800 / 20 = 40 columns, 200..240, and
  // that of 34 is 600 / 20 = 30 rows, 420..450. In 57 three quarters are pieces and the fourth is
  // D, partly below the frame.
  const Case cases[] = {
      {1, {600, 0, 800, 600}, {0, 0, 800, 600}, {}},
      {3, {600, 0, 1400, 600}, {0, 0, 800, 600}, {}},
      {5, {0, 0, 200, 600}, {0, 0, 200, 600}, {}},
      {16, {200, 0, 800, 600}, {200, 0, 240, 600}, {{0, 0, 200, 600}}},
      {9, {-600, 0, 1400, 600}, {300, 0, 500, 600}, {}},
      {34, {0, 0, 800, 450}, {0, 420, 800, 450}, {{0, 450, 800, 600}}},
      {57, {0, 525, 401, 825}, {0, 301, 401, 600},
       {{-300, 0, 101, 301}, {399, -225, 800, 76}, {700, 299, 1100, 600}}},
  };
  Bitmap picture = Coded(800, 600, 2);
  for (const Case& c : cases) {
    Bitmap display(800, 600);
    const StepRun run = RunStep(c.style, 800, 600, 25, display, picture);
    EXPECT_EQ(run.result.D, c.d) << "style " << c.style;
    EXPECT_EQ(run.result.S, c.s) << "style " << c.style;
    EXPECT_EQ(run.pieces, c.pieces) << "style " << c.style;
    EXPECT_FALSE(run.result.clip.has_value());
  }
}

TEST(RectangleStyles, SplitStylesCopyTheirFirstPiecesAtProgress0) {
  Bitmap picture = Coded(40, 30, 2);
  Bitmap display = Coded(40, 30, 1);
  // At P 0, X is 0, yet the left part is still X / 2 + 1 = 1 column wide. The matching column on
  // the right is left to the finish, so only column 0 turns new here.
  const StepRun twelve = RunStep(12, 40, 30, 0, display, picture);
  EXPECT_EQ(twelve.pieces, (std::vector<Rect>{{0, 0, 1, 30}}));
  for (int32_t y = 0; y < 30; ++y) {
    EXPECT_EQ(SourceOf(display, 0, y), (Source{2, 0, y}));
    EXPECT_EQ(SourceOf(display, 1, y).tag, 1);
  }

  display = Coded(40, 30, 1);
  const StepRun fiftyFive = RunStep(55, 40, 30, 0, display, picture);
  // The fourth corner, at the top right, is left to the finish, so 3 pixels are new and not 4.
  EXPECT_EQ(fiftyFive.pieces, (std::vector<Rect>{{0, 0, 1, 1}, {0, 29, 1, 30}, {39, 29, 40, 30}}));
  int newPixels = 0;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) newPixels += SourceOf(display, x, y).tag == 2;
  EXPECT_EQ(newPixels, 3);
  EXPECT_EQ(SourceOf(display, 39, 29), (Source{2, 39, 29}));
}

TEST(RectangleStyles, RollWidthOfUnrollAtWidth1000) {
  // X = 10 P at W = 1000: the roll is X div 2 below X = 200, 100 up to X = 800,
  // and (1000 - X) div 2 beyond.
  const std::pair<int32_t, int32_t> cases[] = {{1, 5},    {10, 50},  {19, 95}, {20, 100},
                                               {50, 100}, {80, 100}, {81, 95}, {99, 5}};
  Bitmap picture = Coded(1000, 20, 2);
  for (const auto& [p, roll] : cases) {
    Bitmap display(1000, 20);
    // The three rules meet without a jump: X = 200 gives 200 / 2 = 100, and X = 800 gives 200 / 2
    // = 100 as well. P 19 and P 81 lie just outside and both give 95.
    const StepRun run = RunStep(14, 1000, 20, p, display, picture);
    ASSERT_EQ(run.pieces.size(), 1u);
    EXPECT_EQ(run.pieces[0], (Rect{10 * p, 0, 10 * p + roll, 20})) << "P " << p;
    EXPECT_EQ(run.result.D, (Rect{0, 0, 10 * p, 20}));
  }
}

TEST(RectangleStyles, UnrollFoldShowsTheNextStripMirrored) {
  // 100 x 10 at P 50: X = 50, r = 10; the fold (50, 0, 60, 10) is flipped to
  // run from 61 back to 49, so the strip 60..69 lands mirrored on 50..61.
  Bitmap picture = Coded(100, 10, 2);
  Bitmap display = Coded(100, 10, 1);
  const StepRun run = RunStep(14, 100, 10, 50, display, picture);
  EXPECT_EQ(run.pieces, (std::vector<Rect>{{50, 0, 60, 10}}));
  for (int32_t x = 50; x <= 61; ++x) EXPECT_EQ(SourceOf(display, x, 3).tag, 2) << x;
  // Ten source columns are spread over twelve, so some appear twice. Only the two ends are pinned
  // to an exact source; the columns between are checked by tag alone.
  EXPECT_EQ(SourceOf(display, 50, 3), (Source{2, 69, 3}));
  EXPECT_EQ(SourceOf(display, 61, 3), (Source{2, 60, 3}));
  EXPECT_EQ(SourceOf(display, 62, 3).tag, 1);
  EXPECT_EQ(SourceOf(display, 49, 3).tag, 1);  // the finish draws 0..49 later
}

TEST(MaskStyles, CurvedRevealFromBottomRightUsesA2Hx2HCorner) {
  Bitmap picture(800, 600), display(800, 600);
  // The rounded rectangle starts at (160, 120) and runs to three times the frame's size, so its
  // other three corners lie far outside and only the top-left curve is visible.
  const StepRun run = RunStep(83, 800, 600, 40, display, picture);
  ASSERT_TRUE(run.result.clip.has_value());
  // X = 320, Y = 240.
  const Region want = Region::RoundRect(800 - 640, 600 - 480, 2400, 1800, 1200, 1200);
  // The same rectangle with a corner of 2W x 2H. The last check shows that the comparison can tell
  // the two curves apart.
  const Region wide = Region::RoundRect(800 - 640, 600 - 480, 2400, 1800, 1600, 1200);
  EXPECT_EQ(run.result.clip->Rects(), want.Rects());
  EXPECT_NE(run.result.clip->Rects(), wide.Rects());
}

TEST(MaskStyles, TriangularShredAtHalfway) {
  // 800 x 600, P 50: X = 400, s = 80, t = 60 in cells of 80 x 60; every
  // triangle has its right angle at its cell's top-left corner and covers
  // about half of the cell.
  Bitmap picture(800, 600), display(800, 600);
  const StepRun run = RunStep(117, 800, 600, 50, display, picture);
  ASSERT_TRUE(run.result.clip.has_value());
  const Region& clip = *run.result.clip;
  for (int32_t r = 0; r < 10; ++r) {
    for (int32_t j = 0; j < 10; ++j) {
      const int32_t x0 = j * 80, y0 = r * 60;
      // A point (dx, dy) of a cell is inside while dx / 80 + dy / 60 stays below 1: (70, 2) gives
      // 0.91 and (2, 50) gives 0.86, but (45, 35) gives 1.15.
      EXPECT_TRUE(clip.Contains(x0 + 1, y0 + 1));
      EXPECT_TRUE(clip.Contains(x0 + 70, y0 + 2));
      EXPECT_TRUE(clip.Contains(x0 + 2, y0 + 50));
      EXPECT_FALSE(clip.Contains(x0 + 79, y0 + 59));
      EXPECT_FALSE(clip.Contains(x0 + 45, y0 + 35));
      int count = 0;
      for (int32_t y = y0; y < y0 + 60; ++y)
        for (int32_t x = x0; x < x0 + 80; ++x) count += clip.Contains(x, y);
      // 80 * 60 / 2 = 2400; the slack of 90 allows for pixels along the slanted edge.
      EXPECT_NEAR(count, 2400, 90) << "cell " << r << "," << j;
    }
  }
}

TEST(MaskStyles, TriangularShredEqualsTheUnionOfItsHundredTriangles) {
  // The step fills one triangle and moves it to every cell; the plain way fills
  // each of the 100 triangles and combines them one by one.
  const std::pair<int32_t, int32_t> sizes[] = {{800, 600}, {173, 97}, {61, 210}};
  for (const auto& [w, h] : sizes) {
    Bitmap picture(w, h), display(w, h);
    for (int32_t p : {3, 27, 50, 81, 99}) {
      const FrameQuantities q = FrameMetrics(Rect{0, 0, w, h}, 4, p);
      // At P 100 s is a fifth of the width, twice a cell, which is what covering the whole cell
      // takes. It can also be 0: 61 x 210 at P 3 gives X = 2, and the step must still return a
      // clip.
      const int32_t s = q.X / 5, t = MulDiv(s, h, w);
      Region want;
      for (int32_t r = 0; r < 10; ++r) {
        for (int32_t j = 0; j < 10; ++j) {
          // Multiplying first spreads the remainder over the cells: at width 173 the last column
          // starts at 155, where 9 * (173 / 10) would give 153.
          const int32_t x0 = (j * w) / 10, y0 = (r * h) / 10;
          const Point tri[] = {{x0, y0}, {x0 + s, y0}, {x0, y0 + t}, {x0, y0}};
          want.Union(Region::Polygon(tri));
        }
      }
      const StepRun run = RunStep(117, w, h, p, display, picture);
      ASSERT_TRUE(run.result.clip.has_value());
      EXPECT_EQ(run.result.clip->Rects(), want.Rects()) << w << "x" << h << " P " << p;
    }
  }
}

TEST(MaskStyles, CircularRevealToCentreKeepsTheOldPictureInside) {
  // 85 is the whole frame minus a rounded rectangle that shrinks about the centre.
  Bitmap picture(200, 100), display(200, 100);
  const StepRun run = RunStep(85, 200, 100, 70, display, picture);
  ASSERT_TRUE(run.result.clip.has_value());
  // The clip is where the new picture shows, so the centre is still old while the corners have
  // already changed.
  EXPECT_FALSE(run.result.clip->Contains(100, 50));
  EXPECT_TRUE(run.result.clip->Contains(0, 0));
  EXPECT_TRUE(run.result.clip->Contains(199, 99));
}

TEST(MaskStyles, RandomStylesDrawANewMaskEveryFrameAndOthersDoNot) {
  Bitmap picture(300, 200), display(300, 200);
  const int randomStyles[] = {65, 68, 76, 79, 100, 109, 123, 126, 127};
  for (int style : randomStyles) {
    // The seed makes the run repeatable. It is set once per style because b must continue the
    // random sequence after a; seeding again before b would defeat the comparison.
    RandSeed(7);
    const auto a = RunStep(style, 300, 200, 40, display, picture).result.clip->Rects();
    const auto b = RunStep(style, 300, 200, 40, display, picture).result.clip->Rects();
    EXPECT_NE(a, b) << style;
  }
  // No seed is set for these, as their masks must not depend on the random sequence.
  const int fixedStyles[] = {58, 64, 84, 99, 110, 116, 117};
  for (int style : fixedStyles) {
    const auto a = RunStep(style, 300, 200, 40, display, picture).result.clip->Rects();
    const auto b = RunStep(style, 300, 200, 40, display, picture).result.clip->Rects();
    EXPECT_EQ(a, b) << style;
  }
}

}  // namespace
}  // namespace morvel
