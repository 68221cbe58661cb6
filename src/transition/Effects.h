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

// The outcome of the effect step of styles 1..127 for one frame.
struct EffectStepResult {
  Rect D;                     // destination in the display (rectangle styles)
  Rect S;                     // source in the new picture (rectangle styles)
  std::optional<Region> clip; // mask styles: the clip region, when one was made
};

// The effect step of styles 1..127, as the frame renderer runs it after the old
// picture was drawn and before the finish. D and S start as (0, 0, W, H).
// Split and unroll styles copy their earlier pieces into display themselves and
// report each piece's destination through invalidate; pixel styles write display.
// Style 0 and styles above 127 are not handled here.
EffectStepResult RendererEffectStep(TShowStyle style, Bitmap& display, const Bitmap& newBitmap,
                                    int32_t step, int32_t progress,
                                    const std::function<void(const Rect&)>& invalidate);

}  // namespace morvel
