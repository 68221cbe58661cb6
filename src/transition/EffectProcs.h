// What the procedure styles are written with: the frame they draw into, and
// the regions of the blinds, shreds, sweeps, rectangles and turning shapes.
// Each row of the catalogue picks its shape and gives it its numbers.
#pragma once

#include <cstdint>
#include <span>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Region.h"
#include "platform/gfx/Types.h"
#include "transition/Effects.h"

namespace morvel {

// The frame of a procedure style; the display holds the old picture on entry.
class ProcedureFrame {
 public:
  ProcedureFrame(Bitmap& display, const Bitmap& picture) : display_(display), picture_(picture) {}

  // The push styles: the old picture moved or squeezed inside the display, read
  // as it was on entry, then the new picture's part in the space left free.
  void Push(const Rect& oldTo, const Rect& oldFrom, const Rect& newTo, const Rect& newFrom);
  // The new picture drawn through a region.
  void Through(const Region& clip);

 private:
  Bitmap& display_;
  const Bitmap& picture_;
};

enum class Slats { Vertical, Horizontal };
enum class Edge { Left, Right, Top, Bottom };
enum class Turn { Clockwise, Anticlockwise };

// Blinds: slats W div M wide (vertical) or H div M high (horizontal), each open
// P percent of its width from its left or top edge.
Region Blinds(const StyleQuantities& q, Slats slats);

// Uneven blinds: the pitch is the extent X (or Y) itself, and the slats start
// at the given edge, each open P percent of the pitch away from it.
Region UnevenBlinds(const StyleQuantities& q, Edge from);

// A grid of rectangles growing about the grid points until neighbours meet.
Region RectangularShred(const StyleQuantities& q);

// A clock hand sweeping from 12 o'clock about the centre, 3.6 degrees a percent.
Region Sweep(const StyleQuantities& q, Turn turn);

// Bands opening about the middle of their strips, across the slats of the
// uneven blinds from `slatsFrom`: horizontal bands with slats from the left or
// right, vertical bands with slats from the top or bottom.
Region Rectangles(const StyleQuantities& q, Edge slatsFrom);

// The polygon of `points` turned about the centre by P percent of a full turn.
Region TurnedPolygon(const StyleQuantities& q, std::span<Point> points);

}  // namespace morvel
