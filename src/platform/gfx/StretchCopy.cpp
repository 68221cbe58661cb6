// The scaled copy: its axis maps, the order its rows go in, and the plan by
// which each row is gathered. The row kernels themselves are StretchKernels.
#include <algorithm>
#include <climits>
#include <cstring>
#include <span>
#include <vector>

#include "platform/Check.h"
#include "platform/Cpu.h"
#include "platform/gfx/AxisMap.h"
#include "platform/gfx/Draw.h"
#include "platform/gfx/StretchKernels.h"

namespace morvel {

namespace {

constexpr int kBpp = 3;

// Gathers one destination row from one source row along a column map. Built once
// per copy, run once per distinct source row. The way is chosen per copy, from
// the widest the processor offers (Cpu::Use()):
//
// - A map of consecutive source pixels is one memcpy.
// - With byte permutes over 64-byte registers, blocks of up to 21 destination
//   pixels are each picked out of one 64-byte window of the source row
//   (enlargements, mirrors and mild shrinks) or of a 128-byte window (shrinks
//   down to about a sixth); PlanWindows picks the widest block that every block
//   of the row fits.
// - Otherwise, where four neighbouring destination pixels come from at most five
//   neighbouring source pixels, one 16-byte load and one byte shuffle make the
//   four pixels; the 16-byte store's last four bytes belong to the next block,
//   which overwrites them, so blocks stop six pixels before the end. Blocks that
//   do not fit move pixel by pixel.
// - Stronger shrinks, and builds or processors without these, move pixel by
//   pixel: there the source row's cache lines are all read whichever way, and
//   they cost more than the moves.
// The row's tail also goes pixel by pixel (GatherPixels). Every write stays
// inside the destination span; reads may run past the source pixels, but never
// more than Bitmap::kReadSlack bytes past the end of the row.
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
#if MORVEL_X86_VECTORS
    const Cpu::Level level = Cpu::Use();
    if (way_ == Way::Copy || level < Cpu::Level::kSsse3) return;
    if (level >= Cpu::Level::kAvx512Vbmi && PlanWindows(static_cast<size_t>(srcWidth) * kBpp + Bitmap::kReadSlack)) {
      way_ = Way::Window;
      return;
    }
    for (size_t k = 0; k + 6 <= n_; k += 4) {
      const size_t base = std::min({offsets_[k], offsets_[k + 1], offsets_[k + 2], offsets_[k + 3]});
      const size_t top = std::max({offsets_[k], offsets_[k + 1], offsets_[k + 2], offsets_[k + 3]});
      ShuffleBlock blk{base, top - base <= 12, {}};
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
#if MORVEL_X86_VECTORS
      case Way::Window:
        GatherPermuted(windows_.data(), windows_.size(), group_, window_, d, p);
        k = windows_.size() * group_;
        break;
      case Way::Shuffle:
        GatherShuffled(blocks_.data(), blocks_.size(), offsets_.data(), d, p);
        k = blocks_.size() * 4;
        break;
#endif
      default: break;
    }
    GatherPixels(d + k * kBpp, p, offsets_.data() + k, n_ - k);
  }

 private:
  enum class Way { Copy, Window, Shuffle, Scalar };

#if MORVEL_X86_VECTORS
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
        PermuteWindow& w = windows_.emplace_back();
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

  std::vector<ShuffleBlock> blocks_;
  std::vector<PermuteWindow> windows_;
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

}  // namespace morvel
