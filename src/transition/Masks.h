// The mask builders of the bar, criss-cross, uneven-shred, speckle and
// random-square styles, and the two pixel effects of the fade and pivot styles.
//
// The stripe and ragged masks work in bands 5 pixels thick: rows (horizontal
// bands that grow along x) and columns (vertical bands that grow along y). A
// kind of 0 makes no rows or no columns. A builder returns its region, or none
// when it added nothing at all. The ragged, speckle and random-block masks draw
// from the program-wide generator, in the order their loops visit the parts.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Region.h"

namespace morvel {

// Bars 5 pixels thick with a period of 10: even bars [10k, 10k + 5), odd bars
// [10k + 5, 10k + 10). While hx <= w the even rows grow to full length, then the
// odd rows grow hx - w long (the same for the columns with vy and h). A bar
// within m of its full length is drawn full.
//   kind 1: from the right / bottom;  2: from the left / top;
//        3: even bars from the right / bottom and odd bars from the left / top together;
//        4: even from the left / top, then odd from the right / bottom;
//        5: even from the right / bottom, then odd from the left / top.
std::optional<Region> StripeMask(int32_t hx, int32_t vy, int32_t w, int32_t h, int32_t m,
                                 uint8_t rowKind, uint8_t columnKind);

// What the stripe masks of kinds A and of kinds B with the same extents both
// cover, built in one pass over the two; none when mask A has nothing, mask A
// itself when mask B has nothing.
std::optional<Region> StripeMaskIntersection(int32_t hx, int32_t vy, int32_t w, int32_t h, int32_t m,
                                             uint8_t rowKindA, uint8_t columnKindA, uint8_t rowKindB,
                                             uint8_t columnKindB);

// Bands with ends jagged by random amounts up to a seventh of the side while
// the extent has not reached it.
//   kind 1: from the right / bottom;  2: from the left / top;
//        3: outward from the centre line;  4 (and any other non-zero kind): inward to it.
std::optional<Region> RaggedMask(int32_t x, int32_t y, int32_t w, int32_t h, int32_t rowKind,
                                 int32_t columnKind);

// A solid part behind the moving edge with square specks scattered ahead of it,
// dense near the edge and sparse far from it. Kind 1 grows from the right /
// bottom, any other non-zero kind from the left / top.
std::optional<Region> SpeckleMask(int32_t x, int32_t y, int32_t w, int32_t h, int32_t rowKind,
                                  int32_t columnKind);

// Squares 2s wide centred on a grid of pitch s, each chosen with probability p
// percent; s grows with p. The empty region when no square is chosen.
Region RandomBlockMask(int32_t w, int32_t h, uint8_t p);

// Cross-fade: every byte of display becomes d * (100 - p) div 100 + n * p div 100.
void PercentBlend(Bitmap& display, const Bitmap& newBitmap, uint8_t p);

// The same fade over oldBitmap drawn at (0, 0) of display first, done in one
// pass: each pixel is read from both pictures and written once. Pixels of
// display that oldBitmap does not cover keep what display had. oldBitmap may be
// newBitmap; display is neither.
void PercentBlend(Bitmap& display, const Bitmap& oldBitmap, const Bitmap& newBitmap, uint8_t p);

// Every pixel of display whose position, turned about the pivot by angle, lands
// inside the picture takes that pixel of newBitmap; the others keep the old
// picture. Positions are rounded to the nearest integer, ties to even.
void PivotRotate(Bitmap& display, const Bitmap& newBitmap, int32_t pivotX, int32_t pivotY,
                 double angle);

// The same turn over oldBitmap drawn at (0, 0) of display first, done in one
// pass: the pixels not turned in are copied from oldBitmap where it covers them
// and keep what display had elsewhere. oldBitmap may be newBitmap; display is
// neither.
void PivotRotate(Bitmap& display, const Bitmap& oldBitmap, const Bitmap& newBitmap, int32_t pivotX,
                 int32_t pivotY, double angle);

}  // namespace morvel
