// The effect step of styles 1..127: the rectangles, folds, clip regions and
// pixel effects that the frame renderer finishes with the new picture.
#include <algorithm>

#include "platform/gfx/Draw.h"
#include "transition/Effects.h"

namespace morvel {

void MirroredStretchCopy(Bitmap& canvas, const Rect& destRect, const Bitmap& source,
                         const Rect& sourceRect, Mirror mirror) {
  const Rect s{std::max(sourceRect.left, 0), std::max(sourceRect.top, 0),
               std::min(sourceRect.right, source.Width()), std::min(sourceRect.bottom, source.Height())};
  if (s.IsEmpty()) return;
  Rect d = destRect;
  // A mirrored destination runs from one past its far edge back to one before
  // its near edge; the negative extent makes the copy mirror the picture.
  if (mirror == Mirror::LeftRight) d = {destRect.right + 1, d.top, destRect.left - 1, d.bottom};
  if (mirror == Mirror::TopBottom) d = {d.left, destRect.bottom + 1, d.right, destRect.top - 1};
  StretchCopy(canvas, d.left, d.top, d.right - d.left, d.bottom - d.top, source, s.left, s.top,
              s.Width(), s.Height());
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
                   EffectStepResult& out) {
  const int32_t W = q.W, H = q.H, X = q.X, Y = q.Y;
  const Rect whole{0, 0, W, H};
  auto last = [&](const Rect& d, const Rect& s) {
    out.D = d;
    out.S = s;
  };
  auto same = [&](const Rect& d) { last(d, d); };
  auto piece = [&](const Rect& d, const Rect& s) {
    StretchCopy(display, d, picture, s);
    invalidate(d);
  };
  auto roll = [&](const Rect& d, const Rect& s, Mirror mirror) {
    MirroredStretchCopy(display, d, picture, s, mirror);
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

}  // namespace

EffectStepResult RendererEffectStep(TShowStyle style, Bitmap& display, const Bitmap& newBitmap,
                                    int32_t step, int32_t progress,
                                    const std::function<void(const Rect&)>& invalidate) {
  const Rect whole = newBitmap.Bounds();
  const FrameQuantities q = FrameMetrics(whole, step, progress);
  EffectStepResult out{whole, whole, std::nullopt};
  if (style >= 1 && style <= 57) RectangleStep(style, q, display, newBitmap, invalidate, out);
  return out;
}

}  // namespace morvel
