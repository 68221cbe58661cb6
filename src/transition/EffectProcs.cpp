// The effect procedures of styles 128..150: push, push and squeeze, blinds,
// uneven blinds, rectangular shred, sweeps, rectangles and the two rotational
// styles. Each draws one whole frame over the old picture in the display.
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/gfx/Draw.h"
#include "transition/EffectProcs.h"
#include "transition/Effects.h"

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

namespace {

void DrawThrough(Bitmap& display, const Bitmap& picture, const Region& clip) {
  DrawBitmapClipped(display, 0, 0, picture, clip);
}

// The push styles: the old picture moved or squeezed inside the display, read
// as it was on entry, then the new picture's part in the space left free.
struct PushCopies {
  Rect oldTo, oldFrom, newTo, newFrom;
};

PushCopies PushGeometry(int style, const FrameQuantities& q) {
  const int32_t W = q.W, H = q.H, X = q.X, Y = q.Y;
  const Rect whole{0, 0, W, H};
  switch (style) {
    case 128: return {{X, 0, W, H}, {0, 0, W - X, H}, {0, 0, X, H}, {W - X, 0, W, H}};
    case 129: return {{0, 0, W - X, H}, {X, 0, W, H}, {W - X, 0, W, H}, {0, 0, X, H}};
    case 130: return {{X, 0, W, H}, whole, {0, 0, X, H}, {W - X, 0, W, H}};
    case 131: return {{0, 0, W - X, H}, whole, {W - X, 0, W, H}, {0, 0, X, H}};
    case 132: return {{0, Y, W, H}, {0, 0, W, H - Y}, {0, 0, W, Y}, {0, H - Y, W, H}};
    case 133: return {{0, 0, W, H - Y}, {0, Y, W, H}, {0, H - Y, W, H}, {0, 0, W, Y}};
    case 134: return {{0, Y, W, H}, whole, {0, 0, W, Y}, {0, H - Y, W, H}};
    default: return {{0, 0, W, H - Y}, whole, {0, H - Y, W, H}, {0, 0, W, Y}};  // 135
  }
}

template <int Style>
void Push(Bitmap& display, const Bitmap& picture, const Rect& r, int32_t step, int32_t progress) {
  const PushCopies c = PushGeometry(Style, FrameMetrics(r, step, progress));
  StretchCopySelf(display, c.oldTo, c.oldFrom);
  StretchCopy(display, c.newTo, picture, c.newFrom);
}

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
void UnevenSlats(std::vector<Rect>& rects, int style, const FrameQuantities& q, int32_t progress) {
  const int32_t W = q.W, H = q.H, X = q.X, Y = q.Y;
  switch (style) {
    case 138: SlatsForward(rects, X, X * progress / 100, W, true, H); break;
    case 139: SlatsBackward(rects, X, X * progress / 100, W, true, H); break;
    case 140: SlatsForward(rects, Y, Y * progress / 100, H, false, W); break;
    default: SlatsBackward(rects, Y, Y * progress / 100, H, false, W); break;  // 141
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

template <int Style>
void Blind(Bitmap& display, const Bitmap& picture, const Rect& r, int32_t step, int32_t progress) {
  const FrameQuantities q = FrameMetrics(r, step, progress);
  std::vector<Rect> rects;
  if (Style == 136) {
    const int32_t sw = SpanPitch(q.W, q.M);
    SlatsForward(rects, sw, sw * progress / 100, q.W, true, q.H);
  } else {
    const int32_t sh = SpanPitch(q.H, q.M);
    SlatsForward(rects, sh, sh * progress / 100, q.H, false, q.W);
  }
  DrawThrough(display, picture, Region::FromRects(rects));
}

template <int Style>
void UnevenBlind(Bitmap& display, const Bitmap& picture, const Rect& r, int32_t step,
                 int32_t progress) {
  const FrameQuantities q = FrameMetrics(r, step, progress);
  std::vector<Rect> rects;
  UnevenSlats(rects, Style, q, progress);
  DrawThrough(display, picture, Region::FromRects(rects));
}

void RectangularShred(Bitmap& display, const Bitmap& picture, const Rect& r, int32_t step,
                      int32_t progress) {
  const FrameQuantities q = FrameMetrics(r, step, progress);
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
  DrawThrough(display, picture, Region::FromRects(rects));
}

template <int Style>
void Sweep(Bitmap& display, const Bitmap& picture, const Rect& r, int32_t step, int32_t progress) {
  const FrameQuantities q = FrameMetrics(r, step, progress);
  const int64_t hw = q.W / 2, hh = q.H / 2;
  const auto radius = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(hw * hw + hh * hh))));
  const long double a0 = -std::numbers::pi_v<long double> / 2;
  // One percent of progress is 3.6 degrees; angles grow clockwise on the screen.
  const long double sweep = progress * std::numbers::pi_v<long double> / 50;
  const long double a1 = Style == 143 ? a0 + sweep : a0 - sweep;
  DrawThrough(display, picture, FanRegion(q.W / 2, q.H / 2, radius, a0, a1, progress));
}

template <int Style>
void Rectangles(Bitmap& display, const Bitmap& picture, const Rect& r, int32_t step,
                int32_t progress) {
  const FrameQuantities q = FrameMetrics(r, step, progress);
  std::vector<Rect> rects;
  // Bands that open about the middle of their strips.
  if (Style == 145 || Style == 146) {
    const int32_t bh = SpanPitch(q.H, q.M);
    const int32_t e = bh * progress / 200;
    for (int32_t top = bh / 2 - e; top < q.H; top += bh) rects.push_back({0, top, q.W, top + 2 * e});
  } else {
    const int32_t bw = SpanPitch(q.W, q.M);
    const int32_t e = bw * progress / 200;
    for (int32_t left = bw / 2 - e; left < q.W; left += bw) rects.push_back({left, 0, left + 2 * e, q.H});
  }
  constexpr int kSlats = Style == 145 ? 138 : Style == 146 ? 139 : Style == 147 ? 140 : 141;
  UnevenSlats(rects, kSlats, q, progress);
  DrawThrough(display, picture, Region::FromRects(rects));
}

template <int Style>
void Rotational(Bitmap& display, const Bitmap& picture, const Rect& r, int32_t step,
                int32_t progress) {
  const FrameQuantities q = FrameMetrics(r, step, progress);
  const int32_t cx = q.W / 2, cy = q.H / 2;
  std::vector<Point> points;
  if (Style == 149) {
    const int32_t hx = q.X / 2, hy = q.Y / 2;
    points = {{cx - hx, cy - hy}, {cx + hx, cy - hy}, {cx + hx, cy + hy}, {cx - hx, cy + hy}};
  } else {
    // A four-pointed star whose tips reach twice the extents.
    const int32_t lx = 2 * q.X, ly = 2 * q.Y, sx = q.X / 2, sy = q.Y / 2;
    points = {{cx - lx, cy},      {cx - sx, cy - sy}, {cx, cy - ly}, {cx + sx, cy - sy},
              {cx + lx, cy},      {cx + sx, cy + sy}, {cx, cy + ly}, {cx - sx, cy + sy}};
  }
  // One full turn over the transition.
  RotatePoints(points, static_cast<int32_t>(points.size()) - 1, cx, cy,
               progress * std::numbers::pi / 50);
  DrawThrough(display, picture, Region::Polygon(points));
}

}  // namespace

template <int Style>
void ProcedureStyle(Bitmap& display, const Bitmap& picture, const Rect& r, int32_t step,
                    int32_t progress) {
  if constexpr (Style <= 135) {
    Push<Style>(display, picture, r, step, progress);
  } else if constexpr (Style <= 137) {
    Blind<Style>(display, picture, r, step, progress);
  } else if constexpr (Style <= 141) {
    UnevenBlind<Style>(display, picture, r, step, progress);
  } else if constexpr (Style == 142) {
    RectangularShred(display, picture, r, step, progress);
  } else if constexpr (Style <= 144) {
    Sweep<Style>(display, picture, r, step, progress);
  } else if constexpr (Style <= 148) {
    Rectangles<Style>(display, picture, r, step, progress);
  } else {
    Rotational<Style>(display, picture, r, step, progress);
  }
}

template void ProcedureStyle<128>(Bitmap&, const Bitmap&, const Rect&, int32_t, int32_t);
template void ProcedureStyle<129>(Bitmap&, const Bitmap&, const Rect&, int32_t, int32_t);
template void ProcedureStyle<130>(Bitmap&, const Bitmap&, const Rect&, int32_t, int32_t);
template void ProcedureStyle<131>(Bitmap&, const Bitmap&, const Rect&, int32_t, int32_t);
template void ProcedureStyle<132>(Bitmap&, const Bitmap&, const Rect&, int32_t, int32_t);
template void ProcedureStyle<133>(Bitmap&, const Bitmap&, const Rect&, int32_t, int32_t);
template void ProcedureStyle<134>(Bitmap&, const Bitmap&, const Rect&, int32_t, int32_t);
template void ProcedureStyle<135>(Bitmap&, const Bitmap&, const Rect&, int32_t, int32_t);
template void ProcedureStyle<136>(Bitmap&, const Bitmap&, const Rect&, int32_t, int32_t);
template void ProcedureStyle<137>(Bitmap&, const Bitmap&, const Rect&, int32_t, int32_t);
template void ProcedureStyle<138>(Bitmap&, const Bitmap&, const Rect&, int32_t, int32_t);
template void ProcedureStyle<139>(Bitmap&, const Bitmap&, const Rect&, int32_t, int32_t);
template void ProcedureStyle<140>(Bitmap&, const Bitmap&, const Rect&, int32_t, int32_t);
template void ProcedureStyle<141>(Bitmap&, const Bitmap&, const Rect&, int32_t, int32_t);
template void ProcedureStyle<142>(Bitmap&, const Bitmap&, const Rect&, int32_t, int32_t);
template void ProcedureStyle<143>(Bitmap&, const Bitmap&, const Rect&, int32_t, int32_t);
template void ProcedureStyle<144>(Bitmap&, const Bitmap&, const Rect&, int32_t, int32_t);
template void ProcedureStyle<145>(Bitmap&, const Bitmap&, const Rect&, int32_t, int32_t);
template void ProcedureStyle<146>(Bitmap&, const Bitmap&, const Rect&, int32_t, int32_t);
template void ProcedureStyle<147>(Bitmap&, const Bitmap&, const Rect&, int32_t, int32_t);
template void ProcedureStyle<148>(Bitmap&, const Bitmap&, const Rect&, int32_t, int32_t);
template void ProcedureStyle<149>(Bitmap&, const Bitmap&, const Rect&, int32_t, int32_t);
template void ProcedureStyle<150>(Bitmap&, const Bitmap&, const Rect&, int32_t, int32_t);

}  // namespace morvel
