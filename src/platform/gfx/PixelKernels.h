// Byte kernels of the composed frame, the fade and the pivot turn. Each comes
// as a portable function and, in builds with x86 vector code, a wider one; the
// pickers return the widest the processor offers at the level in use
// (Cpu::Use()). Callers pick once per frame and call the kernel per row.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/gfx/Bitmap.h"

namespace morvel {

// ---- Select: d = (a & m) | (b & ~m), byte by byte; no two of the four overlap.

using SelectFn = void (*)(uint8_t* d, const uint8_t* a, const uint8_t* b, const uint8_t* m, size_t n);
void SelectBytesPortable(uint8_t* d, const uint8_t* a, const uint8_t* b, const uint8_t* m, size_t n);
SelectFn SelectKernel();

// ---- Fade: d[i] = a[i] * keep div 100 + n[i] * take div 100, for keep + take =
// 100. The two products are divided separately, so the sum never exceeds 255.
// a may be d itself (a fade in place); n never overlaps d.

using BlendFn = void (*)(uint8_t* d, const uint8_t* a, const uint8_t* n, size_t bytes, uint32_t keep, uint32_t take);
void BlendBytesPortable(uint8_t* d, const uint8_t* a, const uint8_t* n, size_t bytes, uint32_t keep, uint32_t take);
BlendFn BlendKernel();

// ---- Into a window's image: a row of 3-byte pixels (blue, green, red) to 4-byte
// ones (blue, green, red, 255), the layout of a 32-bit little-endian XRGB or
// ARGB image.

using ToXrgbFn = void (*)(uint8_t* d, const uint8_t* s, size_t pixels);
void BgrToXrgbPortable(uint8_t* d, const uint8_t* s, size_t pixels);
ToXrgbFn ToXrgbKernel();

// ---- Turn of a picture about a pivot.

// Nearest integer, ties to even, for |v| < 2^51, under the default rounding
// mode: adding and removing 1.5 * 2^52 leaves the rounded value. Plain
// arithmetic, so a loop of it vectorises, unlike a library call; the vector
// kernel does the same two operations, so both give the same frames.
constexpr double kRoundShift = 6755399441055744.0;
inline double RoundEven(double v) { return (v + kRoundShift) - kRoundShift; }

// One turn of the picture about the pivot. The source of frame pixel (m, r) is
// (pivotX + RoundEven(colCos[m] - (r - pivotY) * sin),
//  pivotY + RoundEven(colSin[m] + (r - pivotY) * cos)),
// with colCos[m] = (m - pivotX) * cos and colSin[m] = (m - pivotX) * sin. Every
// step of it is monotonic in m and in r, so the sources of a rectangle of the
// frame reach their extremes at its corners. The rounded offsets are compared
// with the picture's bounds as doubles, where no far pivot can overflow.
struct PivotTurn {
  Bitmap& display;
  const Bitmap& picture;
  const Bitmap* old;   // the fused form: frame pixels not turned in show it where it lies
  int32_t oldW, oldH;  // the part of display the old picture covers
  int32_t w, h;        // the turned part of the frame, inside display and picture
  int32_t pivotX, pivotY;
  double cosine, sine;
  double loU, hiU, loV, hiV;  // a pixel lands inside when loU <= offset u < hiU, and so for v
  const double* colCos;       // w + 4 entries: groups of four may pass the last column
  const double* colSin;

  double RowSin(int32_t r) const { return (static_cast<double>(r) - pivotY) * sine; }
  double RowCos(int32_t r) const { return (static_cast<double>(r) - pivotY) * cosine; }
  bool Inside(double ru, double rv) const { return ru >= loU && ru < hiU && rv >= loV && rv < hiV; }
  // The offsets are added to the pivot as doubles, exactly, before they are
  // made integers: the sum is inside the picture where the offset alone may not
  // fit 32 bits.
  const uint8_t* Source(double ru, double rv) const {
    return picture.ScanLine(static_cast<int32_t>(rv + pivotY)) + 3 * static_cast<size_t>(static_cast<int32_t>(ru + pivotX));
  }
  // Columns [m0, m1) of row r show the old picture, as far as it reaches.
  void CopyOld(int32_t r, int32_t m0, int32_t m1) const {
    if (old == nullptr || r >= oldH) return;
    m1 = std::min(m1, oldW);
    if (m1 > m0) {
      std::memcpy(display.ScanLine(r) + 3 * static_cast<size_t>(m0), old->ScanLine(r) + 3 * static_cast<size_t>(m0),
                  3 * static_cast<size_t>(m1 - m0));
    }
  }
};

// The most columns one call of a row kernel takes: 64 when some may land
// outside (one bit per column), kTurnRowMax when all of them land inside.
constexpr int32_t kTurnRowTest = 64;
constexpr int32_t kTurnRowMax = 128;

// Columns [tx, tx + n) of row r. With allInside every column's source lands
// inside the picture; otherwise the columns that land inside form one run
// (sources are monotonic along a row), which takes the picture, and the rest
// take the old picture (CopyOld).
using TurnRowFn = void (*)(const PivotTurn& t, int32_t r, int32_t tx, int32_t n, bool allInside);
void TurnRowPortable(const PivotTurn& t, int32_t r, int32_t tx, int32_t n, bool allInside);
// The widest kernel for this picture: the vector one addresses it with 32-bit
// byte offsets.
TurnRowFn TurnRowKernel(const Bitmap& picture);

}  // namespace morvel
