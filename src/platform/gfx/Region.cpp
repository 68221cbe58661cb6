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
//
// The builders here (FromRects, Polygon, RoundRect, Region::Builder) produce the
// bands already in this canonical form, top to bottom, and write them straight
// into a band record allocated with malloc, as pixman allocates its own: pixman
// then owns it and frees it. Nothing is validated or sorted by pixman.
#include "platform/gfx/Region.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <limits>

#include "platform/Check.h"
#include "platform/SortByKey.h"
#include "platform/gfx/RegionAccess.h"

namespace morvel {

namespace {

pixman_region32_t* Raw(Region& r) { return RegionAccess::Get(r); }
const pixman_region32_t* Raw(const Region& r) { return RegionAccess::Get(r); }

pixman_box32_t Box(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Whether normalised, non-empty rectangles come band by band: the rectangles
// of a band share top and bottom and come in order of left, and each band lies
// below the one before it.
bool Banded(const std::vector<Rect>& rects) {
  for (size_t k = 1; k < rects.size(); ++k) {
    const Rect& p = rects[k - 1];
    const Rect& r = rects[k];
    if (r.top >= p.bottom) continue;
    if (r.top != p.top || r.bottom != p.bottom || r.left < p.left) return false;
  }
  return true;
}

}  // namespace

#define MORVEL_CHECK_REGION(region) MORVEL_CHECK((region).Valid())

Region::Region() {
  static_assert(sizeof(pixman_region32_t) <= sizeof(storage_), "storage too small for pixman_region32_t");
  static_assert(alignof(pixman_region32_t) <= 8, "storage under-aligned for pixman_region32_t");
  pixman_region32_init(Raw(*this));
}

Region::Region(const Rect& r) {
  const Rect n = r.Normalised();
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
  std::vector<Rect> sorted;
  sorted.reserve(rects.size());
  for (const Rect& r : rects) {
    const Rect n = r.Normalised();
    if (n.IsEmpty()) continue;
    sorted.push_back(n);
  }
  if (sorted.empty()) return Region();
  if (sorted.size() == 1) return Region(sorted.front());
  if (Banded(sorted)) {
    // Already band by band (a round rectangle, one polygon): no sweep needed.
    Builder out;
    std::vector<Span> spans;
    for (size_t k = 0; k < sorted.size();) {
      const Rect& first = sorted[k];
      spans.clear();
      for (; k < sorted.size() && sorted[k].top == first.top && sorted[k].bottom == first.bottom; ++k)
        spans.push_back({sorted[k].left, sorted[k].right});
      out.AddBand(first.top, first.bottom, spans);
    }
    return out.Finish();
  }
  // The builders mostly give the rectangles of one top in order of left
  // already, which the stable sort by top keeps.
  auto byLeft = [](const Rect& a, const Rect& b) { return a.left < b.left; };
  StableSortByKey(sorted, [](const Rect& r) { return r.top; });
  for (auto first = sorted.begin(); first != sorted.end();) {
    auto last = first + 1;
    while (last != sorted.end() && last->top == first->top) ++last;
    if (!std::is_sorted(first, last, byLeft)) std::sort(first, last, byLeft);
    first = last;
  }

  // Sweep down the edges. Between two consecutive tops or bottoms the set of
  // rectangles crossing a row does not change: that stretch is one band, and
  // its spans are the active rectangles, kept in order of left, joined.
  std::vector<Rect> active, merged;
  std::vector<Span> spans;
  Builder out;
  const size_t n = sorted.size();
  size_t next = 0;
  int32_t y = sorted.front().top;
  while (next < n || !active.empty()) {
    if (active.empty()) y = sorted[next].top;
    size_t end = next;
    while (end < n && sorted[end].top == y) ++end;
    if (end > next && active.empty()) {
      active.assign(sorted.begin() + static_cast<ptrdiff_t>(next), sorted.begin() + static_cast<ptrdiff_t>(end));
      next = end;
    } else if (end > next) {
      merged.resize(active.size() + (end - next));
      std::merge(active.begin(), active.end(), sorted.begin() + static_cast<ptrdiff_t>(next),
                 sorted.begin() + static_cast<ptrdiff_t>(end), merged.begin(), byLeft);
      active.swap(merged);
      next = end;
    }
    int32_t bottom = std::numeric_limits<int32_t>::max();
    spans.clear();
    for (const Rect& r : active) {
      bottom = std::min(bottom, r.bottom);
      if (!spans.empty() && r.left <= spans.back().right)
        spans.back().right = std::max(spans.back().right, r.right);
      else
        spans.push_back({r.left, r.right});
    }
    const int32_t activeBottom = bottom;
    if (next < n) bottom = std::min(bottom, sorted[next].top);
    out.AddBand(y, bottom, spans);
    if (activeBottom == bottom)
      std::erase_if(active, [bottom](const Rect& r) { return r.bottom == bottom; });
    y = bottom;
  }
  Region region = out.Finish();
  MORVEL_CHECK_REGION(region);
  return region;
}

// ---- Building band by band ------------------------------------------------------

Region::Builder::~Builder() { std::free(data_); }

void Region::Builder::Reserve(size_t more) {
  if (count_ + more <= capacity_) return;
  const size_t capacity = std::max({capacity_ * 2, count_ + more, size_t{64}});
  void* grown = std::realloc(data_, sizeof(pixman_region32_data_t) + capacity * sizeof(pixman_box32_t));
  if (!grown) throw std::bad_alloc();
  data_ = grown;
  capacity_ = capacity;
}

void Region::Builder::FallBack() {
  const auto* boxes = reinterpret_cast<const pixman_box32_t*>(static_cast<pixman_region32_data_t*>(data_) + 1);
  for (size_t k = 0; k < count_; ++k) unordered_.push_back({boxes[k].x1, boxes[k].y1, boxes[k].x2, boxes[k].y2});
  count_ = bandStart_ = 0;
  ordered_ = false;
}

void Region::Builder::AddBand(int32_t top, int32_t bottom, std::span<const Span> spans) {
  if (top > bottom) std::swap(top, bottom);
  if (top == bottom || spans.empty()) return;
  if (ordered_ && count_ > 0 && top < lastBottom_) FallBack();
  if (!ordered_) {
    for (const Span& s : spans) unordered_.push_back({s.left, top, s.right, bottom});
    return;
  }
  Reserve(spans.size());
  pixman_box32_t* const boxes = reinterpret_cast<pixman_box32_t*>(static_cast<pixman_region32_data_t*>(data_) + 1);
  const size_t start = count_;
  size_t end = start;
  int32_t prevLeft = std::numeric_limits<int32_t>::min();
  for (const Span& s : spans) {
    const int32_t l = std::min(s.left, s.right), r = std::max(s.left, s.right);
    if (l == r) continue;
    if (l < prevLeft) {
      // Spans out of order: this band and everything after it go the slow way.
      FallBack();
      for (const Span& u : spans) unordered_.push_back({u.left, top, u.right, bottom});
      return;
    }
    prevLeft = l;
    if (end > start && l <= boxes[end - 1].x2)
      boxes[end - 1].x2 = std::max(boxes[end - 1].x2, r);
    else
      boxes[end++] = {l, top, r, bottom};
  }
  if (end == start) return;
  const size_t n = end - start;
  minLeft_ = start == 0 ? boxes[start].x1 : std::min(minLeft_, boxes[start].x1);
  maxRight_ = start == 0 ? boxes[end - 1].x2 : std::max(maxRight_, boxes[end - 1].x2);
  // A band right below an equal one extends it instead.
  bool same = start > 0 && lastBottom_ == top && start - bandStart_ == n;
  for (size_t k = 0; same && k < n; ++k)
    same = boxes[bandStart_ + k].x1 == boxes[start + k].x1 && boxes[bandStart_ + k].x2 == boxes[start + k].x2;
  if (same) {
    for (size_t k = bandStart_; k < start; ++k) boxes[k].y2 = bottom;
  } else {
    bandStart_ = start;
    count_ = end;
  }
  lastBottom_ = bottom;
}

Region Region::Builder::Finish() {
  Region out;
  if (!ordered_) {
    std::vector<Rect> rects = std::move(unordered_);
    unordered_.clear();
    count_ = bandStart_ = 0;
    ordered_ = true;
    return FromRects(rects);
  }
  auto* data = static_cast<pixman_region32_data_t*>(data_);
  auto* boxes = reinterpret_cast<pixman_box32_t*>(data + 1);
  pixman_region32_t* r = Raw(out);
  if (count_ == 1) {
    pixman_region32_fini(r);
    pixman_region32_init_with_extents(r, boxes);
  } else if (count_ > 1) {
    // The boxes are already in pixman's canonical form, so the band record is
    // handed over as it is; pixman releases it with free().
    pixman_region32_fini(r);
    data->size = static_cast<long>(capacity_);
    data->numRects = static_cast<long>(count_);
    r->extents = {minLeft_, boxes[0].y1, maxRight_, boxes[count_ - 1].y2};
    r->data = data;
    data_ = nullptr;
    capacity_ = 0;
  }
  count_ = bandStart_ = 0;
  MORVEL_CHECK_REGION(out);
  return out;
}

void Region::Union(const Region& other) {
  pixman_region32_union(Raw(*this), Raw(*this), Raw(other));
  MORVEL_CHECK_REGION(*this);
}

void Region::Union(const Rect& r) {
  const Rect n = r.Normalised();
  if (n.IsEmpty()) return;
  Union(Region(n));
}

void Region::Intersect(const Region& other) {
  pixman_region32_intersect(Raw(*this), Raw(*this), Raw(other));
  MORVEL_CHECK_REGION(*this);
}

void Region::Intersect(const Rect& r) {
  const Rect n = r.Normalised();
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

  Builder bands;
  std::vector<Edge*> active;
  struct Crossing {
    int64_t x;
    int dir;
  };
  std::vector<Crossing> xs;
  // Edges may run far beyond 32 bits' reach: spans are clipped to it.
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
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
      if (before != 0 && winding == 0 && c.x > start) {
        const int64_t lo = std::clamp(start, kMin, kMax), hi = std::clamp(c.x, kMin, kMax);
        if (lo < hi) spans.push_back({static_cast<int32_t>(lo), static_cast<int32_t>(hi)});
      }
    }
    if (y >= kMin && y < kMax) bands.AddBand(static_cast<int32_t>(y), static_cast<int32_t>(y + 1), spans);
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
