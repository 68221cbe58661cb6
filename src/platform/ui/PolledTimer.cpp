// Timer periods on the application's clock.
#include "platform/ui/PolledTimer.h"

#include <functional>

namespace morvel::ui {

void PolledTimer::SetInterval(uint32_t ms) {
  interval_ = ms;
  if (enabled_) due_ = clock_.TickCount() + interval_;
}

void PolledTimer::SetEnabled(bool enabled) {
  if (enabled && !enabled_) due_ = clock_.TickCount() + interval_;
  enabled_ = enabled;
}

std::optional<uint32_t> PolledTimer::Due() const {
  if (!enabled_ || interval_ == 0) return std::nullopt;
  return due_;
}

bool PolledTimer::FireIfDue(uint32_t now) {
  if (!enabled_ || interval_ == 0 || !TickReached(now, due_)) return false;
  // The handler may destroy this timer: nothing of it is touched afterwards.
  due_ = now + interval_;
  std::function<void()> handler = OnTimer;
  if (handler) handler();
  return true;
}

}  // namespace morvel::ui
