// The headless backend's clock: time moves only when the test (or the message
// loop standing in for it) advances it. A worker thread that sleeps blocks until
// the clock has reached its wake time; the main thread's sleep advances the clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <optional>

#include "platform/ui/Clock.h"

namespace morvel::ui {

struct LoopShared;

class HeadlessClock final : public Clock {
 public:
  // Sleeping workers count as blocked in the loop's shared state.
  HeadlessClock(LoopShared& shared, uint32_t start);

  uint32_t TickCount() override { return now_.load(std::memory_order_acquire); }
  void Sleep(uint32_t ms, const std::atomic<bool>* cancel = nullptr) override;
  void WakeSleepers() override;

  // Moves the time on and wakes the sleepers whose time has come.
  void Advance(uint32_t ms);
  void AdvanceTo(uint32_t tick);
  // The earliest wake time of a sleeping worker.
  std::optional<uint32_t> NextWake() const;
  size_t Sleepers() const;
  // Every worker's sleep from now on ends ms later than asked, as a real
  // system's sleeps end late by a little.
  void SetSleepOvershoot(uint32_t ms) { overshoot_.store(ms); }
  // Total milliseconds that workers asked to sleep, and how many sleeps they began.
  uint64_t SleptMs() const;
  uint64_t SleepCalls() const;

 private:
  struct Sleeper {
    uint32_t wake;
    const std::atomic<bool>* cancel;
    bool woken = false;
  };
  void WakeDueLocked();

  LoopShared& shared_;
  std::atomic<uint32_t> now_;
  std::atomic<uint32_t> overshoot_{0};
  std::list<Sleeper> sleepers_;  // guarded by shared_.mutex
  uint64_t sleptMs_ = 0;
  uint64_t sleepCalls_ = 0;
};

}  // namespace morvel::ui
