// What the frame benchmarks share: processor time, medians, and the baseline
// they divide by, one memcpy of a 24-bit frame.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/gfx/Bitmap.h"

namespace morvel::bench {

// Processor time of this process, in seconds: other load on the machine enters
// the figures only a little.
inline double Now() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The options of the frame benchmarks: "--styles=A-B" (or "--styles=N")
// limits the styles to those of [first, last], "--rounds=N" sets the rounds.
struct StyleOptions {
  int first, last, rounds;
};

inline StyleOptions ParseStyleOptions(int argc, char** argv, StyleOptions o) {
  const int lo = o.first, hi = o.last;
  for (int i = 1; i < argc; ++i) {
    if (std::sscanf(argv[i], "--rounds=%d", &o.rounds) == 1) o.rounds = std::max(o.rounds, 1);
    if (std::strncmp(argv[i], "--styles=", 9) == 0 && std::sscanf(argv[i] + 9, "%d-%d", &o.first, &o.last) < 2) {
      o.last = o.first;
    }
  }
  o.first = std::clamp(o.first, lo, hi);
  o.last = std::clamp(o.last, o.first, hi);
  return o;
}

// One memcpy of the pixels of a width x height frame, timed whenever asked,
// so that each round of frames is set against a copy made just before it,
// under the same load from elsewhere on the machine.
class FrameCopy {
 public:
  FrameCopy(int32_t width, int32_t height) : src_(width, height), dst_(width, height) {
    bytes_ = src_.Stride() * static_cast<size_t>(height);
    std::memset(src_.ScanLine(0), 7, bytes_);
    std::memset(dst_.ScanLine(0), 9, bytes_);
  }

  // The best time of `times` copies.
  double Best(int times) {
    double best = 1e30;
    for (int i = 0; i < times; ++i) {
      const double t0 = Now();
      std::memcpy(dst_.ScanLine(0), src_.ScanLine(0), bytes_);
      best = std::min(best, Now() - t0);
      // Keep the copy observable.
      if (dst_.ScanLine(0)[static_cast<size_t>(i) % bytes_] == 0xFF) std::puts("");
    }
    return best;
  }

 private:
  Bitmap src_, dst_;
  size_t bytes_ = 0;
};

// A style's figure over several rounds: each round's median frame divided by
// the copy timed just before the round, and the best of the rounds. Load from
// elsewhere only ever adds time, so the best round is the closest to what the
// work itself costs.
struct BestRound {
  double ratio = 1e30;
  double median = 0;  // the median frame of that round, in seconds
  void Add(const std::vector<double>& frames, double copy) {
    const double m = Median(frames);
    if (m / copy < ratio) {
      ratio = m / copy;
      median = m;
    }
  }
};

}  // namespace morvel::bench
