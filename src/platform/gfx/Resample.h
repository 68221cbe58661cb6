// The smooth resample of a photograph into the size it is shown at, for a
// picture that arrives row by row from its decoder: only the few source rows
// that the output row being made needs are held, never the whole source.
// ResampleSmooth (Draw.h) is the same resample over a whole bitmap and gives the
// same pixels.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Types.h"

namespace morvel {

class RowResampler {
 public:
  // Source and target sizes, both at least 1 x 1.
  RowResampler(Size source, Size target);

  // The next source row, top to bottom: source.width pixels, blue, green, red.
  void Push(const uint8_t* row);
  // Pushes one row of a single colour (the uncovered parts of a picture).
  void PushSolid(Color c);
  // True once every source row has been pushed.
  bool Complete() const { return next_ == source_.height; }
  // The resampled picture; every row must have been pushed.
  Bitmap Take();

 private:
  // The weights of one output index along an axis: source indices
  // first..first + weights.size() - 1.
  struct Taps {
    int32_t first = 0;
    std::vector<float> weights;
  };
  static std::vector<Taps> AxisTaps(int32_t srcLen, int32_t dstLen);
  // An output row whose source rows are still arriving: the weighted sum of
  // those that have, one float per value of a source row.
  struct Pending {
    int32_t y;
    std::vector<float> sum;
  };
  void Finish(const Pending& p);

  Size source_;
  Size target_;
  std::vector<Taps> xTaps_;
  std::vector<Taps> yTaps_;
  std::deque<Pending> pending_;
  std::vector<std::vector<float>> spare_;  // sums of finished rows, for reuse
  std::vector<uint8_t> solidRow_;
  int32_t next_ = 0;    // the next source row
  int32_t opened_ = 0;  // output rows opened so far
  Bitmap out_;
};

}  // namespace morvel
