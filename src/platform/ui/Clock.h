// The millisecond clock that paces animations and timers. The system clock is a
// monotonic counter; the headless backend has a clock that the test drives.
#pragma once

#include <atomic>
#include <cstdint>

namespace morvel::ui {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds on a 32-bit counter that wraps; callers subtract as unsigned
  // values, so the wrap does no harm.
  virtual uint32_t TickCount() = 0;
  // Sleeps ms milliseconds of this clock. When cancel is given, the sleep also
  // ends as soon as *cancel is true and WakeSleepers() was called after it was set.
  virtual void Sleep(uint32_t ms, const std::atomic<bool>* cancel = nullptr) = 0;
  // Makes every sleeper check its cancel flag.
  virtual void WakeSleepers() = 0;

  // The same time in microseconds, for pacing finer than the tick, on a 32-bit
  // counter that wraps like the tick count (subtract as unsigned values). A clock
  // without a finer resolution counts whole ticks.
  virtual uint32_t Microseconds() { return TickCount() * 1000u; }
  // Sleeps us microseconds, cancelled like Sleep. A clock without a finer
  // resolution sleeps the whole ticks that cover it.
  virtual void SleepMicroseconds(uint32_t us, const std::atomic<bool>* cancel = nullptr) {
    Sleep((us + 999u) / 1000u, cancel);
  }
};

// The operating system's monotonic clock (morvel::TickCount).
class SystemClock final : public Clock {
 public:
  SystemClock();
  ~SystemClock() override;
  uint32_t TickCount() override;
  void Sleep(uint32_t ms, const std::atomic<bool>* cancel = nullptr) override;
  void WakeSleepers() override;
  uint32_t Microseconds() override;
  void SleepMicroseconds(uint32_t us, const std::atomic<bool>* cancel = nullptr) override;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace morvel::ui
