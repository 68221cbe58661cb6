// Copies between bitmaps: unscaled and clipped draws, the nearest-pixel scaled
// copy, fills, tiles and the smooth resample used when a picture is prepared.
#include "platform/gfx/Draw.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>
#include <span>
#include <vector>

#include "platform/Check.h"
#include "platform/gfx/RegionAccess.h"

// The scaled copy shuffles bytes with SSSE3 where the processor has it.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MORVEL_GATHER_SSSE3 1
#else
#define MORVEL_GATHER_SSSE3 0
#endif

namespace morvel {

namespace {

constexpr int kBpp = 3;

Rect IntersectRect(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// Copies the pixels of src's rectangle s to (x, y) of dst; s already clipped.
void CopyBlock(Bitmap& dst, int32_t x, int32_t y, const Bitmap& src, const Rect& s) {
  const size_t bytes = static_cast<size_t>(s.Width()) * kBpp;
  const bool same = &dst == &src;
  if (same && y > s.top) {
    for (int32_t row = s.Height() - 1; row >= 0; --row)
      std::memmove(dst.ScanLine(y + row) + static_cast<size_t>(x) * kBpp,
                   src.ScanLine(s.top + row) + static_cast<size_t>(s.left) * kBpp, bytes);
    return;
  }
  for (int32_t row = 0; row < s.Height(); ++row) {
    uint8_t* d = dst.ScanLine(y + row) + static_cast<size_t>(x) * kBpp;
    const uint8_t* p = src.ScanLine(s.top + row) + static_cast<size_t>(s.left) * kBpp;
    if (same)
      std::memmove(d, p, bytes);
    else
      std::memcpy(d, p, bytes);
  }
}

}  // namespace

void DrawBitmap(Bitmap& dst, int32_t x, int32_t y, const Bitmap& src) {
  MORVEL_CHECK(dst.Valid() && src.Valid());
  if (dst.Empty() || src.Empty()) return;
  // Placement near the 32-bit limits: work in 64 bits to find the visible part.
  const int64_t l = std::max<int64_t>(0, x), t = std::max<int64_t>(0, y);
  const int64_t r = std::min<int64_t>(dst.Width(), static_cast<int64_t>(x) + src.Width());
  const int64_t b = std::min<int64_t>(dst.Height(), static_cast<int64_t>(y) + src.Height());
  if (l >= r || t >= b) return;
  const Rect s{static_cast<int32_t>(l - x), static_cast<int32_t>(t - y), static_cast<int32_t>(r - x),
               static_cast<int32_t>(b - y)};
  CopyBlock(dst, static_cast<int32_t>(l), static_cast<int32_t>(t), src, s);
}

namespace {

// A band of a clip region with many narrow spans is drawn through a byte mask of
// the band's row, selecting source or destination bytes across the whole row;
// other bands are copied span by span. Column-shaped masks (bars, criss-cross,
// shreds) have hundreds of spans a few pixels wide per band, where one small
// copy per span and row costs far more than a select over the row, while a few
// wide spans copy faster than a select over their gaps.
constexpr int kMaskedBandSpans = 8;
constexpr int64_t kMaskedSpanWidth = 32;  // average span width, in pixels, below which the mask pays

// dst = (src & mask) | (dst & ~mask), byte by byte; the compiler vectorises it.
void SelectRow(uint8_t* __restrict d, const uint8_t* __restrict s, const uint8_t* __restrict m, size_t n) {
  for (size_t k = 0; k < n; ++k) d[k] = static_cast<uint8_t>((s[k] & m[k]) | (d[k] & ~m[k]));
}

}  // namespace

void DrawBitmapClipped(Bitmap& dst, int32_t x, int32_t y, const Bitmap& src, const Region& clip) {
  MORVEL_CHECK(dst.Valid() && src.Valid());
  if (dst.Empty() || src.Empty()) return;
  const int64_t l = std::max<int64_t>(0, x), t = std::max<int64_t>(0, y);
  const int64_t r = std::min<int64_t>(dst.Width(), static_cast<int64_t>(x) + src.Width());
  const int64_t b = std::min<int64_t>(dst.Height(), static_cast<int64_t>(y) + src.Height());
  if (l >= r || t >= b) return;
  const Rect visible{static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r),
                     static_cast<int32_t>(b)};
  int n = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(RegionAccess::Get(clip), &n);
  std::vector<Rect> spans;  // one band's spans, clipped to the visible part
  std::vector<uint8_t> mask;
  for (int i = 0; i < n;) {
    // The boxes of one band share their top and bottom (pixman's y-x banding).
    int j = i;
    while (j < n && boxes[j].y1 == boxes[i].y1) ++j;
    spans.clear();
    for (int k = i; k < j; ++k) {
      const Rect part = IntersectRect(visible, {boxes[k].x1, boxes[k].y1, boxes[k].x2, boxes[k].y2});
      if (!part.IsEmpty()) spans.push_back(part);
    }
    i = j;
    if (spans.empty()) continue;
    int64_t covered = 0;
    for (const Rect& part : spans) covered += part.Width();
    const bool narrow = covered < kMaskedSpanWidth * static_cast<int64_t>(spans.size());
    if (static_cast<int>(spans.size()) < kMaskedBandSpans || !narrow || &dst == &src) {
      for (const Rect& part : spans) CopyBlock(dst, part.left, part.top, src, part.Offset(-x, -y));
      continue;
    }
    const int32_t left = spans.front().left, right = spans.back().right;
    mask.assign(static_cast<size_t>(right - left) * kBpp, 0);
    for (const Rect& part : spans) {
      std::memset(mask.data() + static_cast<size_t>(part.left - left) * kBpp, 0xFF,
                  static_cast<size_t>(part.Width()) * kBpp);
    }
    for (int32_t row = spans.front().top; row < spans.front().bottom; ++row) {
      SelectRow(dst.ScanLine(row) + static_cast<size_t>(left) * kBpp,
                src.ScanLine(row - y) + static_cast<size_t>(left - x) * kBpp, mask.data(), mask.size());
    }
  }
}

namespace {

// dst = (a & mask) | (b & ~mask), byte by byte; the compiler vectorises it.
__attribute__((always_inline)) inline void SelectBytes(uint8_t* __restrict d, const uint8_t* __restrict a,
                                                        const uint8_t* __restrict b, const uint8_t* __restrict m,
                                                        size_t n) {
  for (size_t k = 0; k < n; ++k) d[k] = static_cast<uint8_t>((a[k] & m[k]) | (b[k] & ~m[k]));
}

// The same in 32-byte steps, for processors that have them. Chosen at run time
// rather than through an indirect function, which the thread checker's start-up
// does not survive.
__attribute__((target("avx2"))) void SelectBytesAvx2(uint8_t* __restrict d, const uint8_t* __restrict a,
                                                     const uint8_t* __restrict b, const uint8_t* __restrict m,
                                                     size_t n) {
  SelectBytes(d, a, b, m, n);
}

void SelectRow(uint8_t* d, const uint8_t* a, const uint8_t* b, const uint8_t* m, size_t n) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2)
    SelectBytesAvx2(d, a, b, m, n);
  else
    SelectBytes(d, a, b, m, n);
}

// A band is composed through a byte mask when it has at least this many spans
// and its pieces (spans and the gaps between them) average fewer pixels than
// kComposeMaskPiece: one select over the row then costs less than one copy call
// per piece and row.
constexpr size_t kComposeMaskSpans = 4;
constexpr int64_t kComposeMaskPiece = 128;

}  // namespace

namespace {

// Sets n bytes at p to 0xFF. The spans of a mask are mostly a few pixels, for
// which two overlapping stores cost less than a call.
inline void SetBytes(uint8_t* p, size_t n) {
  constexpr uint64_t kOnes = ~uint64_t{0};
  if (n >= 16) {
    std::memset(p, 0xFF, n);
  } else if (n >= 8) {
    std::memcpy(p, &kOnes, 8);
    std::memcpy(p + n - 8, &kOnes, 8);
  } else if (n >= 4) {
    std::memcpy(p, &kOnes, 4);
    std::memcpy(p + n - 4, &kOnes, 4);
  } else {
    for (size_t i = 0; i < n; ++i) p[i] = 0xFF;
  }
}

}  // namespace

void ComposeClipped(Bitmap& dst, const Bitmap& under, const Bitmap* over, const Region& clip) {
  MORVEL_CHECK(dst.Valid() && under.Valid() && (over == nullptr || over->Valid()));
  MORVEL_CHECK(under.GetSize() == dst.GetSize() && (over == nullptr || over->GetSize() == dst.GetSize()));
  MORVEL_CHECK(&under != &dst && over != &dst);
  if (dst.Empty()) return;
  const int32_t w = dst.Width(), h = dst.Height();
  auto copyRows = [&](int32_t from, int32_t to) {
    for (int32_t row = from; row < to; ++row)
      std::memcpy(dst.ScanLine(row), under.ScanLine(row), static_cast<size_t>(w) * kBpp);
  };
  auto copyPart = [](uint8_t* d, const Bitmap& src, int32_t row, int32_t from, int32_t to) {
    if (to > from)
      std::memcpy(d + static_cast<size_t>(from) * kBpp, src.ScanLine(row) + static_cast<size_t>(from) * kBpp,
                  static_cast<size_t>(to - from) * kBpp);
  };

  int n = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(RegionAccess::Get(clip), &n);
  std::vector<std::pair<int32_t, int32_t>> spans;  // one band's spans, cut to the bitmap
  std::vector<uint8_t> mask;
  int32_t done = 0;  // rows above this one are finished
  for (int i = 0; i < n;) {
    // The boxes of one band share their top and bottom (pixman's y-x banding).
    int j = i;
    while (j < n && boxes[j].y1 == boxes[i].y1) ++j;
    const int32_t top = std::max(boxes[i].y1, 0), bottom = std::min(boxes[i].y2, h);
    spans.clear();
    for (int k = i; k < j; ++k) {
      const int32_t l = std::max(boxes[k].x1, 0), r = std::min(boxes[k].x2, w);
      if (l < r) spans.emplace_back(l, r);
    }
    i = j;
    if (top >= bottom) continue;
    copyRows(done, top);
    done = bottom;
    if (spans.empty()) {
      copyRows(top, bottom);
      continue;
    }
    const int32_t left = spans.front().first, right = spans.back().second;
    const bool masked = over != nullptr && spans.size() >= kComposeMaskSpans &&
                        right - left < kComposeMaskPiece * 2 * static_cast<int64_t>(spans.size());
    if (masked) {
      mask.assign(static_cast<size_t>(right - left) * kBpp, 0);
      for (const auto& [l, r] : spans)
        SetBytes(mask.data() + static_cast<size_t>(l - left) * kBpp, static_cast<size_t>(r - l) * kBpp);
    }
    for (int32_t row = top; row < bottom; ++row) {
      uint8_t* d = dst.ScanLine(row);
      if (masked) {
        copyPart(d, under, row, 0, left);
        SelectRow(d + static_cast<size_t>(left) * kBpp, over->ScanLine(row) + static_cast<size_t>(left) * kBpp,
                  under.ScanLine(row) + static_cast<size_t>(left) * kBpp, mask.data(), mask.size());
        copyPart(d, under, row, right, w);
        continue;
      }
      int32_t x = 0;
      for (const auto& [l, r] : spans) {
        copyPart(d, under, row, x, l);
        if (over != nullptr) copyPart(d, *over, row, l, r);
        x = r;
      }
      copyPart(d, under, row, x, w);
    }
  }
  copyRows(done, h);
}

namespace {

using Wide = __int128;

// Division truncating toward zero, as the platform's integer arithmetic does.
int64_t TruncDiv(Wide a, Wide b) { return static_cast<int64_t>(a / b); }

// A half-open span of one axis.
struct Span {
  int64_t lo = 0, hi = 0;
  bool Empty() const { return lo >= hi; }
};

// The pixels a rectangle edge pair covers: a negative extent covers the pixels
// x + n + 1 .. x, so (5, -4) covers 2..5.
Span Covered(int64_t x, int64_t n) { return n >= 0 ? Span{x, x + n} : Span{x + n + 1, x + 1}; }

Span Clip(Span s, int64_t limit) { return {std::max<int64_t>(s.lo, 0), std::min<int64_t>(s.hi, limit)}; }

// Source index (counted along the source's direction) of destination index i
// (counted along the destination's direction), for extents sn -> dn (both > 0).
// Enlarging samples at the pixel centre, an exact boundary going to the lower
// pixel; shrinking takes the last source pixel of each group, rounded half up,
// and a one-pixel destination the pixel before the last. A destination shifted
// at a clipped edge can ask for an i below 0; the division then truncates
// toward zero, as the platform's does.
int64_t SourceIndexAt(int64_t i, int64_t sn, int64_t dn) {
  if (dn >= sn) {
    const Wide num = static_cast<Wide>(2 * i + 1) * sn, den = static_cast<Wide>(2) * dn;
    return static_cast<int64_t>((num + den - 1) / den) - 1;
  }
  if (dn == 1) return sn - 2;
  const Wide num = static_cast<Wide>(i + 1) * sn;
  return static_cast<int64_t>((2 * num + dn) / (2 * static_cast<Wide>(dn))) - 1;
}

// SourceIndexAt for i, i + 1, i + 2, ... (i >= 0) without a division per pixel:
// each case is num / den - 1 for a numerator that grows by 2 * sn with every
// destination pixel, so the quotient and remainder are stepped along. Only the
// first numerator can need more than 64 bits (extents near 2^32); the
// remainder and the step stay below 2^34.
class SourceSteps {
 public:
  SourceSteps(int64_t i, int64_t sn, int64_t dn) {
    if (dn < sn && dn == 1) {
      q_ = sn - 1;  // constant: the step stays 0
      return;
    }
    den_ = 2 * dn;
    const Wide num = dn >= sn ? static_cast<Wide>(2 * i + 1) * sn + den_ - 1   // rounded up
                              : static_cast<Wide>(i + 1) * sn * 2 + dn;        // rounded half up
    q_ = static_cast<int64_t>(num / den_);
    r_ = static_cast<int64_t>(num % den_);
    stepQ_ = 2 * sn / den_;
    stepR_ = 2 * sn % den_;
  }
  int64_t Value() const { return q_ - 1; }
  // Moves on to the next destination index.
  void Next() {
    q_ += stepQ_;
    r_ += stepR_;
    if (r_ >= den_) {
      r_ -= den_;
      ++q_;
    }
  }

 private:
  int64_t q_ = 0, r_ = 0, den_ = 1, stepQ_ = 0, stepR_ = 0;
};

// One axis of a scaled copy: the destination pixels first .. first + src.size() - 1
// and the source pixel each one copies, -1 where nothing is written.
struct AxisMap {
  int32_t first = 0;
  std::vector<int32_t> src;
  bool Empty() const { return src.empty(); }
};

// The two rectangles are clipped to their bitmaps; the visible source part is
// then mapped into the destination and back, each time truncating and widening
// by one pixel, which decides the pixels at a clipped edge. When only one side
// mirrors and the source overhangs its bitmap, the destination is shifted as the
// platform shifts it (the clipped source is not mirrored within the rectangle).
AxisMap MapAxis(int64_t d, int64_t dn, int64_t dLimit, int64_t s, int64_t sn, int64_t sLimit) {
  AxisMap m;
  if (dn == 0 || sn == 0) return m;
  Span dv = Clip(Covered(d, dn), dLimit);
  Span sv = Clip(Covered(s, sn), sLimit);
  if (dv.Empty() || sv.Empty()) return m;
  if (dn == sn) {
    Span r{std::max(sv.lo + d - s, dv.lo), std::min(sv.hi + d - s, dv.hi)};
    if (r.Empty()) return m;
    dv = r;
    sv = {r.lo + s - d, r.hi + s - d};
  } else {
    const int64_t off = -s - (sn < 0 ? 1 : 0);
    int64_t a = TruncDiv(static_cast<Wide>(sv.lo + off) * dn, sn);
    int64_t b = TruncDiv(static_cast<Wide>(sv.hi + off) * dn, sn);
    if (a > b) std::swap(a, b);
    if (sn < 0 && dn > 0 && (s + sn + 1 < sv.lo || s > sv.hi))
      d += (dn - b) - a;
    else if (sn > 0 && dn < 0 && (s < sv.lo || s + sn > sv.hi))
      d -= b - (dn - a);
    Span r{std::max(a + d - 1, dv.lo), std::min(b + d + 1, dv.hi)};
    if (r.Empty()) return m;
    dv = r;
    const int64_t back = -d - (dn < 0 ? 1 : 0);
    a = s + TruncDiv(static_cast<Wide>(dv.lo + back) * sn, dn);
    b = s + TruncDiv(static_cast<Wide>(dv.hi + back) * sn, dn);
    if (a > b) std::swap(a, b);
    r = {std::max(a - 1, sv.lo), std::min(b + 1, sv.hi)};
    if (r.Empty()) return m;
    sv = r;
  }
  const int64_t count = dn < 0 ? -dn : dn, scount = sn < 0 ? -sn : sn;
  // Source indices j whose pixel lies inside sv.
  const int64_t jLo = sn > 0 ? sv.lo - s : s - (sv.hi - 1);
  const int64_t jHi = sn > 0 ? sv.hi - 1 - s : s - sv.lo;
  m.first = static_cast<int32_t>(dv.lo);
  m.src.resize(static_cast<size_t>(dv.hi - dv.lo));
  // Destination indices i counted along the destination's direction, walked
  // upward whichever way the destination runs.
  const int64_t iFirst = dn > 0 ? dv.lo - d : d - (dv.hi - 1);
  const int64_t iLast = dn > 0 ? dv.hi - 1 - d : d - dv.lo;
  const int64_t iStep = std::max<int64_t>(iFirst, 0);
  SourceSteps steps(iStep, scount, count);
  int64_t previous = iStep > 0 ? SourceIndexAt(iStep - 1, scount, count) : -1;  // index of i - 1
  for (int64_t i = iFirst; i <= iLast; ++i) {
    int64_t j = 0, groupStart = 0;
    if (i < iStep) {
      j = SourceIndexAt(i, scount, count);
    } else {
      j = steps.Value();
      steps.Next();
      groupStart = previous + 1;
      previous = j;
    }
    if (scount > count) {
      // Shrinking gathers a group of source pixels into each destination pixel;
      // the copy keeps the last one of the group that is still visible.
      j = std::min(j, jHi);
      if (j < std::max(groupStart, jLo)) j = -1;
    } else if (j < jLo || j > jHi) {
      j = -1;
    }
    const int64_t p = dn > 0 ? d + i : d - i;
    m.src[static_cast<size_t>(p - dv.lo)] = j < 0 ? -1 : static_cast<int32_t>(sn > 0 ? s + j : s - j);
  }
  return m;
}

}  // namespace

namespace {

}  // namespace

// How wide the instructions of the scaled copy may be: 2 all the processor has,
// 1 no byte permutes over 64 bytes, 0 no vectors. The tests lower it to check
// the narrower ways on processors that have the wider ones; nothing else does.
int& StretchCopyVectorLimit() {
  static int limit = 2;
  return limit;
}

namespace {

// Gathers one destination row from one source row along a column map. Built once
// per copy, run once per distinct source row. The way is chosen per copy:
//
// - A map of consecutive source pixels is one memcpy.
// - With byte permutes over 64-byte registers (AVX-512 VBMI), blocks of sixteen
//   destination pixels are each picked out of one 64-byte window of the source
//   row (every enlargement and mirror, shrinks down to about three quarters) or
//   of a 128-byte window (shrinks down to about a third); below that, blocks of
//   eight pixels out of 128 bytes (down to about a sixth). A masked store writes
//   exactly the block's bytes.
// - Otherwise, where four neighbouring destination pixels come from at most five
//   neighbouring source pixels, one 16-byte load and one byte shuffle (SSSE3)
//   make the four pixels; the 16-byte store's last four bytes belong to the next
//   block, which overwrites them, so blocks stop six pixels before the end.
//   Blocks that do not fit move pixel by pixel.
// - Stronger shrinks move pixel by pixel: there the source row's cache lines are
//   all read whichever way, and they cost more than the moves.
// The row's tail also goes pixel by pixel, each four-byte move's extra byte being
// overwritten by the next pixel and the last pixel moving three bytes. Every
// write stays inside the destination span; reads may run past the source
// pixels, but never more than Bitmap::kReadSlack bytes past the end of the row.
class RowGather {
 public:
  RowGather(std::span<const int32_t> cols, int32_t srcWidth) : n_(cols.size()) {
    offsets_.reserve(n_);
    int32_t lo = cols[0], hi = cols[0];
    for (size_t k = 0; k < n_; ++k) {
      offsets_.push_back(static_cast<size_t>(cols[k]) * kBpp);
      if (cols[k] != cols[0] + static_cast<int32_t>(k)) way_ = Way::Scalar;
      lo = std::min(lo, cols[k]);
      hi = std::max(hi, cols[k]);
    }
    srcLo_ = lo;
    srcHi_ = hi + 1;
#if MORVEL_GATHER_SSSE3
    const int limit = StretchCopyVectorLimit();
    if (way_ == Way::Copy || limit < 1) return;
    if (limit >= 2 && HasPermute() && PlanWindows(static_cast<size_t>(srcWidth) * kBpp + Bitmap::kReadSlack)) {
      way_ = Way::Window;
      return;
    }
    if (!HasShuffle()) return;
    for (size_t k = 0; k + 6 <= n_; k += 4) {
      const size_t base = std::min({offsets_[k], offsets_[k + 1], offsets_[k + 2], offsets_[k + 3]});
      const size_t top = std::max({offsets_[k], offsets_[k + 1], offsets_[k + 2], offsets_[k + 3]});
      Block blk{base, top - base <= 12, {}};
      for (int px = 0; px < 4; ++px)
        for (int ch = 0; ch < kBpp; ++ch)
          blk.shuffle[px * kBpp + ch] = static_cast<uint8_t>(blk.fits ? offsets_[k + px] - base + ch : 0);
      for (int b = 12; b < 16; ++b) blk.shuffle[b] = 0x80;
      blocks_.push_back(blk);
    }
    if (!blocks_.empty()) way_ = Way::Shuffle;
#else
    (void)srcWidth;
#endif
  }

  // Consecutive source pixels: one block copy.
  bool Identity() const { return way_ == Way::Copy; }
  // The source columns the row reads: srcLo .. srcHi - 1.
  int32_t SourceLo() const { return srcLo_; }
  int32_t SourceHi() const { return srcHi_; }

  void Run(uint8_t* d, const uint8_t* p) const {
    size_t k = 0;
    switch (way_) {
      case Way::Copy: std::memcpy(d, p + offsets_[0], n_ * kBpp); return;
#if MORVEL_GATHER_SSSE3
      case Way::Window:
        (window_ == 64 ? RunWindows<64> : RunWindows<128>)(windows_.data(), windows_.size(), group_, d, p);
        k = windows_.size() * group_;
        break;
      case Way::Shuffle:
        RunBlocks(blocks_.data(), blocks_.size(), offsets_.data(), d, p);
        k = blocks_.size() * 4;
        break;
#endif
      default: break;
    }
    for (; k + 1 < n_; ++k) std::memcpy(d + k * kBpp, p + offsets_[k], 4);
    if (k < n_) std::memcpy(d + k * kBpp, p + offsets_[k], kBpp);
  }

 private:
  enum class Way { Copy, Window, Shuffle, Scalar };

  struct Block {
    size_t base;
    bool fits;  // the four pixels lie within the 16 bytes from base
    alignas(16) uint8_t shuffle[16];
  };

  // One block of the permute: the source window's first byte and, for each byte
  // of the block's pixels, its place in the window.
  struct Window {
    size_t base;
    alignas(64) uint8_t index[64];
  };

#if MORVEL_GATHER_SSSE3
  static bool HasShuffle() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
  }
  static bool HasPermute() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
    return has;
  }

  // Cuts the row into blocks for the permute, with the first block size and
  // window that every block fits. `limit` is how far reads may go from the
  // row's start; a window that would pass it starts earlier instead.
  bool PlanWindows(size_t limit) {
    // Fewest loads a pixel first: one 64-byte window for up to 21 pixels (their
    // 63 bytes), then two for wider spreads.
    constexpr std::pair<size_t, size_t> kShapes[] = {{21, 64},  {16, 64},  {21, 128}, {18, 128},
                                                     {16, 128}, {12, 128}, {8, 128}};
    for (const auto& [group, window] : kShapes) {
      if (!Fits(group, window, limit)) continue;
      windows_.clear();
      for (size_t k = 0; k + group <= n_; k += group) {
        Window& w = windows_.emplace_back();
        w.base = WindowBase(k, group, window, limit);
        std::memset(w.index, 0, sizeof w.index);
        for (size_t px = 0; px < group; ++px)
          for (int ch = 0; ch < kBpp; ++ch)
            w.index[px * kBpp + ch] = static_cast<uint8_t>(offsets_[k + px] - w.base + ch);
      }
      group_ = group;
      window_ = window;
      return true;
    }
    return false;
  }

  // Where the window of the block of `group` pixels from k starts: at its
  // first source byte, or earlier where it would pass `limit`.
  size_t WindowBase(size_t k, size_t group, size_t window, size_t limit) const {
    const size_t lo = *std::min_element(offsets_.begin() + k, offsets_.begin() + k + group);
    return std::min(lo, limit - window);
  }

  // Whether every whole block of `group` pixels has its sources in one window.
  bool Fits(size_t group, size_t window, size_t limit) const {
    if (n_ < group || limit < window) return false;
    for (size_t k = 0; k + group <= n_; k += group) {
      const size_t hi = *std::max_element(offsets_.begin() + k, offsets_.begin() + k + group);
      if (hi + kBpp > WindowBase(k, group, window, limit) + window) return false;
    }
    return true;
  }

  // Blocks of `group` pixels, each permuted out of its window: one 64-byte
  // register, or two for a 128-byte window.
  template <size_t kWindow>
  __attribute__((target("avx512f,avx512bw,avx512vbmi"))) static void RunWindows(const Window* w, size_t count,
                                                                                size_t group, uint8_t* d,
                                                                                const uint8_t* p) {
    const __mmask64 keep = ~0ull >> (64 - group * kBpp);
    for (size_t b = 0; b < count; ++b, d += group * kBpp) {
      const __m512i low = _mm512_loadu_si512(p + w[b].base);
      const __m512i index = _mm512_load_si512(w[b].index);
      if constexpr (kWindow == 64) {
        _mm512_mask_storeu_epi8(d, keep, _mm512_maskz_permutexvar_epi8(~0ull, index, low));
      } else {
        const __m512i high = _mm512_loadu_si512(p + w[b].base + 64);
        _mm512_mask_storeu_epi8(d, keep, _mm512_permutex2var_epi8(low, index, high));
      }
    }
  }

  __attribute__((target("ssse3"))) static void RunBlocks(const Block* blocks, size_t count, const size_t* offsets,
                                                          uint8_t* d, const uint8_t* p) {
    for (size_t b = 0; b < count; ++b, d += 4 * kBpp, offsets += 4) {
      if (blocks[b].fits) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + blocks[b].base));
        const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(blocks[b].shuffle));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(src, mask));
      } else {
        for (int px = 0; px < 4; ++px) std::memcpy(d + px * kBpp, p + offsets[px], 4);
      }
    }
  }
  std::vector<Block> blocks_;
  std::vector<Window> windows_;
  size_t group_ = 0, window_ = 0;
#endif
  size_t n_;
  Way way_ = Way::Copy;
  int32_t srcLo_ = 0, srcHi_ = 0;
  std::vector<size_t> offsets_;
};

}  // namespace

void StretchCopy(Bitmap& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, const Bitmap& src, int32_t sx,
                 int32_t sy, int32_t sw, int32_t sh) {
  MORVEL_CHECK(dst.Valid() && src.Valid());
  if (dst.Empty() || src.Empty()) return;
  const AxisMap xs = MapAxis(dx, dw, dst.Width(), sx, sw, src.Width());
  if (xs.Empty()) return;
  const AxisMap ys = MapAxis(dy, dh, dst.Height(), sy, sh, src.Height());
  if (ys.Empty()) return;

  // Runs of unwritten pixels are only at the ends of a clipped axis, so the
  // row is trimmed to the written span.
  size_t lo = 0, hi = xs.src.size();
  while (lo < hi && xs.src[lo] < 0) ++lo;
  while (hi > lo && xs.src[hi - 1] < 0) --hi;
  if (lo == hi) return;
  int32_t rowLo = INT32_MAX, rowHi = -1;
  bool readsAbove = true, readsBelow = true;  // every row reads a row at or above (below) itself
  for (size_t row = 0; row < ys.src.size(); ++row) {
    const int32_t sr = ys.src[row], dr = ys.first + static_cast<int32_t>(row);
    if (sr < 0) continue;
    rowLo = std::min(rowLo, sr);
    rowHi = std::max(rowHi, sr);
    readsAbove = readsAbove && sr <= dr;
    readsBelow = readsBelow && sr >= dr;
  }
  if (rowHi < 0) return;
  const RowGather gather(std::span<const int32_t>(xs.src).subspan(lo, hi - lo), src.Width());
  const size_t n = hi - lo;
  const int32_t colLo = xs.first + static_cast<int32_t>(lo);
  const size_t dstOff = static_cast<size_t>(colLo) * kBpp;

  // Within one bitmap, rows that all read at or above themselves are written
  // bottom-up, and rows that all read at or below themselves top-down, so that
  // every source row is read before it is overwritten. A row that reads itself
  // goes through a one-row buffer when its source and destination columns
  // overlap (a plain shift moves like memmove). Other maps read from a snapshot
  // of the source rows as they were before the copy.
  const bool same = &src == &dst;
  const bool inPlace = same && (readsAbove || readsBelow);
  const bool columnsOverlap = gather.SourceLo() < colLo + static_cast<int32_t>(n) && colLo < gather.SourceHi();
  std::vector<uint8_t> rowBuffer;
  Bitmap snapshot;
  const Bitmap* from = &src;
  int32_t rowBase = 0;
  if (same && !inPlace) {
    snapshot.SetSize(src.Width(), rowHi - rowLo + 1);
    for (int32_t r = rowLo; r <= rowHi; ++r)
      std::memcpy(snapshot.ScanLine(r - rowLo), src.ScanLine(r), static_cast<size_t>(src.Width()) * kBpp);
    from = &snapshot;
    rowBase = rowLo;
  }

  const uint8_t* prevSrcRow = nullptr;
  uint8_t* prevDstRow = nullptr;
  const size_t rows = ys.src.size();
  const bool bottomUp = inPlace && !readsBelow;
  for (size_t k = 0; k < rows; ++k) {
    const size_t row = bottomUp ? rows - 1 - k : k;
    const int32_t sr = ys.src[row];
    if (sr < 0) continue;
    const int32_t dr = ys.first + static_cast<int32_t>(row);
    uint8_t* d = dst.ScanLine(dr) + dstOff;
    const uint8_t* p = from->ScanLine(sr - rowBase);
    if (p == prevSrcRow) {
      // Enlarged rows repeat: copy the row already written.
      std::memcpy(d, prevDstRow, n * kBpp);
      continue;
    }
    if (inPlace && sr == dr && columnsOverlap) {
      if (gather.Identity()) {
        std::memmove(d, p + static_cast<size_t>(gather.SourceLo()) * kBpp, n * kBpp);
      } else {
        rowBuffer.resize(n * kBpp);
        gather.Run(rowBuffer.data(), p);
        std::memcpy(d, rowBuffer.data(), n * kBpp);
      }
    } else {
      gather.Run(d, p);
    }
    prevSrcRow = p;
    prevDstRow = d;
  }
}

Rect StretchCopyBounds(const Bitmap& dst, const Rect& d, const Bitmap& src, const Rect& s) {
  if (dst.Empty() || src.Empty()) return {};
  const AxisMap xs = MapAxis(d.left, d.Width(), dst.Width(), s.left, s.Width(), src.Width());
  const AxisMap ys = MapAxis(d.top, d.Height(), dst.Height(), s.top, s.Height(), src.Height());
  // Unwritten pixels are only at the ends of an axis (see StretchCopy).
  auto written = [](const AxisMap& m, int32_t& lo, int32_t& hi) {
    size_t a = 0, b = m.src.size();
    while (a < b && m.src[a] < 0) ++a;
    while (b > a && m.src[b - 1] < 0) --b;
    lo = m.first + static_cast<int32_t>(a);
    hi = m.first + static_cast<int32_t>(b);
    return a < b;
  };
  Rect r;
  if (!written(xs, r.left, r.right) || !written(ys, r.top, r.bottom)) return {};
  return r;
}

void StretchCopySelf(Bitmap& bmp, const Rect& d, const Rect& s) { StretchCopy(bmp, d, bmp, s); }

void StretchDraw(Bitmap& dst, const Rect& d, const Bitmap& src) { StretchCopy(dst, d, src, src.Bounds()); }

void FillRect(Bitmap& dst, const Rect& r, Color c) {
  MORVEL_CHECK(dst.Valid());
  const Rect n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
  const Rect part = IntersectRect(n, dst.Bounds());
  if (part.IsEmpty()) return;
  const uint8_t px[3] = {ColorB(c), ColorG(c), ColorR(c)};
  for (int32_t y = part.top; y < part.bottom; ++y) {
    uint8_t* d = dst.ScanLine(y) + static_cast<size_t>(part.left) * kBpp;
    for (int32_t x = part.left; x < part.right; ++x, d += kBpp) std::memcpy(d, px, kBpp);
  }
}

void FillPattern(Bitmap& dst, const Rect& r, const Bitmap& src) {
  MORVEL_CHECK(dst.Valid() && src.Valid());
  if (src.Empty()) return;
  const Rect n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
  const Rect part = IntersectRect(n, dst.Bounds());
  if (part.IsEmpty()) return;
  const int32_t w = src.Width(), h = src.Height();
  for (int32_t y = part.top; y < part.bottom; ++y) {
    const uint8_t* row = src.ScanLine(y % h);
    uint8_t* d = dst.ScanLine(y) + static_cast<size_t>(part.left) * kBpp;
    int32_t x = part.left;
    while (x < part.right) {
      const int32_t sx = x % w;
      const int32_t run = std::min(w - sx, part.right - x);
      std::memcpy(d, row + static_cast<size_t>(sx) * kBpp, static_cast<size_t>(run) * kBpp);
      d += static_cast<size_t>(run) * kBpp;
      x += run;
    }
  }
}

namespace {

// Weights of one output index of a separable resample: the source indices
// first..first+weights.size()-1 and their normalised weights.
struct Taps {
  int32_t first = 0;
  std::vector<float> weights;
};

std::vector<Taps> AxisTaps(int32_t srcLen, int32_t dstLen) {
  std::vector<Taps> taps(static_cast<size_t>(dstLen));
  const double scale = static_cast<double>(srcLen) / dstLen;
  for (int32_t i = 0; i < dstLen; ++i) {
    Taps& t = taps[static_cast<size_t>(i)];
    if (dstLen < srcLen) {
      // Shrinking: each output pixel averages the source area it covers.
      const double a = i * scale, b = (i + 1) * scale;
      const int32_t j0 = static_cast<int32_t>(std::floor(a));
      const int32_t j1 = std::min(srcLen, static_cast<int32_t>(std::ceil(b)));
      t.first = j0;
      double sum = 0;
      for (int32_t j = j0; j < j1; ++j) {
        const double w = std::min<double>(b, j + 1) - std::max<double>(a, j);
        t.weights.push_back(static_cast<float>(w));
        sum += w;
      }
      for (float& w : t.weights) w = static_cast<float>(w / sum);
    } else {
      // Enlarging: bilinear between the two nearest source centres.
      double c = (i + 0.5) * scale - 0.5;
      c = std::clamp(c, 0.0, static_cast<double>(srcLen - 1));
      const int32_t j0 = static_cast<int32_t>(std::floor(c));
      const double f = c - j0;
      t.first = j0;
      if (j0 + 1 < srcLen && f > 0) {
        t.weights = {static_cast<float>(1 - f), static_cast<float>(f)};
      } else {
        t.weights = {1.0f};
      }
    }
  }
  return taps;
}

}  // namespace

Bitmap ResampleSmooth(const Bitmap& src, int32_t width, int32_t height) {
  Bitmap out(std::max(width, 0), std::max(height, 0));
  if (out.Empty() || src.Empty()) return out;
  const std::vector<Taps> xt = AxisTaps(src.Width(), width);
  const std::vector<Taps> yt = AxisTaps(src.Height(), height);
  const size_t rowValues = static_cast<size_t>(src.Width()) * kBpp;
  std::vector<float> column(rowValues);
  for (int32_t y = 0; y < height; ++y) {
    // Vertical pass into one row of source width, then the horizontal pass.
    const Taps& ty = yt[static_cast<size_t>(y)];
    std::fill(column.begin(), column.end(), 0.0f);
    for (size_t k = 0; k < ty.weights.size(); ++k) {
      const uint8_t* p = src.ScanLine(ty.first + static_cast<int32_t>(k));
      const float w = ty.weights[k];
      for (size_t v = 0; v < rowValues; ++v) column[v] += w * p[v];
    }
    uint8_t* d = out.ScanLine(y);
    for (int32_t x = 0; x < width; ++x, d += kBpp) {
      const Taps& tx = xt[static_cast<size_t>(x)];
      float acc[3] = {0, 0, 0};
      for (size_t k = 0; k < tx.weights.size(); ++k) {
        const float* c = column.data() + static_cast<size_t>(tx.first + static_cast<int32_t>(k)) * kBpp;
        acc[0] += tx.weights[k] * c[0];
        acc[1] += tx.weights[k] * c[1];
        acc[2] += tx.weights[k] * c[2];
      }
      for (int ch = 0; ch < 3; ++ch) d[ch] = static_cast<uint8_t>(std::clamp(acc[ch] + 0.5f, 0.0f, 255.0f));
    }
  }
  return out;
}

}  // namespace morvel
