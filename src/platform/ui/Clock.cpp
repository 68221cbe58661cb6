// The system clock: the program's monotonic tick count, and a sleep that a
// cancel flag can cut short.
#include "platform/ui/Clock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/sys/Clock.h"

namespace morvel::ui {

struct SystemClock::Impl {
  std::mutex mutex;
  std::condition_variable cv;
};

SystemClock::SystemClock() : impl_(new Impl) {}
SystemClock::~SystemClock() { delete impl_; }

uint32_t SystemClock::TickCount() { return morvel::TickCount(); }

namespace {

void SleepFor(std::mutex& mutex, std::condition_variable& cv, std::chrono::microseconds span,
              const std::atomic<bool>* cancel) {
  if (span.count() <= 0) return;
  // Until a point on the steady clock, so that spurious wake-ups do not stretch it.
  const auto until = std::chrono::steady_clock::now() + span;
  std::unique_lock lk(mutex);
  cv.wait_until(lk, until, [&] { return cancel != nullptr && cancel->load(); });
}

}  // namespace

void SystemClock::Sleep(uint32_t ms, const std::atomic<bool>* cancel) {
  SleepFor(impl_->mutex, impl_->cv, std::chrono::milliseconds(ms), cancel);
}

uint32_t SystemClock::Microseconds() {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void SystemClock::SleepMicroseconds(uint32_t us, const std::atomic<bool>* cancel) {
  SleepFor(impl_->mutex, impl_->cv, std::chrono::microseconds(us), cancel);
}

void SystemClock::WakeSleepers() {
  std::lock_guard lk(impl_->mutex);
  impl_->cv.notify_all();
}

}  // namespace morvel::ui
