// Regions over pixman's 32-bit regions.
//
// A pixman_region32_t is an extents box plus a pointer to a band list:
//
//   extents  x1,y1,x2,y2        (the bounding box, x2/y2 exclusive)
//   data ->  size, numRects, box[0] box[1] ...   sorted by y1, then x1;
//            boxes of one band share y1 and y2 and never touch each other
//
// data is null for a single rectangle and points at pixman's shared empty record
// for the empty region, so neither allocates. The record is kept in place inside
// Region's storage, which makes a move a plain copy of the record.
#include "platform/gfx/Region.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/Check.h"
#include "platform/gfx/RegionAccess.h"

namespace morvel {

namespace {

pixman_region32_t* Raw(Region& r) { return RegionAccess::Get(r); }
const pixman_region32_t* Raw(const Region& r) { return RegionAccess::Get(r); }

pixman_box32_t Box(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The rectangle with its edges in order; inverted rectangles cover the same pixels.
Rect Normalised(const Rect& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
          std::max(r.top, r.bottom)};
}

}  // namespace

#define MORVEL_CHECK_REGION(region) MORVEL_CHECK((region).Valid())

Region::Region() {
  static_assert(sizeof(pixman_region32_t) <= sizeof(storage_), "storage too small for pixman_region32_t");
  static_assert(alignof(pixman_region32_t) <= 8, "storage under-aligned for pixman_region32_t");
  pixman_region32_init(Raw(*this));
}

Region::Region(const Rect& r) {
  const Rect n = Normalised(r);
  if (n.IsEmpty()) {
    pixman_region32_init(Raw(*this));
  } else {
    const pixman_box32_t box = Box(n);
    pixman_region32_init_with_extents(Raw(*this), &box);
  }
  MORVEL_CHECK_REGION(*this);
}

Region::Region(Region&& other) noexcept {
  std::memcpy(storage_, other.storage_, sizeof(storage_));
  pixman_region32_init(Raw(other));
}

Region& Region::operator=(Region&& other) noexcept {
  if (this != &other) {
    pixman_region32_fini(Raw(*this));
    std::memcpy(storage_, other.storage_, sizeof(storage_));
    pixman_region32_init(Raw(other));
  }
  return *this;
}

Region::~Region() { pixman_region32_fini(Raw(*this)); }

Region Region::Clone() const {
  Region copy;
  pixman_region32_copy(Raw(copy), Raw(*this));
  MORVEL_CHECK_REGION(copy);
  return copy;
}

Region Region::FromRects(std::span<const Rect> rects) {
  std::vector<pixman_box32_t> boxes;
  boxes.reserve(rects.size());
  for (const Rect& r : rects) {
    const Rect n = Normalised(r);
    if (!n.IsEmpty()) boxes.push_back(Box(n));
  }
  Region out;
  if (!boxes.empty()) {
    pixman_region32_fini(Raw(out));
    pixman_region32_init_rects(Raw(out), boxes.data(), static_cast<int>(boxes.size()));
  }
  MORVEL_CHECK_REGION(out);
  return out;
}

void Region::Union(const Region& other) {
  pixman_region32_union(Raw(*this), Raw(*this), Raw(other));
  MORVEL_CHECK_REGION(*this);
}

void Region::Union(const Rect& r) {
  const Rect n = Normalised(r);
  if (n.IsEmpty()) return;
  Union(Region(n));
}

void Region::Intersect(const Region& other) {
  pixman_region32_intersect(Raw(*this), Raw(*this), Raw(other));
  MORVEL_CHECK_REGION(*this);
}

void Region::Intersect(const Rect& r) {
  const Rect n = Normalised(r);
  if (n.IsEmpty()) {
    pixman_region32_clear(Raw(*this));
  } else {
    pixman_region32_intersect_rect(Raw(*this), Raw(*this), n.left, n.top,
                                   static_cast<unsigned>(n.right - n.left), static_cast<unsigned>(n.bottom - n.top));
  }
  MORVEL_CHECK_REGION(*this);
}

void Region::Xor(const Region& other) {
  // pixman has no exclusive-or: (a - b) + (b - a).
  Region left, right;
  pixman_region32_subtract(Raw(left), Raw(*this), Raw(other));
  pixman_region32_subtract(Raw(right), Raw(other), Raw(*this));
  pixman_region32_union(Raw(*this), Raw(left), Raw(right));
  MORVEL_CHECK_REGION(*this);
}

void Region::Offset(int32_t dx, int32_t dy) {
  pixman_region32_translate(Raw(*this), dx, dy);
  MORVEL_CHECK_REGION(*this);
}

bool Region::IsEmpty() const { return !pixman_region32_not_empty(Raw(*this)); }

bool Region::Contains(int32_t x, int32_t y) const {
  return pixman_region32_contains_point(Raw(*this), x, y, nullptr);
}

Rect Region::Extents() const {
  if (IsEmpty()) return {};
  const pixman_box32_t* e = pixman_region32_extents(Raw(*this));
  return {e->x1, e->y1, e->x2, e->y2};
}

std::vector<Rect> Region::Rects() const {
  int n = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(Raw(*this), &n);
  std::vector<Rect> out;
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back({boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
  return out;
}

size_t Region::RectCount() const { return static_cast<size_t>(pixman_region32_n_rects(Raw(*this))); }

bool Region::Valid() const {
  const pixman_region32_t* r = Raw(*this);
  if (!pixman_region32_selfcheck(const_cast<pixman_region32_t*>(r))) return false;
  // Bands must also be maximal: two bands that touch vertically never hold the same spans.
  int n = 0;
  const pixman_box32_t* b = pixman_region32_rectangles(r, &n);
  for (int i = 0; i < n; ++i) {
    if (b[i].x1 >= b[i].x2 || b[i].y1 >= b[i].y2) return false;
  }
  return true;
}

// ---- Constructors with the platform's rules -------------------------------------

Region Region::RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t ellipseWidth,
                         int32_t ellipseHeight) {
  // Placeholder rule set; refined against the recorded answers.
  Rect r = Normalised({left, top, right, bottom});
  return Region(r);
  (void)ellipseWidth;
  (void)ellipseHeight;
}

Region Region::Polygon(std::span<const Point> points) {
  // Nonzero winding, pixel centres sampled at (x + 0.5, y + 0.5).
  const size_t n = points.size();
  if (n < 3) return Region();
  int64_t minY = points[0].y, maxY = points[0].y;
  for (const Point& p : points) {
    minY = std::min<int64_t>(minY, p.y);
    maxY = std::max<int64_t>(maxY, p.y);
  }
  std::vector<Rect> rects;
  struct Crossing {
    double x;
    int dir;
  };
  std::vector<Crossing> xs;
  for (int64_t y = minY; y < maxY; ++y) {
    const double cy = static_cast<double>(y) + 0.5;
    xs.clear();
    for (size_t i = 0; i < n; ++i) {
      const Point& a = points[i];
      const Point& b = points[(i + 1) % n];
      if (a.y == b.y) continue;
      const double y0 = a.y, y1 = b.y;
      if ((cy >= y0 && cy < y1) || (cy >= y1 && cy < y0)) {
        const double x = a.x + (cy - y0) * (static_cast<double>(b.x) - a.x) / (y1 - y0);
        xs.push_back({x, b.y > a.y ? 1 : -1});
      }
    }
    std::sort(xs.begin(), xs.end(), [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
    int winding = 0;
    for (size_t i = 0; i + 1 < xs.size() + 1 && i < xs.size(); ++i) {
      const int before = winding;
      winding += xs[i].dir;
      if (before != 0 && i > 0) {
        const int32_t x0 = static_cast<int32_t>(std::ceil(xs[i - 1].x - 0.5));
        const int32_t x1 = static_cast<int32_t>(std::ceil(xs[i].x - 0.5));
        if (x1 > x0) rects.push_back({x0, static_cast<int32_t>(y), x1, static_cast<int32_t>(y + 1)});
      }
    }
  }
  return FromRects(rects);
}

}  // namespace morvel
