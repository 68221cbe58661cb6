// The deterministic styles against a plain per-pixel reference: for the
// rectangle styles, which source pixel each frame pixel shows; for the bar and
// triangle styles, the revealed pixels as a set.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "transition/Effects.h"
#include "transition/EffectsTestSupport.h"

namespace morvel {
namespace {

using testing::Coded;
using testing::Source;
using testing::SourceOf;

// Works out by simple rules which picture, and mostly which pixel of it, each frame pixel must
// show, and compares that with the frame the effect table draws. Both pictures carry their own
// coordinates and a tag in the colour, 1 for the old and 2 for the new, so a copied pixel tells
// its origin. Quantities feeds the three models: rectangle pairs, bar rules and distances to
// triangle edges. Render starts each frame from a fresh copy of the old picture.
struct Q {
  int32_t W, H, X, Y, M;
};

// Adding half the divisor rounds each division to the nearest whole number, which holds for
// non-negative input only; the longer side divides and must not be 0. For 60 x 40 at P 13: X = 830
// / 100 = 8, Y = 350 / 60 = 5, M = 285 / 90 = 3.
Q Quantities(int32_t w, int32_t h, int32_t p, int32_t step = 4) {
  // The extent of the longer side follows the progress, rounded half up.
  if (w >= h) {
    const int32_t x = (w * p + 50) / 100;
    return {w, h, x, (x * h + w / 2) / w, (w * step + 45) / 90};
  }
  // For a portrait frame X comes from the rounded Y, not from P. 30 x 44 at P 13 gives Y = 622 /
  // 100 = 6 and X = 202 / 44 = 4.
  const int32_t y = (h * p + 50) / 100;
  return {w, h, (y * w + h / 2) / h, y, (h * step + 45) / 90};
}

// One "A <- B" pair; same = B is A.
struct Pair {
  // a is the destination in the frame, b the source in the new picture, right and bottom
  // exclusive. a may reach beyond the frame.
  Rect a, b;
};

// The catalogue of the rectangle styles, pair by pair in drawing order.
std::vector<Pair> Pairs(int style, const Q& q) {
  const int32_t W = q.W, H = q.H, X = q.X, Y = q.Y;
  const Rect whole{0, 0, W, H};
  auto same = [](Rect r) { return Pair{r, r}; };
  switch (style) {
    case 1: return {{{W - X, 0, W, H}, whole}};
    case 2: return {{{0, 0, X, H}, whole}};
    // Source and destination have the same size here, so the picture slides in, where style 1
    // squeezes it. With W = 60 and X = 30 the destination is 30..90, and frame column 30 shows
    // source column 0.
    case 3: return {{{W - X, 0, 2 * W - X, H}, whole}};
    case 4: return {{{X - W, 0, X, H}, whole}};
    case 5: return {same({0, 0, X, H})};
    case 6: return {same({W - X, 0, W, H})};
    case 7: return {{{0, 0, 2 * W - X, H}, {0, 0, X, H}}};
    case 8: return {{{X - W, 0, W, H}, {W - X, 0, W, H}}};
    case 9: return {{{X - W, 0, 2 * W - X, H}, {(W - X) / 2, 0, (W + X) / 2, H}}};
    case 10: return {{{(W - X) / 2, 0, (W + X) / 2, H}, whole}};
    case 11: return {same({(W - X) / 2, 0, (W + X) / 2, H})};
    // The extra column on each side closes the gap an odd X would leave in the middle. At W = X =
    // 33 the halves are 0..17 and 16..33; with 16 columns each, column 16 would stay old.
    case 12: return {same({0, 0, X / 2 + 1, H}), same({W - X / 2 - 1, 0, W, H})};
    case 13: return {{{0, 0, X / 2 + 1, H}, {0, 0, W / 2 + 1, H}}, {{W - X / 2 - 1, 0, W, H}, {W / 2, 0, W, H}}};
    // The next W / 20 source columns are stretched over all that is not yet revealed, so no old
    // pixel is left. At W = 60 and X = 8, source 8..11 fills 8..60. A width below 20 would leave
    // the strip empty.
    case 16: return {same({0, 0, X, H}), {{X, 0, W, H}, {X, 0, X + W / 20, H}}};
    case 17: return {same({W - X, 0, W, H}), {{0, 0, W - X, H}, {W - X - W / 20, 0, W - X, H}}};
    case 18: return {{{0, H - Y, W, H}, whole}};
    case 19: return {{{0, 0, W, Y}, whole}};
    case 20: return {{{0, H - Y, W, 2 * H - Y}, whole}};
    case 21: return {{{0, Y - H, W, Y}, whole}};
    case 22: return {same({0, 0, W, Y})};
    case 23: return {same({0, H - Y, W, H})};
    case 24: return {{{0, 0, W, 2 * H - Y}, {0, 0, W, Y}}};
    case 25: return {{{0, Y - H, W, H}, {0, H - Y, W, H}}};
    case 26: return {{{0, Y - H, W, 2 * H - Y}, {0, (H - Y) / 2, W, (H + Y) / 2}}};
    case 27: return {{{0, (H - Y) / 2, W, (H + Y) / 2}, whole}};
    case 28: return {same({0, (H - Y) / 2, W, (H + Y) / 2})};
    case 29: return {same({0, 0, W, Y / 2 + 1}), same({0, H - Y / 2 - 1, W, H})};
    case 30: return {{{0, 0, W, Y / 2 + 1}, {0, 0, W, H / 2 + 1}}, {{0, H - Y / 2 - 1, W, H}, {0, H / 2, W, H}}};
    case 33: return {same({0, 0, W, Y}), {{0, Y, W, H}, {0, Y, W, Y + H / 20}}};
    case 34: return {same({0, H - Y, W, H}), {{0, 0, W, H - Y}, {0, H - Y - H / 20, W, H - Y}}};
    case 35: return {{{W - X, H - Y, W, H}, whole}};
    case 36: return {{{W - X, 0, W, Y}, whole}};
    case 37: return {{{0, 0, X, Y}, whole}};
    case 38: return {{{0, H - Y, X, H}, whole}};
    case 39: return {{{W - X, H - Y, 2 * W - X, 2 * H - Y}, whole}};
    case 40: return {{{W - X, Y - H, 2 * W - X, Y}, whole}};
    case 41: return {{{X - W, Y - H, X, Y}, whole}};
    case 42: return {{{X - W, H - Y, X, 2 * H - Y}, whole}};
    case 43: return {same({0, 0, X, Y})};
    case 44: return {same({0, H - Y, X, H})};
    case 45: return {same({W - X, H - Y, W, H})};
    case 46: return {same({W - X, 0, W, Y})};
    case 47: return {{{0, 0, 2 * W - X, 2 * H - Y}, {0, 0, X, Y}}};
    case 48: return {{{0, Y - H, 2 * W - X, H}, {0, H - Y, X, H}}};
    case 49: return {{{X - W, Y - H, W, H}, {W - X, H - Y, W, H}}};
    case 50: return {{{X - W, 0, W, 2 * H - Y}, {W - X, 0, W, Y}}};
    case 51: return {{{X - W, Y - H, 2 * W - X, 2 * H - Y}, {(W - X) / 2, (H - Y) / 2, (W + X) / 2, (H + Y) / 2}}};
    case 52: return {{{(W - X) / 2, (H - Y) / 2, (W + X) / 2, (H + Y) / 2}, whole}};
    case 53: return {same({(W - X) / 2, (H - Y) / 2, (W + X) / 2, (H + Y) / 2})};
    case 54:
      return {same({0, 0, W, Y / 2}), same({0, H - Y / 2, W, H}), same({0, 0, X / 2, H}), same({W - X / 2, 0, W, H})};
    case 55:
      return {same({0, 0, X / 2 + 1, Y / 2 + 1}), same({0, H - Y / 2 - 1, X / 2 + 1, H}),
              same({W - X / 2 - 1, H - Y / 2 - 1, W, H}), same({W - X / 2 - 1, 0, W, Y / 2 + 1})};
    case 56:
      return {{{0, 0, X / 2 + 1, Y / 2 + 1}, {0, 0, W / 2 + 1, H / 2 + 1}},
              {{0, H - Y / 2, X / 2 + 1, H}, {0, H / 2 + 1, W / 2 + 1, H}},
              {{W - X / 2, H - Y / 2, W, H}, {W / 2 + 1, H / 2 + 1, W, H}},
              {{W - X / 2, 0, W, Y / 2 + 1}, {W / 2 + 1, 0, W, H / 2 + 1}}};
    case 57:
      // The quarters enter from the left, top, right and bottom. Division truncates toward zero,
      // so a destination can be one pixel narrower than its source: W = 30 and X = 15 give -7..8,
      // 15 columns for 16.
      return {{{(X - W) / 2, 0, X / 2 + 1, H / 2 + 1}, {0, 0, W / 2 + 1, H / 2 + 1}},
              {{W / 2 - 1, (Y - H) / 2, W, Y / 2 + 1}, {W / 2 - 1, 0, W, H / 2 + 1}},
              {{W - X / 2, H / 2 - 1, W + (W - X) / 2, H}, {W / 2 + 1, H / 2 - 1, W, H}},
              {{0, H - Y / 2, W / 2 + 1, H + (H - Y) / 2}, {0, H / 2 + 1, W / 2 + 1, H}}};
    // The rectangle test fails on an empty list, so a style without an entry cannot pass
    // unchecked.
    default: return {};
  }
}

// The frame of a style drawn through its table entry (effect step and finish).
Bitmap Render(int style, const Bitmap& old, const Bitmap& picture, int32_t p, int32_t step = 4) {
  Bitmap display = old.Clone();
  EffectTable[style - 1].Proc(display, picture, old.Bounds(), step, p);
  return display;
}

const int32_t kSizes[][2] = {{60, 40}, {30, 44}, {33, 33}};
const int32_t kProgress[] = {13, 50, 87};

TEST(ReferenceFrames, RectangleStylesShowTheRightSourcePixels) {
  for (const auto& size : kSizes) {
    const int32_t w = size[0], h = size[1];
    const Bitmap old = Coded(w, h, 1), picture = Coded(w, h, 2);
    for (int style = 1; style <= kLastStyle; ++style) {
      if (FamilyOf(style) != StyleFamily::Rectangle) continue;
      if (style == 14 || style == 15 || style == 31 || style == 32) continue;  // the folds: Effects_test
      for (int32_t p : kProgress) {
        const Q q = Quantities(w, h, p);
        const std::vector<Pair> pairs = Pairs(style, q);
        ASSERT_FALSE(pairs.empty()) << style;
        const Bitmap frame = Render(style, old, picture, p);
        for (int32_t y = 0; y < h; ++y) {
          for (int32_t x = 0; x < w; ++x) {
            // The last pair whose destination covers the pixel decides it.
            const Pair* last = nullptr;
            for (const Pair& pair : pairs)
              if (x >= pair.a.left && x < pair.a.right && y >= pair.a.top && y < pair.a.bottom) last = &pair;
            const Source got = SourceOf(frame, x, y);
            const std::string at = "style " + std::to_string(style) + " " + std::to_string(w) + "x" +
                                   std::to_string(h) + " P " + std::to_string(p) + " at " + std::to_string(x) +
                                   "," + std::to_string(y);
            if (last == nullptr) {
              ASSERT_EQ(got, (Source{1, x, y})) << at;
              continue;
            }
            ASSERT_EQ(got.tag, 2) << at;
            // A scaled copy shows a source pixel under the destination pixel's
            // back-projected span; one pixel of slack leaves the exact sampling
            // rule (which pixel of a shrunk group survives) to the graphics core.
            const Rect& a = last->a;
            const Rect& b = last->b;
            // Style 1 at 60 x 40 and P 50 has a = 30..60 and b = 0..60, so rx is 2. Frame column
            // 40 maps back to x0 = 20, and source columns 19 to 22 pass.
            const double rx = static_cast<double>(b.Width()) / a.Width();
            const double ry = static_cast<double>(b.Height()) / a.Height();
            const double x0 = b.left + (x - a.left) * rx, y0 = b.top + (y - a.top) * ry;
            ASSERT_TRUE(got.x >= x0 - 1 && got.x < x0 + rx + 1) << at << " source x " << got.x << " span " << x0;
            ASSERT_TRUE(got.y >= y0 - 1 && got.y < y0 + ry + 1) << at << " source y " << got.y << " span " << y0;
            // Copies in place get no slack. A slide such as style 3 keeps it, because its a and b
            // differ although nothing is scaled.
            if (a == b) { ASSERT_EQ(got, (Source{2, x, y})) << at; }
          }
        }
      }
    }
  }
}

// Bars 5 pixels thick, period 10, as a rule per pixel: `along` runs the way
// the bars grow, `across` picks the bar. kind as the stripe styles pass it.
bool BarCovers(int32_t along, int32_t across, int32_t extent, int32_t length, int32_t m, int kind) {
  const bool even = (across / 5) % 2 == 0;
  const bool fromFar = kind == 1 || kind == 5;  // even bars from the right / bottom
  if (kind == 0) return false;
  // Styles that double their extent reach up to twice the length: the first length grows the even
  // bars, the excess the odd ones. With length 60 and extent 74 the odd bars are 14 long, from 46
  // on for kinds 1 and 4, over 0..13 for 2 and 5.
  if (extent > length) {  // second half: even bars full, odd ones grow
    if (even) return true;
    if (kind == 1 || kind == 4) return along >= 2 * length - extent;
    if (kind == 2 || kind == 5) return along < extent - length;
    return false;
  }
  // The lead m counts only while the even bars grow, and is cut off at length: extent 16 with m =
  // 3 covers 19, extent 60 of 60 stays 60.
  const int32_t e = extent + m > length ? length : extent;
  // Kind 3 grows both sets at once from opposite ends. The styles using it take their extent
  // undoubled, so they never reach the branch above.
  if (kind == 3) return even ? along >= length - e : along < e;
  if (!even) return false;
  return fromFar ? along >= length - e : along < e;
}

// rows and columns are kinds for BarCovers: rows grow along x, columns along y, 0 means none. With
// a factor of 1 the extent stays within the frame, so kinds 1 and 2 show only their even bars.
struct Bars {
  int style;
  int hxTimes, vyTimes;  // HX = hxTimes * X, VY = vyTimes * Y
  bool withM;
  int rows, columns;
};

TEST(ReferenceFrames, BarStylesRevealTheirBars) {
  // The check for 99 finds 86 and 89 by position, as bars[10] and bars[13], so a row inserted
  // before them would change what it tests.
  const Bars bars[] = {
      {60, 2, 0, true, 1, 0}, {61, 2, 0, true, 2, 0}, {62, 2, 0, true, 4, 0}, {63, 2, 0, true, 5, 0},
      {64, 1, 0, false, 3, 0}, {71, 0, 2, true, 0, 1}, {72, 0, 2, true, 0, 2}, {73, 0, 2, true, 0, 4},
      {74, 0, 2, true, 0, 5}, {75, 0, 1, false, 0, 3}, {86, 2, 2, true, 1, 1}, {87, 2, 2, true, 1, 2},
      {88, 2, 2, true, 2, 1}, {89, 2, 2, true, 2, 2}, {90, 2, 2, true, 4, 4}, {91, 2, 2, true, 4, 5},
      {92, 2, 2, true, 5, 4}, {93, 2, 2, true, 5, 5}, {94, 1, 1, true, 1, 3}, {95, 1, 1, true, 2, 3},
      {96, 1, 1, true, 3, 1}, {97, 1, 1, true, 3, 2}, {98, 1, 1, false, 3, 3},
  };
  for (const auto& size : kSizes) {
    const int32_t w = size[0], h = size[1];
    const Bitmap old = Coded(w, h, 1), picture = Coded(w, h, 2);
    for (int32_t p : {13, 30, 50, 62, 87}) {
      const Q q = Quantities(w, h, p);
      auto rule = [&](const Bars& b, int32_t x, int32_t y) {
        const int32_t m = b.withM ? q.M : 0;
        return BarCovers(x, y, b.hxTimes * q.X, w, m, b.rows) || BarCovers(y, x, b.vyTimes * q.Y, h, m, b.columns);
      };
      // Bars are copied unscaled, so the coordinates must match exactly too. A failed ASSERT
      // leaves only this lambda, and the remaining styles are still checked.
      auto check = [&](int style, const std::function<bool(int32_t, int32_t)>& want) {
        const Bitmap frame = Render(style, old, picture, p);
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x)
            ASSERT_EQ(SourceOf(frame, x, y), (Source{static_cast<uint8_t>(want(x, y) ? 2 : 1), x, y}))
                << "style " << style << " " << w << "x" << h << " P " << p << " at " << x << "," << y;
      };
      for (const Bars& b : bars) check(b.style, [&](int32_t x, int32_t y) { return rule(b, x, y); });
      // 99: where the bars of 86 and 89 cross.
      check(99, [&](int32_t x, int32_t y) { return rule(bars[10], x, y) && rule(bars[13], x, y); });
    }
  }
}

// Signed distance of (px, py) from the line through a and b, positive on the
// side of c.
double SideOf(double px, double py, Point a, Point b, Point c) {
  // The normal's direction depends on the order of a and b; the sign of dc corrects it, so corners
  // may be listed either way round. With a (0,0), b (10,0) and c (0,10), the point (3,4) gives 4.
  const double nx = -(b.y - a.y), ny = b.x - a.x;
  const double len = std::hypot(nx, ny);
  // Two equal corners define no line; the huge negative value makes such a triangle cover nothing.
  if (len == 0) return -1e9;
  const double d = ((px - a.x) * nx + (py - a.y) * ny) / len;
  const double dc = (c.x - a.x) * nx + (c.y - a.y) * ny;
  return dc >= 0 ? d : -d;
}

// How deep a pixel centre lies inside a triangle (negative outside).
double Depth(double px, double py, const std::array<Point, 3>& t) {
  // One negative side is enough to put the pixel outside; inside, the minimum is the distance to
  // the nearest edge.
  return std::min({SideOf(px, py, t[0], t[1], t[2]), SideOf(px, py, t[1], t[2], t[0]),
                   SideOf(px, py, t[2], t[0], t[1])});
}

TEST(ReferenceFrames, TriangleStylesRevealTheirTriangles) {
  for (const auto& size : kSizes) {
    const int32_t w = size[0], h = size[1];
    const Bitmap old = Coded(w, h, 1), picture = Coded(w, h, 2);
    for (int32_t p : kProgress) {
      const Q q = Quantities(w, h, p);
      const int32_t W = w, H = h, X = q.X, Y = q.Y;
      const Point c{W / 2, H / 2};
      using T = std::array<Point, 3>;
      // A corner triangle with legs W and H covers half the frame, so 110 to 113 double X and Y:
      // at P 100 the slanted edge just reaches the opposite corner. At that point the two
      // triangles of 114 and 115 meet along a diagonal, and the four of 116 meet at c.
      const std::pair<int, std::vector<T>> styles[] = {
          {110, {T{{{0, 0}, {2 * X, 0}, {0, 2 * Y}}}}},
          {111, {T{{{W, 0}, {W - 2 * X, 0}, {W, 2 * Y}}}}},
          {112, {T{{{0, H}, {2 * X, H}, {0, H - 2 * Y}}}}},
          {113, {T{{{W, H}, {W - 2 * X, H}, {W, H - 2 * Y}}}}},
          {114, {T{{{W, H}, {W, 0}, {W - X, 0}}}, T{{{0, H}, {0, 0}, {X, H}}}}},
          {115, {T{{{W, H}, {0, H}, {0, H - Y}}}, T{{{W, 0}, {0, 0}, {W, Y}}}}},
          {116, {T{{c, {0, H}, {0, H - Y}}}, T{{{0, 0}, {X, 0}, c}}, T{{{W - X, H}, c, {W, H}}}, T{{c, {W, 0}, {W, Y}}}}},
      };
      for (const auto& [style, triangles] : styles) {
        const Bitmap frame = Render(style, old, picture, p);
        for (int32_t y = 0; y < h; ++y) {
          for (int32_t x = 0; x < w; ++x) {
            double depth = -1e9;
            // The greatest depth stands for the union of the triangles. Where two of them touch it
            // is close to 0, so pixels along that seam are skipped as well.
            for (const T& t : triangles) depth = std::max(depth, Depth(x + 0.5, y + 0.5, t));
            if (std::abs(depth) < 1.0) continue;  // the edge pixels follow the platform's fill rule
            ASSERT_EQ(SourceOf(frame, x, y).tag, depth > 0 ? 2 : 1)
                << "style " << style << " " << w << "x" << h << " P " << p << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace morvel
