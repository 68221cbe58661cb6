// The driven clock. Sleepers are woken under the shared mutex at the moment the
// clock passes their wake time, and counted as running again right then, so the
// application never takes a worker that is about to run for a blocked one.
#include "platform/ui/headless/HeadlessClock.h"

#include <mutex>
#include <thread>

#include "platform/ui/LoopApplication.h"

namespace morvel::ui {

HeadlessClock::HeadlessClock(LoopShared& shared, uint32_t start) : shared_(shared), now_(start) {}

void HeadlessClock::Sleep(uint32_t ms, const std::atomic<bool>* cancel) {
  if (ms == 0) return;
  if (std::this_thread::get_id() == shared_.mainThread) {
    // Nobody else moves the time while the main thread sleeps.
    Advance(ms);
    return;
  }
  std::unique_lock lk(shared_.mutex);
  if (cancel != nullptr && cancel->load()) return;
  ++sleepCalls_;
  sleptMs_ += ms;
  auto it = sleepers_.insert(sleepers_.end(), Sleeper{now_.load() + ms + overshoot_.load(), cancel});
  ++shared_.blocked;
  shared_.cv.notify_all();
  shared_.cv.wait(lk, [&] { return it->woken; });
  sleepers_.erase(it);
}

void HeadlessClock::WakeSleepers() {
  std::lock_guard lk(shared_.mutex);
  for (Sleeper& s : sleepers_) {
    if (!s.woken && s.cancel != nullptr && s.cancel->load()) {
      s.woken = true;
      --shared_.blocked;
    }
  }
  shared_.cv.notify_all();
}

void HeadlessClock::WakeDueLocked() {
  uint32_t now = now_.load();
  for (Sleeper& s : sleepers_) {
    if (!s.woken && TickReached(now, s.wake)) {
      s.woken = true;
      --shared_.blocked;
    }
  }
}

void HeadlessClock::Advance(uint32_t ms) {
  std::lock_guard lk(shared_.mutex);
  now_.store(now_.load() + ms, std::memory_order_release);
  WakeDueLocked();
  shared_.cv.notify_all();
}

void HeadlessClock::AdvanceTo(uint32_t tick) {
  uint32_t now = now_.load();
  if (static_cast<int32_t>(tick - now) > 0) Advance(tick - now);
}

std::optional<uint32_t> HeadlessClock::NextWake() const {
  std::lock_guard lk(shared_.mutex);
  std::optional<uint32_t> best;
  uint32_t now = now_.load();
  for (const Sleeper& s : sleepers_) {
    if (s.woken) continue;
    if (!best || static_cast<int32_t>(s.wake - now) < static_cast<int32_t>(*best - now)) best = s.wake;
  }
  return best;
}

size_t HeadlessClock::Sleepers() const {
  std::lock_guard lk(shared_.mutex);
  size_t n = 0;
  for (const Sleeper& s : sleepers_) n += s.woken ? 0 : 1;
  return n;
}

uint64_t HeadlessClock::SleptMs() const {
  std::lock_guard lk(shared_.mutex);
  return sleptMs_;
}

uint64_t HeadlessClock::SleepCalls() const {
  std::lock_guard lk(shared_.mutex);
  return sleepCalls_;
}

}  // namespace morvel::ui
