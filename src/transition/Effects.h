// The transition styles: the catalogue of 150 named styles, the quantities every
// frame shares, and the effect step that the component's frame renderer calls.
//
// Style groups:   0        custom draw (handled by the component itself)
//                 1..57    rectangle styles: the step yields D <- S
//                 58..117,
//                 123..127 mask styles: the step yields a clip region
//                 118..122 pixel styles: the step writes the frame itself
//                 128..150 procedure styles: EffectTable[n - 1].Proc draws the frame
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>
#include <span>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Region.h"
#include "platform/gfx/Types.h"

namespace morvel {

using TShowStyle = int32_t;  // 0..150; 151..255 draw nothing

struct FrameQuantities {
  int32_t W = 0, H = 0, X = 0, Y = 0, M = 0;
};

// Frame size, extents and step span of a frame rectangle at progress p.
FrameQuantities FrameMetrics(const Rect& r, int32_t step, int32_t progress);

// display holds the old picture on entry; the procedure adds the new picture's
// part for this progress (1..99). r is (0, 0, width, height) of the picture.
using EffectProc = void (*)(Bitmap& display, const Bitmap& picture, const Rect& r, int32_t step,
                            int32_t progress);

struct TEffect {
  const char* Name;
  EffectProc Proc;
};

// Entry n - 1 is style n.
extern const std::array<TEffect, 150> EffectTable;

// One scaled copy of the new picture, with the rectangles as StretchCopy takes
// them (a negative extent mirrors).
struct StretchPiece {
  Rect d;
  Rect s;
};

// The outcome of the effect step of styles 1..127 for one frame.
struct EffectStepResult {
  Rect D;                     // destination in the display (rectangle styles)
  Rect S;                     // source in the new picture (rectangle styles)
  std::optional<Region> clip; // mask styles: the clip region, when one was made
  // PlanEffectStep only: the earlier pieces of the split and unroll styles, in
  // the order they are copied.
  std::vector<StretchPiece> pieces;
};

// The effect step of styles 1..127, as the frame renderer runs it after the old
// picture was drawn and before the finish. D and S start as (0, 0, W, H).
// Split and unroll styles copy their earlier pieces into display themselves and
// report each piece's destination through invalidate; pixel styles write display.
// Style 0 and styles above 127 are not handled here.
EffectStepResult RendererEffectStep(TShowStyle style, Bitmap& display, const Bitmap& newBitmap,
                                    int32_t step, int32_t progress,
                                    const std::function<void(const Rect&)>& invalidate);

// The same step for a renderer that composes the frame itself from the old
// picture, which display does not hold yet: the rectangle styles do not write
// display and return their earlier pieces in order in `pieces` instead (each
// still reported through invalidate); the pixel styles 118..122 make the whole
// frame from oldBitmap and newBitmap.
EffectStepResult PlanEffectStep(TShowStyle style, Bitmap& display, const Bitmap& oldBitmap,
                                const Bitmap& newBitmap, int32_t step, int32_t progress,
                                const std::function<void(const Rect&)>& invalidate);

// Copies sourceRect of source into destRect of canvas, scaled, mirrored left to
// right and/or top to bottom as asked (the fold of the unroll styles). The
// source rectangle is first cut to the source bitmap.
enum class Mirror { None, LeftRight, TopBottom };
void MirroredStretchCopy(Bitmap& canvas, const Rect& destRect, const Bitmap& source,
                         const Rect& sourceRect, Mirror mirror);

// A fan about (cx, cy): the centre and n arc points from angle a0 in steps of
// (a1 - a0) / n, so the last arc point lies one step short of a1. Angles grow
// clockwise on the screen. n <= 0 gives the empty region.
Region FanRegion(int32_t cx, int32_t cy, int32_t radius, long double a0, long double a1, int32_t n);

// Turns points[0..lastIndex] about (cx, cy) by angle radians, in place; the
// coordinates are rounded to the nearest integer, ties to even.
void RotatePoints(std::span<Point> points, int32_t lastIndex, int32_t cx, int32_t cy, double angle);

}  // namespace morvel
