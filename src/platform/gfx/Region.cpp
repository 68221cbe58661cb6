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
#include <cstdlib>
#include <cstring>
#include <new>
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

namespace {

// Collects a region row by row, in order of y: touching spans of a row are
// joined and a row equal to the band above it extends that band, which gives
// pixman's canonical y-x banded form without sorting anything.
struct Span {
  int64_t lo, hi;
  friend bool operator==(const Span&, const Span&) = default;
};

class BandBuilder {
 public:
  // spans are sorted by lo and do not overlap.
  void AddRow(int64_t y, const std::vector<Span>& spans) {
    joined_.clear();
    for (const Span& s : spans) {
      const Span c{std::clamp(s.lo, kMin, kMax), std::clamp(s.hi, kMin, kMax)};
      if (c.lo >= c.hi) continue;
      if (!joined_.empty() && joined_.back().hi >= c.lo)
        joined_.back().hi = std::max(joined_.back().hi, c.hi);
      else
        joined_.push_back(c);
    }
    if (y < kMin || y >= kMax) return;
    const int32_t y32 = static_cast<int32_t>(y);
    if (joined_.empty()) return;
    if (lastCount_ == joined_.size() && lastBottom_ == y32 && SameAsLast()) {
      for (size_t k = boxes_.size() - lastCount_; k < boxes_.size(); ++k) boxes_[k].y2 = y32 + 1;
      lastBottom_ = y32 + 1;
      return;
    }
    for (const Span& s : joined_)
      boxes_.push_back({static_cast<int32_t>(s.lo), y32, static_cast<int32_t>(s.hi), y32 + 1});
    lastCount_ = joined_.size();
    lastBottom_ = y32 + 1;
  }

  Region Finish() {
    Region out;
    if (boxes_.empty()) return out;
    pixman_region32_t* r = RegionAccess::Get(out);
    pixman_box32_t extents{boxes_.front().x1, boxes_.front().y1, boxes_.front().x2, boxes_.back().y2};
    for (const pixman_box32_t& b : boxes_) {
      extents.x1 = std::min(extents.x1, b.x1);
      extents.x2 = std::max(extents.x2, b.x2);
    }
    pixman_region32_fini(r);
    if (boxes_.size() == 1) {
      pixman_region32_init_with_extents(r, &extents);
    } else {
      // The boxes are already in pixman's canonical form, so the band record is
      // filled in directly: a header followed by the boxes, released by pixman
      // with free().
      const size_t bytes = sizeof(pixman_region32_data_t) + boxes_.size() * sizeof(pixman_box32_t);
      auto* data = static_cast<pixman_region32_data_t*>(std::malloc(bytes));
      if (!data) throw std::bad_alloc();
      data->size = static_cast<long>(boxes_.size());
      data->numRects = static_cast<long>(boxes_.size());
      std::memcpy(data + 1, boxes_.data(), boxes_.size() * sizeof(pixman_box32_t));
      r->extents = extents;
      r->data = data;
    }
    MORVEL_CHECK(out.Valid());
    return out;
  }

 private:
  static constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  static constexpr int64_t kMax = std::numeric_limits<int32_t>::max();

  bool SameAsLast() const {
    const pixman_box32_t* last = boxes_.data() + (boxes_.size() - lastCount_);
    for (size_t k = 0; k < joined_.size(); ++k)
      if (last[k].x1 != joined_[k].lo || last[k].x2 != joined_[k].hi) return false;
    return true;
  }

  std::vector<pixman_box32_t> boxes_;
  std::vector<Span> joined_;
  size_t lastCount_ = 0;
  int32_t lastBottom_ = 0;
};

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
  // Beyond pixman's own check, the form must be canonical, so that equal pixel
  // sets have equal rectangle lists: no empty box, boxes of a band never touch,
  // and two bands that touch vertically never hold the same spans.
  int n = 0;
  const pixman_box32_t* b = pixman_region32_rectangles(r, &n);
  int bandStart = 0, prevBandStart = -1;
  for (int i = 0; i <= n; ++i) {
    if (i < n) {
      if (b[i].x1 >= b[i].x2 || b[i].y1 >= b[i].y2) return false;
      if (i > bandStart && b[i].y1 == b[bandStart].y1) {
        if (b[i].x1 <= b[i - 1].x2) return false;
        continue;
      }
    }
    // A band ended at i: compare it with the band before it.
    if (prevBandStart >= 0 && b[prevBandStart].y2 == b[bandStart].y1 && i - bandStart == bandStart - prevBandStart) {
      bool same = true;
      for (int k = 0; same && k < i - bandStart; ++k)
        same = b[prevBandStart + k].x1 == b[bandStart + k].x1 && b[prevBandStart + k].x2 == b[bandStart + k].x2;
      if (same) return false;
    }
    prevBandStart = bandStart;
    bandStart = i;
  }
  return true;
}

// ---- Constructors with the platform's rules -------------------------------------

Region Region::RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t ellipseWidth,
                         int32_t ellipseHeight) {
  // The platform orders the corners, then drops the last column and row, and
  // builds a plain rectangle region when either ellipse axis is under 2 pixels.
  // That rectangle is normalised again, which is why (0, 0, 0, 0) gives the
  // single pixel at (-1, -1).
  int64_t l = std::min(left, right), r = std::max(left, right);
  int64_t t = std::min(top, bottom), b = std::max(top, bottom);
  --r;
  --b;
  const int64_t ew = std::min<int64_t>(r - l, std::abs(static_cast<int64_t>(ellipseWidth)));
  const int64_t eh = std::min<int64_t>(b - t, std::abs(static_cast<int64_t>(ellipseHeight)));
  auto clamp32 = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  };
  if (ew < 2 || eh < 2) return Region(Rect{clamp32(l), clamp32(t), clamp32(r), clamp32(b)});

  // One row per ellipse line: the upper half mirrors the lower half, and the
  // middle row stretches over the straight sides. The quarter ellipse is traced
  // with an integer midpoint walk over the axes (ew - 1) and (eh - 1).
  std::vector<int64_t> rowLeft(static_cast<size_t>(eh)), rowRight(static_cast<size_t>(eh));
  const int64_t a = ew - 1, bb = eh - 1;
  const int64_t asq = 8 * a * a, bsq = 8 * bb * bb;
  int64_t dx = 4 * bb * bb * (1 - a);
  int64_t dy = 4 * a * a * (1 + (bb % 2));
  int64_t err = dx + dy + a * a * (bb % 2);
  int64_t x = 0, y = eh / 2;
  rowLeft[static_cast<size_t>(y)] = l;
  rowRight[static_cast<size_t>(y)] = r;
  while (x <= ew / 2) {
    const int64_t e2 = 2 * err;
    if (e2 >= dx) {
      ++x;
      err += dx += bsq;
    }
    if (e2 <= dy) {
      ++y;
      err += dy += asq;
      if (y < eh) {
        rowLeft[static_cast<size_t>(y)] = l + x;
        rowRight[static_cast<size_t>(y)] = r - x;
      }
    }
  }
  // For a tall, narrow ellipse the walk ends before it reaches the last row; the
  // tip rows then keep the last, narrowest span, so the shape stays closed.
  for (int64_t k = std::min(y, eh - 1) + 1; k < eh; ++k) {
    rowLeft[static_cast<size_t>(k)] = rowLeft[static_cast<size_t>(k - 1)];
    rowRight[static_cast<size_t>(k)] = rowRight[static_cast<size_t>(k - 1)];
  }
  std::vector<Rect> rects(static_cast<size_t>(eh));
  int64_t i = 0;
  for (; i < eh / 2; ++i) {
    const size_t m = static_cast<size_t>(bb - i);
    rects[static_cast<size_t>(i)] = {clamp32(rowLeft[m]), clamp32(t + i), clamp32(rowRight[m]), clamp32(t + i + 1)};
  }
  for (; i < eh; ++i) {
    const size_t k = static_cast<size_t>(i);
    rects[k] = {clamp32(rowLeft[k]), clamp32(b - eh + i), clamp32(rowRight[k]), clamp32(b - eh + i + 1)};
  }
  // The middle row reaches up to the top of the straight part.
  rects[static_cast<size_t>(eh / 2)].top = clamp32(t + eh / 2);
  return FromRects(rects);
}

Region Region::Polygon(std::span<const Point> points) {
  // Scan conversion samples each row at its integer y and each edge at the first
  // integer x on or right of it: rows run from the top vertex (included) to the
  // bottom vertex (excluded), spans from ceil(left edge) to ceil(right edge).
  // Spans are where the winding number is not zero.
  const size_t n = points.size();
  if (n < 2) return Region();

  // Each edge steps down one row at a time keeping x = x0 + ceil(k * dx / dy)
  // as a quotient and remainder, so no row needs a division.
  struct Edge {
    int64_t yTop, yEnd;  // rows yTop .. yEnd - 1
    int64_t x;           // ceil of the edge's x on the current row
    int64_t rem;         // x * dy - exact numerator, 0 <= rem < dy
    int64_t stepQ, stepR, dy;
    int dir;
  };
  std::vector<Edge> edges;
  edges.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    const Point& p = points[k];
    const Point& q = points[(k + 1) % n];
    if (p.y == q.y) continue;
    const bool down = p.y < q.y;
    const Point& top = down ? p : q;
    const Point& bottom = down ? q : p;
    const int64_t dy = static_cast<int64_t>(bottom.y) - top.y;
    const int64_t dx = static_cast<int64_t>(bottom.x) - top.x;
    int64_t stepQ = dx / dy, stepR = dx % dy;
    if (stepR < 0) {
      stepR += dy;
      --stepQ;
    }
    edges.push_back({top.y, bottom.y, top.x, 0, stepQ, stepR, dy, down ? 1 : -1});
  }
  if (edges.empty()) return Region();
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.yTop < b.yTop; });

  BandBuilder bands;
  std::vector<Edge*> active;
  struct Crossing {
    int64_t x;
    int dir;
  };
  std::vector<Crossing> xs;
  std::vector<Span> spans;
  size_t next = 0;
  int64_t y = edges.front().yTop;
  while (next < edges.size() || !active.empty()) {
    if (active.empty() && next < edges.size()) y = std::max(y, edges[next].yTop);
    while (next < edges.size() && edges[next].yTop <= y) active.push_back(&edges[next++]);
    xs.clear();
    for (const Edge* e : active) xs.push_back({e->x, e->dir});
    std::sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    spans.clear();
    int winding = 0;
    int64_t start = 0;
    for (const Crossing& c : xs) {
      const int before = winding;
      winding += c.dir;
      if (before == 0 && winding != 0) start = c.x;
      if (before != 0 && winding == 0 && c.x > start) spans.push_back({start, c.x});
    }
    bands.AddRow(y, spans);
    // Step to the next row and drop the edges that end there.
    ++y;
    size_t keep = 0;
    for (Edge* e : active) {
      if (e->yEnd <= y) continue;
      e->x += e->stepQ;
      e->rem -= e->stepR;
      if (e->rem < 0) {
        e->rem += e->dy;
        ++e->x;
      }
      active[keep++] = e;
    }
    active.resize(keep);
  }
  return bands.Finish();
}

}  // namespace morvel
