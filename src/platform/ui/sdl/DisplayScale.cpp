// Conversions between desktop units and pixels, display by display.
#include "platform/ui/sdl/DisplayScale.h"

namespace morvel::ui {

namespace {

// v scaled by num / den around the origins `from` and `to`, in 64 bits.
int32_t Scale(int32_t v, int32_t from, int32_t to, int32_t num, int32_t den) {
  // Without a usable size on either side there is no factor, so v only moves from one origin to
  // the other. For a width or height both origins are 0 and v comes back unchanged.
  if (den <= 0 || num <= 0) return v - from + to;
  // The product needs 64 bits, and the division drops the fraction. With v 300, from 100, to 200
  // and 3840 over 1920, the result is 200 + 200 * 3840 / 1920 = 600.
  return to + static_cast<int32_t>(static_cast<int64_t>(v - from) * num / den);
}

// Width and height are scaled by themselves and added to the corner, so rounding of the position
// cannot change a window's size as it moves.
Rect Convert(const Rect& r, const Rect& from, const Rect& to) {
  const int32_t left = Scale(r.left, from.left, to.left, to.Width(), from.Width());
  const int32_t top = Scale(r.top, from.top, to.top, to.Height(), from.Height());
  const int32_t width = Scale(r.Width(), 0, 0, to.Width(), from.Width());
  const int32_t height = Scale(r.Height(), 0, 0, to.Height(), from.Height());
  return {left, top, left + width, top + height};
}

// Right and bottom edges are exclusive, so a corner on a shared edge belongs to the next display.
// The result points into `displays` and must not outlive it.
const DisplayArea* Holding(const std::vector<DisplayArea>& displays, const Rect& r, bool inPixels) {
  for (const DisplayArea& d : displays) {
    const Rect& b = inPixels ? d.pixels : d.units;
    if (r.left >= b.left && r.left < b.right && r.top >= b.top && r.top < b.bottom) return &d;
  }
  return displays.empty() ? nullptr : &displays.front();
}

}  // namespace

std::vector<DisplayArea> LayOutDisplays(const std::vector<DisplayInfo>& displays) {
  // The largest factor, as pixels per units of one display.
  int64_t num = 1;
  int64_t den = 1;
  for (const DisplayInfo& d : displays) {
    if (d.pixelWidth <= 0 || d.pixelHeight <= 0 || d.units.Width() <= 0 || d.units.Height() <= 0) continue;
    // Cross-multiplied to compare two ratios without rounding: 3840 pixels over 1920 units beats
    // the initial 1/1. Only widths decide, and the factor never drops below 1.
    if (static_cast<int64_t>(d.pixelWidth) * den > num * d.units.Width()) {
      num = d.pixelWidth;
      den = d.units.Width();
    }
  }
  std::vector<DisplayArea> areas;
  for (const DisplayInfo& d : displays) {
    const bool known = d.pixelWidth > 0 && d.pixelHeight > 0 && d.units.Width() > 0 && d.units.Height() > 0;
    const int32_t left = static_cast<int32_t>(d.units.left * num / den);
    const int32_t top = static_cast<int32_t>(d.units.top * num / den);
    const int32_t width = known ? d.pixelWidth : static_cast<int32_t>(d.units.Width() * num / den);
    const int32_t height = known ? d.pixelHeight : static_cast<int32_t>(d.units.Height() * num / den);
    areas.push_back({d.units, {left, top, left + width, top + height}});
  }
  return areas;
}

Rect UnitsToPixels(const std::vector<DisplayArea>& displays, const Rect& units) {
  const DisplayArea* d = Holding(displays, units, false);
  return d != nullptr ? Convert(units, d->units, d->pixels) : units;
}

Rect PixelsToUnits(const std::vector<DisplayArea>& displays, const Rect& pixels) {
  const DisplayArea* d = Holding(displays, pixels, true);
  return d != nullptr ? Convert(pixels, d->pixels, d->units) : pixels;
}

}  // namespace morvel::ui
