// The timer both backends use: it keeps its due tick on the application's clock,
// and the backend's message loop asks it when it is due and lets it fire.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/ui/Application.h"
#include "platform/ui/Clock.h"

namespace morvel::ui {

// Whether the tick count now has reached tick, across the 32-bit wrap.
inline bool TickReached(uint32_t now, uint32_t tick) { return static_cast<int32_t>(now - tick) >= 0; }

class PolledTimer : public Timer {
 public:
  explicit PolledTimer(Clock& clock) : clock_(clock) {}

  void SetInterval(uint32_t ms) override;
  uint32_t Interval() const override { return interval_; }
  void SetEnabled(bool enabled) override;
  bool Enabled() const override { return enabled_; }

  // The tick at which the timer fires next, if it can fire at all.
  std::optional<uint32_t> Due() const;
  // Fires when due; true if it fired. The handler may destroy the timer.
  bool FireIfDue(uint32_t now);

 private:
  Clock& clock_;
  uint32_t interval_ = 1000;
  bool enabled_ = false;
  uint32_t due_ = 0;
};

}  // namespace morvel::ui
