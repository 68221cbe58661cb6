// The monotonic millisecond clock.
#include "platform/sys/Clock.h"

#include <time.h>

#include <chrono>
#include <thread>

namespace morvel {

// Reads the monotonic clock as a whole-millisecond count cut to 32 bits, and the steady clock as
// fractional milliseconds, which the wait polls.
uint32_t TickCount() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  // Keeps the low 32 bits: 4294967301 ms comes back as 5.
  return static_cast<uint32_t>(ms);
}

double SteadyMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void WaitUntilSteadyMs(double until) {
  constexpr double kSpinMs = 0.3;
  const double left = until - SteadyMs();
  // With 5 ms left this sleeps 4.7; a deadline already past skips both sleep and spin.
  if (left > kSpinMs) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(left - kSpinMs));
  while (SteadyMs() < until) {
  }
}

}  // namespace morvel
