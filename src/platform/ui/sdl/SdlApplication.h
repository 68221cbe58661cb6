// The real backend on SDL2: the shared message loop (LoopApplication) over SDL's
// event queue, timers on the system clock, the monitor list in pixels, windows
// inside other programs' windows (on X11), the cursor's display counter and the
// desktop's own screen saver. The header names no SDL type, so the layers above
// can create the backend without seeing SDL.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/LoopApplication.h"
#include "platform/ui/sdl/DisplayScale.h"
#include "platform/ui/sdl/X11Embed.h"

union SDL_Event;

namespace morvel::ui {

class SdlWindow;

class SdlApplication final : public LoopApplication {
 public:
  // Starts SDL's video subsystem; throws std::runtime_error with SDL's reason
  // when there is no display to open. With x11Only SDL uses the X11 display
  // whatever else the desktop offers: windows of other programs are X11 windows.
  explicit SdlApplication(bool x11Only = false);
  ~SdlApplication() override;

  std::unique_ptr<Window> CreateWindow() override;
  std::vector<Monitor> Monitors() const override;
  std::optional<Rect> NativeWindowRect(NativeWindow w) override;
  NativeWindow RootWindow() override;
  Clock& GetClock() override { return clock_; }
  int ShowCursor(bool show) override;

  // The displays in units and pixels.
  std::vector<DisplayArea> Displays() const;
  // The connection that makes and watches children of foreign windows; opened
  // on first use, null on a display server other than X11.
  X11Embedder* Embedder();
  // A window could not be made inside `parent`: the next pass tells it as if
  // the parent had gone.
  void ParentMissing(NativeWindow parent) { missing_.push_back(parent); }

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

  // Notices about foreign windows; true if any.
  bool HandleForeignNotices();

  SystemClock clock_;
  std::unique_ptr<X11Embedder> embedder_;
  bool embedderTried_ = false;
  std::vector<NativeWindow> missing_;
  bool saverRunning_ = false;
  int cursorCount_ = 0;
  uint32_t wakeEvent_ = 0;
};

}  // namespace morvel::ui
