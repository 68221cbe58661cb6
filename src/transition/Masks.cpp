// Mask builders and pixel effects. The builders collect their parts and make
// the union once at the end: the parts of one mask overlap freely, and a single
// pass over all of them is far cheaper than combining them one at a time.
#include "transition/Masks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gfx/Draw.h"
#include "platform/sys/Random.h"

namespace morvel {

namespace {

// The accumulator of a builder: none until the first part is added, then the
// union of every part added.
class PartUnion {
 public:
  void Add(const Rect& r) {
    added_ = true;
    rects_.push_back(r);
  }
  bool Added() const { return added_; }
  Region Build() const { return Region::FromRects(rects_); }
  std::optional<Region> Take() const {
    if (!added_) return std::nullopt;
    return Build();
  }

 private:
  std::vector<Rect> rects_;
  bool added_ = false;
};

}  // namespace

std::optional<Region> StripeMask(int32_t hx, int32_t vy, int32_t w, int32_t h, int32_t m,
                                 uint8_t rowKind, uint8_t columnKind) {
  PartUnion acc;
  if (rowKind >= 1 && rowKind <= 5) {
    for (int32_t y = hx > w ? 5 : 0; y < h + 5; y += 10) {
      if (hx > w) {
        // Second half: the even rows are full and the odd rows grow.
        acc.Add({0, y - 5, w, y});
        if (rowKind == 1 || rowKind == 4) acc.Add({2 * w - hx, y, w, y + 5});
        if (rowKind == 2 || rowKind == 5) acc.Add({0, y, hx - w, y + 5});
      } else {
        if (hx + m > w) hx = w;  // within one step of full length: full from here on
        if (rowKind == 1 || rowKind == 5) acc.Add({w - hx, y, w, y + 5});
        if (rowKind == 2 || rowKind == 4) acc.Add({0, y, hx, y + 5});
        if (rowKind == 3) {
          acc.Add({0, y + 5, hx, y + 10});
          acc.Add({w - hx, y, w, y + 5});
        }
      }
    }
  }
  if (columnKind >= 1 && columnKind <= 5) {
    for (int32_t x = vy > h ? 5 : 0; x < w + 5; x += 10) {
      if (vy > h) {
        acc.Add({x - 5, 0, x, h});
        if (columnKind == 1 || columnKind == 4) acc.Add({x, 2 * h - vy, x + 5, h});
        if (columnKind == 2 || columnKind == 5) acc.Add({x, 0, x + 5, vy - h});
      } else {
        if (vy + m > h) vy = h;
        if (columnKind == 1 || columnKind == 5) acc.Add({x, h - vy, x + 5, h});
        if (columnKind == 2 || columnKind == 4) acc.Add({x, 0, x + 5, vy});
        if (columnKind == 3) {
          acc.Add({x + 5, 0, x + 10, vy});
          acc.Add({x, h - vy, x + 5, h});
        }
      }
    }
  }
  return acc.Take();
}

std::optional<Region> RaggedMask(int32_t x, int32_t y, int32_t w, int32_t h, int32_t rowKind,
                                 int32_t columnKind) {
  PartUnion acc;
  if (rowKind != 0) {
    const int32_t j = x < w ? w / 7 : 0;
    for (int32_t top = 0; top < h; top += 5) {
      // Each row overlaps the next by h mod 5 pixels, so the last one reaches h.
      const int32_t b = top + 5 + h % 5;
      if (rowKind == 1) {
        const int32_t r1 = Random(j), r2 = Random(j);
        acc.Add({w - x + r1 - r2, top, w, b});
      } else if (rowKind == 2) {
        const int32_t r1 = Random(j), r2 = Random(j);
        acc.Add({0, top, x + r1 - r2, b});
      } else {
        const int32_t r1 = Random(j), r2 = Random(j), r3 = Random(j), r4 = Random(j);
        if (rowKind == 3) {
          acc.Add({(r1 + w - x - r2) / 2, top, w / 2, b});
          acc.Add({w / 2, top, (r3 + w + x - r4) / 2, b});
        } else {
          acc.Add({w - (x + r1 - r2) / 2, top, w, b});
          acc.Add({0, top, (x + r3 - r4) / 2, b});
        }
      }
    }
  }
  if (columnKind != 0) {
    const int32_t j = y < h ? h / 7 : 0;
    for (int32_t left = 0; left < w; left += 5) {
      const int32_t e = left + 5 + w % 5;
      if (columnKind == 1) {
        const int32_t r1 = Random(j), r2 = Random(j);
        acc.Add({left, h - y + r1 - r2, e, h});
      } else if (columnKind == 2) {
        const int32_t r1 = Random(j), r2 = Random(j);
        acc.Add({left, 0, e, y + r1 - r2});
      } else {
        const int32_t r1 = Random(j), r2 = Random(j), r3 = Random(j), r4 = Random(j);
        if (columnKind == 3) {
          acc.Add({left, (r1 + h - y - r2) / 2, e, h / 2});
          acc.Add({left, h / 2, e, (r3 + h + y - r4) / 2});
        } else {
          acc.Add({left, h - (y + r1 - r2) / 2, e, h});
          acc.Add({left, 0, e, (y + r3 - r4) / 2});
        }
      }
    }
  }
  return acc.Take();
}

namespace {

// One direction of the speckle mask, written for rows: `extent` along an axis
// of length `length`, bands across an axis of length `across`. `place` turns an
// (along0, along1, across0, across1) span into a rectangle of the right axis.
template <typename Place>
void SpeckleBands(PartUnion& acc, int32_t extent, int32_t length, int32_t across, bool fromFar,
                  Place place) {
  const int32_t e = extent < length ? length / 10 : 0;  // depth of the speckled zone
  const int32_t s = std::max(e / 20, 2);                // speck size
  const int32_t n = e / s;
  const int32_t dense = ((3 * e) / s) / 4;  // specks up to here come with probability 2/k
  for (int32_t c = 0; c < across; c += s / 2) {
    if (fromFar) {
      acc.Add(place(length - extent, length, c, c + s));
    } else {
      acc.Add(place(0, extent, c, c + s));
    }
    for (int32_t k = n; k >= 1; --k) {
      const int32_t limit = k <= dense ? 1 : 0;
      if (Random(k) <= limit) {
        if (fromFar) {
          const int32_t a = length - extent - k * s;
          acc.Add(place(a, a + s, c, c + s));
        } else {
          const int32_t a = extent + k * s;
          acc.Add(place(a - s, a, c, c + s));
        }
      }
    }
  }
}

}  // namespace

std::optional<Region> SpeckleMask(int32_t x, int32_t y, int32_t w, int32_t h, int32_t rowKind,
                                  int32_t columnKind) {
  PartUnion acc;
  if (rowKind != 0) {
    SpeckleBands(acc, x, w, h, rowKind == 1, [](int32_t a0, int32_t a1, int32_t c0, int32_t c1) {
      return Rect{a0, c0, a1, c1};
    });
  }
  if (columnKind != 0) {
    SpeckleBands(acc, y, h, w, columnKind == 1, [](int32_t a0, int32_t a1, int32_t c0, int32_t c1) {
      return Rect{c0, a0, c1, a1};
    });
  }
  return acc.Take();
}

Region RandomBlockMask(int32_t w, int32_t h, uint8_t p) {
  const int32_t s = std::max(std::min(w, h) / 50 + p / 10, 1);
  PartUnion acc;
  for (int32_t x = 0; x < w; x += s) {
    for (int32_t y = 0; y < h; y += s) {
      if (Random(100) < p) acc.Add({x - s, y - s, x + s, y + s});
    }
  }
  return acc.Build();
}

void PercentBlend(Bitmap& display, const Bitmap& newBitmap, uint8_t p) {
  const auto keep = static_cast<uint16_t>(100u - std::min<uint32_t>(p, 100u));
  const auto take = static_cast<uint16_t>(100u - keep);
  const int32_t w = std::min(display.Width(), newBitmap.Width());
  const int32_t h = std::min(display.Height(), newBitmap.Height());
  const size_t bytes = static_cast<size_t>(w) * 3;
  for (int32_t r = 0; r < h; ++r) {
    uint8_t* __restrict d = display.ScanLine(r);
    const uint8_t* __restrict n = newBitmap.ScanLine(r);
    for (size_t i = 0; i < bytes; ++i) {
      // Each product is at most 255 * 100 and fits 16 bits; the high half of
      // v * 41944, shifted by 6 more, is v div 100 for every such v. The
      // compiler turns this into 16-bit vector multiplies.
      const auto a = static_cast<uint16_t>(d[i] * keep);
      const auto b = static_cast<uint16_t>(n[i] * take);
      const auto qa = static_cast<uint16_t>(static_cast<uint16_t>((static_cast<uint32_t>(a) * 41944u) >> 16) >> 6);
      const auto qb = static_cast<uint16_t>(static_cast<uint16_t>((static_cast<uint32_t>(b) * 41944u) >> 16) >> 6);
      d[i] = static_cast<uint8_t>(qa + qb);
    }
  }
}

namespace {

// Nearest integer, ties to even, for |v| < 2^51, under the default rounding
// mode: adding and removing 1.5 * 2^52 leaves the rounded value. Plain
// arithmetic, so a loop of it vectorises, unlike a library call.
inline double RoundEven(double v) {
  constexpr double kShift = 6755399441055744.0;
  return (v + kShift) - kShift;
}

}  // namespace

void PivotRotate(Bitmap& display, const Bitmap& newBitmap, int32_t pivotX, int32_t pivotY,
                 double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const int32_t w = std::min(display.Width(), newBitmap.Width());
  const int32_t h = std::min(display.Height(), newBitmap.Height());
  if (w <= 0 || h <= 0) return;
  // dx * cos and dx * sin of every column, computed once: the per-pixel sums
  // below are then the same floating-point operations as the plain formula.
  std::vector<double> colCos(static_cast<size_t>(w)), colSin(static_cast<size_t>(w));
  for (int32_t m = 0; m < w; ++m) {
    const double dx = static_cast<double>(m) - pivotX;
    colCos[m] = dx * c;
    colSin[m] = dx * s;
  }
  // The source of one row of the frame runs across many rows of the picture, so
  // the frame is walked in small tiles whose sources stay within the cache. Per
  // tile row, a first loop (vector code) finds the source pixel of every
  // column and a second one copies the pixels that land inside the picture.
  constexpr int32_t kTile = 32;
  int32_t us[kTile], vs[kTile];
  for (int32_t ty = 0; ty < h; ty += kTile) {
    const int32_t ty1 = std::min(ty + kTile, h);
    for (int32_t tx = 0; tx < w; tx += kTile) {
      const int32_t n = std::min(kTile, w - tx);
      const double* __restrict cc = colCos.data() + tx;
      const double* __restrict cs = colSin.data() + tx;
      for (int32_t r = ty; r < ty1; ++r) {
        const double dy = static_cast<double>(r) - pivotY;
        const double dys = dy * s, dyc = dy * c;
        for (int32_t k = 0; k < n; ++k) {
          us[k] = pivotX + static_cast<int32_t>(RoundEven(cc[k] - dys));
          vs[k] = pivotY + static_cast<int32_t>(RoundEven(cs[k] + dyc));
        }
        // u and v are both monotonic along the row, so the pixels that land
        // inside the picture form one run.
        auto inside = [&](int32_t k) {
          return static_cast<uint32_t>(us[k]) < static_cast<uint32_t>(w) &&
                 static_cast<uint32_t>(vs[k]) < static_cast<uint32_t>(h);
        };
        int32_t k0 = 0;
        while (k0 < n && !inside(k0)) ++k0;
        int32_t k1 = k0;
        while (k1 < n && inside(k1)) ++k1;
        uint8_t* out = display.ScanLine(r) + 3 * static_cast<size_t>(tx);
        // Four-byte moves: each one's extra byte is overwritten by the next
        // pixel of the run, and the run's last pixel moves three bytes. The
        // picture's very last pixel has no byte after it to read.
        for (int32_t k = k0; k + 1 < k1; ++k) {
          const uint8_t* src = newBitmap.ScanLine(vs[k]) + 3 * static_cast<size_t>(us[k]);
          std::memcpy(out + 3 * static_cast<size_t>(k), src, us[k] == w - 1 && vs[k] == h - 1 ? 3 : 4);
        }
        if (k1 > k0) {
          std::memcpy(out + 3 * static_cast<size_t>(k1 - 1),
                      newBitmap.ScanLine(vs[k1 - 1]) + 3 * static_cast<size_t>(us[k1 - 1]), 3);
        }
      }
    }
  }
}

void PercentBlend(Bitmap& display, const Bitmap& oldBitmap, const Bitmap& newBitmap, uint8_t p) {
  DrawBitmap(display, 0, 0, oldBitmap);
  PercentBlend(display, newBitmap, p);
}

void PivotRotate(Bitmap& display, const Bitmap& oldBitmap, const Bitmap& newBitmap, int32_t pivotX,
                 int32_t pivotY, double angle) {
  DrawBitmap(display, 0, 0, oldBitmap);
  PivotRotate(display, newBitmap, pivotX, pivotY, angle);
}

}  // namespace morvel
