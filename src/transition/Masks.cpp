// Mask builders and pixel effects. The builders collect their parts and make
// the union once at the end: the parts of one mask overlap freely, and a single
// pass over all of them is far cheaper than combining them one at a time.
#include "transition/Masks.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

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

// How wide the pixel effects' instructions may be: 1 all the processor has, 0
// no vectors. The tests lower it to check the portable loops on processors that
// have AVX2; nothing else does.
int& PixelEffectsVectorLimit() {
  static int limit = 1;
  return limit;
}

namespace {

// The pixel effects run their inner loops with AVX2 where the processor has it,
// chosen at run time; the portable loops give the same bytes and serve other
// processors and the ends of rows.
bool UseAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 && PixelEffectsVectorLimit() > 0;
}

// v div 100 for 0 <= v <= 255 * 100: the high half of v * 41944, shifted by 6
// more, is exact over that whole range.
inline uint32_t Div100(uint32_t v) { return ((v * 41944u) >> 16) >> 6; }

// d[i] := a[i] * keep div 100 + n[i] * take div 100 for i < bytes. The two
// products are divided separately, so the sum never exceeds 255. a may be d
// itself (a blend in place); n never overlaps d.
void BlendBytes(uint8_t* d, const uint8_t* a, const uint8_t* n, size_t bytes, uint32_t keep, uint32_t take) {
  for (size_t i = 0; i < bytes; ++i) d[i] = static_cast<uint8_t>(Div100(a[i] * keep) + Div100(n[i] * take));
}

// x * factor div 100 on sixteen 16-bit lanes; the product fits 16 bits.
__attribute__((target("avx2"))) inline __m256i ScaledDiv100(__m256i x, __m256i factor) {
  const __m256i magic = _mm256_set1_epi16(static_cast<short>(41944));
  return _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(x, factor), magic), 6);
}

__attribute__((target("avx2"))) void BlendBytesAvx2(uint8_t* d, const uint8_t* a, const uint8_t* n, size_t bytes,
                                                    uint32_t keep, uint32_t take) {
  const __m256i vk = _mm256_set1_epi16(static_cast<short>(keep));
  const __m256i vt = _mm256_set1_epi16(static_cast<short>(take));
  const __m256i zero = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i vn = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(n + i));
    // Widening the low and the high eight bytes of each 128-bit lane and packing
    // them back afterwards keeps the bytes in their order.
    const __m256i lo = _mm256_add_epi16(ScaledDiv100(_mm256_unpacklo_epi8(va, zero), vk),
                                        ScaledDiv100(_mm256_unpacklo_epi8(vn, zero), vt));
    const __m256i hi = _mm256_add_epi16(ScaledDiv100(_mm256_unpackhi_epi8(va, zero), vk),
                                        ScaledDiv100(_mm256_unpackhi_epi8(vn, zero), vt));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
  }
  BlendBytes(d + i, a + i, n + i, bytes - i, keep, take);
}

// The fade of both forms. oldBitmap, when given, is first under every pixel of
// display it covers; the blend then reads it in place of display, so each row
// is read and written once.
void Fade(Bitmap& display, const Bitmap* oldBitmap, const Bitmap& newBitmap, uint8_t p) {
  if (display.Empty()) return;
  const uint32_t keep = 100u - std::min<uint32_t>(p, 100u), take = 100u - keep;
  const auto blend = UseAvx2() ? BlendBytesAvx2 : BlendBytes;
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

// Nearest integer, ties to even, for |v| < 2^51, under the default rounding
// mode: adding and removing 1.5 * 2^52 leaves the rounded value. Plain
// arithmetic, so a loop of it vectorises, unlike a library call.
constexpr double kRoundShift = 6755399441055744.0;
inline double RoundEven(double v) { return (v + kRoundShift) - kRoundShift; }

constexpr int32_t kTurnTileW = 64;  // columns of a tile of the turn: at most 64, one bit per column
// Tiles wholly inside go row by row up to this many side by side: a longer row
// costs less per pixel, and the sources of two tiles still stay in the cache.
constexpr int32_t kTurnInsideRun = 2;

// One turn of the picture about the pivot. The source of frame pixel (m, r) is
// (pivotX + RoundEven(colCos[m] - (r - pivotY) * sin),
//  pivotY + RoundEven(colSin[m] + (r - pivotY) * cos)),
// with colCos[m] = (m - pivotX) * cos and colSin[m] = (m - pivotX) * sin. Every
// step of it is monotonic in m and in r, so the sources of a rectangle of the
// frame reach their extremes at its corners. The rounded offsets are compared
// with the picture's bounds as doubles, where no far pivot can overflow.
struct Turn {
  Bitmap& display;
  const Bitmap& picture;
  const Bitmap* old;   // the fused form: frame pixels not turned in show it where it lies
  int32_t oldW, oldH;  // the part of display the old picture covers
  int32_t w, h;        // the turned part of the frame, inside display and picture
  int32_t pivotX, pivotY;
  double cosine, sine;
  double loU, hiU, loV, hiV;  // a pixel lands inside when loU <= offset u < hiU, and so for v
  const double* colCos;
  const double* colSin;

  double RowSin(int32_t r) const { return (static_cast<double>(r) - pivotY) * sine; }
  double RowCos(int32_t r) const { return (static_cast<double>(r) - pivotY) * cosine; }
  bool Inside(double ru, double rv) const { return ru >= loU && ru < hiU && rv >= loV && rv < hiV; }
  // The offsets are added to the pivot as doubles, exactly, before they are
  // made integers: the sum is inside the picture where the offset alone may not
  // fit 32 bits.
  const uint8_t* Source(double ru, double rv) const {
    return picture.ScanLine(static_cast<int32_t>(rv + pivotY)) + 3 * static_cast<size_t>(static_cast<int32_t>(ru + pivotX));
  }
  // Columns [m0, m1) of row r show the old picture, as far as it reaches.
  void CopyOld(int32_t r, int32_t m0, int32_t m1) const {
    if (old == nullptr || r >= oldH) return;
    m1 = std::min(m1, oldW);
    if (m1 > m0) {
      std::memcpy(display.ScanLine(r) + 3 * static_cast<size_t>(m0), old->ScanLine(r) + 3 * static_cast<size_t>(m0),
                  3 * static_cast<size_t>(m1 - m0));
    }
  }
};

// The source pixels of columns [m0, m1) of row r, all of which land inside the
// picture. Four-byte moves, each one's extra byte overwritten by the next pixel,
// and three bytes for the last; the reads may pass the end of a row, which the
// row padding or the bitmap's slack after its last row covers.
void TurnRunPortable(const Turn& t, int32_t r, int32_t m0, int32_t m1, double rowSin, double rowCos) {
  uint8_t* out = t.display.ScanLine(r);
  for (int32_t m = m0; m < m1; ++m) {
    const uint8_t* src = t.Source(RoundEven(t.colCos[m] - rowSin), RoundEven(t.colSin[m] + rowCos));
    std::memcpy(out + 3 * static_cast<size_t>(m), src, m + 1 < m1 ? 4 : 3);
  }
}

// Columns [tx, tx + n) of row r: one tile, or up to kTurnInsideRun tiles when
// all of them land inside. Otherwise the ones that do form one run (u and v are
// monotonic along the row), and the rest keep or take the old picture.
void TurnRowPortable(const Turn& t, int32_t r, int32_t tx, int32_t n, bool allInside) {
  const double rowSin = t.RowSin(r), rowCos = t.RowCos(r);
  int32_t m0 = tx, m1 = tx + n;
  if (!allInside) {
    auto inside = [&](int32_t m) {
      return t.Inside(RoundEven(t.colCos[m] - rowSin), RoundEven(t.colSin[m] + rowCos));
    };
    while (m0 < tx + n && !inside(m0)) ++m0;
    m1 = m0;
    while (m1 < tx + n && inside(m1)) ++m1;
    t.CopyOld(r, tx, m0);
    t.CopyOld(r, m1, tx + n);
  }
  TurnRunPortable(t, r, m0, m1, rowSin, rowCos);
}

// Four rounded offsets, the same operations as RoundEven. Built without fused
// multiply-add: a contraction would change the rounding and so the frames.
__attribute__((target("avx2"))) inline __m256d RoundEven4(__m256d v) {
  const __m256d shift = _mm256_set1_pd(kRoundShift);
  return _mm256_sub_pd(_mm256_add_pd(v, shift), shift);
}

// The low 32 bits of eight doubles' mantissas, in the order 0, 1, 4, 5, 2, 3, 6, 7.
__attribute__((target("avx2"))) inline __m256i LowWords(__m256d first, __m256d second) {
  return _mm256_castps_si256(
      _mm256_shuffle_ps(_mm256_castpd_ps(first), _mm256_castpd_ps(second), _MM_SHUFFLE(2, 0, 2, 0)));
}

__attribute__((target("avx2"))) void TurnRunAvx2(const Turn& t, int32_t r, int32_t m0, int32_t m1, double rowSin,
                                                 double rowCos) {
  const __m256d vSin = _mm256_set1_pd(rowSin), vCos = _mm256_set1_pd(rowCos);
  const __m256d shift = _mm256_set1_pd(kRoundShift);
  const __m256i px = _mm256_set1_epi32(t.pivotX), py = _mm256_set1_epi32(t.pivotY);
  const __m256i stride = _mm256_set1_epi32(static_cast<int32_t>(t.picture.Stride()));
  // Locals, which the byte stores below cannot be taken to change.
  const double* colCos = t.colCos;
  const double* colSin = t.colSin;
  const uint8_t* source = t.picture.ScanLine(0);
  // The pixels are gathered into a small buffer and copied out per run: stores
  // straight into the frame would keep landing 4 KB apart from the reads that
  // follow them, which the processor cannot tell from a real overlap.
  alignas(32) uint8_t staged[3 * kTurnInsideRun * kTurnTileW + 8];
  uint8_t* const frameRow = t.display.ScanLine(r);
  uint8_t* out = staged - 3 * static_cast<ptrdiff_t>(m0);
  int32_t m = m0;
  for (; m + 8 <= m1; m += 8) {
    // x + 1.5 * 2^52 is the first half of RoundEven(x), and its low 32 bits hold
    // the rounded x modulo 2^32. Adding the pivot modulo 2^32 then gives the
    // source position exactly, since it lies inside the picture.
    const __m256d u0 = _mm256_add_pd(_mm256_sub_pd(_mm256_loadu_pd(colCos + m), vSin), shift);
    const __m256d u1 = _mm256_add_pd(_mm256_sub_pd(_mm256_loadu_pd(colCos + m + 4), vSin), shift);
    const __m256d v0 = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(colSin + m), vCos), shift);
    const __m256d v1 = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(colSin + m + 4), vCos), shift);
    const __m256i u = _mm256_add_epi32(LowWords(u0, u1), px);
    const __m256i v = _mm256_add_epi32(LowWords(v0, v1), py);
    // Byte offsets fit 32 bits: the caller checks the picture's size.
    const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(v, stride), _mm256_add_epi32(u, _mm256_add_epi32(u, u)));
    // The offsets leave the vector register two at a time: the low half holds
    // pixels 0, 1, 4 and 5, the high half 2, 3, 6 and 7. Each pixel moves as a
    // four-byte word whose extra byte the next pixel overwrites; the buffer has
    // room for the last one's.
    const __m128i low = _mm256_castsi256_si128(offset), high = _mm256_extracti128_si256(offset, 1);
    const uint64_t pairs[4] = {static_cast<uint64_t>(_mm_cvtsi128_si64(low)),
                               static_cast<uint64_t>(_mm_cvtsi128_si64(high)),
                               static_cast<uint64_t>(_mm_extract_epi64(low, 1)),
                               static_cast<uint64_t>(_mm_extract_epi64(high, 1))};
    uint8_t* o = out + 3 * static_cast<size_t>(m);
    for (int j = 0; j < 4; ++j) {
      uint32_t first, second;
      std::memcpy(&first, source + static_cast<uint32_t>(pairs[j]), 4);
      std::memcpy(&second, source + static_cast<uint32_t>(pairs[j] >> 32), 4);
      std::memcpy(o + 6 * j, &first, 4);
      std::memcpy(o + 6 * j + 3, &second, 4);
    }
  }
  std::memcpy(frameRow + 3 * static_cast<size_t>(m0), staged, 3 * static_cast<size_t>(m - m0));
  TurnRunPortable(t, r, m, m1, rowSin, rowCos);
}

__attribute__((target("avx2"))) void TurnRowAvx2(const Turn& t, int32_t r, int32_t tx, int32_t n, bool allInside) {
  const double rowSin = t.RowSin(r), rowCos = t.RowCos(r);
  int32_t m0 = tx, m1 = tx + n;
  if (!allInside) {
    // One bit per column (n <= 64) tells which columns land inside; the column
    // products are padded, so the last group of four may pass the tile.
    const __m256d vSin = _mm256_set1_pd(rowSin), vCos = _mm256_set1_pd(rowCos);
    const __m256d loU = _mm256_set1_pd(t.loU), hiU = _mm256_set1_pd(t.hiU);
    const __m256d loV = _mm256_set1_pd(t.loV), hiV = _mm256_set1_pd(t.hiV);
    uint64_t bits = 0;
    for (int32_t k = 0; k < n; k += 4) {
      const __m256d ru = RoundEven4(_mm256_sub_pd(_mm256_loadu_pd(t.colCos + tx + k), vSin));
      const __m256d rv = RoundEven4(_mm256_add_pd(_mm256_loadu_pd(t.colSin + tx + k), vCos));
      const __m256d in = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(ru, loU, _CMP_GE_OQ), _mm256_cmp_pd(ru, hiU, _CMP_LT_OQ)),
                                       _mm256_and_pd(_mm256_cmp_pd(rv, loV, _CMP_GE_OQ), _mm256_cmp_pd(rv, hiV, _CMP_LT_OQ)));
      const int group = _mm256_movemask_pd(in);
      bits |= static_cast<uint64_t>(group) << k;
      // The columns inside are one run: once some are inside and the last of
      // a group is not, none further on is.
      if (bits != 0 && (group & 8) == 0) break;
    }
    if (n < 64) bits &= (uint64_t{1} << n) - 1;
    if (bits == 0) {
      m0 = m1 = tx;
    } else {
      const int first = std::countr_zero(bits);
      m0 = tx + first;
      m1 = m0 + std::countr_one(bits >> first);
    }
    t.CopyOld(r, tx, m0);
    t.CopyOld(r, m1, tx + n);
  }
  TurnRunAvx2(t, r, m0, m1, rowSin, rowCos);
}

// The frame is walked in tiles, so that the sources of a tile stay within the
// cache. A tile whose corners all land beyond one edge of the picture lies
// wholly outside it; one whose corners all land inside needs no test per pixel.
constexpr int32_t kTurnTileH = 32;

struct TurnTile {
  enum Kind : uint8_t { kOutside, kAcross, kInside } kind;
  int32_t u0, u1, v0, v1;  // the picture's columns u0..u1 and rows v0..v1 hold its sources
};

TurnTile ClassifyTile(const Turn& t, int32_t tx, int32_t tx1, int32_t ty, int32_t ty1) {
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
  Turn t{display,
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

  // The vector loop addresses the picture with 32-bit byte offsets.
  const bool offsetsFit =
      picture.Stride() * static_cast<size_t>(picture.Height()) <= static_cast<size_t>(INT32_MAX) - 4;
  const auto row = UseAvx2() && offsetsFit ? TurnRowAvx2 : TurnRowPortable;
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
