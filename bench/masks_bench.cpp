// Cost of the clip regions of the mask styles at 1920 x 1080: the effect step
// of each style (which for these styles only builds the region) over progress
// 1..99 at Step 4, as a ratio of its median to one memcpy of the frame measured
// in the same run. Times are processor time of this process.
//
// Prints one line per style and "ratio mask-N VALUE". "--styles=A-B" limits the
// styles; "--rounds=N" repeats the frames (5 by default), for profiling.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/sys/Random.h"
#include "transition/Effects.h"

namespace {

using namespace morvel;

constexpr int32_t kW = 1920, kH = 1080;

double Now() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double MemcpyTime() {
  Bitmap src(kW, kH), dst(kW, kH);
  std::memset(src.ScanLine(0), 7, src.Stride() * kH);
  std::memset(dst.ScanLine(0), 9, dst.Stride() * kH);
  std::vector<double> times;
  for (int i = 0; i < 60; ++i) {
    const double t0 = Now();
    std::memcpy(dst.ScanLine(0), src.ScanLine(0), src.Stride() * kH);
    times.push_back(Now() - t0);
    if (dst.ScanLine(kH - 1)[i] == 0xFF) std::puts("");
  }
  return Median(times);
}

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
  const double before = MemcpyTime();
  std::vector<std::pair<int, double>> medians;
  size_t boxes = 0;
  for (int style = std::max(first, 58); style <= std::min(last, 127); ++style) {
    if (!IsMaskStyle(style)) continue;
    std::vector<double> frames;
    for (int round = 0; round < rounds; ++round) {
      for (int p = 1; p <= 99; p += 4) {
        const double t0 = Now();
        const EffectStepResult r = RendererEffectStep(static_cast<TShowStyle>(style), display, picture, 4, p,
                                                      [](const Rect&) {});
        frames.push_back(Now() - t0);
        if (r.clip) boxes += r.clip->RectCount();
      }
    }
    medians.emplace_back(style, Median(frames));
  }
  const double base = std::min(before, MemcpyTime());
  std::printf("memcpy of the %d x %d frame: %.1f us; %zu boxes built\n", kW, kH, base * 1e6, boxes);
  for (const auto& [style, t] : medians)
    std::printf("%5d  %8.1f us  %6.3f  %s\n", style, t * 1e6, t / base, EffectTable[style - 1].Name);
  for (const auto& [style, t] : medians) std::printf("ratio mask-%d %.3f\n", style, t / base);
  return 0;
}
