// The effect step of styles 1..127: the rectangles, folds, clip regions and
// pixel effects that the frame renderer finishes with the new picture.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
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

namespace {

// The width of the fold of the unroll styles for an extent of `e` out of `size`:
// it grows from nothing, keeps a tenth of the size through the middle of the
// transition and shrinks to nothing at the end.
int32_t RollWidth(int32_t e, int32_t size) {
  if (e < size / 5) return e / 2;
  if (size - e < size / 5) return (size - e) / 2;
  return size / 10;
}

// The rectangle styles 1..57. Every style ends with the pair that the finish
// copies; the split styles copy their earlier pairs here, in order.
void RectangleStep(TShowStyle style, const FrameQuantities& q, Bitmap& display,
                   const Bitmap& picture, const std::function<void(const Rect&)>& invalidate,
                   bool draw, EffectStepResult& out) {
  const int32_t W = q.W, H = q.H, X = q.X, Y = q.Y;
  const Rect whole{0, 0, W, H};
  auto last = [&](const Rect& d, const Rect& s) {
    out.D = d;
    out.S = s;
  };
  auto same = [&](const Rect& d) { last(d, d); };
  auto copy = [&](const StretchPiece& p) {
    if (draw)
      StretchCopy(display, p.d, picture, p.s);
    else
      out.pieces.push_back(p);
  };
  auto piece = [&](const Rect& d, const Rect& s) {
    copy({d, s});
    invalidate(d);
  };
  auto roll = [&](const Rect& d, const Rect& s, Mirror mirror) {
    if (const auto p = MirroredPiece(d, picture, s, mirror)) copy(*p);
    invalidate(d);
  };
  const Rect centreCols{(W - X) / 2, 0, (W + X) / 2, H};
  const Rect centreRows{0, (H - Y) / 2, W, (H + Y) / 2};
  const Rect centre{(W - X) / 2, (H - Y) / 2, (W + X) / 2, (H + Y) / 2};

  switch (style) {
    case 1: last({W - X, 0, W, H}, whole); break;
    case 2: last({0, 0, X, H}, whole); break;
    case 3: last({W - X, 0, 2 * W - X, H}, whole); break;
    case 4: last({X - W, 0, X, H}, whole); break;
    case 5: same({0, 0, X, H}); break;
    case 6: same({W - X, 0, W, H}); break;
    case 7: last({0, 0, 2 * W - X, H}, {0, 0, X, H}); break;
    case 8: last({X - W, 0, W, H}, {W - X, 0, W, H}); break;
    case 9: last({X - W, 0, 2 * W - X, H}, centreCols); break;
    case 10: last(centreCols, whole); break;
    case 11: same(centreCols); break;
    case 12:
      piece({0, 0, X / 2 + 1, H}, {0, 0, X / 2 + 1, H});
      same({W - X / 2 - 1, 0, W, H});
      break;
    case 13:
      piece({0, 0, X / 2 + 1, H}, {0, 0, W / 2 + 1, H});
      last({W - X / 2 - 1, 0, W, H}, {W / 2, 0, W, H});
      break;
    case 14: {
      const int32_t r = RollWidth(X, W);
      roll({X, 0, X + r, H}, {X + r, 0, X + 2 * r, H}, Mirror::LeftRight);
      same({0, 0, X, H});
      break;
    }
    case 15: {
      const int32_t r = RollWidth(X, W);
      roll({W - X - r, 0, W - X, H}, {W - X - 2 * r, 0, W - X - r, H}, Mirror::LeftRight);
      same({W - X, 0, W, H});
      break;
    }
    case 16:
      piece({0, 0, X, H}, {0, 0, X, H});
      last({X, 0, W, H}, {X, 0, X + W / 20, H});
      break;
    case 17:
      piece({W - X, 0, W, H}, {W - X, 0, W, H});
      last({0, 0, W - X, H}, {W - X - W / 20, 0, W - X, H});
      break;
    case 18: last({0, H - Y, W, H}, whole); break;
    case 19: last({0, 0, W, Y}, whole); break;
    case 20: last({0, H - Y, W, 2 * H - Y}, whole); break;
    case 21: last({0, Y - H, W, Y}, whole); break;
    case 22: same({0, 0, W, Y}); break;
    case 23: same({0, H - Y, W, H}); break;
    case 24: last({0, 0, W, 2 * H - Y}, {0, 0, W, Y}); break;
    case 25: last({0, Y - H, W, H}, {0, H - Y, W, H}); break;
    case 26: last({0, Y - H, W, 2 * H - Y}, centreRows); break;
    case 27: last(centreRows, whole); break;
    case 28: same(centreRows); break;
    case 29:
      piece({0, 0, W, Y / 2 + 1}, {0, 0, W, Y / 2 + 1});
      same({0, H - Y / 2 - 1, W, H});
      break;
    case 30:
      piece({0, 0, W, Y / 2 + 1}, {0, 0, W, H / 2 + 1});
      last({0, H - Y / 2 - 1, W, H}, {0, H / 2, W, H});
      break;
    case 31: {
      const int32_t r = RollWidth(Y, H);
      roll({0, Y, W, Y + r}, {0, Y + r, W, Y + 2 * r}, Mirror::TopBottom);
      same({0, 0, W, Y});
      break;
    }
    case 32: {
      const int32_t r = RollWidth(Y, H);
      roll({0, H - Y - r, W, H - Y}, {0, H - Y - 2 * r, W, H - Y - r}, Mirror::TopBottom);
      same({0, H - Y, W, H});
      break;
    }
    case 33:
      piece({0, 0, W, Y}, {0, 0, W, Y});
      last({0, Y, W, H}, {0, Y, W, Y + H / 20});
      break;
    case 34:
      piece({0, H - Y, W, H}, {0, H - Y, W, H});
      last({0, 0, W, H - Y}, {0, H - Y - H / 20, W, H - Y});
      break;
    case 35: last({W - X, H - Y, W, H}, whole); break;
    case 36: last({W - X, 0, W, Y}, whole); break;
    case 37: last({0, 0, X, Y}, whole); break;
    case 38: last({0, H - Y, X, H}, whole); break;
    case 39: last({W - X, H - Y, 2 * W - X, 2 * H - Y}, whole); break;
    case 40: last({W - X, Y - H, 2 * W - X, Y}, whole); break;
    case 41: last({X - W, Y - H, X, Y}, whole); break;
    case 42: last({X - W, H - Y, X, 2 * H - Y}, whole); break;
    case 43: same({0, 0, X, Y}); break;
    case 44: same({0, H - Y, X, H}); break;
    case 45: same({W - X, H - Y, W, H}); break;
    case 46: same({W - X, 0, W, Y}); break;
    case 47: last({0, 0, 2 * W - X, 2 * H - Y}, {0, 0, X, Y}); break;
    case 48: last({0, Y - H, 2 * W - X, H}, {0, H - Y, X, H}); break;
    case 49: last({X - W, Y - H, W, H}, {W - X, H - Y, W, H}); break;
    case 50: last({X - W, 0, W, 2 * H - Y}, {W - X, 0, W, Y}); break;
    case 51: last({X - W, Y - H, 2 * W - X, 2 * H - Y}, centre); break;
    case 52: last(centre, whole); break;
    case 53: same(centre); break;
    case 54:
      piece({0, 0, W, Y / 2}, {0, 0, W, Y / 2});
      piece({0, H - Y / 2, W, H}, {0, H - Y / 2, W, H});
      piece({0, 0, X / 2, H}, {0, 0, X / 2, H});
      same({W - X / 2, 0, W, H});
      break;
    case 55: {
      const Rect a{0, 0, X / 2 + 1, Y / 2 + 1};
      const Rect b{0, H - Y / 2 - 1, X / 2 + 1, H};
      const Rect c{W - X / 2 - 1, H - Y / 2 - 1, W, H};
      piece(a, a);
      piece(b, b);
      piece(c, c);
      same({W - X / 2 - 1, 0, W, Y / 2 + 1});
      break;
    }
    case 56:
      piece({0, 0, X / 2 + 1, Y / 2 + 1}, {0, 0, W / 2 + 1, H / 2 + 1});
      piece({0, H - Y / 2, X / 2 + 1, H}, {0, H / 2 + 1, W / 2 + 1, H});
      piece({W - X / 2, H - Y / 2, W, H}, {W / 2 + 1, H / 2 + 1, W, H});
      last({W - X / 2, 0, W, Y / 2 + 1}, {W / 2 + 1, 0, W, H / 2 + 1});
      break;
    case 57:
      piece({(X - W) / 2, 0, X / 2 + 1, H / 2 + 1}, {0, 0, W / 2 + 1, H / 2 + 1});
      piece({W / 2 - 1, (Y - H) / 2, W, Y / 2 + 1}, {W / 2 - 1, 0, W, H / 2 + 1});
      piece({W - X / 2, H / 2 - 1, W + (W - X) / 2, H}, {W / 2 + 1, H / 2 - 1, W, H});
      last({0, H - Y / 2, W / 2 + 1, H + (H - Y) / 2}, {0, H / 2 + 1, W / 2 + 1, H});
      break;
    default: break;
  }
}


Region TriangleRegion(Point p0, Point p1, Point p2) {
  const Point points[] = {p0, p1, p2, p0};
  return Region::Polygon(points);
}

// The union of triangles, made in one pass over all their bands.
Region TriangleUnion(std::span<const std::array<Point, 3>> triangles) {
  std::vector<Rect> rects;
  for (const auto& t : triangles) {
    const std::vector<Rect> part = TriangleRegion(t[0], t[1], t[2]).Rects();
    rects.insert(rects.end(), part.begin(), part.end());
  }
  return Region::FromRects(rects);
}

// Style 117: 100 right triangles with the right angle at the top-left corner
// of their cell; at the end their legs are twice the cell size. All of them
// have the same shape, whose every row is one span from its left edge, so a
// frame row holds, in every cell column, the widest of the rows of the cell
// rows that cross it: the bands come out in order, with nothing to sort.
Region TriangularShred(const FrameQuantities& q) {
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

// The mask styles 58..117 and 123..127 and the pixel styles 118..122.
void MaskStep(TShowStyle style, const FrameQuantities& q, int32_t progress, Bitmap& display,
              const Bitmap& picture, const Bitmap* under, EffectStepResult& out) {
  const int32_t W = q.W, H = q.H, X = q.X, Y = q.Y, M = q.M;
  auto stripe = [&](int32_t hx, int32_t vy, int32_t m, uint8_t rows, uint8_t columns) {
    out.clip = StripeMask(hx, vy, W, H, m, rows, columns);
  };
  auto ragged = [&](int32_t rows, int32_t columns) { out.clip = RaggedMask(X, Y, W, H, rows, columns); };
  auto speckle = [&](int32_t rows, int32_t columns) { out.clip = SpeckleMask(X, Y, W, H, rows, columns); };
  auto round = [&](int32_t l, int32_t t, int32_t r, int32_t b, int32_t ew, int32_t eh) {
    out.clip = Region::RoundRect(l, t, r, b, ew, eh);
  };
  const Point centre{W / 2, H / 2};
  // The pixel styles turn the new picture about a pivot one pixel outside a corner,
  // from a quarter turn at progress 0 to none at 100.
  const double pivotAngle = (100 - progress) * std::numbers::pi / 200;
  // Without `under`, display already holds the old picture.
  auto pivot = [&](int32_t px, int32_t py) {
    if (under != nullptr)
      PivotRotate(display, *under, picture, px, py, pivotAngle);
    else
      PivotRotate(display, picture, px, py, pivotAngle);
  };
  auto fade = [&] {
    if (under != nullptr)
      PercentBlend(display, *under, picture, static_cast<uint8_t>(progress));
    else
      PercentBlend(display, picture, static_cast<uint8_t>(progress));
  };

  switch (style) {
    case 58: round(-2 * W, -5, 2 * X, H + 5, 2 * W, 2 * W); break;
    case 59: round(W - 2 * X, -5, 3 * W, H + 5, 2 * W, 2 * W); break;
    case 60: stripe(2 * X, 0, M, 1, 0); break;
    case 61: stripe(2 * X, 0, M, 2, 0); break;
    case 62: stripe(2 * X, 0, M, 4, 0); break;
    case 63: stripe(2 * X, 0, M, 5, 0); break;
    case 64: stripe(X, 0, 0, 3, 0); break;
    case 65: ragged(1, 0); break;
    case 66: ragged(2, 0); break;
    case 67: ragged(3, 0); break;
    case 68: ragged(4, 0); break;
    case 69: round(-5, -2 * H, W + 5, 2 * Y, 2 * H, 2 * H); break;
    case 70: round(-5, H - 2 * Y, W + 5, 3 * H, 2 * H, 2 * H); break;
    case 71: stripe(0, 2 * Y, M, 0, 1); break;
    case 72: stripe(0, 2 * Y, M, 0, 2); break;
    case 73: stripe(0, 2 * Y, M, 0, 4); break;
    case 74: stripe(0, 2 * Y, M, 0, 5); break;
    case 75: stripe(0, Y, 0, 0, 3); break;
    case 76: ragged(0, 1); break;
    case 77: ragged(0, 2); break;
    case 78: ragged(0, 3); break;
    case 79: ragged(0, 4); break;
    case 80: round(-2 * W, -2 * H, 2 * X, 2 * Y, 2 * W, 2 * H); break;
    case 81: round(W - 2 * X, -2 * H, 3 * W, 2 * Y, 2 * W, 2 * H); break;
    case 82: round(-2 * W, H - 2 * Y, 2 * X, 3 * H, 2 * W, 2 * H); break;
    case 83: round(W - 2 * X, H - 2 * Y, 3 * W, 3 * H, 2 * H, 2 * H); break;
    case 84: round(W / 2 - X, H / 2 - Y, W / 2 + X, H / 2 + Y, 9 * X / 5, 9 * Y / 5); break;
    case 85: {
      // The old picture stays inside a shrinking rounded rectangle.
      Region full(Rect{0, 0, W, H});
      Region inner = Region::RoundRect(X - W / 2, Y - H / 2, 3 * W / 2 - X, 3 * H / 2 - Y,
                                       9 * (W - X) / 5, 9 * (H - Y) / 5);
      inner.Xor(full);
      out.clip = std::move(inner);
      break;
    }
    case 86: stripe(2 * X, 2 * Y, M, 1, 1); break;
    case 87: stripe(2 * X, 2 * Y, M, 1, 2); break;
    case 88: stripe(2 * X, 2 * Y, M, 2, 1); break;
    case 89: stripe(2 * X, 2 * Y, M, 2, 2); break;
    case 90: stripe(2 * X, 2 * Y, M, 4, 4); break;
    case 91: stripe(2 * X, 2 * Y, M, 4, 5); break;
    case 92: stripe(2 * X, 2 * Y, M, 5, 4); break;
    case 93: stripe(2 * X, 2 * Y, M, 5, 5); break;
    case 94: stripe(X, Y, M, 1, 3); break;
    case 95: stripe(X, Y, M, 2, 3); break;
    case 96: stripe(X, Y, M, 3, 1); break;
    case 97: stripe(X, Y, M, 3, 2); break;
    case 98: stripe(X, Y, 0, 3, 3); break;
    case 99: out.clip = StripeMaskIntersection(2 * X, 2 * Y, W, H, M, 1, 1, 2, 2); break;
    case 100: ragged(1, 1); break;
    case 101: ragged(1, 2); break;
    case 102: ragged(2, 1); break;
    case 103: ragged(2, 2); break;
    case 104: ragged(1, 3); break;
    case 105: ragged(2, 3); break;
    case 106: ragged(3, 1); break;
    case 107: ragged(3, 2); break;
    case 108: ragged(3, 3); break;
    case 109: ragged(4, 4); break;
    case 110: out.clip = TriangleRegion({0, 0}, {2 * X, 0}, {0, 2 * Y}); break;
    case 111: out.clip = TriangleRegion({W, 0}, {W - 2 * X, 0}, {W, 2 * Y}); break;
    case 112: out.clip = TriangleRegion({0, H}, {2 * X, H}, {0, H - 2 * Y}); break;
    case 113: out.clip = TriangleRegion({W, H}, {W - 2 * X, H}, {W, H - 2 * Y}); break;
    case 114: {
      const std::array<Point, 3> t[] = {{{{W, H}, {W, 0}, {W - X, 0}}}, {{{0, H}, {0, 0}, {X, H}}}};
      out.clip = TriangleUnion(t);
      break;
    }
    case 115: {
      const std::array<Point, 3> t[] = {{{{W, H}, {0, H}, {0, H - Y}}}, {{{W, 0}, {0, 0}, {W, Y}}}};
      out.clip = TriangleUnion(t);
      break;
    }
    case 116: {
      const std::array<Point, 3> t[] = {{{centre, {0, H}, {0, H - Y}}},
                                        {{{0, 0}, {X, 0}, centre}},
                                        {{{W - X, H}, centre, {W, H}}},
                                        {{centre, {W, 0}, {W, Y}}}};
      out.clip = TriangleUnion(t);
      break;
    }
    case 117: out.clip = TriangularShred(q); break;
    case 118: fade(); break;
    case 119: pivot(-1, -1); break;
    case 120: pivot(-1, H); break;
    case 121: pivot(W, -1); break;
    case 122: pivot(W, H); break;
    case 123: speckle(1, 0); break;
    case 124: speckle(2, 0); break;
    case 125: speckle(0, 1); break;
    case 126: speckle(0, 2); break;
    case 127: out.clip = RandomBlockMask(W, H, static_cast<uint8_t>(progress)); break;
    default: break;
  }
}

}  // namespace

namespace {

// `under` set: display does not hold the old picture yet (see PlanEffectStep).
EffectStepResult EffectStep(TShowStyle style, Bitmap& display, const Bitmap& newBitmap, const Bitmap* under,
                            int32_t step, int32_t progress, const std::function<void(const Rect&)>& invalidate) {
  const Rect whole = newBitmap.Bounds();
  const FrameQuantities q = FrameMetrics(whole, step, progress);
  EffectStepResult out{whole, whole, std::nullopt, {}};
  if (style >= 1 && style <= 57) {
    RectangleStep(style, q, display, newBitmap, invalidate, under == nullptr, out);
  } else if (style >= 58 && style <= 127) {
    MaskStep(style, q, progress, display, newBitmap, under, out);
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
