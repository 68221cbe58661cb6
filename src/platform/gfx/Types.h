// Small value types of the graphics layer: points, rectangles, colours, and the
// integer helpers whose rounding every geometry computation relies on.
#pragma once

#include <algorithm>
#include <cstdint>

namespace morvel {

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// A rectangle with exclusive right and bottom edges, as the Windows graphics
// interface uses them. Coordinates may lie anywhere, and a rectangle may be empty
// or inverted (right < left); operations that draw clip it themselves.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  Rect Offset(int32_t dx, int32_t dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  // The same rectangle with its edges in order. The region constructors and the
  // fills take an inverted rectangle as the pixels between its edges.
  constexpr Rect Normalised() const {
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The pixels two rectangles both cover; empty (not normalised) when they share none.
constexpr Rect Intersection(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

struct Size {
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// A Windows colour value, laid out as 0x00BBGGRR.
using Color = uint32_t;

constexpr Color MakeColor(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<Color>(r) | (static_cast<Color>(g) << 8) | (static_cast<Color>(b) << 16);
}
constexpr uint8_t ColorR(Color c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t ColorG(Color c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t ColorB(Color c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

constexpr Color clBlack = 0x000000;
constexpr Color clWhite = 0xFFFFFF;

// a * b / c with a 64-bit product, rounded to nearest with halves away from zero.
// A zero divisor or a result outside 32 bits gives -1, as the platform does.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// Nearest integer of a real number, ties to even ("Round").
int32_t RoundHalfEven(double v);

}  // namespace morvel
