// A union of rectangles for masks whose parts are mostly columns on a grid.
//
// Column c covers x from c * pitch to c * pitch + width, with pitch <= width <
// 2 * pitch: neighbouring columns touch and columns one apart do not, so a run
// of neighbouring columns that cross a row is one span of it. Build sweeps the
// rows top to bottom keeping the columns that cross the current band as bits,
// so a band costs a few words plus its spans, not a visit of every column, and
// the bands go straight into the region's banded form. Rows (and any other
// rectangle) are swept as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gfx/Region.h"

namespace morvel {

class GridUnion {
 public:
  // A pitch and width outside the rule above put every column with the rows.
  GridUnion(int32_t pitch, int32_t width, int32_t columns);

  // Any rectangle, normalised when inverted.
  void AddRow(const Rect& r);
  // The part of column c from top to bottom (either order); a column off the
  // grid is added as a rectangle.
  void AddColumn(int32_t c, int32_t top, int32_t bottom);

  // The union, or none when nothing was added (not even an empty part).
  std::optional<Region> Take();
  Region Build();

  // The part two unions share, swept together band by band: none when nothing
  // was added to a, a's union when nothing was added to b.
  static std::optional<Region> TakeIntersection(GridUnion& a, GridUnion& b);

 private:
  struct Event {
    int32_t y, column, delta;
  };

  // Walks the union's bands top to bottom: Next moves to the next band that
  // holds something, Spans gives its spans in order of left (neighbours may
  // overlap), and the columns crossing it are the union's bits_.
  class Sweep {
   public:
    explicit Sweep(GridUnion& u);
    bool Next(int32_t& top, int32_t& bottom);
    void Spans(std::vector<Region::Span>& spans) { u_.BandSpans(active_, spans); }
    bool HasRows() const { return !active_.empty(); }

   private:
    GridUnion& u_;
    std::vector<int32_t> count_;
    std::vector<Rect> active_;
    size_t nextEvent_ = 0, nextRow_ = 0;
    int32_t covered_ = 0;  // columns crossing the current band
    int32_t y_;
  };

  void BandSpans(const std::vector<Rect>& rows, std::vector<Region::Span>& spans);
  // The runs of the columns set in `columns` merged in order of left with rows.
  void EmitRuns(const std::vector<uint64_t>& columns, const std::vector<Rect>& rows,
                std::vector<Region::Span>& spans) const;

  int32_t pitch_, width_, columns_;
  bool added_ = false;
  std::vector<Rect> rows_;
  std::vector<Event> events_;
  std::vector<uint64_t> bits_;    // columns crossing the current band
  std::vector<uint64_t> masked_;  // the same less those under a row
};

}  // namespace morvel
