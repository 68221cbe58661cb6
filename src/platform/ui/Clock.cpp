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

void SystemClock::Sleep(uint32_t ms, const std::atomic<bool>* cancel) {
  if (ms == 0) return;
  std::unique_lock lk(impl_->mutex);
  impl_->cv.wait_for(lk, std::chrono::milliseconds(ms),
                     [&] { return cancel != nullptr && cancel->load(); });
}

void SystemClock::WakeSleepers() {
  std::lock_guard lk(impl_->mutex);
  impl_->cv.notify_all();
}

}  // namespace morvel::ui
