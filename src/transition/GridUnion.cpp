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
  const Rect n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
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
  SortEvents();
  std::stable_sort(rows_.begin(), rows_.end(), [](const Rect& a, const Rect& b) { return a.top < b.top; });
  std::vector<int32_t> count(static_cast<size_t>(columns_), 0);
  bits_.assign((static_cast<size_t>(columns_) + 63) / 64, 0);
  std::vector<Rect> active;
  std::vector<Region::Span> spans;
  Region::Builder out;
  constexpr int32_t kNone = std::numeric_limits<int32_t>::max();
  size_t nextEvent = 0, nextRow = 0;
  int32_t covered = 0;  // columns crossing the current band
  int32_t y = std::numeric_limits<int32_t>::min();
  while (nextEvent < events_.size() || nextRow < rows_.size() || !active.empty()) {
    if (covered == 0 && active.empty()) {
      y = std::min(nextEvent < events_.size() ? events_[nextEvent].y : kNone,
                   nextRow < rows_.size() ? rows_[nextRow].top : kNone);
    }
    for (; nextEvent < events_.size() && events_[nextEvent].y == y; ++nextEvent) {
      const Event& e = events_[nextEvent];
      const size_t c = static_cast<size_t>(e.column);
      const int32_t before = count[c];
      count[c] += e.delta;
      if ((before > 0) != (count[c] > 0)) {
        bits_[c / 64] ^= uint64_t{1} << (c % 64);
        covered += count[c] > 0 ? 1 : -1;
      }
    }
    std::erase_if(active, [y](const Rect& r) { return r.bottom <= y; });
    for (; nextRow < rows_.size() && rows_[nextRow].top == y; ++nextRow) {
      const Rect& r = rows_[nextRow];
      active.insert(std::upper_bound(active.begin(), active.end(), r,
                                     [](const Rect& a, const Rect& b) { return a.left < b.left; }),
                    r);
    }
    int32_t bottom = std::min(nextEvent < events_.size() ? events_[nextEvent].y : kNone,
                              nextRow < rows_.size() ? rows_[nextRow].top : kNone);
    for (const Rect& r : active) bottom = std::min(bottom, r.bottom);
    if (covered == 0 && active.empty()) continue;
    BandSpans(active, spans);
    out.AddBand(y, bottom, spans);
    y = bottom;
  }
  return out.Finish();
}

void GridUnion::SortEvents() {
  // The edges of a mask lie within about the frame.
  StableSortByKey(events_, [](const Event& e) { return e.y; });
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
  // Run boundaries are where a bit differs from the one before it.
  size_t k = 0;
  auto emit = [&](int64_t first, int64_t end) {
    const int64_t left = first * pitch_;
    for (; k < rows.size() && rows[k].left < left; ++k) spans.push_back({rows[k].left, rows[k].right});
    spans.push_back({static_cast<int32_t>(left), static_cast<int32_t>((end - 1) * pitch_ + width_)});
  };
  uint64_t carry = 0;
  bool inRun = false;
  int64_t start = 0;
  for (size_t w = 0; w < masked_.size(); ++w) {
    const uint64_t x = masked_[w];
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
