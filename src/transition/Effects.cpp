// The effect catalogue: one row per style, in the order of the style numbers,
// with the style's name, its family and its geometry, and the quantities every
// frame shares.
//
// A row's geometry is written with the frame's quantities as the styles are
// defined: W and H the frame size, X and Y the extents, M the step span, P the
// progress; `/` is integer division truncating toward zero. A rectangle row
// names its pairs "A <- B" as p.Then(A, B) for the pairs copied first and
// p.Last(A, B) for the one the finish copies; `same` and `whole` stand for the
// destination itself and (0, 0, W, H). Adding a style is adding a row here.
#include "transition/Effects.h"

#include <utility>

#include "platform/gfx/Draw.h"
#include "transition/EffectGeometry.h"
#include "transition/EffectProcs.h"
#include "transition/Masks.h"

namespace morvel {

// Fills in the frame size, the extents X and Y and the step span M. A 400 by 300 frame at progress
// 50 gives X = 200 and Y = 150, half of each side. The longer side leads because rounding costs it
// the smaller share of its length.
FrameQuantities FrameMetrics(const Rect& r, int32_t step, int32_t progress) {
  FrameQuantities q;
  q.W = r.right - r.left;
  q.H = r.bottom - r.top;
  // The extent along the longer side follows the progress and the other one is
  // scaled from it, so that X / W and Y / H stay as equal as integers allow.
  // An empty side would make the platform's MulDiv answer -1; its extent is 0.
  if (q.W >= q.H) {
    // MulDiv keeps the product in 64 bits and rounds to the nearest integer, unlike the truncating
    // `/` used in the rows. A width of 333 at progress 50 gives 167, not 166.
    q.X = MulDiv(q.W, progress, 100);
    // Y is scaled from the X already rounded, not from the progress, so both sides share one
    // rounding. At progress 100 X equals W, and Y then comes out as exactly H.
    q.Y = q.W > 0 ? MulDiv(q.X, q.H, q.W) : 0;
    // The step is taken in ninetieths of the longer side. With W = 400 a step of 10 gives M = 44,
    // and a step of 90 gives the whole width.
    q.M = MulDiv(q.W, step, 90);
  } else {
    q.Y = MulDiv(q.H, progress, 100);
    // H is greater than W in this branch, so with a width of zero or more the divisor cannot be
    // zero and needs no test. A 300 by 400 frame at progress 25 gives Y = 100 and X = 75.
    q.X = MulDiv(q.Y, q.W, q.H);
    q.M = MulDiv(q.H, step, 90);
  }
  return q;
}

namespace {

using Q = StyleQuantities;
using Pairs = RectanglePairs;
using Clip = std::optional<Region>;

// The four builders fill the slot of their own family and leave the other geometry slots null. The
// second member, the frame procedure, is null here too and is set by WithFrameProcs once the row's
// index is known. The initialisers are positional, so a change to the order of TEffect's members
// has to be followed in all four.
constexpr TEffect Rectangle(const char* name, RectangleGeometry pairs) {
  return {name, nullptr, StyleFamily::Rectangle, pairs, nullptr, nullptr, nullptr};
}
constexpr TEffect Mask(const char* name, MaskGeometry clip) {
  return {name, nullptr, StyleFamily::Mask, nullptr, clip, nullptr, nullptr};
}
constexpr TEffect Pixel(const char* name, PixelGeometry pixels) {
  return {name, nullptr, StyleFamily::Pixel, nullptr, nullptr, pixels, nullptr};
}
// The procedure goes into the last slot. DrawStyleFrame calls it for this family alone, so the
// family and the filled slot must agree.
constexpr TEffect Procedure(const char* name, ProcedureGeometry procedure) {
  return {name, nullptr, StyleFamily::Procedure, nullptr, nullptr, nullptr, procedure};
}

// The masks whose numbers are only the kinds of their builder.
template <int Rows, int Columns>
Clip Ragged(const Q& q) {
  // The kinds are template arguments so that each pair becomes a plain function whose address fits
  // a row's slot. Ragged<1, 0> in a row stands for a call with Rows 1 and Columns 0. The extents
  // are handed over undoubled, unlike those of many stripe rows.
  return RaggedMask(q.X, q.Y, q.W, q.H, Rows, Columns);
}
template <int Rows, int Columns>
Clip Speckle(const Q& q) {
  return SpeckleMask(q.X, q.Y, q.W, q.H, Rows, Columns);
}

// The position of a row is its identity: style n sits at index n - 1. Inserting or moving a row
// renumbers the ones after it. The array's length is deduced from the rows and checked against
// kLastStyle below.
constexpr auto kRows = std::to_array<TEffect>({
    // 1
    Rectangle("Expand from right",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({W - X, 0, W, H}, whole); }),
    Rectangle("Expand from left",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({0, 0, X, H}, whole); }),
    Rectangle("Slide in from right",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({W - X, 0, 2 * W - X, H}, whole); }),
    Rectangle("Slide in from left",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({X - W, 0, X, H}, whole); }),
    Rectangle("Reveal from left",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({0, 0, X, H}, same); }),
    Rectangle("Reveal from right",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({W - X, 0, W, H}, same); }),
    Rectangle("Expand in from right",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({0, 0, 2 * W - X, H}, {0, 0, X, H}); }),
    Rectangle("Expand in from left",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                // The last X columns of the picture are stretched over 2W - X columns ending at
                // the right edge. With W = 400 and X = 100, columns 300 to 400 go onto -300 to
                // 400, seven times as wide, and what lies left of 0 falls outside the display. At
                // X = W both rectangles are the whole frame.
                p.Last({X - W, 0, W, H}, {W - X, 0, W, H});
              }),
    Rectangle("Expand in to middle",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                // The middle X columns are stretched evenly to both sides, over 3W - 2X columns.
                // With W = 400 and X = 100, columns 150 to 250 go onto -300 to 700, ten times as
                // wide, and the enlargement shrinks to one as X nears W.
                p.Last({X - W, 0, 2 * W - X, H}, {(W - X) / 2, 0, (W + X) / 2, H});
              }),
    // 10
    Rectangle("Expand out from middle",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                // W - X and W + X are both even or both odd, so the two halvings lose the same and
                // the band is exactly X wide. W = 401 and X = 101 give 150 to 251.
                p.Last({(W - X) / 2, 0, (W + X) / 2, H}, whole);
              }),
    Rectangle("Reveal out from middle",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                // Source and destination are one band, so nothing is scaled and the picture shows
                // through an opening that widens from the middle.
                p.Last({(W - X) / 2, 0, (W + X) / 2, H}, same);
              }),
    Rectangle("Reveal in from sides",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                // The extra column makes the two halves meet when X is odd. With W = X = 5 they
                // cover 0 to 3 and 2 to 5; without it, column 2 would keep the old picture.
                p.Then({0, 0, X / 2 + 1, H}, same);
                p.Last({W - X / 2 - 1, 0, W, H}, same);
              }),
    Rectangle("Expand in from sides",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                // Each half of the picture is squeezed into the strip uncovered on its side. With
                // W = 400 and X = 100 the left 201 columns go into 51, and the scale nears one as
                // X grows.
                p.Then({0, 0, X / 2 + 1, H}, {0, 0, W / 2 + 1, H});
                p.Last({W - X / 2 - 1, 0, W, H}, {W / 2, 0, W, H});
              }),
    Rectangle("Unroll from left",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                const int32_t r = RollWidth(X, W);
                // The roll is the strip of r columns just beyond the uncovered part, filled with
                // the mirror image of the r columns after it, as the back of a curling sheet would
                // show them. With X = 100 and r = 20, columns 120 to 140 appear mirrored in 100 to
                // 120.
                p.Roll({X, 0, X + r, H}, {X + r, 0, X + 2 * r, H}, Mirror::LeftRight);
                p.Last({0, 0, X, H}, same);
              }),
    Rectangle("Unroll from right",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                const int32_t r = RollWidth(X, W);
                // From this side the uncovered part begins at W - X, so the roll lies to its left
                // and takes its mirrored columns from further left still.
                p.Roll({W - X - r, 0, W - X, H}, {W - X - 2 * r, 0, W - X - r, H}, Mirror::LeftRight);
                p.Last({W - X, 0, W, H}, same);
              }),
    Rectangle("Build up from right",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                p.Then({0, 0, X, H}, same);
                // The part left of X is already in place, and the rest is filled by spreading a
                // narrow strip taken at X. With W = 400 and X = 100, the 20 columns 100 to 120 are
                // stretched over 100 to 400, which draws them out into streaks.
                p.Last({X, 0, W, H}, {X, 0, X + W / 20, H});
              }),
    Rectangle("Build up from left",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                p.Then({W - X, 0, W, H}, same);
                // The strip is taken from just left of the finished part. With W = 400 and X =
                // 100, columns 280 to 300 are stretched over 0 to 300.
                p.Last({0, 0, W - X, H}, {W - X - W / 20, 0, W - X, H});
              }),
    Rectangle("Expand from bottom",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({0, H - Y, W, H}, whole); }),
    Rectangle("Expand from top",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({0, 0, W, Y}, whole); }),
    // 20
    Rectangle("Slide in from bottom",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({0, H - Y, W, 2 * H - Y}, whole); }),
    Rectangle("Slide in from top",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({0, Y - H, W, Y}, whole); }),
    Rectangle("Reveal from top",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({0, 0, W, Y}, same); }),
    Rectangle("Reveal from bottom",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({0, H - Y, W, H}, same); }),
    Rectangle("Expand in from bottom",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({0, 0, W, 2 * H - Y}, {0, 0, W, Y}); }),
    Rectangle("Expand in from top",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                // The last Y rows of the picture are stretched upwards from the bottom edge. With
                // H = 300 and Y = 100, rows 200 to 300 go onto -200 to 300, five times as high.
                p.Last({0, Y - H, W, H}, {0, H - Y, W, H});
              }),
    Rectangle("Expand in to middle (horiz)",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                // The middle Y rows are stretched over 3H - 2Y rows about the centre. With H = 300
                // and Y = 100, rows 100 to 200 go onto -200 to 500, seven times as high.
                p.Last({0, Y - H, W, 2 * H - Y}, {0, (H - Y) / 2, W, (H + Y) / 2});
              }),
    Rectangle("Expand out from middle (horiz)",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                p.Last({0, (H - Y) / 2, W, (H + Y) / 2}, whole);
              }),
    Rectangle("Reveal from middle (horiz)",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                p.Last({0, (H - Y) / 2, W, (H + Y) / 2}, same);
              }),
    Rectangle("Slide in from top / bottom",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                // Despite the style's name nothing slides: both bands are copied in place. The
                // extra row lets them meet in the middle when Y is odd.
                p.Then({0, 0, W, Y / 2 + 1}, same);
                p.Last({0, H - Y / 2 - 1, W, H}, same);
              }),
    // 30
    Rectangle("Expand in from top / bottom",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                // Each half of the picture is squeezed into its own band. With H = 300 and Y = 100
                // the upper 151 rows go into 51.
                p.Then({0, 0, W, Y / 2 + 1}, {0, 0, W, H / 2 + 1});
                p.Last({0, H - Y / 2 - 1, W, H}, {0, H / 2, W, H});
              }),
    Rectangle("Unroll from top",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                const int32_t r = RollWidth(Y, H);
                // The roll lies just below the uncovered rows and is mirrored top to bottom, so
                // the row next to the edge comes from the far end of its source strip.
                p.Roll({0, Y, W, Y + r}, {0, Y + r, W, Y + 2 * r}, Mirror::TopBottom);
                p.Last({0, 0, W, Y}, same);
              }),
    Rectangle("Unroll from bottom",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                const int32_t r = RollWidth(Y, H);
                // The uncovered rows begin at H - Y, so the roll sits above them and its source
                // strip above the roll.
                p.Roll({0, H - Y - r, W, H - Y}, {0, H - Y - 2 * r, W, H - Y - r}, Mirror::TopBottom);
                p.Last({0, H - Y, W, H}, same);
              }),
    // Styles 33 and 34 carry the names of 18 and 25 but are build-up styles.
    Rectangle("Expand from bottom",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                p.Then({0, 0, W, Y}, same);
                // The rows from Y down are filled by stretching a strip of H / 20 rows. With H =
                // 300 and Y = 100, rows 100 to 115 are spread over 100 to 300.
                p.Last({0, Y, W, H}, {0, Y, W, Y + H / 20});
              }),
    Rectangle("Expand in from top",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                p.Then({0, H - Y, W, H}, same);
                // The strip lies just above the finished rows. With H = 300 and Y = 100, rows 185
                // to 200 are spread over 0 to 200.
                p.Last({0, 0, W, H - Y}, {0, H - Y - H / 20, W, H - Y});
              }),
    Rectangle("Expand from bottom right",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({W - X, H - Y, W, H}, whole); }),
    Rectangle("Expand from top right",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({W - X, 0, W, Y}, whole); }),
    Rectangle("Expand from top left",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({0, 0, X, Y}, whole); }),
    Rectangle("Expand from bottom left",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({0, H - Y, X, H}, whole); }),
    Rectangle("Slide in from bottom right",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                // The destination keeps the full size W by H and only its corner moves, so the
                // picture is not scaled and the part beyond the right and bottom edges is cut off.
                p.Last({W - X, H - Y, 2 * W - X, 2 * H - Y}, whole);
              }),
    // 40
    Rectangle("Slide in from top right",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({W - X, Y - H, 2 * W - X, Y}, whole); }),
    Rectangle("Slide in from top left",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({X - W, Y - H, X, Y}, whole); }),
    Rectangle("Slide in from bottom left",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({X - W, H - Y, X, 2 * H - Y}, whole); }),
    Rectangle("Reveal from top left",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({0, 0, X, Y}, same); }),
    Rectangle("Reveal from bottom left",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({0, H - Y, X, H}, same); }),
    Rectangle("Reveal from bottom right",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({W - X, H - Y, W, H}, same); }),
    Rectangle("Reveal from top right",
              [](Pairs& p, const Q& q) { auto [W, H, X, Y, M, P] = q; p.Last({W - X, 0, W, Y}, same); }),
    Rectangle("Appear and Contract to top left",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                // A corner of X by Y is blown up from a fixed top left. At 400 by 300 and progress
                // 25, the corner of 100 by 75 is stretched over 700 by 525, seven times each way,
                // and the enlargement falls to one at the end.
                p.Last({0, 0, 2 * W - X, 2 * H - Y}, {0, 0, X, Y});
              }),
    Rectangle("Appear and Contract to bottom left",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                // The fixed point is the bottom left corner: both rectangles keep left 0 and
                // bottom H, and the stretched one runs out over the top and right.
                p.Last({0, Y - H, 2 * W - X, H}, {0, H - Y, X, H});
              }),
    Rectangle("Appear and Contract to bottom right",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                p.Last({X - W, Y - H, W, H}, {W - X, H - Y, W, H});
              }),
    // 50
    Rectangle("Appear and Contract to top right",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                p.Last({X - W, 0, W, 2 * H - Y}, {W - X, 0, W, Y});
              }),
    Rectangle("Appear and Contract to middle",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                // The fixed point is the centre, so the destination passes all four edges, by W -
                // X at the sides and H - Y above and below.
                p.Last({X - W, Y - H, 2 * W - X, 2 * H - Y}, {(W - X) / 2, (H - Y) / 2, (W + X) / 2, (H + Y) / 2});
              }),
    Rectangle("Expand out from centre",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                p.Last({(W - X) / 2, (H - Y) / 2, (W + X) / 2, (H + Y) / 2}, whole);
              }),
    Rectangle("Reveal out from centre",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                // The same centred box as in the row above, but copied from its own place, so the
                // picture is uncovered and not enlarged.
                p.Last({(W - X) / 2, (H - Y) / 2, (W + X) / 2, (H + Y) / 2}, same);
              }),
    Rectangle("Reveal in to centre",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                // Four bands close in like a frame. They overlap at the corners, which does no
                // harm, since each copies the picture onto its own place and the second copy
                // writes the same pixels.
                p.Then({0, 0, W, Y / 2}, same);
                p.Then({0, H - Y / 2, W, H}, same);
                p.Then({0, 0, X / 2, H}, same);
                p.Last({W - X / 2, 0, W, H}, same);
              }),
    Rectangle("Quarters Reveal in to middle",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                // The extra row and column make the quarters overlap by a little, so odd extents
                // leave no old line between them at the middle.
                p.Then({0, 0, X / 2 + 1, Y / 2 + 1}, same);
                p.Then({0, H - Y / 2 - 1, X / 2 + 1, H}, same);
                p.Then({W - X / 2 - 1, H - Y / 2 - 1, W, H}, same);
                p.Last({W - X / 2 - 1, 0, W, Y / 2 + 1}, same);
              }),
    Rectangle("Quarters Expand to middle",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                // The four source quarters tile the picture without overlap, split at column W / 2
                // + 1 and row H / 2 + 1. At 400 by 300 and progress 50, the upper left 201 by 151
                // is squeezed into 101 by 76.
                p.Then({0, 0, X / 2 + 1, Y / 2 + 1}, {0, 0, W / 2 + 1, H / 2 + 1});
                p.Then({0, H - Y / 2, X / 2 + 1, H}, {0, H / 2 + 1, W / 2 + 1, H});
                p.Then({W - X / 2, H - Y / 2, W, H}, {W / 2 + 1, H / 2 + 1, W, H});
                p.Last({W - X / 2, 0, W, Y / 2 + 1}, {W / 2 + 1, 0, W, H / 2 + 1});
              }),
    Rectangle("Quarters Slide in to middle",
              [](Pairs& p, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                // Each quarter enters over a different edge: the upper left one over the left, the
                // upper right over the top, the lower right over the right and the lower left over
                // the bottom. With W = 400 and X = 200 this one lands on -100 to 101, 201 columns
                // wide like its source, so it moves without scaling.
                p.Then({(X - W) / 2, 0, X / 2 + 1, H / 2 + 1}, {0, 0, W / 2 + 1, H / 2 + 1});
                p.Then({W / 2 - 1, (Y - H) / 2, W, Y / 2 + 1}, {W / 2 - 1, 0, W, H / 2 + 1});
                p.Then({W - X / 2, H / 2 - 1, W + (W - X) / 2, H}, {W / 2 + 1, H / 2 - 1, W, H});
                p.Last({0, H - Y / 2, W / 2 + 1, H + (H - Y) / 2}, {0, H / 2 + 1, W / 2 + 1, H});
              }),
    Mask("Curved Reveal from left",
         [](const Q& q) -> Clip {
           auto [W, H, X, Y, M, P] = q;
           // The curved front is the right end of a shape whose other end stays off the frame,
           // with corner ellipses 2W across. The front reaches 2X at its foremost but lags by W
           // where the rounding ends, which is why the extent is doubled: only at X = W has the
           // lagging part come to W too. The 5 pixels keep the straight top and bottom edges out
           // of sight.
           return Region::RoundRect(-2 * W, -5, 2 * X, H + 5, 2 * W, 2 * W);
         }),
    Mask("Curved Reveal from right",
         [](const Q& q) -> Clip {
           auto [W, H, X, Y, M, P] = q;
           // The front is now the left end, starting at W and moving left by 2X, while the right
           // end stays fixed at 3W, beyond the frame.
           return Region::RoundRect(W - 2 * X, -5, 3 * W, H + 5, 2 * W, 2 * W);
         }),
    // 60
    Mask("Bars in from right",
         [](const Q& q) { auto [W, H, X, Y, M, P] = q; return StripeMask(2 * X, 0, W, H, M, 1, 0); }),
    Mask("Bars in from left",
         [](const Q& q) { auto [W, H, X, Y, M, P] = q; return StripeMask(2 * X, 0, W, H, M, 2, 0); }),
    Mask("Bars left then right",
         [](const Q& q) { auto [W, H, X, Y, M, P] = q; return StripeMask(2 * X, 0, W, H, M, 4, 0); }),
    Mask("Bars right then left",
         [](const Q& q) { auto [W, H, X, Y, M, P] = q; return StripeMask(2 * X, 0, W, H, M, 5, 0); }),
    Mask("Bars from both sides",
         [](const Q& q) { auto [W, H, X, Y, M, P] = q; return StripeMask(X, 0, W, H, 0, 3, 0); }),
    Mask("Uneven shred from right", Ragged<1, 0>),
    Mask("Uneven shred from left", Ragged<2, 0>),
    Mask("Uneven shred out from middle (horiz)", Ragged<3, 0>),
    Mask("Uneven shred in to middle (horiz)", Ragged<4, 0>),
    Mask("Curved Reveal from top",
         [](const Q& q) -> Clip {
           auto [W, H, X, Y, M, P] = q;
           // The lower end is the front here, and the corners are sized by the height, since that
           // is the way the front travels.
           return Region::RoundRect(-5, -2 * H, W + 5, 2 * Y, 2 * H, 2 * H);
         }),
    // 70
    Mask("Curved Reveal from bottom",
         [](const Q& q) -> Clip {
           auto [W, H, X, Y, M, P] = q;
           return Region::RoundRect(-5, H - 2 * Y, W + 5, 3 * H, 2 * H, 2 * H);
         }),
    Mask("Bars from bottom",
         [](const Q& q) { auto [W, H, X, Y, M, P] = q; return StripeMask(0, 2 * Y, W, H, M, 0, 1); }),
    Mask("Bars from top", [](const Q& q) { auto [W, H, X, Y, M, P] = q; return StripeMask(0, 2 * Y, W, H, M, 0, 2); }),
    Mask("Bars top then bottom",
         [](const Q& q) { auto [W, H, X, Y, M, P] = q; return StripeMask(0, 2 * Y, W, H, M, 0, 4); }),
    Mask("Bars bottom then top",
         [](const Q& q) { auto [W, H, X, Y, M, P] = q; return StripeMask(0, 2 * Y, W, H, M, 0, 5); }),
    Mask("Bars from top and bottom",
         [](const Q& q) { auto [W, H, X, Y, M, P] = q; return StripeMask(0, Y, W, H, 0, 0, 3); }),
    Mask("Unven shred from bottom", Ragged<0, 1>),
    Mask("Uneven shred from top", Ragged<0, 2>),
    Mask("Uneven shred from horizon", Ragged<0, 3>),
    Mask("Uneven shred in to horizon", Ragged<0, 4>),
    // 80
    Mask("Curved reveal from top left",
         [](const Q& q) -> Clip {
           auto [W, H, X, Y, M, P] = q;
           // Only the lower right corner of the shape enters the frame. Its ellipse has radii W
           // and H and its centre at (2X - W, 2Y - H). Halfway the centre is at (0, 0), so the arc
           // passes through the top right and bottom left corners of the frame; at the end the
           // centre has reached (W, H) and the frame is covered.
           return Region::RoundRect(-2 * W, -2 * H, 2 * X, 2 * Y, 2 * W, 2 * H);
         }),
    Mask("Curved reveal from top right",
         [](const Q& q) -> Clip {
           auto [W, H, X, Y, M, P] = q;
           // The visible corner is the lower left one, and the shape's right and top sides lie off
           // the frame.
           return Region::RoundRect(W - 2 * X, -2 * H, 3 * W, 2 * Y, 2 * W, 2 * H);
         }),
    Mask("Curved reveal from bottom left",
         [](const Q& q) -> Clip {
           auto [W, H, X, Y, M, P] = q;
           return Region::RoundRect(-2 * W, H - 2 * Y, 2 * X, 3 * H, 2 * W, 2 * H);
         }),
    // Corners of 2H x 2H, where its three siblings have 2W x 2H.
    Mask("Curved reveal from bottom right",
         [](const Q& q) -> Clip {
           auto [W, H, X, Y, M, P] = q;
           return Region::RoundRect(W - 2 * X, H - 2 * Y, 3 * W, 3 * H, 2 * H, 2 * H);
         }),
    Mask("Circular reveal from centre",
         [](const Q& q) -> Clip {
           auto [W, H, X, Y, M, P] = q;
           // The shape is 2X by 2Y about the centre, and its corner ellipses take nine tenths of
           // each side, so it is nearly an ellipse with short straight edges. At 400 by 300 and
           // progress 50 it fills the frame's width and height with corners of 360 by 270.
           return Region::RoundRect(W / 2 - X, H / 2 - Y, W / 2 + X, H / 2 + Y, 9 * X / 5, 9 * Y / 5);
         }),
    // The old picture stays inside a shrinking rounded rectangle.
    Mask("Circular reveal to centre",
         [](const Q& q) -> Clip {
           auto [W, H, X, Y, M, P] = q;
           // The inner shape is 2(W - X) by 2(H - Y) about the centre: twice the frame at the
           // start, so it covers the frame well beyond its edges, and empty at the end.
           Region inner = Region::RoundRect(X - W / 2, Y - H / 2, 3 * W / 2 - X, 3 * H / 2 - Y, 9 * (W - X) / 5,
                                            9 * (H - Y) / 5);
           // The exclusive or with the frame leaves the frame minus the inner shape, where the new
           // picture is drawn. While the inner shape is larger than the frame, its outer parts
           // stay in the region too, but they lie off the display and draw nothing.
           inner.Xor(Region(Rect{0, 0, W, H}));
           return inner;
         }),
    Mask("Criss Cross reveal from bottom right",
         [](const Q& q) { auto [W, H, X, Y, M, P] = q; return StripeMask(2 * X, 2 * Y, W, H, M, 1, 1); }),
    Mask("Criss Cross reveal from top right",
         [](const Q& q) { auto [W, H, X, Y, M, P] = q; return StripeMask(2 * X, 2 * Y, W, H, M, 1, 2); }),
    Mask("Criss Cross reveal from bottom left",
         [](const Q& q) { auto [W, H, X, Y, M, P] = q; return StripeMask(2 * X, 2 * Y, W, H, M, 2, 1); }),
    Mask("Criss Cross reveal from top left",
         [](const Q& q) { auto [W, H, X, Y, M, P] = q; return StripeMask(2 * X, 2 * Y, W, H, M, 2, 2); }),
    // 90
    Mask("Criss Cross reveal bounce from top left",
         [](const Q& q) { auto [W, H, X, Y, M, P] = q; return StripeMask(2 * X, 2 * Y, W, H, M, 4, 4); }),
    Mask("Criss Cross reveal bounce from bottom left",
         [](const Q& q) { auto [W, H, X, Y, M, P] = q; return StripeMask(2 * X, 2 * Y, W, H, M, 4, 5); }),
    Mask("Criss Cross reveal bounce from top right",
         [](const Q& q) { auto [W, H, X, Y, M, P] = q; return StripeMask(2 * X, 2 * Y, W, H, M, 5, 4); }),
    Mask("Criss Cross reveal bounce from bottom right",
         [](const Q& q) { auto [W, H, X, Y, M, P] = q; return StripeMask(2 * X, 2 * Y, W, H, M, 5, 5); }),
    Mask("Criss Cross reveal from right top and bottom",
         [](const Q& q) { auto [W, H, X, Y, M, P] = q; return StripeMask(X, Y, W, H, M, 1, 3); }),
    Mask("Criss Cross reveal from left top and bottom",
         [](const Q& q) { auto [W, H, X, Y, M, P] = q; return StripeMask(X, Y, W, H, M, 2, 3); }),
    Mask("Criss Cross reveal from left right and bottom",
         [](const Q& q) { auto [W, H, X, Y, M, P] = q; return StripeMask(X, Y, W, H, M, 3, 1); }),
    Mask("Criss Cross reveal from left right and top",
         [](const Q& q) { auto [W, H, X, Y, M, P] = q; return StripeMask(X, Y, W, H, M, 3, 2); }),
    Mask("Criss Cross reveal from top left right and bottom",
         [](const Q& q) { auto [W, H, X, Y, M, P] = q; return StripeMask(X, Y, W, H, 0, 3, 3); }),
    // What both stripe masks (rows 1, columns 1) and (rows 2, columns 2) cover.
    Mask("Criss Cross reveal from bottom left top right",
         [](const Q& q) {
           auto [W, H, X, Y, M, P] = q;
           return StripeMaskIntersection(2 * X, 2 * Y, W, H, M, 1, 1, 2, 2);
         }),
    // 100
    Mask("Uneven shred from bottom and right", Ragged<1, 1>),
    Mask("Uneven shred from top and right", Ragged<1, 2>),
    Mask("Uneven shred from bottom and left", Ragged<2, 1>),
    Mask("Uneven shred from top and left", Ragged<2, 2>),
    Mask("Uneven shred from horiz and right", Ragged<1, 3>),
    Mask("Uneven shred from horiz and left", Ragged<2, 3>),
    Mask("Uneven shred from bottom and vert middle", Ragged<3, 1>),
    Mask("Uneven shred from top and vert middle", Ragged<3, 2>),
    Mask("Uneven shred from centre", Ragged<3, 3>),
    Mask("Uneven shred to centre", Ragged<4, 4>),
    // 110
    Mask("Reveal diagonal from top left",
         [](const Q& q) -> Clip {
           auto [W, H, X, Y, M, P] = q;
           // The legs run to twice the extents because the slanted edge has to pass the opposite
           // corner. At half progress it joins the top right and bottom left corners; at the end
           // it goes from (2W, 0) to (0, 2H), right through (W, H).
           return TriangleRegion({0, 0}, {2 * X, 0}, {0, 2 * Y});
         }),
    Mask("Reveal diagonal from top right",
         [](const Q& q) -> Clip {
           auto [W, H, X, Y, M, P] = q;
           // The right angle sits at the top right corner, so the horizontal leg runs left while
           // the vertical one runs down.
           return TriangleRegion({W, 0}, {W - 2 * X, 0}, {W, 2 * Y});
         }),
    Mask("Reveal diagonal from bottom left",
         [](const Q& q) -> Clip {
           auto [W, H, X, Y, M, P] = q;
           return TriangleRegion({0, H}, {2 * X, H}, {0, H - 2 * Y});
         }),
    Mask("Reveal diagonal from bottom right",
         [](const Q& q) -> Clip {
           auto [W, H, X, Y, M, P] = q;
           return TriangleRegion({W, H}, {W - 2 * X, H}, {W, H - 2 * Y});
         }),
    Mask("Diagonal sweep from top left bottom right anticlockwise",
         [](const Q& q) -> Clip {
           auto [W, H, X, Y, M, P] = q;
           // Two triangles turn about opposite corners. One is fixed at the bottom right and opens
           // along the top edge from right to left, the other is fixed at the top left and opens
           // along the bottom from left to right. At X = W each fills one side of the diagonal
           // between those corners.
           const std::array<Point, 3> t[] = {{{{W, H}, {W, 0}, {W - X, 0}}}, {{{0, H}, {0, 0}, {X, H}}}};
           return TriangleUnion(t);
         }),
    Mask("Diagonal sweep from top left bottom right clockwise",
         [](const Q& q) -> Clip {
           auto [W, H, X, Y, M, P] = q;
           // The same pivots as in the row above, but the triangles open along the other two
           // edges, up the left side and down the right, so they are driven by Y. At Y = H they
           // meet on the same diagonal.
           const std::array<Point, 3> t[] = {{{{W, H}, {0, H}, {0, H - Y}}}, {{{W, 0}, {0, 0}, {W, Y}}}};
           return TriangleUnion(t);
         }),
    Mask("Starburst clockwise from center",
         [](const Q& q) -> Clip {
           auto [W, H, X, Y, M, P] = q;
           const Point c{W / 2, H / 2};
           // Four triangles share the centre, and each opens along its own edge in clockwise
           // order: up the left, along the top to the right, down the right, and along the bottom
           // to the left. At full extents each covers the quarter between the centre and its edge,
           // and together they fill the frame.
           const std::array<Point, 3> t[] = {
               {{c, {0, H}, {0, H - Y}}}, {{{0, 0}, {X, 0}, c}}, {{{W - X, H}, c, {W, H}}}, {{c, {W, 0}, {W, Y}}}};
           return TriangleUnion(t);
         }),
    Mask("Triangular shred to top left", [](const Q& q) -> Clip { return TriangularShred(q); }),
    Pixel("Fade", [](PixelFrame& f, const Q& q) { f.Fade(q.P); }),
    Pixel("Pivot from top left", [](PixelFrame& f, const Q& q) { f.Pivot(-1, -1, q.P); }),
    // 120
    Pixel("Pivot from bottom left", [](PixelFrame& f, const Q& q) { f.Pivot(-1, q.H, q.P); }),
    Pixel("Pivot from top right", [](PixelFrame& f, const Q& q) { f.Pivot(q.W, -1, q.P); }),
    Pixel("Pivot from bottom right", [](PixelFrame& f, const Q& q) { f.Pivot(q.W, q.H, q.P); }),
    Mask("Speckle appear from right", Speckle<1, 0>),
    Mask("Speckle appear from left", Speckle<2, 0>),
    Mask("Speckle appear from bottom", Speckle<0, 1>),
    Mask("Speckle appear from top", Speckle<0, 2>),
    Mask("Random squares appear",
         [](const Q& q) -> Clip { return RandomBlockMask(q.W, q.H, static_cast<uint8_t>(q.P)); }),
    // The push rows give the old picture's copy, then the new picture's.
    Procedure("Push right",
              [](ProcedureFrame& f, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                // The old picture loses its last X columns and moves right, while the last X
                // columns of the new one follow at the left. With W = 400 and X = 100, old columns
                // 0 to 300 go to 100 to 400 and new columns 300 to 400 go to 0 to 100. Neither
                // copy is scaled.
                f.Push({X, 0, W, H}, {0, 0, W - X, H}, {0, 0, X, H}, {W - X, 0, W, H});
              }),
    Procedure("Push left",
              [](ProcedureFrame& f, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                f.Push({0, 0, W - X, H}, {X, 0, W, H}, {W - X, 0, W, H}, {0, 0, X, H});
              }),
    // 130
    Procedure("Push and squeeze right",
              [](ProcedureFrame& f, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                // The whole old picture is the source here, so it is squeezed into W - X columns
                // and not cut. The new picture still slides in unscaled.
                f.Push({X, 0, W, H}, {0, 0, W, H}, {0, 0, X, H}, {W - X, 0, W, H});
              }),
    Procedure("Push and squeeze left",
              [](ProcedureFrame& f, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                f.Push({0, 0, W - X, H}, {0, 0, W, H}, {W - X, 0, W, H}, {0, 0, X, H});
              }),
    Procedure("Push down",
              [](ProcedureFrame& f, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                // The vertical push: old rows 0 to H - Y go down by Y, and the last Y rows of the
                // new picture fill the gap at the top.
                f.Push({0, Y, W, H}, {0, 0, W, H - Y}, {0, 0, W, Y}, {0, H - Y, W, H});
              }),
    Procedure("Push up",
              [](ProcedureFrame& f, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                f.Push({0, 0, W, H - Y}, {0, Y, W, H}, {0, H - Y, W, H}, {0, 0, W, Y});
              }),
    Procedure("Push and sqeeze down",
              [](ProcedureFrame& f, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                // The old picture is squeezed into the lower H - Y rows while the new one enters
                // unscaled from above.
                f.Push({0, Y, W, H}, {0, 0, W, H}, {0, 0, W, Y}, {0, H - Y, W, H});
              }),
    Procedure("Push and sqeeze up",
              [](ProcedureFrame& f, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                f.Push({0, 0, W, H - Y}, {0, 0, W, H}, {0, H - Y, W, H}, {0, 0, W, Y});
              }),
    Procedure("Blind vertically", [](ProcedureFrame& f, const Q& q) { f.Through(Blinds(q, Slats::Vertical)); }),
    Procedure("Blind horizontally", [](ProcedureFrame& f, const Q& q) { f.Through(Blinds(q, Slats::Horizontal)); }),
    Procedure("Uneven blind from left", [](ProcedureFrame& f, const Q& q) { f.Through(UnevenBlinds(q, Edge::Left)); }),
    Procedure("Uneven blind from right",
              [](ProcedureFrame& f, const Q& q) { f.Through(UnevenBlinds(q, Edge::Right)); }),
    // 140
    Procedure("Uneven blind from top", [](ProcedureFrame& f, const Q& q) { f.Through(UnevenBlinds(q, Edge::Top)); }),
    Procedure("Uneven blind from bottom",
              [](ProcedureFrame& f, const Q& q) { f.Through(UnevenBlinds(q, Edge::Bottom)); }),
    Procedure("Rectangular shred", [](ProcedureFrame& f, const Q& q) { f.Through(RectangularShred(q)); }),
    Procedure("Sweep clockwise", [](ProcedureFrame& f, const Q& q) { f.Through(Sweep(q, Turn::Clockwise)); }),
    Procedure("Sweep anticlockwise", [](ProcedureFrame& f, const Q& q) { f.Through(Sweep(q, Turn::Anticlockwise)); }),
    Procedure("Rectangles apear from left and disapear to right",
              [](ProcedureFrame& f, const Q& q) { f.Through(Rectangles(q, Edge::Left)); }),
    Procedure("Rectangles apear from right and disapear to left",
              [](ProcedureFrame& f, const Q& q) { f.Through(Rectangles(q, Edge::Right)); }),
    Procedure("Rectangles apear from up and disapear to bottom",
              [](ProcedureFrame& f, const Q& q) { f.Through(Rectangles(q, Edge::Top)); }),
    Procedure("Rectangles apear from bottom and disapear to up",
              [](ProcedureFrame& f, const Q& q) { f.Through(Rectangles(q, Edge::Bottom)); }),
    Procedure("Rotational rectangle",
              [](ProcedureFrame& f, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                const int32_t cx = W / 2, cy = H / 2, hx = X / 2, hy = Y / 2;
                // An upright box of X by Y about the centre, its corners listed in order round the
                // outline. TurnedPolygon takes a span of writable points, so the array cannot be
                // const. The box grows and turns together: at progress 50 it has half the frame's
                // size and half a turn behind it.
                Point points[] = {{cx - hx, cy - hy}, {cx + hx, cy - hy}, {cx + hx, cy + hy}, {cx - hx, cy + hy}};
                f.Through(TurnedPolygon(q, points));
              }),
    // 150
    // A four-pointed star whose tips reach twice the extents.
    Procedure("Rotational star",
              [](ProcedureFrame& f, const Q& q) {
                auto [W, H, X, Y, M, P] = q;
                const int32_t cx = W / 2, cy = H / 2, lx = 2 * X, ly = 2 * Y, sx = X / 2, sy = Y / 2;
                // Tips and inner corners alternate round the outline, and their order must stay so
                // for the edges not to cross. At progress 100 the turn is complete and the inner
                // corners sit X / 2 and Y / 2 from the centre. For 400 by 300 that puts them on
                // the frame's own corners, with the tips outside.
                Point points[] = {{cx - lx, cy}, {cx - sx, cy - sy}, {cx, cy - ly}, {cx + sx, cy - sy},
                                  {cx + lx, cy}, {cx + sx, cy + sy}, {cx, cy + ly}, {cx - sx, cy + sy}};
                f.Through(TurnedPolygon(q, points));
              }),
});

// Catches a row left out or added twice, but not two rows exchanged: the order of the names and
// numbers has to be kept by hand.
static_assert(kRows.size() == static_cast<size_t>(kLastStyle), "one row for every style number 1..kLastStyle");

// A whole frame of a style through its row: the procedure of a procedure style,
// the effect step and its finish for the others.
void DrawStyleFrame(TShowStyle style, Bitmap& display, const Bitmap& picture, const Rect& r, int32_t step,
                    int32_t progress) {
  // The style must lie in 1..kLastStyle, for the index is not checked here. The instantiations of
  // StyleFrame made for the table pass only such numbers.
  const TEffect& row = kRows[static_cast<size_t>(style - 1)];
  // A procedure row answers for its whole frame at every progress. It returns before the full copy
  // at 100 and before the finish, so its own geometry decides what the first and last frames show.
  if (row.Family == StyleFamily::Procedure) {
    ProcedureFrame frame(display, picture);
    row.Procedure(frame, QuantitiesOf(r, step, progress));
    return;
  }
  // From 100 on the picture is copied whole and unscaled, so the halvings and extra pixels of the
  // rectangle and mask rows leave no trace in the last frame.
  if (progress >= 100) {
    DrawBitmap(display, 0, 0, picture);
    return;
  }
  // The step leaves its last piece undone and hands it back in the result: a pair of rectangles
  // for a rectangle row, a region for a mask row. The callback it asks for has nothing to do here,
  // so it is given an empty one.
  EffectStepResult result = RendererEffectStep(style, display, picture, step, progress, [](const Rect&) {});
  // At progress 0 or below the step has still run, but the finish is left out, so the last pair or
  // region is not drawn.
  if (progress <= 0) return;
  if (row.Family == StyleFamily::Rectangle) {
    // The pair given to p.Last is copied after those given to p.Then, so it lies on top where they
    // overlap.
    StretchCopy(display, result.D, picture, result.S);
  } else if (result.clip) {
    // The picture is drawn at its own place and the region decides which pixels change. When the
    // step returns no region, there is nothing left to draw.
    DrawBitmapClipped(display, 0, 0, picture, *result.clip);
  }
}

// Makes the style number part of the function, so each style has its own address with the same
// signature and a table slot needs no extra argument.
template <int Style>
void StyleFrame(Bitmap& display, const Bitmap& picture, const Rect& r, int32_t step, int32_t progress) {
  DrawStyleFrame(Style, display, picture, r, step, progress);
}

// The rows with the procedure that draws their whole frame, which the table
// offers for every style.
template <size_t... I>
constexpr std::array<TEffect, sizeof...(I)> WithFrameProcs(std::index_sequence<I...>) {
  // Indices start at 0 and styles at 1, hence I + 1: row 0 gets StyleFrame<1>. The other members
  // are copied as they are, and the null second slot is replaced in every row, whatever its
  // family.
  return {{{kRows[I].Name, &StyleFrame<static_cast<int>(I) + 1>, kRows[I].Family, kRows[I].Pairs, kRows[I].Clip,
            kRows[I].Pixels, kRows[I].Procedure}...}};
}

}  // namespace

// With constinit the table must be built at compile time, so static initialisers elsewhere can
// read it whatever order they run in. Its declared length is kLastStyle and that of WithFrameProcs
// is the row count, so the two must match here as well.
constinit const std::array<TEffect, kLastStyle> EffectTable =
    WithFrameProcs(std::make_index_sequence<kRows.size()>());

}  // namespace morvel
