// Small helpers shared by the effect tests: pictures whose pixels say where
// they came from, pixel sets of regions, and a frame drawn through the effect
// table with the finish the component applies.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Draw.h"
#include "platform/gfx/Region.h"
#include "transition/Effects.h"

namespace morvel::testing {

// A picture whose pixel (x, y) records x, y and a tag, for sizes up to 1024.
inline Color CodeOf(int32_t x, int32_t y, uint8_t tag) {
  return MakeColor(static_cast<uint8_t>((tag << 4) | ((x >> 8) & 3) << 2 | ((y >> 8) & 3)),
                   static_cast<uint8_t>(y & 0xFF), static_cast<uint8_t>(x & 0xFF));
}

inline Bitmap Coded(int32_t w, int32_t h, uint8_t tag) {
  Bitmap b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.SetPixel(x, y, CodeOf(x, y, tag));
  return b;
}

inline Bitmap Filled(int32_t w, int32_t h, Color c) {
  Bitmap b(w, h);
  FillRect(b, b.Bounds(), c);
  return b;
}

struct Source {
  uint8_t tag;
  int32_t x, y;
  friend bool operator==(const Source&, const Source&) = default;
};

inline Source SourceOf(const Bitmap& b, int32_t x, int32_t y) {
  const Color c = b.Pixel(x, y);
  const uint8_t r = ColorR(c);
  return {static_cast<uint8_t>(r >> 4), ColorB(c) | ((r >> 2) & 3) << 8, ColorG(c) | (r & 3) << 8};
}

// The pixels of a region inside a w x h frame, row by row.
inline std::vector<bool> PixelsOf(const Region& r, int32_t w, int32_t h) {
  std::vector<bool> out(static_cast<size_t>(w) * h, false);
  for (const Rect& box : r.Rects()) {
    for (int32_t y = std::max(box.top, 0); y < std::min(box.bottom, h); ++y)
      for (int32_t x = std::max(box.left, 0); x < std::min(box.right, w); ++x)
        out[static_cast<size_t>(y) * w + x] = true;
  }
  return out;
}

template <typename Pred>
std::vector<bool> PixelsWhere(int32_t w, int32_t h, Pred pred) {
  std::vector<bool> out(static_cast<size_t>(w) * h, false);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) out[static_cast<size_t>(y) * w + x] = pred(x, y);
  return out;
}

// The first pixel where two pixel sets differ, for a readable failure.
inline std::optional<Point> FirstDifference(const std::vector<bool>& a, const std::vector<bool>& b,
                                            int32_t w) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) return Point{static_cast<int32_t>(i % w), static_cast<int32_t>(i / w)};
  if (a.size() != b.size()) return Point{-1, -1};
  return std::nullopt;
}

// Runs [start, end) of the pixels of row y of a region inside width w.
inline std::vector<std::pair<int32_t, int32_t>> RowRuns(const Region& r, int32_t y, int32_t w) {
  std::vector<std::pair<int32_t, int32_t>> runs;
  int32_t x = 0;
  while (x < w) {
    while (x < w && !r.Contains(x, y)) ++x;
    if (x >= w) break;
    const int32_t start = x;
    while (x < w && r.Contains(x, y)) ++x;
    runs.emplace_back(start, x);
  }
  return runs;
}

}  // namespace morvel::testing
