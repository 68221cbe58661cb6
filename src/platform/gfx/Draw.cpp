// Plain copies between bitmaps: unscaled and clipped draws, the composed frame,
// fills and tiles. The scaled copy is StretchCopy.cpp, the smooth resample
// Resample.cpp.
#include "platform/gfx/Draw.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Check.h"
#include "platform/gfx/PixelKernels.h"
#include "platform/gfx/RegionAccess.h"

namespace morvel {

namespace {

constexpr int kBpp = 3;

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
      const Rect part = Intersection(visible, {boxes[k].x1, boxes[k].y1, boxes[k].x2, boxes[k].y2});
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

// A band is composed through a byte mask when it has at least this many spans
// and its pieces (spans and the gaps between them) average fewer pixels than
// kComposeMaskPiece: one select over the row then costs less than one copy call
// per piece and row.
constexpr size_t kComposeMaskSpans = 4;
constexpr int64_t kComposeMaskPiece = 128;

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
  const SelectFn select = SelectKernel();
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
        select(d + static_cast<size_t>(left) * kBpp, over->ScanLine(row) + static_cast<size_t>(left) * kBpp,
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

void FillRect(Bitmap& dst, const Rect& r, Color c) {
  MORVEL_CHECK(dst.Valid());
  const Rect part = Intersection(r.Normalised(), dst.Bounds());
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
  const Rect part = Intersection(r.Normalised(), dst.Bounds());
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

}  // namespace morvel
