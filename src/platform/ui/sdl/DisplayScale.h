// Desktop units and pixels. SDL places windows in desktop units; on a
// high-density display (Wayland with a scale factor) one unit is several pixels,
// while the forms place windows and read monitors in pixels. Each display has
// its own factor: its size in pixels over its size in units.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/Types.h"

namespace morvel::ui {

struct DisplayArea {
  Rect units;   // as SDL_GetDisplayBounds reports it
  Rect pixels;  // the same display in pixels
};

// A display of the given bounds (units) whose mode has the given pixel size. Its
// pixel position is its unit position times its own factor.
DisplayArea MakeDisplayArea(const Rect& units, int32_t pixelWidth, int32_t pixelHeight);

// A rectangle converted by the factor of the display that holds its top-left
// corner (the first display when none does; unchanged without displays).
Rect UnitsToPixels(const std::vector<DisplayArea>& displays, const Rect& units);
Rect PixelsToUnits(const std::vector<DisplayArea>& displays, const Rect& pixels);

}  // namespace morvel::ui
