// The transition styles: the effect catalogue, the quantities every frame
// shares, and the effect step that the component's frame renderer calls.
//
// The catalogue (EffectTable, Effects.cpp) is the one place that knows a style.
// Row n - 1 is style n and holds its name, its family and its geometry or
// procedure; whoever needs to know which styles exist or how one is composed
// asks the table (FamilyOf, EffectTable.size()). The families:
//
//   custom draw  style 0 only: the component's OnCustomDraw event draws
//   rectangle    the step names rectangle pairs D <- S; the finish copies the last
//   mask         the step builds a clip region; the finish draws the new picture through it
//   pixel        the step writes the frame itself (fade, pivot)
//   procedure    the style's procedure draws the whole frame over the old picture
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/EffectSet.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Region.h"
#include "platform/gfx/Types.h"

namespace morvel {

using TShowStyle = int32_t;  // 0..kLastStyle; larger numbers draw nothing

enum class StyleFamily : uint8_t { None, CustomDraw, Rectangle, Mask, Pixel, Procedure };

struct FrameQuantities {
  int32_t W = 0, H = 0, X = 0, Y = 0, M = 0;
};

// Frame size, extents and step span of a frame rectangle at progress p.
FrameQuantities FrameMetrics(const Rect& r, int32_t step, int32_t progress);

// What a style's geometry is made from: FrameMetrics of the frame and the
// progress P.
struct StyleQuantities {
  int32_t W, H, X, Y, M, P;
};

// display holds the old picture on entry; the procedure adds the new picture's
// part for this progress (1..99). r is (0, 0, width, height) of the picture.
using EffectProc = void (*)(Bitmap& display, const Bitmap& picture, const Rect& r, int32_t step,
                            int32_t progress);

// What the families' geometry works on (EffectGeometry.h, EffectProcs.h).
class RectanglePairs;
class PixelFrame;
class ProcedureFrame;

// The geometry of a style, one kind per family: the pairs of a rectangle style,
// the clip region of a mask style, the pixels of a pixel style, the drawing of
// a procedure style.
using RectangleGeometry = void (*)(RectanglePairs& pairs, const StyleQuantities& q);
using MaskGeometry = std::optional<Region> (*)(const StyleQuantities& q);
using PixelGeometry = void (*)(PixelFrame& frame, const StyleQuantities& q);
using ProcedureGeometry = void (*)(ProcedureFrame& frame, const StyleQuantities& q);

struct TEffect {
  const char* Name;
  // Draws a complete frame of the style over the old picture in the display.
  // The frame renderer calls it for the procedure styles; for the others it
  // runs the effect step and its own finish.
  EffectProc Proc;
  StyleFamily Family;
  // The geometry of the row's family; the others are null.
  RectangleGeometry Pairs;
  MaskGeometry Clip;
  PixelGeometry Pixels;
  ProcedureGeometry Procedure;
};

// Entry n - 1 is style n.
extern const std::array<TEffect, kLastStyle> EffectTable;

// The family of a style number: custom draw for 0, the row's family for a style
// of the table, none for any other number.
inline StyleFamily FamilyOf(TShowStyle style) {
  if (style == 0) return StyleFamily::CustomDraw;
  if (style < 1 || style > static_cast<TShowStyle>(EffectTable.size())) return StyleFamily::None;
  return EffectTable[static_cast<size_t>(style - 1)].Family;
}

// One scaled copy of the new picture, with the rectangles as StretchCopy takes
// them (a negative extent mirrors).
struct StretchPiece {
  Rect d;
  Rect s;
};

// The outcome of the effect step of a rectangle, mask or pixel style for one frame.
struct EffectStepResult {
  Rect D;                     // destination in the display (rectangle styles)
  Rect S;                     // source in the new picture (rectangle styles)
  std::optional<Region> clip; // mask styles: the clip region, when one was made
  // PlanEffectStep only: the earlier pieces of the split and unroll styles, in
  // the order they are copied.
  std::vector<StretchPiece> pieces;
};

// The effect step of the rectangle, mask and pixel styles, as the frame
// renderer runs it after the old picture was drawn and before the finish. D
// and S start as (0, 0, W, H). Split and unroll styles copy their earlier pieces
// into display themselves and report each piece's destination through
// invalidate; pixel styles write display. Other styles leave the result as it
// starts.
EffectStepResult RendererEffectStep(TShowStyle style, Bitmap& display, const Bitmap& newBitmap,
                                    int32_t step, int32_t progress,
                                    const std::function<void(const Rect&)>& invalidate);

// The same step for a renderer that composes the frame itself from the old
// picture, which display does not hold yet: the rectangle styles do not write
// display and return their earlier pieces in order in `pieces` instead (each
// still reported through invalidate); the pixel styles make the whole frame
// from oldBitmap and newBitmap.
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
