// What the geometry of the rectangle, mask and pixel styles is written with:
// the pairs of a rectangle style, the pixel effects, and the region shapes that
// only the catalogue's rows use. The effect step (EffectGeometry.cpp) runs one
// loop per family and calls the row's geometry from it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Region.h"
#include "platform/gfx/Types.h"
#include "transition/Effects.h"

namespace morvel {

// The quantities of a frame rectangle at a step and progress.
StyleQuantities QuantitiesOf(const Rect& r, int32_t step, int32_t progress);

// The source of a pair that is the destination itself: the new picture
// uncovered in place, unscaled.
struct SamePlace {};
inline constexpr SamePlace same;
// The source of a pair that is the whole new picture, (0, 0, W, H).
struct WholePicture {};
inline constexpr WholePicture whole;

// The pairs of a rectangle style, given in the order the style takes them: a
// pair A <- B copies rectangle B of the new picture onto rectangle A of the
// display, scaled. Every pair but the last is copied at once (or handed back in
// `pieces`, for a renderer that composes the frame itself) and its destination
// reported; the last one becomes D and S, which the finish copies.
class RectanglePairs {
 public:
  RectanglePairs(Bitmap& display, const Bitmap& picture, const std::function<void(const Rect&)>& invalidate,
                 bool draw, EffectStepResult& out);

  void Then(const Rect& d, const Rect& s);
  void Then(const Rect& d, SamePlace) { Then(d, d); }
  // The fold of the unroll styles: the next strip of the new picture, mirrored.
  void Roll(const Rect& d, const Rect& s, Mirror mirror);
  void Last(const Rect& d, const Rect& s) {
    out_.D = d;
    out_.S = s;
  }
  void Last(const Rect& d, SamePlace) { Last(d, d); }
  void Last(const Rect& d, WholePicture) { Last(d, picture_.Bounds()); }

 private:
  void Copy(const StretchPiece& piece);

  Bitmap& display_;
  const Bitmap& picture_;
  const std::function<void(const Rect&)>& invalidate_;
  bool draw_;
  EffectStepResult& out_;
};

// The width of the fold of the unroll styles for an extent of `e` out of `size`:
// it grows from nothing, keeps a tenth of the size through the middle of the
// transition and shrinks to nothing at the end.
int32_t RollWidth(int32_t e, int32_t size);

// The frame of a pixel style. Without `under`, display already holds the old
// picture; with it, the frame is made from `under` and the new picture in one
// pass.
class PixelFrame {
 public:
  PixelFrame(Bitmap& display, const Bitmap& picture, const Bitmap* under)
      : display_(display), picture_(picture), under_(under) {}

  // The new picture mixed over the old one by progress percent.
  void Fade(int32_t progress);
  // The new picture turned about a pivot one pixel outside a corner, from a
  // quarter turn at progress 0 to none at 100.
  void Pivot(int32_t pivotX, int32_t pivotY, int32_t progress);

 private:
  Bitmap& display_;
  const Bitmap& picture_;
  const Bitmap* under_;
};

// The polygon p0, p1, p2, p0, winding rule.
Region TriangleRegion(Point p0, Point p1, Point p2);

// The union of triangles, made in one pass over all their bands.
Region TriangleUnion(std::span<const std::array<Point, 3>> triangles);

// 100 right triangles, one in each cell of a 10 x 10 grid, with the right angle
// at the cell's top-left corner and legs of X div 5 and MulDiv(X div 5, H, W).
Region TriangularShred(const StyleQuantities& q);

}  // namespace morvel
