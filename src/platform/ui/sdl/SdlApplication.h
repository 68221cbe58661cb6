// The real backend on SDL2: the shared message loop (LoopApplication) over SDL's
// event queue, timers on the system clock, the monitor list, the cursor's display
// counter and the desktop's own screen saver. The header names no SDL type, so
// the layers above can create the backend without seeing SDL.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/LoopApplication.h"

union SDL_Event;

namespace morvel::ui {

class SdlWindow;

class SdlApplication final : public LoopApplication {
 public:
  // Starts SDL's video subsystem; throws std::runtime_error with SDL's reason
  // when there is no display to open.
  SdlApplication();
  ~SdlApplication() override;

  std::unique_ptr<Window> CreateWindow() override;
  std::vector<Monitor> Monitors() const override;
  Clock& GetClock() override { return clock_; }
  int ShowCursor(bool show) override;

  void SetScreenSaverRunning(bool running) override;
  bool ScreenSaverRunning() const override { return saverRunning_; }
  NativeWindow ForegroundWindow() override;
  void SetForegroundWindow(NativeWindow w) override;

 protected:
  bool HandleEvents() override;
  void WaitForWork(uint32_t waitMs) override;
  void Wake() override;

 private:
  void HandleEvent(const SDL_Event& e);
  // The window of an event; null when it is not (or no longer) one of ours.
  SdlWindow* FindWindow(uint32_t sdlId) const;

  SystemClock clock_;
  bool saverRunning_ = false;
  int cursorCount_ = 0;
  uint32_t wakeEvent_ = 0;
};

}  // namespace morvel::ui
