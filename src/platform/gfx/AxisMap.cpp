// The axis maps of the scaled copy. The destination is walked with the source
// index stepped along instead of one wide division per pixel.
#include "platform/gfx/AxisMap.h"

#include <algorithm>
#include <utility>

namespace morvel {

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

}  // namespace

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

}  // namespace morvel
