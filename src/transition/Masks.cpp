// Mask builders and pixel effects. The builders collect their parts and make
// the union once at the end: the parts of one mask overlap freely, and a single
// pass over all of them is far cheaper than combining them one at a time. The
// pixel effects decide what goes where and leave the bytes to the row kernels
// of platform/gfx/PixelKernels.
#include "transition/Masks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/gfx/PixelKernels.h"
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

namespace {

GridUnion StripeParts(int32_t hx, int32_t vy, int32_t w, int32_t h, int32_t m, uint8_t rowKind, uint8_t columnKind) {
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
  return acc;
}

}  // namespace

std::optional<Region> StripeMask(int32_t hx, int32_t vy, int32_t w, int32_t h, int32_t m,
                                 uint8_t rowKind, uint8_t columnKind) {
  return StripeParts(hx, vy, w, h, m, rowKind, columnKind).Take();
}

std::optional<Region> StripeMaskIntersection(int32_t hx, int32_t vy, int32_t w, int32_t h, int32_t m,
                                             uint8_t rowKindA, uint8_t columnKindA, uint8_t rowKindB,
                                             uint8_t columnKindB) {
  GridUnion a = StripeParts(hx, vy, w, h, m, rowKindA, columnKindA);
  GridUnion b = StripeParts(hx, vy, w, h, m, rowKindB, columnKindB);
  return GridUnion::TakeIntersection(a, b);
}

std::optional<Region> RaggedMask(int32_t x, int32_t y, int32_t w, int32_t h, int32_t rowKind,
                                 int32_t columnKind) {
  // Columns stand every 5 pixels and are 5 + w mod 5 wide.
  GridUnion acc(5, 5 + (w > 0 ? w % 5 : 0), w > 0 ? (w + 4) / 5 : 0);
  RandomRun random;
  if (rowKind != 0) {
    const int32_t j = x < w ? w / 7 : 0;
    for (int32_t top = 0; top < h; top += 5) {
      // Each row overlaps the next by h mod 5 pixels, so the last one reaches h.
      const int32_t b = top + 5 + h % 5;
      if (rowKind == 1) {
        const int32_t r1 = random(j), r2 = random(j);
        acc.AddRow({w - x + r1 - r2, top, w, b});
      } else if (rowKind == 2) {
        const int32_t r1 = random(j), r2 = random(j);
        acc.AddRow({0, top, x + r1 - r2, b});
      } else {
        const int32_t r1 = random(j), r2 = random(j), r3 = random(j), r4 = random(j);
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
        const int32_t r1 = random(j), r2 = random(j);
        acc.AddColumn(c, h - y + r1 - r2, h);
      } else if (columnKind == 2) {
        const int32_t r1 = random(j), r2 = random(j);
        acc.AddColumn(c, 0, y + r1 - r2);
      } else {
        const int32_t r1 = random(j), r2 = random(j), r3 = random(j), r4 = random(j);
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
  RandomRun random;
  for (int32_t c = 0; c < across; c += d.s / 2) {
    uint32_t bits = 0;
    for (int32_t k = d.n; k >= 1; --k) {
      const int32_t limit = k <= dense ? 1 : 0;
      if (random(k) <= limit) bits |= uint32_t{1} << (k - 1);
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
  RandomRun random;
  for (int32_t x = 0; x < w; x += s) {
    for (int32_t y = 0; y < h; y += s) {
      if (random(100) < p) acc.Add({x - s, y - s, x + s, y + s});
    }
  }
  return acc.Build();
}

namespace {

// The fade of both forms. oldBitmap, when given, is first under every pixel of
// display it covers; the blend then reads it in place of display, so each row
// is read and written once.
void Fade(Bitmap& display, const Bitmap* oldBitmap, const Bitmap& newBitmap, uint8_t p) {
  if (display.Empty()) return;
  const uint32_t keep = 100u - std::min<uint32_t>(p, 100u), take = 100u - keep;
  const BlendFn blend = BlendKernel();
  const bool hasNew = !newBitmap.Empty();
  const int32_t blendRows = hasNew ? std::min(display.Height(), newBitmap.Height()) : 0;
  const size_t blendBytes = hasNew ? 3 * static_cast<size_t>(std::min(display.Width(), newBitmap.Width())) : 0;
  const bool hasOld = oldBitmap != nullptr && !oldBitmap->Empty();
  const int32_t oldRows = hasOld ? std::min(display.Height(), oldBitmap->Height()) : 0;
  const size_t oldBytes = hasOld ? 3 * static_cast<size_t>(std::min(display.Width(), oldBitmap->Width())) : 0;
  const int32_t rows = std::max(blendRows, oldRows);
  for (int32_t r = 0; r < rows; ++r) {
    uint8_t* d = display.ScanLine(r);
    const size_t under = r < oldRows ? oldBytes : 0;
    const size_t blended = r < blendRows ? blendBytes : 0;
    const size_t both = std::min(under, blended);
    if (both > 0) blend(d, oldBitmap->ScanLine(r), newBitmap.ScanLine(r), both, keep, take);
    if (blended > both) blend(d + both, d + both, newBitmap.ScanLine(r) + both, blended - both, keep, take);
    if (under > both) std::memcpy(d + both, oldBitmap->ScanLine(r) + both, under - both);
  }
}

}  // namespace

void PercentBlend(Bitmap& display, const Bitmap& newBitmap, uint8_t p) { Fade(display, nullptr, newBitmap, p); }

void PercentBlend(Bitmap& display, const Bitmap& oldBitmap, const Bitmap& newBitmap, uint8_t p) {
  Fade(display, &oldBitmap, newBitmap, p);
}

namespace {

constexpr int32_t kTurnTileW = 64;  // columns of a tile of the turn: one bit per column in the row kernel
// Tiles wholly inside go row by row up to this many side by side: a longer row
// costs less per pixel, and the sources of two tiles still stay in the cache.
constexpr int32_t kTurnInsideRun = 2;
static_assert(kTurnTileW <= kTurnRowTest && kTurnTileW * kTurnInsideRun <= kTurnRowMax);

// The frame is walked in tiles, so that the sources of a tile stay within the
// cache. A tile whose corners all land beyond one edge of the picture lies
// wholly outside it; one whose corners all land inside needs no test per pixel.
constexpr int32_t kTurnTileH = 32;

struct TurnTile {
  enum Kind : uint8_t { kOutside, kAcross, kInside } kind;
  int32_t u0, u1, v0, v1;  // the picture's columns u0..u1 and rows v0..v1 hold its sources
};

TurnTile ClassifyTile(const PivotTurn& t, int32_t tx, int32_t tx1, int32_t ty, int32_t ty1) {
  const double sinTop = t.RowSin(ty), sinBottom = t.RowSin(ty1 - 1);
  const double cosTop = t.RowCos(ty), cosBottom = t.RowCos(ty1 - 1);
  const double u[4] = {RoundEven(t.colCos[tx] - sinTop), RoundEven(t.colCos[tx1 - 1] - sinTop),
                       RoundEven(t.colCos[tx] - sinBottom), RoundEven(t.colCos[tx1 - 1] - sinBottom)};
  const double v[4] = {RoundEven(t.colSin[tx] + cosTop), RoundEven(t.colSin[tx1 - 1] + cosTop),
                       RoundEven(t.colSin[tx] + cosBottom), RoundEven(t.colSin[tx1 - 1] + cosBottom)};
  const auto [uMin, uMax] = std::minmax({u[0], u[1], u[2], u[3]});
  const auto [vMin, vMax] = std::minmax({v[0], v[1], v[2], v[3]});
  if (uMax < t.loU || uMin >= t.hiU || vMax < t.loV || vMin >= t.hiV) return {TurnTile::kOutside, 0, -1, 0, -1};
  const bool inside = uMin >= t.loU && uMax < t.hiU && vMin >= t.loV && vMax < t.hiV;
  // Offsets within the picture's bounds plus the pivot: inside the picture.
  return {inside ? TurnTile::kInside : TurnTile::kAcross,
          static_cast<int32_t>(std::max(uMin, t.loU) + t.pivotX), static_cast<int32_t>(std::min(uMax, t.hiU - 1) + t.pivotX),
          static_cast<int32_t>(std::max(vMin, t.loV) + t.pivotY), static_cast<int32_t>(std::min(vMax, t.hiV - 1) + t.pivotY)};
}

// Asks for a tile's source lines ahead of its turn. The reads of a turned
// picture go across its rows, which the processor's own prefetching does not
// follow; without this they wait for memory one line after another.
void PrefetchSources(const Bitmap& picture, const TurnTile& tile) {
  const size_t first = 3 * static_cast<size_t>(tile.u0) & ~size_t{63}, end = 3 * (static_cast<size_t>(tile.u1) + 1);
  for (int32_t v = tile.v0; v <= tile.v1; ++v) {
    const uint8_t* row = picture.ScanLine(v);
    for (size_t x = first; x < end; x += 64) __builtin_prefetch(row + x, 0, 3);
  }
}

void Pivot(Bitmap& display, const Bitmap* oldBitmap, const Bitmap& picture, int32_t pivotX, int32_t pivotY,
           double angle) {
  if (display.Empty()) return;
  const bool hasOld = oldBitmap != nullptr && !oldBitmap->Empty();
  const bool hasPicture = !picture.Empty();
  PivotTurn t{display,
              picture,
              hasOld ? oldBitmap : nullptr,
              hasOld ? std::min(display.Width(), oldBitmap->Width()) : 0,
              hasOld ? std::min(display.Height(), oldBitmap->Height()) : 0,
              hasPicture ? std::min(display.Width(), picture.Width()) : 0,
              hasPicture ? std::min(display.Height(), picture.Height()) : 0,
              pivotX,
              pivotY,
              std::cos(angle),
              std::sin(angle),
              0, 0, 0, 0,
              nullptr,
              nullptr};
  // Beyond the turned part the frame shows the old picture.
  for (int32_t r = 0; r < t.oldH; ++r) t.CopyOld(r, r < t.h ? t.w : 0, t.oldW);
  if (t.w == 0 || t.h == 0) return;
  if (!std::isfinite(t.cosine) || !std::isfinite(t.sine)) {
    // No source lands anywhere.
    for (int32_t r = 0; r < t.h; ++r) t.CopyOld(r, 0, t.w);
    return;
  }
  t.loU = -static_cast<double>(pivotX);
  t.hiU = static_cast<double>(t.w) - pivotX;
  t.loV = -static_cast<double>(pivotY);
  t.hiV = static_cast<double>(t.h) - pivotY;
  // dx * cos and dx * sin of every column, computed once; padded for the groups
  // of four that pass the last column.
  std::vector<double> colCos(static_cast<size_t>(t.w) + 4, 0.0), colSin(static_cast<size_t>(t.w) + 4, 0.0);
  for (int32_t m = 0; m < t.w; ++m) {
    const double dx = static_cast<double>(m) - pivotX;
    colCos[m] = dx * t.cosine;
    colSin[m] = dx * t.sine;
  }
  t.colCos = colCos.data();
  t.colSin = colSin.data();

  const TurnRowFn row = TurnRowKernel(picture);
  // Every tile's class and the rectangle its sources lie in, band after band.
  const size_t columns = static_cast<size_t>((t.w + kTurnTileW - 1) / kTurnTileW);
  const size_t bands = static_cast<size_t>((t.h + kTurnTileH - 1) / kTurnTileH);
  std::vector<TurnTile> tiles(columns * bands);
  for (size_t b = 0; b < bands; ++b) {
    const int32_t ty = static_cast<int32_t>(b) * kTurnTileH, ty1 = std::min(ty + kTurnTileH, t.h);
    for (size_t i = 0; i < columns; ++i) {
      const int32_t tx = static_cast<int32_t>(i) * kTurnTileW, tx1 = std::min(tx + kTurnTileW, t.w);
      tiles[b * columns + i] = ClassifyTile(t, tx, tx1, ty, ty1);
    }
  }
  for (size_t b = 0; b < bands; ++b) {
    const int32_t ty = static_cast<int32_t>(b) * kTurnTileH, ty1 = std::min(ty + kTurnTileH, t.h);
    const TurnTile* band = &tiles[b * columns];
    // The old picture fills the tiles outside, one copy per row and run of them.
    for (size_t i = 0; i < columns && t.old != nullptr;) {
      size_t j = i;
      while (j < columns && band[j].kind == TurnTile::kOutside) ++j;
      if (j > i) {
        const int32_t m0 = static_cast<int32_t>(i) * kTurnTileW;
        const int32_t m1 = std::min(static_cast<int32_t>(j) * kTurnTileW, t.w);
        for (int32_t r = ty; r < ty1; ++r) t.CopyOld(r, m0, m1);
      }
      i = j + 1;
    }
    for (size_t i = 0; i < columns;) {
      if (band[i].kind == TurnTile::kOutside) {
        ++i;
        continue;
      }
      const bool inside = band[i].kind == TurnTile::kInside;
      size_t j = i + 1;
      while (inside && j < columns && j - i < kTurnInsideRun && band[j].kind == TurnTile::kInside) ++j;
      // The sources of the tiles that come next, in this band or the next one.
      const size_t next = b * columns + j;
      for (size_t k = next; k < std::min(next + kTurnInsideRun, tiles.size()); ++k) PrefetchSources(picture, tiles[k]);
      const int32_t tx = static_cast<int32_t>(i) * kTurnTileW;
      const int32_t tx1 = std::min(static_cast<int32_t>(j) * kTurnTileW, t.w);
      for (int32_t r = ty; r < ty1; ++r) row(t, r, tx, tx1 - tx, inside);
      i = j;
    }
  }
}

}  // namespace

void PivotRotate(Bitmap& display, const Bitmap& newBitmap, int32_t pivotX, int32_t pivotY, double angle) {
  Pivot(display, nullptr, newBitmap, pivotX, pivotY, angle);
}

void PivotRotate(Bitmap& display, const Bitmap& oldBitmap, const Bitmap& newBitmap, int32_t pivotX,
                 int32_t pivotY, double angle) {
  Pivot(display, &oldBitmap, newBitmap, pivotX, pivotY, angle);
}

}  // namespace morvel
