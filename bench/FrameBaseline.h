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

// Element-wise minimum: the best of several rounds of the same frames. Noise
// on a shared machine only ever adds time, so the best round is the closest
// to what the work itself costs, and both sides of a ratio are measured so.
inline void KeepBest(std::vector<double>& best, const std::vector<double>& round) {
  if (best.empty()) best = round;
  for (size_t i = 0; i < best.size() && i < round.size(); ++i) best[i] = std::min(best[i], round[i]);
}

// The best time of one memcpy of the pixels of a width x height frame.
inline double FrameMemcpyTime(int32_t width, int32_t height) {
  Bitmap src(width, height), dst(width, height);
  const size_t bytes = src.Stride() * static_cast<size_t>(height);
  std::memset(src.ScanLine(0), 7, bytes);
  std::memset(dst.ScanLine(0), 9, bytes);
  std::vector<double> times;
  for (int i = 0; i < 60; ++i) {
    const double t0 = Now();
    std::memcpy(dst.ScanLine(0), src.ScanLine(0), bytes);
    times.push_back(Now() - t0);
    // Keep the copy observable.
    if (dst.ScanLine(height - 1)[i % dst.Stride()] == 0xFF) std::puts("");
  }
  return *std::min_element(times.begin(), times.end());
}

}  // namespace morvel::bench
