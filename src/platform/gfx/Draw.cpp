// Copies between bitmaps: unscaled and clipped draws, the nearest-pixel scaled
// copy, fills, tiles and the smooth resample used when a picture is prepared.
#include "platform/gfx/Draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Check.h"
#include "platform/gfx/RegionAccess.h"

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
  if (dst.Empty() || src.Empty()) return;
  const Rect placed{x, y, static_cast<int32_t>(static_cast<int64_t>(x) + src.Width()),
                    static_cast<int32_t>(static_cast<int64_t>(y) + src.Height())};
  // Placement near the 32-bit limits: work in 64 bits to find the visible part.
  const int64_t l = std::max<int64_t>(0, x), t = std::max<int64_t>(0, y);
  const int64_t r = std::min<int64_t>(dst.Width(), static_cast<int64_t>(x) + src.Width());
  const int64_t b = std::min<int64_t>(dst.Height(), static_cast<int64_t>(y) + src.Height());
  (void)placed;
  if (l >= r || t >= b) return;
  const Rect s{static_cast<int32_t>(l - x), static_cast<int32_t>(t - y), static_cast<int32_t>(r - x),
               static_cast<int32_t>(b - y)};
  CopyBlock(dst, static_cast<int32_t>(l), static_cast<int32_t>(t), src, s);
}

void DrawBitmapClipped(Bitmap& dst, int32_t x, int32_t y, const Bitmap& src, const Region& clip) {
  if (dst.Empty() || src.Empty()) return;
  const int64_t l = std::max<int64_t>(0, x), t = std::max<int64_t>(0, y);
  const int64_t r = std::min<int64_t>(dst.Width(), static_cast<int64_t>(x) + src.Width());
  const int64_t b = std::min<int64_t>(dst.Height(), static_cast<int64_t>(y) + src.Height());
  if (l >= r || t >= b) return;
  const Rect visible{static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r),
                     static_cast<int32_t>(b)};
  int n = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(RegionAccess::Get(clip), &n);
  for (int i = 0; i < n; ++i) {
    const Rect part = IntersectRect(visible, {boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
    if (part.IsEmpty()) continue;
    CopyBlock(dst, part.left, part.top, src, part.Offset(-x, -y));
  }
}

namespace {

// One axis of a scaled copy: for each destination index inside the destination
// bitmap, the source index it copies, or nothing when the source index falls
// outside the source bitmap. first is the first destination index written.
struct AxisMap {
  int32_t first = 0;
  std::vector<int32_t> src;  // source index per destination index, -1 when clipped
};

AxisMap MapAxis(int32_t d, int32_t dn, int32_t dLimit, int32_t s, int32_t sn, int32_t sLimit) {
  AxisMap m;
  if (dn == 0 || sn == 0) return m;
  // Destination pixels covered, in drawing order from the rectangle's origin.
  const int64_t count = dn < 0 ? -static_cast<int64_t>(dn) : dn;
  const int64_t scount = sn < 0 ? -static_cast<int64_t>(sn) : sn;
  const int64_t lo = dn < 0 ? static_cast<int64_t>(d) + dn + 1 : d;
  const int64_t vis0 = std::max<int64_t>(lo, 0), vis1 = std::min<int64_t>(lo + count, dLimit);
  if (vis0 >= vis1) return m;
  m.first = static_cast<int32_t>(vis0);
  m.src.resize(static_cast<size_t>(vis1 - vis0));
  for (int64_t p = vis0; p < vis1; ++p) {
    const int64_t i = dn < 0 ? static_cast<int64_t>(d) - p : p - d;  // index along the drawing direction
    const int64_t j = (2 * i + 1) * scount / (2 * count);
    const int64_t sp = sn < 0 ? static_cast<int64_t>(s) - j : static_cast<int64_t>(s) + j;
    m.src[static_cast<size_t>(p - vis0)] = (sp >= 0 && sp < sLimit) ? static_cast<int32_t>(sp) : -1;
  }
  return m;
}

}  // namespace

void StretchCopy(Bitmap& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, const Bitmap& src, int32_t sx,
                 int32_t sy, int32_t sw, int32_t sh) {
  if (dst.Empty() || src.Empty()) return;
  const AxisMap xs = MapAxis(dx, dw, dst.Width(), sx, sw, src.Width());
  const AxisMap ys = MapAxis(dy, dh, dst.Height(), sy, sh, src.Height());
  if (xs.src.empty() || ys.src.empty()) return;
  // The same bitmap on both sides: read from a copy of the source as it was.
  Bitmap snapshot;
  const Bitmap* from = &src;
  if (&src == &dst) {
    snapshot = src.Clone();
    from = &snapshot;
  }
  for (size_t row = 0; row < ys.src.size(); ++row) {
    const int32_t sr = ys.src[row];
    if (sr < 0) continue;
    uint8_t* d = dst.ScanLine(ys.first + static_cast<int32_t>(row)) + static_cast<size_t>(xs.first) * kBpp;
    const uint8_t* p = from->ScanLine(sr);
    for (size_t col = 0; col < xs.src.size(); ++col, d += kBpp) {
      const int32_t sc = xs.src[col];
      if (sc < 0) continue;
      const uint8_t* q = p + static_cast<size_t>(sc) * kBpp;
      d[0] = q[0];
      d[1] = q[1];
      d[2] = q[2];
    }
  }
}

void StretchCopySelf(Bitmap& bmp, const Rect& d, const Rect& s) { StretchCopy(bmp, d, bmp, s); }

void StretchDraw(Bitmap& dst, const Rect& d, const Bitmap& src) { StretchCopy(dst, d, src, src.Bounds()); }

void FillRect(Bitmap& dst, const Rect& r, Color c) {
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
