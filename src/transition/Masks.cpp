// Mask builders and pixel effects. The builders collect their parts and make
// the union once at the end: the parts of one mask overlap freely, and a single
// pass over all of them is far cheaper than combining them one at a time.
#include "transition/Masks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/gfx/Draw.h"
#include "platform/sys/Random.h"
#include "transition/GridUnion.h"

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
  // The bars of the columns stand on a 5-pixel grid: the bar at x is column x / 5.
  GridUnion acc(5, 5, std::max((w + 4) / 5 + 2, 0));
  if (rowKind >= 1 && rowKind <= 5) {
    for (int32_t y = hx > w ? 5 : 0; y < h + 5; y += 10) {
      if (hx > w) {
        // Second half: the even rows are full and the odd rows grow.
        acc.AddRow({0, y - 5, w, y});
        if (rowKind == 1 || rowKind == 4) acc.AddRow({2 * w - hx, y, w, y + 5});
        if (rowKind == 2 || rowKind == 5) acc.AddRow({0, y, hx - w, y + 5});
      } else {
        if (hx + m > w) hx = w;  // within one step of full length: full from here on
        if (rowKind == 1 || rowKind == 5) acc.AddRow({w - hx, y, w, y + 5});
        if (rowKind == 2 || rowKind == 4) acc.AddRow({0, y, hx, y + 5});
        if (rowKind == 3) {
          acc.AddRow({0, y + 5, hx, y + 10});
          acc.AddRow({w - hx, y, w, y + 5});
        }
      }
    }
  }
  if (columnKind >= 1 && columnKind <= 5) {
    for (int32_t x = vy > h ? 5 : 0; x < w + 5; x += 10) {
      const int32_t c = x / 5;
      if (vy > h) {
        acc.AddColumn(c - 1, 0, h);
        if (columnKind == 1 || columnKind == 4) acc.AddColumn(c, 2 * h - vy, h);
        if (columnKind == 2 || columnKind == 5) acc.AddColumn(c, 0, vy - h);
      } else {
        if (vy + m > h) vy = h;
        if (columnKind == 1 || columnKind == 5) acc.AddColumn(c, h - vy, h);
        if (columnKind == 2 || columnKind == 4) acc.AddColumn(c, 0, vy);
        if (columnKind == 3) {
          acc.AddColumn(c + 1, 0, vy);
          acc.AddColumn(c, h - vy, h);
        }
      }
    }
  }
  return acc.Take();
}

std::optional<Region> RaggedMask(int32_t x, int32_t y, int32_t w, int32_t h, int32_t rowKind,
                                 int32_t columnKind) {
  // Columns stand every 5 pixels and are 5 + w mod 5 wide.
  GridUnion acc(5, 5 + (w > 0 ? w % 5 : 0), w > 0 ? (w + 4) / 5 : 0);
  if (rowKind != 0) {
    const int32_t j = x < w ? w / 7 : 0;
    for (int32_t top = 0; top < h; top += 5) {
      // Each row overlaps the next by h mod 5 pixels, so the last one reaches h.
      const int32_t b = top + 5 + h % 5;
      if (rowKind == 1) {
        const int32_t r1 = Random(j), r2 = Random(j);
        acc.AddRow({w - x + r1 - r2, top, w, b});
      } else if (rowKind == 2) {
        const int32_t r1 = Random(j), r2 = Random(j);
        acc.AddRow({0, top, x + r1 - r2, b});
      } else {
        const int32_t r1 = Random(j), r2 = Random(j), r3 = Random(j), r4 = Random(j);
        if (rowKind == 3) {
          acc.AddRow({(r1 + w - x - r2) / 2, top, w / 2, b});
          acc.AddRow({w / 2, top, (r3 + w + x - r4) / 2, b});
        } else {
          acc.AddRow({w - (x + r1 - r2) / 2, top, w, b});
          acc.AddRow({0, top, (x + r3 - r4) / 2, b});
        }
      }
    }
  }
  if (columnKind != 0) {
    const int32_t j = y < h ? h / 7 : 0;
    for (int32_t left = 0, c = 0; left < w; left += 5, ++c) {
      if (columnKind == 1) {
        const int32_t r1 = Random(j), r2 = Random(j);
        acc.AddColumn(c, h - y + r1 - r2, h);
      } else if (columnKind == 2) {
        const int32_t r1 = Random(j), r2 = Random(j);
        acc.AddColumn(c, 0, y + r1 - r2);
      } else {
        const int32_t r1 = Random(j), r2 = Random(j), r3 = Random(j), r4 = Random(j);
        if (columnKind == 3) {
          acc.AddColumn(c, (r1 + h - y - r2) / 2, h / 2);
          acc.AddColumn(c, h / 2, (r3 + h + y - r4) / 2);
        } else {
          acc.AddColumn(c, h - (y + r1 - r2) / 2, h);
          acc.AddColumn(c, 0, (y + r3 - r4) / 2);
        }
      }
    }
  }
  return acc.Take();
}

namespace {

// The draws of one direction of the speckle mask: e is the depth of the
// speckled zone, s the speck size, n the specks a band may have, and for every
// band across the frame (every s / 2 pixels) the specks k = 1..n that came up,
// as bit k - 1. n is at most 29: s is e div 20, or 2 below e = 40.
struct SpeckleDraws {
  int32_t s = 2, n = 0;
  std::vector<uint32_t> chosen;
};

SpeckleDraws DrawSpecks(int32_t extent, int32_t length, int32_t across) {
  SpeckleDraws d;
  const int32_t e = extent < length ? length / 10 : 0;
  d.s = std::max(e / 20, 2);
  d.n = e / d.s;
  const int32_t dense = ((3 * e) / d.s) / 4;  // specks up to here come with probability 2/k
  for (int32_t c = 0; c < across; c += d.s / 2) {
    uint32_t bits = 0;
    for (int32_t k = d.n; k >= 1; --k) {
      const int32_t limit = k <= dense ? 1 : 0;
      if (Random(k) <= limit) bits |= uint32_t{1} << (k - 1);
    }
    d.chosen.push_back(bits);
  }
  return d;
}

// Rows s high every s / 2 pixels, so two or three of them cross each pixel
// row: between two consecutive row edges the band holds the specks that any of
// the rows crossing it has. The specks of all rows stand on one grid, so that
// is an or of their bits.
Region SpeckleRows(int32_t x, int32_t w, bool fromFar, const SpeckleDraws& d) {
  const int32_t s = d.s, step = s / 2, rows = static_cast<int32_t>(d.chosen.size());
  // The row edges in order: the tops k * step and the bottoms k * step + s.
  std::vector<int32_t> edges;
  edges.reserve(2 * d.chosen.size());
  for (int32_t a = 0, b = 0; a < rows || b < rows;) {
    const int64_t top = a < rows ? static_cast<int64_t>(a) * step : INT64_MAX;
    const int64_t bottom = b < rows ? static_cast<int64_t>(b) * step + s : INT64_MAX;
    const int64_t edge = std::min(top, bottom);
    if (edges.empty() || edges.back() != edge) edges.push_back(static_cast<int32_t>(edge));
    a += top == edge;
    b += bottom == edge;
  }
  Region::Builder out;
  std::vector<Region::Span> spans;
  for (size_t j = 0; j + 1 < edges.size(); ++j) {
    const int32_t y = edges[j];
    // The rows k with k * step <= y < k * step + s.
    const int32_t hi = std::min(y / step, rows - 1);
    const int32_t lo = y - s < 0 ? 0 : (y - s) / step + 1;
    if (lo > hi) continue;
    uint32_t bits = 0;
    for (int32_t k = lo; k <= hi; ++k) bits |= d.chosen[static_cast<size_t>(k)];
    spans.clear();
    if (fromFar) {
      for (int32_t k = d.n; k >= 1; --k)
        if (bits >> (k - 1) & 1) spans.push_back({w - x - k * s, w - x - k * s + s});
      spans.push_back({w - x, w});
    } else {
      spans.push_back({0, x});
      for (int32_t k = 1; k <= d.n; ++k)
        if (bits >> (k - 1) & 1) spans.push_back({x + k * s - s, x + k * s});
    }
    out.AddBand(y, edges[j + 1], spans);
  }
  return out.Finish();
}

// Columns s wide every s / 2 pixels: the specks of all columns stand on one
// grid of cells s high, and each cell (and the solid part) is one band.
Region SpeckleColumns(int32_t y, int32_t h, bool fromFar, const SpeckleDraws& d) {
  const int32_t s = d.s, step = s / 2;
  Region::Builder out;
  std::vector<Region::Span> spans;
  // The columns of every speck k, in order of x.
  std::vector<std::vector<int32_t>> cells(static_cast<size_t>(std::max(d.n, 0)) + 1);
  for (size_t c = 0; c < d.chosen.size(); ++c)
    for (uint32_t bits = d.chosen[c]; bits != 0; bits &= bits - 1)
      cells[static_cast<size_t>(std::countr_zero(bits)) + 1].push_back(static_cast<int32_t>(c) * step);
  auto cell = [&](int32_t k, int32_t top) {
    spans.clear();
    for (const int32_t left : cells[static_cast<size_t>(k)]) spans.push_back({left, left + s});
    out.AddBand(top, top + s, spans);
  };
  auto solid = [&](int32_t top, int32_t bottom) {
    spans.clear();
    for (size_t c = 0; c < d.chosen.size(); ++c) {
      const int32_t left = static_cast<int32_t>(c) * step;
      spans.push_back({left, left + s});
    }
    out.AddBand(top, bottom, spans);
  };
  if (fromFar) {
    for (int32_t k = d.n; k >= 1; --k) cell(k, h - y - k * s);
    solid(h - y, h);
  } else {
    solid(0, y);
    for (int32_t k = 1; k <= d.n; ++k) cell(k, y + k * s - s);
  }
  return out.Finish();
}

}  // namespace

std::optional<Region> SpeckleMask(int32_t x, int32_t y, int32_t w, int32_t h, int32_t rowKind,
                                  int32_t columnKind) {
  // The draws come first, in the order of the bands and specks, and the
  // region is then built band by band from them.
  std::optional<Region> acc;
  if (rowKind != 0) {
    const SpeckleDraws d = DrawSpecks(x, w, h);
    if (!d.chosen.empty()) acc = SpeckleRows(x, w, rowKind == 1, d);
  }
  if (columnKind != 0) {
    const SpeckleDraws d = DrawSpecks(y, h, w);
    if (!d.chosen.empty()) {
      Region columns = SpeckleColumns(y, h, columnKind == 1, d);
      if (acc)
        acc->Union(columns);
      else
        acc = std::move(columns);
    }
  }
  return acc;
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
