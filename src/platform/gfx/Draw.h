// Copies between bitmaps with the semantics of the Windows graphics interface:
// unscaled draws, StretchBlt in COLORONCOLOR mode, draws through a clip region,
// fills and tiles. Every operation clips to its bitmaps and never writes outside.
#pragma once

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Region.h"
#include "platform/gfx/Types.h"

namespace morvel {

// Draws src unscaled with its top-left corner at (x, y) of dst.
void DrawBitmap(Bitmap& dst, int32_t x, int32_t y, const Bitmap& src);

// Draws src unscaled at (x, y) of dst, writing only the pixels of dst inside clip
// (clip in dst coordinates). Only the spans the clip keeps are copied.
void DrawBitmapClipped(Bitmap& dst, int32_t x, int32_t y, const Bitmap& src, const Region& clip);

// The frame of a transition in one pass: dst becomes `over` inside clip and
// `under` everywhere else, as DrawBitmap(dst, 0, 0, under) followed by
// DrawBitmapClipped(dst, 0, 0, *over, clip) would make it, but writing each pixel
// once. Without `over`, the pixels inside clip keep what dst holds. The three
// bitmaps have the same size and dst is neither of the others.
void ComposeClipped(Bitmap& dst, const Bitmap& under, const Bitmap* over, const Region& clip);

// StretchBlt(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, SRCCOPY) in COLORONCOLOR
// mode: nearest pixel; a negative width or height of either rectangle mirrors;
// both rectangles are clipped to their bitmaps. src and dst may be the same
// bitmap: the copy then reads the source as it was before the copy.
void StretchCopy(Bitmap& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                 const Bitmap& src, int32_t sx, int32_t sy, int32_t sw, int32_t sh);

// The same with rectangles (width = right - left, height = bottom - top).
inline void StretchCopy(Bitmap& dst, const Rect& d, const Bitmap& src, const Rect& s) {
  StretchCopy(dst, d.left, d.top, d.Width(), d.Height(), src, s.left, s.top, s.Width(), s.Height());
}

// The pixels of dst that StretchCopy(dst, d, src, s) writes: always one
// rectangle, empty when the copy writes nothing. Only the sizes of the two
// bitmaps matter.
Rect StretchCopyBounds(const Bitmap& dst, const Rect& d, const Bitmap& src, const Rect& s);

// Copies rectangle s of bmp onto rectangle d of the same bitmap, scaled, reading
// the source as it was before the copy (the push styles rely on it).
void StretchCopySelf(Bitmap& bmp, const Rect& d, const Rect& s);

// Draws the whole of src stretched into d (nearest pixel, as the platform's
// bitmap stretch-draw).
void StretchDraw(Bitmap& dst, const Rect& d, const Bitmap& src);

// Fills r (clipped) with a colour.
void FillRect(Bitmap& dst, const Rect& r, Color c);

// Fills r with src repeated as a pattern whose origin is dst's (0, 0), as a
// pattern brush does.
void FillPattern(Bitmap& dst, const Rect& r, const Bitmap& src);

// A smooth resample of the whole of src into a new width x height bitmap, for
// photographs: area averaging when shrinking, bilinear when enlarging.
Bitmap ResampleSmooth(const Bitmap& src, int32_t width, int32_t height);

}  // namespace morvel
