// Speed of every transition style at 1920 x 1080: each style's frames are
// rendered through the transition component (manual mode, Step 4, progress
// 1..99) and its median frame time is given as a ratio to one memcpy of the
// frame measured in the same run. Times are processor time of this process,
// so that other load on the machine enters the figures as little as it can.
// The frames are rendered in several rounds, each round going through all the
// styles; before each style's frames the memcpy is timed again, so that both
// sides of the ratio meet the same load from elsewhere, and each style counts
// with its best round.
//
// Prints a table, a summary (worst style, median style) and one line
// "ratio style-N VALUE" per style. An argument "--styles=A-B" limits the styles;
// "--rounds=N" sets the rounds (5 by default).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "FrameBaseline.h"
#include "platform/gfx/Bitmap.h"
#include "platform/sys/Random.h"
#include "platform/ui/headless/HeadlessApplication.h"
#include "transition/Effects.h"
#include "transition/Morvelscreen.h"

namespace {

using namespace morvel;
using bench::Now;

constexpr int32_t kW = 1920, kH = 1080;

Bitmap Picture(uint32_t seed) {
  Bitmap b(kW, kH);
  for (int32_t y = 0; y < kH; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (size_t i = 0; i < b.Stride(); ++i) p[i] = static_cast<uint8_t>(i * 7 + y * 13 + seed);
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  const auto [first, last, rounds] = bench::ParseStyleOptions(argc, argv, {1, kLastStyle, 5});

  RandSeed(1);
  ui::HeadlessApplication app;
  TMorvelscreen screen(nullptr, &app);  // no parent: no repaint enters the frame time
  screen.SetAutoSize(true);
  screen.SetManual(true);
  screen.SetStep(4);
  const Bitmap picture = Picture(99);
  screen.SetPicture(&picture);

  bench::FrameCopy copy(kW, kH);
  std::vector<bench::BestRound> best(kLastStyle + 1);
  double copyBest = 1e30;
  for (int round = 0; round < rounds; ++round) {
    for (int style = first; style <= last; ++style) {
      const double base = copy.Best(5);
      copyBest = std::min(copyBest, base);
      std::vector<double> frames;
      screen.Style = style;
      screen.StartTransition();  // renders the frame for 0, untimed
      for (int p = 1; p <= 99; p += 4) {
        const double t0 = Now();
        screen.SetProgress(static_cast<uint8_t>(p));
        frames.push_back(Now() - t0);
      }
      screen.StopTransition();
      best[style].Add(frames, base);
    }
  }
  std::vector<double> ratios(kLastStyle + 1, 0.0);
  std::printf("memcpy of the %d x %d frame: %.1f us at best\n", kW, kH, copyBest * 1e6);
  std::printf("%5s  %10s  %7s  %s\n", "style", "median us", "ratio", "name");
  std::vector<std::pair<double, int>> order;
  for (int style = first; style <= last; ++style) {
    ratios[style] = best[style].ratio;
    order.emplace_back(ratios[style], style);
    std::printf("%5d  %10.1f  %7.2f  %s\n", style, best[style].median * 1e6, ratios[style],
                EffectTable[style - 1].Name);
  }
  std::sort(order.begin(), order.end());
  const auto& worst = order.back();
  const auto& mid = order[order.size() / 2];
  int over6 = 0, over3 = 0;
  for (int style = first; style <= last; ++style) {
    over6 += ratios[style] > 6.0;
    const bool rectOrMask = FamilyOf(style) == StyleFamily::Rectangle || FamilyOf(style) == StyleFamily::Mask;
    over3 += rectOrMask && ratios[style] > 3.0;
  }
  std::printf("summary: worst style %d at %.2f x memcpy, median style %d at %.2f x memcpy; "
              "%d styles above 6 x, %d rectangle or mask styles above 3 x\n",
              worst.second, worst.first, mid.second, mid.first, over6, over3);
  for (int style = first; style <= last; ++style) std::printf("ratio style-%d %.3f\n", style, ratios[style]);
  return 0;
}
