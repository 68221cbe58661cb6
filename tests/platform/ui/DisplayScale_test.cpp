// The desktop's scale factor from its Xft.dpi resource.
#include "platform/ui/fltk/DisplayScale.h"

#include <gtest/gtest.h>

namespace morvel::ui {
namespace {

TEST(DisplayScale, FromXftDpi) {
  struct Case {
    const char* resources;
    double scale;
  };
  const Case cases[] = {
      {"", 1.0},
      {"Xft.dpi:\t96\n", 1.0},
      {"Xft.dpi:\t192\n", 2.0},
      {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5},
      {"Xft.dpi: 120", 1.25},
      {"Xft.dpi:\t72\n", 1.0},         // lower density: never smaller than designed
      {"Xft.dpi:\t9600\n", 4.0},       // a damaged entry cannot blow the dialog up
      {"Xft.dpi:\tlarge\n", 1.0},
      {"Xft.dpi:\t96\nXft.dpi:\t192\n", 2.0},  // the last entry counts
      {"XXft.dpi:\t192\nxft.dpi:\t192\n", 1.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ScaleFromResources(c.resources), c.scale) << c.resources;
}

}  // namespace
}  // namespace morvel::ui
