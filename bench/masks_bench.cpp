// Cost of the clip regions of the mask styles at 1920 x 1080: the effect step
// of each style (which for these styles only builds the region) over progress
// 1..99 at Step 4, as a ratio of its median to one memcpy of the frame measured
// in the same run. Times are processor time of this process; the rounds go
// through all the styles, the memcpy is timed again before each style's frames,
// and each style counts with its best round.
//
// Prints one line per style and "ratio mask-N VALUE". "--styles=A-B" limits the
// styles; "--rounds=N" repeats the frames (5 by default).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "FrameBaseline.h"
#include "platform/gfx/Bitmap.h"
#include "platform/sys/Random.h"
#include "transition/Effects.h"

namespace {

using namespace morvel;
using bench::Now;

constexpr int32_t kW = 1920, kH = 1080;

}  // namespace

int main(int argc, char** argv) {
  const auto [first, last, rounds] = bench::ParseStyleOptions(argc, argv, {1, kLastStyle, 5});
  RandSeed(1);
  Bitmap display(kW, kH), picture(kW, kH);
  bench::FrameCopy copy(kW, kH);
  std::vector<std::pair<int, bench::BestRound>> results;
  size_t boxes = 0;
  for (int style = first; style <= last; ++style) {
    if (FamilyOf(style) == StyleFamily::Mask) results.emplace_back(style, bench::BestRound{});
  }
  for (int round = 0; round < rounds; ++round) {
    for (auto& [style, best] : results) {
      const double base = copy.Best(5);
      std::vector<double> frames;
      for (int p = 1; p <= 99; p += 4) {
        const double t0 = Now();
        const EffectStepResult r = RendererEffectStep(static_cast<TShowStyle>(style), display, picture, 4, p,
                                                      [](const Rect&) {});
        frames.push_back(Now() - t0);
        if (r.clip) boxes += r.clip->RectCount();
      }
      best.Add(frames, base);
    }
  }
  std::printf("%zu boxes built\n", boxes);
  for (const auto& [style, best] : results)
    std::printf("%5d  %8.1f us  %6.3f  %s\n", style, best.median * 1e6, best.ratio, EffectTable[style - 1].Name);
  for (const auto& [style, best] : results) std::printf("ratio mask-%d %.3f\n", style, best.ratio);
  return 0;
}
