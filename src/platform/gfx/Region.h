// A region: a set of pixels made of y-x banded rectangles, with the set algebra
// of the platform's regions. The bands live in a pixman 32-bit region, kept in
// place inside this object, so an empty or one-rectangle region allocates nothing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/gfx/Types.h"

namespace morvel {

class Region {
 public:
  // The empty region.
  Region();
  // CreateRectRgn: the rectangle, normalised when inverted; an empty one gives the empty region.
  explicit Region(const Rect& r);
  Region(Region&& other) noexcept;
  Region& operator=(Region&& other) noexcept;
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
  ~Region();

  Region Clone() const;

  // CreateRoundRectRgn(left, top, right, bottom, ellipseWidth, ellipseHeight).
  static Region RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                          int32_t ellipseWidth, int32_t ellipseHeight);
  // CreatePolygonRgn(points, n, WINDING).
  static Region Polygon(std::span<const Point> points);
  // The union of many rectangles, built in one pass (not one CombineRgn per
  // rectangle): a sweep down the rectangles' top and bottom edges. Rectangles
  // given in order of top, then left, are not sorted again.
  static Region FromRects(std::span<const Rect> rects);

  // One span [left, right) of a band.
  struct Span {
    int32_t left = 0;
    int32_t right = 0;
    friend bool operator==(const Span&, const Span&) = default;
  };

  // Builds a region band by band, top to bottom, straight into the banded form
  // with no sorting: the spans of a band are joined where they overlap or touch,
  // and a band equal to the one just above it extends that one. AddBand(top,
  // bottom, spans) adds the rectangles (span.left, top, span.right, bottom),
  // normalised like any rectangle. That is cheap while bands come in order
  // (top at or below the previous band's bottom) with their spans in order of
  // left; anything else is still right, only sorted once more at the end.
  class Builder {
   public:
    Builder() = default;
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;
    ~Builder();

    void AddBand(int32_t top, int32_t bottom, std::span<const Span> spans);
    // The region of every band added; the builder is empty again afterwards.
    Region Finish();

   private:
    void Reserve(size_t more);
    void FallBack();

    void* data_ = nullptr;   // pixman's band record: header, then the boxes
    size_t capacity_ = 0;    // boxes the record holds
    size_t count_ = 0;       // boxes written
    size_t bandStart_ = 0;   // first box of the last band
    int32_t lastBottom_ = 0;
    int32_t minLeft_ = 0, maxRight_ = 0;
    bool ordered_ = true;    // false: collect rectangles and sort them at the end
    std::vector<Rect> unordered_;
  };

  // CombineRgn with RGN_OR, RGN_AND and RGN_XOR, into this region.
  void Union(const Region& other);
  void Union(const Rect& r);
  void Intersect(const Region& other);
  void Intersect(const Rect& r);
  void Xor(const Region& other);
  void Offset(int32_t dx, int32_t dy);

  bool IsEmpty() const;
  bool Contains(int32_t x, int32_t y) const;
  Rect Extents() const;
  // The y-x banded rectangles, top to bottom, left to right.
  std::vector<Rect> Rects() const;
  size_t RectCount() const;

  // Debug builds check the band invariants after every operation.
  bool Valid() const;

 private:
  friend struct RegionAccess;
  // Storage for a pixman_region32_t: an extents box and a data pointer.
  alignas(8) unsigned char storage_[24];
};

}  // namespace morvel
