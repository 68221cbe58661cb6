// One axis of a scaled copy: which source pixel each destination pixel takes.
// StretchCopy and StretchCopyBounds build one map per axis; nothing else
// computes it.
#pragma once

#include <cstdint>
#include <vector>

namespace morvel {

// The destination pixels first .. first + src.size() - 1 and the source pixel
// each one copies, -1 where nothing is written. Unwritten pixels lie only at the
// two ends of a map.
struct AxisMap {
  int32_t first = 0;
  std::vector<int32_t> src;
  bool Empty() const { return src.empty(); }
};

// The map of a destination edge d with extent dn on a bitmap side of dLimit
// pixels, from a source edge s with extent sn on a side of sLimit pixels. A
// negative extent mirrors: (5, -4) covers pixels 2..5, and its first pixel is 5.
//
// Both spans are clipped to their bitmaps. Enlarging samples each destination
// pixel at its centre, an exact boundary going to the lower source pixel;
// shrinking takes the last source pixel of each group, rounded half up, and a
// one-pixel destination the pixel before the last. Where a span was clipped,
// the visible source part is mapped into the destination and back, each time
// truncating toward zero and widening by one pixel, which decides the pixels
// at the clipped edge; when only one side mirrors and the source overhangs its
// bitmap, the destination shifts as the platform shifts it.
AxisMap MapAxis(int64_t d, int64_t dn, int64_t dLimit, int64_t s, int64_t sn, int64_t sLimit);

}  // namespace morvel
