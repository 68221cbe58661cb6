// The effect step of the rectangle, mask and pixel styles: one loop per family
// that runs the geometry of the style's row, and what the rows are written
// with. The frame renderer finishes the step with the new picture.
#include "transition/EffectGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/gfx/Draw.h"
#include "transition/Effects.h"
#include "transition/Masks.h"

namespace morvel {

namespace {

// The scaled copy a mirrored copy makes, or none when its source is empty.
std::optional<StretchPiece> MirroredPiece(const Rect& destRect, const Bitmap& source, const Rect& sourceRect,
                                          Mirror mirror) {
  const Rect s{std::max(sourceRect.left, 0), std::max(sourceRect.top, 0),
               std::min(sourceRect.right, source.Width()), std::min(sourceRect.bottom, source.Height())};
  if (s.IsEmpty()) return std::nullopt;
  Rect d = destRect;
  // A mirrored destination runs from one past its far edge back to one before
  // its near edge; the negative extent makes the copy mirror the picture.
  if (mirror == Mirror::LeftRight) d = {destRect.right + 1, d.top, destRect.left - 1, d.bottom};
  if (mirror == Mirror::TopBottom) d = {d.left, destRect.bottom + 1, d.right, destRect.top - 1};
  return StretchPiece{d, s};
}

}  // namespace

void MirroredStretchCopy(Bitmap& canvas, const Rect& destRect, const Bitmap& source,
                         const Rect& sourceRect, Mirror mirror) {
  if (const auto piece = MirroredPiece(destRect, source, sourceRect, mirror))
    StretchCopy(canvas, piece->d, source, piece->s);
}

StyleQuantities QuantitiesOf(const Rect& r, int32_t step, int32_t progress) {
  const FrameQuantities q = FrameMetrics(r, step, progress);
  return {q.W, q.H, q.X, q.Y, q.M, progress};
}

RectanglePairs::RectanglePairs(Bitmap& display, const Bitmap& picture,
                               const std::function<void(const Rect&)>& invalidate, bool draw,
                               EffectStepResult& out)
    : display_(display), picture_(picture), invalidate_(invalidate), draw_(draw), out_(out) {}

void RectanglePairs::Copy(const StretchPiece& piece) {
  if (draw_)
    StretchCopy(display_, piece.d, picture_, piece.s);
  else
    out_.pieces.push_back(piece);
}

void RectanglePairs::Then(const Rect& d, const Rect& s) {
  Copy({d, s});
  invalidate_(d);
}

void RectanglePairs::Roll(const Rect& d, const Rect& s, Mirror mirror) {
  if (const auto piece = MirroredPiece(d, picture_, s, mirror)) Copy(*piece);
  invalidate_(d);
}

int32_t RollWidth(int32_t e, int32_t size) {
  if (e < size / 5) return e / 2;
  if (size - e < size / 5) return (size - e) / 2;
  return size / 10;
}

void PixelFrame::Fade(int32_t progress) {
  if (under_ != nullptr)
    PercentBlend(display_, *under_, picture_, static_cast<uint8_t>(progress));
  else
    PercentBlend(display_, picture_, static_cast<uint8_t>(progress));
}

void PixelFrame::Pivot(int32_t pivotX, int32_t pivotY, int32_t progress) {
  const double angle = (100 - progress) * std::numbers::pi / 200;
  if (under_ != nullptr)
    PivotRotate(display_, *under_, picture_, pivotX, pivotY, angle);
  else
    PivotRotate(display_, picture_, pivotX, pivotY, angle);
}

Region TriangleRegion(Point p0, Point p1, Point p2) {
  const Point points[] = {p0, p1, p2, p0};
  return Region::Polygon(points);
}

Region TriangleUnion(std::span<const std::array<Point, 3>> triangles) {
  std::vector<Rect> rects;
  for (const auto& t : triangles) {
    const std::vector<Rect> part = TriangleRegion(t[0], t[1], t[2]).Rects();
    rects.insert(rects.end(), part.begin(), part.end());
  }
  return Region::FromRects(rects);
}

// At the end the legs of the triangles are twice the cell size. All of them
// have the same shape, whose every row is one span from its left edge, so a
// frame row holds, in every cell column, the widest of the rows of the cell
// rows that cross it: the bands come out in order, with nothing to sort.
Region TriangularShred(const StyleQuantities& q) {
  const int32_t W = q.W, H = q.H;
  const int32_t s = q.X / 5;
  const int32_t t = MulDiv(s, H, W);
  const std::vector<Rect> shape = TriangleRegion({0, 0}, {s, 0}, {0, t}).Rects();
  if (shape.empty()) return Region();
  const int32_t shapeTop = shape.front().top, shapeBottom = shape.back().bottom;
  std::vector<int32_t> width(static_cast<size_t>(shapeBottom - shapeTop), 0);
  for (const Rect& band : shape) {
    if (band.left != 0) {
      // Not the shape this is written for: place every copy and sort them.
      std::vector<Rect> rects;
      for (int32_t r = 0; r < 10; ++r)
        for (int32_t j = 0; j < 10; ++j)
          for (const Rect& span : shape) rects.push_back(span.Offset((j * W) / 10, (r * H) / 10));
      return Region::FromRects(rects);
    }
    for (int32_t y = band.top; y < band.bottom; ++y) width[static_cast<size_t>(y - shapeTop)] = band.right;
  }
  int32_t x0[10], y0[10];
  for (int32_t k = 0; k < 10; ++k) {
    x0[k] = (k * W) / 10;
    y0[k] = (k * H) / 10;
  }
  Region::Builder bands;
  Region::Span spans[10];
  for (int32_t y = y0[0] + shapeTop; y < y0[9] + shapeBottom; ++y) {
    int32_t widest = 0;
    for (int32_t r = 0; r < 10; ++r) {
      const int32_t k = y - y0[r] - shapeTop;
      if (k >= 0 && k < shapeBottom - shapeTop) widest = std::max(widest, width[static_cast<size_t>(k)]);
    }
    for (int32_t j = 0; j < 10; ++j) spans[j] = {x0[j], x0[j] + widest};
    bands.AddBand(y, y + 1, spans);
  }
  return bands.Finish();
}

namespace {

// `under` set: display does not hold the old picture yet (see PlanEffectStep).
EffectStepResult EffectStep(TShowStyle style, Bitmap& display, const Bitmap& newBitmap, const Bitmap* under,
                            int32_t step, int32_t progress, const std::function<void(const Rect&)>& invalidate) {
  const Rect bounds = newBitmap.Bounds();
  EffectStepResult out{bounds, bounds, std::nullopt, {}};
  const StyleFamily family = FamilyOf(style);
  if (family != StyleFamily::Rectangle && family != StyleFamily::Mask && family != StyleFamily::Pixel) return out;
  const TEffect& row = EffectTable[static_cast<size_t>(style - 1)];
  const StyleQuantities q = QuantitiesOf(bounds, step, progress);
  switch (family) {
    case StyleFamily::Rectangle: {
      RectanglePairs pairs(display, newBitmap, invalidate, under == nullptr, out);
      row.Pairs(pairs, q);
      break;
    }
    case StyleFamily::Mask: out.clip = row.Clip(q); break;
    case StyleFamily::Pixel: {
      PixelFrame frame(display, newBitmap, under);
      row.Pixels(frame, q);
      break;
    }
    default: break;
  }
  return out;
}

}  // namespace

EffectStepResult RendererEffectStep(TShowStyle style, Bitmap& display, const Bitmap& newBitmap,
                                    int32_t step, int32_t progress,
                                    const std::function<void(const Rect&)>& invalidate) {
  return EffectStep(style, display, newBitmap, nullptr, step, progress, invalidate);
}

EffectStepResult PlanEffectStep(TShowStyle style, Bitmap& display, const Bitmap& oldBitmap,
                                const Bitmap& newBitmap, int32_t step, int32_t progress,
                                const std::function<void(const Rect&)>& invalidate) {
  return EffectStep(style, display, newBitmap, &oldBitmap, step, progress, invalidate);
}

}  // namespace morvel
