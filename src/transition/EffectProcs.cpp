// The procedure styles' drawing and shapes: push, push and squeeze, blinds,
// uneven blinds, rectangular shred, sweeps, rectangles and the turning shapes.
// Each procedure draws one whole frame over the old picture in the display.
#include "transition/EffectProcs.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/gfx/Draw.h"

namespace morvel {

Region FanRegion(int32_t cx, int32_t cy, int32_t radius, long double a0, long double a1, int32_t n) {
  if (n <= 0) return Region();
  std::vector<Point> points(static_cast<size_t>(n) + 1);
  points[0] = {cx, cy};
  const long double delta = (a1 - a0) / n;
  for (int32_t k = 1; k <= n; ++k) {
    const long double a = a0 + (k - 1) * delta;
    points[k] = {cx + static_cast<int32_t>(std::nearbyint(radius * std::cos(a))),
                 cy + static_cast<int32_t>(std::nearbyint(radius * std::sin(a)))};
  }
  return Region::Polygon(points);
}

void RotatePoints(std::span<Point> points, int32_t lastIndex, int32_t cx, int32_t cy, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const int32_t last = std::min<int32_t>(lastIndex, static_cast<int32_t>(points.size()) - 1);
  for (int32_t i = 0; i <= last; ++i) {
    const double dx = points[i].x - cx, dy = points[i].y - cy;
    points[i] = {cx + RoundHalfEven(dx * c - dy * s), cy + RoundHalfEven(dx * s + dy * c)};
  }
}

void ProcedureFrame::Push(const Rect& oldTo, const Rect& oldFrom, const Rect& newTo, const Rect& newFrom) {
  StretchCopySelf(display_, oldTo, oldFrom);
  StretchCopy(display_, newTo, picture_, newFrom);
}

void ProcedureFrame::Through(const Region& clip) { DrawBitmapClipped(display_, 0, 0, picture_, clip); }

namespace {

// Slats of pitch `pitch` along x, each open `open` pixels from its left edge
// (or along y from its top edge): the blinds and the slats of the rectangles.
void SlatsForward(std::vector<Rect>& rects, int32_t pitch, int32_t open, int32_t length,
                  bool vertical, int32_t across) {
  if (pitch <= 0) return;
  for (int32_t a = 0; a < length; a += pitch) {
    rects.push_back(vertical ? Rect{a, 0, a + open, across} : Rect{0, a, across, a + open});
  }
}

// Slats that open from the far edge backwards: the first one is (length - open,
// length) and each next lies one pitch nearer the start, while it ends at or
// after 0.
void SlatsBackward(std::vector<Rect>& rects, int32_t pitch, int32_t open, int32_t length,
                   bool vertical, int32_t across) {
  if (pitch <= 0) return;
  for (int32_t end = length; end >= 0; end -= pitch) {
    rects.push_back(vertical ? Rect{end - open, 0, end, across} : Rect{0, end - open, across, end});
  }
}

// The slats of the uneven blinds: the pitch is the extent itself, and each slat
// opens the progress's share of it. At an extent of 0 nothing is open yet.
void UnevenSlats(std::vector<Rect>& rects, const StyleQuantities& q, Edge from) {
  const int32_t W = q.W, H = q.H, X = q.X, Y = q.Y, P = q.P;
  switch (from) {
    case Edge::Left: SlatsForward(rects, X, X * P / 100, W, true, H); break;
    case Edge::Right: SlatsBackward(rects, X, X * P / 100, W, true, H); break;
    case Edge::Top: SlatsForward(rects, Y, Y * P / 100, H, false, W); break;
    case Edge::Bottom: SlatsBackward(rects, Y, Y * P / 100, H, false, W); break;
  }
}

// A pitch taken from a side and the step span. A span of 0 (a short picture
// with a small step) or a pitch of 0 (extreme proportions with a large step)
// would leave the slats undefined or never advancing: the whole side then forms
// one slat, so the frame becomes a plain wipe by progress.
int32_t SpanPitch(int32_t side, int32_t m) {
  const int32_t pitch = m > 0 ? side / m : 0;
  return pitch > 0 ? pitch : side;
}

}  // namespace

Region Blinds(const StyleQuantities& q, Slats slats) {
  std::vector<Rect> rects;
  if (slats == Slats::Vertical) {
    const int32_t sw = SpanPitch(q.W, q.M);
    SlatsForward(rects, sw, sw * q.P / 100, q.W, true, q.H);
  } else {
    const int32_t sh = SpanPitch(q.H, q.M);
    SlatsForward(rects, sh, sh * q.P / 100, q.H, false, q.W);
  }
  return Region::FromRects(rects);
}

Region UnevenBlinds(const StyleQuantities& q, Edge from) {
  std::vector<Rect> rects;
  UnevenSlats(rects, q, from);
  return Region::FromRects(rects);
}

Region RectangularShred(const StyleQuantities& q) {
  // A step span of 0 (a short picture with a small step) counts as 2: a 2 x 2
  // grid on the corners whose rectangles meet in the middle at the end.
  const int32_t m = q.M > 0 ? q.M : 2;
  const int32_t hx = q.X / m, hy = q.Y / m;
  const int32_t n = m > 1 ? m / 2 : m;
  const int32_t cw = q.W / n, ch = q.H / n;
  std::vector<Rect> rects;
  if (hx > 0 && hy > 0) {
    rects.reserve(static_cast<size_t>(n + 1) * static_cast<size_t>(n + 1));
    for (int32_t i = n; i >= 0; --i) {
      for (int32_t j = n; j >= 0; --j) {
        rects.push_back({j * cw - hx, i * ch - hy, j * cw + hx, i * ch + hy});
      }
    }
  }
  return Region::FromRects(rects);
}

Region Sweep(const StyleQuantities& q, Turn turn) {
  const int64_t hw = q.W / 2, hh = q.H / 2;
  const auto radius = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(hw * hw + hh * hh))));
  const long double a0 = -std::numbers::pi_v<long double> / 2;
  // One percent of progress is 3.6 degrees; angles grow clockwise on the screen.
  const long double sweep = q.P * std::numbers::pi_v<long double> / 50;
  const long double a1 = turn == Turn::Clockwise ? a0 + sweep : a0 - sweep;
  return FanRegion(q.W / 2, q.H / 2, radius, a0, a1, q.P);
}

Region Rectangles(const StyleQuantities& q, Edge slatsFrom) {
  std::vector<Rect> rects;
  // Bands that open about the middle of their strips.
  if (slatsFrom == Edge::Left || slatsFrom == Edge::Right) {
    const int32_t bh = SpanPitch(q.H, q.M);
    const int32_t e = bh * q.P / 200;
    for (int32_t top = bh / 2 - e; top < q.H; top += bh) rects.push_back({0, top, q.W, top + 2 * e});
  } else {
    const int32_t bw = SpanPitch(q.W, q.M);
    const int32_t e = bw * q.P / 200;
    for (int32_t left = bw / 2 - e; left < q.W; left += bw) rects.push_back({left, 0, left + 2 * e, q.H});
  }
  UnevenSlats(rects, q, slatsFrom);
  return Region::FromRects(rects);
}

Region TurnedPolygon(const StyleQuantities& q, std::span<Point> points) {
  // One full turn over the transition.
  RotatePoints(points, static_cast<int32_t>(points.size()) - 1, q.W / 2, q.H / 2, q.P * std::numbers::pi / 50);
  return Region::Polygon(points);
}

}  // namespace morvel
