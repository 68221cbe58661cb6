// Cost of the clip regions of the mask styles at 1920 x 1080: the effect step
// of each style (which for these styles only builds the region) over progress
// 1..99 at Step 4, as a ratio of its median to one memcpy of the frame measured
// in the same run. Times are processor time of this process; each frame counts
// with the best of its rounds, and the memcpy is timed the same way.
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
using bench::Median;
using bench::Now;

constexpr int32_t kW = 1920, kH = 1080;

bool IsMaskStyle(int style) { return (style >= 58 && style <= 117) || (style >= 123 && style <= 127); }

}  // namespace

int main(int argc, char** argv) {
  int first = 58, last = 127, rounds = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::sscanf(argv[i], "--rounds=%d", &rounds) == 1) rounds = std::max(rounds, 1);
    if (std::strncmp(argv[i], "--styles=", 9) == 0 && std::sscanf(argv[i] + 9, "%d-%d", &first, &last) < 2) {
      last = first;
    }
  }
  RandSeed(1);
  Bitmap display(kW, kH), picture(kW, kH);
  const double before = bench::FrameMemcpyTime(kW, kH);
  std::vector<std::pair<int, double>> medians;
  size_t boxes = 0;
  for (int style = std::max(first, 58); style <= std::min(last, 127); ++style) {
    if (!IsMaskStyle(style)) continue;
    std::vector<double> best;
    for (int round = 0; round < rounds; ++round) {
      std::vector<double> frames;
      for (int p = 1; p <= 99; p += 4) {
        const double t0 = Now();
        const EffectStepResult r = RendererEffectStep(static_cast<TShowStyle>(style), display, picture, 4, p,
                                                      [](const Rect&) {});
        frames.push_back(Now() - t0);
        if (r.clip) boxes += r.clip->RectCount();
      }
      bench::KeepBest(best, frames);
    }
    medians.emplace_back(style, Median(best));
  }
  const double base = std::min(before, bench::FrameMemcpyTime(kW, kH));
  std::printf("memcpy of the %d x %d frame: %.1f us; %zu boxes built\n", kW, kH, base * 1e6, boxes);
  for (const auto& [style, t] : medians)
    std::printf("%5d  %8.1f us  %6.3f  %s\n", style, t * 1e6, t / base, EffectTable[style - 1].Name);
  for (const auto& [style, t] : medians) std::printf("ratio mask-%d %.3f\n", style, t / base);
  return 0;
}
