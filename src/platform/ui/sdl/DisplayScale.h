// Desktop units and pixels. SDL places windows in desktop units; on a
// high-density display (Wayland with a scale factor) one unit is several pixels,
// while the forms place windows and read monitors in pixels. Each display has
// its own factor: its size in pixels over its size in units. The displays keep
// their arrangement in pixels: every origin is scaled by the largest factor of
// all, so that a dense display never overlaps its neighbour.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/Types.h"

namespace morvel::ui {

struct DisplayArea {
  Rect units;   // as SDL_GetDisplayBounds reports it
  Rect pixels;  // the same display in pixels
};

// A display as SDL reports it: bounds in units, mode size in pixels (0 when
// unknown: one pixel per unit).
struct DisplayInfo {
  Rect units;
  int32_t pixelWidth = 0;
  int32_t pixelHeight = 0;
};

std::vector<DisplayArea> LayOutDisplays(const std::vector<DisplayInfo>& displays);

// A rectangle converted by the factor of the display that holds its top-left
// corner (the first display when none does; unchanged without displays).
Rect UnitsToPixels(const std::vector<DisplayArea>& displays, const Rect& units);
Rect PixelsToUnits(const std::vector<DisplayArea>& displays, const Rect& pixels);

}  // namespace morvel::ui
