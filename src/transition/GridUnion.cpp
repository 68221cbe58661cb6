// The union of rows and grid columns, swept band by band.
#include "transition/GridUnion.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "platform/SortByKey.h"

namespace morvel {

GridUnion::GridUnion(int32_t pitch, int32_t width, int32_t columns)
    : pitch_(pitch), width_(width), columns_(pitch > 0 && pitch <= width && width < 2 * pitch ? std::max(columns, 0) : 0) {}

void GridUnion::AddRow(const Rect& r) {
  added_ = true;
  const Rect n = r.Normalised();
  if (!n.IsEmpty()) rows_.push_back(n);
}

void GridUnion::AddColumn(int32_t c, int32_t top, int32_t bottom) {
  added_ = true;
  if (c < 0 || c >= columns_) {
    // Off the grid: an ordinary rectangle.
    const int64_t left = static_cast<int64_t>(c) * pitch_;
    AddRow({static_cast<int32_t>(left), top, static_cast<int32_t>(left + width_), bottom});
    return;
  }
  if (top > bottom) std::swap(top, bottom);
  if (top == bottom) return;
  events_.push_back({top, c, 1});
  events_.push_back({bottom, c, -1});
}

std::optional<Region> GridUnion::Take() {
  if (!added_) return std::nullopt;
  return Build();
}

Region GridUnion::Build() {
  // Rows alone (the masks without columns) come band by band already.
  if (events_.empty()) return Region::FromRects(rows_);
  Sweep sweep(*this);
  Region::Builder out;
  std::vector<Region::Span> spans;
  int32_t top, bottom;
  while (sweep.Next(top, bottom)) {
    sweep.Spans(spans);
    out.AddBand(top, bottom, spans);
  }
  return out.Finish();
}

namespace {

// Spans in order of left with overlapping and touching ones joined.
void JoinSpans(std::vector<Region::Span>& spans) {
  size_t n = 0;
  for (const Region::Span& s : spans) {
    if (s.left >= s.right) continue;
    if (n > 0 && s.left <= spans[n - 1].right)
      spans[n - 1].right = std::max(spans[n - 1].right, s.right);
    else
      spans[n++] = s;
  }
  spans.resize(n);
}

}  // namespace

std::optional<Region> GridUnion::TakeIntersection(GridUnion& a, GridUnion& b) {
  // A union shares all of itself with itself; two sweeps of one union would
  // also share its column bits.
  if (!a.added_ || !b.added_ || &a == &b) return a.Take();
  // On one grid of columns that only touch, a pixel under a column of each
  // union is under the same column of both.
  const bool sameGrid = a.pitch_ == b.pitch_ && a.width_ == a.pitch_ && b.width_ == b.pitch_ && a.columns_ == b.columns_;
  Sweep sweepA(a), sweepB(b);
  Region::Builder out;
  std::vector<Region::Span> spansA, spansB, shared;
  std::vector<uint64_t> both(a.bits_.size());
  bool readA = false, readB = false;  // spansA and spansB hold the current bands' spans
  int32_t topA, bottomA, topB, bottomB;
  bool hasA = sweepA.Next(topA, bottomA), hasB = sweepB.Next(topB, bottomB);
  while (hasA && hasB) {
    const int32_t top = std::max(topA, topB), bottom = std::min(bottomA, bottomB);
    if (top < bottom) {
      shared.clear();
      if (sameGrid && !sweepA.HasRows() && !sweepB.HasRows()) {
        // Columns alone on both sides: the shared ones are the common bits.
        for (size_t k = 0; k < both.size(); ++k) both[k] = a.bits_[k] & b.bits_[k];
        a.EmitRuns(both, {}, shared);
      } else {
        if (!readA) {
          sweepA.Spans(spansA);
          JoinSpans(spansA);
          readA = true;
        }
        if (!readB) {
          sweepB.Spans(spansB);
          JoinSpans(spansB);
          readB = true;
        }
        // Two ordered lists without overlaps: one pass over both finds what they share.
        for (size_t i = 0, j = 0; i < spansA.size() && j < spansB.size();) {
          const int32_t l = std::max(spansA[i].left, spansB[j].left);
          const int32_t r = std::min(spansA[i].right, spansB[j].right);
          if (l < r) shared.push_back({l, r});
          if (spansA[i].right <= spansB[j].right)
            ++i;
          else
            ++j;
        }
      }
      out.AddBand(top, bottom, shared);
    }
    // The band that ends first has met every band of the other it overlaps.
    const bool nextA = bottomA <= bottomB, nextB = bottomB <= bottomA;
    if (nextA) {
      hasA = sweepA.Next(topA, bottomA);
      readA = false;
    }
    if (nextB) {
      hasB = sweepB.Next(topB, bottomB);
      readB = false;
    }
  }
  return out.Finish();
}

GridUnion::Sweep::Sweep(GridUnion& u)
    : u_(u), count_(static_cast<size_t>(u.columns_), 0), y_(std::numeric_limits<int32_t>::min()) {
  // The edges of a mask lie within about the frame.
  StableSortByKey(u.events_, [](const Event& e) { return e.y; });
  std::stable_sort(u.rows_.begin(), u.rows_.end(), [](const Rect& a, const Rect& b) { return a.top < b.top; });
  u.bits_.assign((static_cast<size_t>(u.columns_) + 63) / 64, 0);
}

bool GridUnion::Sweep::Next(int32_t& top, int32_t& bottom) {
  constexpr int32_t kNone = std::numeric_limits<int32_t>::max();
  const std::vector<Event>& events = u_.events_;
  const std::vector<Rect>& rows = u_.rows_;
  while (nextEvent_ < events.size() || nextRow_ < rows.size() || !active_.empty()) {
    if (covered_ == 0 && active_.empty()) {
      y_ = std::min(nextEvent_ < events.size() ? events[nextEvent_].y : kNone,
                    nextRow_ < rows.size() ? rows[nextRow_].top : kNone);
    }
    for (; nextEvent_ < events.size() && events[nextEvent_].y == y_; ++nextEvent_) {
      const Event& e = events[nextEvent_];
      const size_t c = static_cast<size_t>(e.column);
      const int32_t before = count_[c];
      count_[c] += e.delta;
      if ((before > 0) != (count_[c] > 0)) {
        u_.bits_[c / 64] ^= uint64_t{1} << (c % 64);
        covered_ += count_[c] > 0 ? 1 : -1;
      }
    }
    const int32_t y = y_;
    std::erase_if(active_, [y](const Rect& r) { return r.bottom <= y; });
    for (; nextRow_ < rows.size() && rows[nextRow_].top == y; ++nextRow_) {
      const Rect& r = rows[nextRow_];
      active_.insert(std::upper_bound(active_.begin(), active_.end(), r,
                                      [](const Rect& a, const Rect& b) { return a.left < b.left; }),
                     r);
    }
    int32_t end = std::min(nextEvent_ < events.size() ? events[nextEvent_].y : kNone,
                           nextRow_ < rows.size() ? rows[nextRow_].top : kNone);
    for (const Rect& r : active_) end = std::min(end, r.bottom);
    if (covered_ == 0 && active_.empty()) continue;
    top = y;
    bottom = y_ = end;
    return true;
  }
  return false;
}

// The spans of the current band: the runs of columns that cross it and the
// rows, in order of left (the region builder joins what overlaps). A column
// that lies wholly inside a row adds nothing and is masked out first, so a
// band under a long row costs a few words, not a visit of every column.
void GridUnion::BandSpans(const std::vector<Rect>& rows, std::vector<Region::Span>& spans) {
  spans.clear();
  masked_.assign(bits_.begin(), bits_.end());
  const int64_t n = columns_;
  for (const Rect& r : rows) {
    // Columns c with left >= r.left and right <= r.right.
    const int64_t lo = std::max<int64_t>(0, r.left <= 0 ? 0 : (static_cast<int64_t>(r.left) + pitch_ - 1) / pitch_);
    const int64_t reach = static_cast<int64_t>(r.right) - width_;
    if (reach < 0) continue;
    const int64_t hi = std::min<int64_t>(n - 1, reach / pitch_);
    for (int64_t c = lo; c <= hi;) {
      const int64_t word = c / 64, last = std::min<int64_t>(hi, word * 64 + 63);
      const int bits = static_cast<int>(last - c + 1);
      const uint64_t mask = (bits == 64 ? ~uint64_t{0} : ((uint64_t{1} << bits) - 1)) << (c % 64);
      masked_[static_cast<size_t>(word)] &= ~mask;
      c = last + 1;
    }
  }
  EmitRuns(masked_, rows, spans);
}

void GridUnion::EmitRuns(const std::vector<uint64_t>& columns, const std::vector<Rect>& rows,
                         std::vector<Region::Span>& spans) const {
  // Run boundaries are where a bit differs from the one before it.
  const int64_t n = columns_;
  size_t k = 0;
  auto emit = [&](int64_t first, int64_t end) {
    const int64_t left = first * pitch_;
    for (; k < rows.size() && rows[k].left < left; ++k) spans.push_back({rows[k].left, rows[k].right});
    spans.push_back({static_cast<int32_t>(left), static_cast<int32_t>((end - 1) * pitch_ + width_)});
  };
  uint64_t carry = 0;
  bool inRun = false;
  int64_t start = 0;
  for (size_t w = 0; w < columns.size(); ++w) {
    const uint64_t x = columns[w];
    uint64_t edges = x ^ ((x << 1) | carry);
    carry = x >> 63;
    while (edges != 0) {
      const int64_t at = static_cast<int64_t>(w * 64) + std::countr_zero(edges);
      edges &= edges - 1;
      if (inRun) emit(start, at);
      else start = at;
      inRun = !inRun;
    }
  }
  if (inRun) emit(start, n);
  for (; k < rows.size(); ++k) spans.push_back({rows[k].left, rows[k].right});
}

}  // namespace morvel
