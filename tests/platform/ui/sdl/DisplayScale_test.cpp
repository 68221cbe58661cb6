// Desktop units and pixels on displays of different density.
#include "platform/ui/sdl/DisplayScale.h"

#include <gtest/gtest.h>

namespace morvel::ui {
namespace {

TEST(DisplayScale, EachDisplayConvertsByItsOwnFactorWithoutOverlapping) {
  // A display of 1280 x 800 units shown at twice that in pixels, and to its
  // right one without scaling.
  const std::vector<DisplayArea> displays =
      LayOutDisplays({{{0, 0, 1280, 800}, 2560, 1600}, {{1280, 0, 3200, 1080}, 1920, 1080}});
  ASSERT_EQ(displays.size(), 2u);
  EXPECT_EQ(displays[0].pixels, (Rect{0, 0, 2560, 1600}));
  // Its neighbour starts where the dense display ends in pixels.
  EXPECT_EQ(displays[1].pixels, (Rect{2560, 0, 4480, 1080}));
  struct Case {
    Rect units;
    Rect pixels;
  };
  const Case cases[] = {
      {{0, 0, 1280, 800}, {0, 0, 2560, 1600}},
      {{100, 50, 420, 290}, {200, 100, 840, 580}},
      {{1280, 0, 3200, 1080}, {2560, 0, 4480, 1080}},
      {{1300, 10, 1620, 250}, {2580, 10, 2900, 250}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnitsToPixels(displays, c.units), c.pixels);
    EXPECT_EQ(PixelsToUnits(displays, c.pixels), c.units);
  }
  // A point on no display goes by the first one; without displays nothing changes.
  EXPECT_EQ(UnitsToPixels(displays, {-100, 0, -50, 10}), (Rect{-200, 0, -100, 20}));
  EXPECT_EQ(UnitsToPixels({}, {5, 6, 7, 8}), (Rect{5, 6, 7, 8}));
}

TEST(DisplayScale, WithoutScalingUnitsArePixels) {
  // X11, and a display whose mode SDL could not tell.
  const std::vector<DisplayArea> displays =
      LayOutDisplays({{{0, 0, 1024, 768}, 1024, 768}, {{1024, 0, 1824, 600}, 0, 0}});
  EXPECT_EQ(displays[0].pixels, displays[0].units);
  EXPECT_EQ(displays[1].pixels, displays[1].units);
  EXPECT_EQ(UnitsToPixels(displays, {1100, 5, 1300, 105}), (Rect{1100, 5, 1300, 105}));
}

}  // namespace
}  // namespace morvel::ui
