// The real backend on SDL2: the main thread's message loop over SDL's event
// queue, timers on the system clock, synchronous and deferred calls from other
// threads, the monitor list, the cursor's display counter and the desktop's own
// screen saver. The header names no SDL type, so the layers above can create
// the backend without seeing SDL.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/PolledTimer.h"

union SDL_Event;

namespace morvel::ui {

class SdlWindow;
class SdlTimer;

class SdlApplication final : public Application {
 public:
  // Starts SDL's video subsystem; throws std::runtime_error with SDL's reason
  // when there is no display to open.
  SdlApplication();
  ~SdlApplication() override;

  void Run() override;
  void Terminate() override;
  bool Terminated() const override { return terminated_; }
  void ProcessMessages() override;

  void Synchronize(std::function<void()> fn) override;
  bool CheckSynchronize(uint32_t waitMs) override;
  void Post(std::function<void()> fn) override;

  std::unique_ptr<Timer> CreateTimer() override;
  std::unique_ptr<Window> CreateWindow() override;
  std::vector<Monitor> Monitors() const override;
  Clock& GetClock() override { return clock_; }
  bool IsMainThread() const override { return std::this_thread::get_id() == mainThread_; }
  int ShowCursor(bool show) override;

  void SetScreenSaverRunning(bool running) override;
  bool ScreenSaverRunning() const override { return saverRunning_; }
  NativeWindow ForegroundWindow() override;
  void SetForegroundWindow(NativeWindow w) override;

  // Windows and timers register themselves.
  void AddWindow(SdlWindow* w);
  void RemoveWindow(SdlWindow* w);
  void AddTimer(SdlTimer* t);
  void RemoveTimer(SdlTimer* t);

 private:
  struct SyncCall {
    std::function<void()> fn;
    std::exception_ptr error;
    bool done = false;
  };
  // One pass of the loop: events, synchronous calls, deferred calls, timers, paints.
  void Pass();
  void HandleEvent(const SDL_Event& e);
  void Deliver(Message& msg);
  bool RunSyncCalls();
  void RunPosted();
  void FireTimers();
  void PaintWindows();
  SdlWindow* FindWindow(uint32_t sdlId) const;
  // Milliseconds until the next timer is due (capped), 0 when work is pending.
  uint32_t WaitBudget();
  void Wake();

  SystemClock clock_;
  std::thread::id mainThread_;
  bool terminated_ = false;
  bool saverRunning_ = false;
  int cursorCount_ = 0;
  uint32_t wakeEvent_ = 0;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::shared_ptr<SyncCall>> syncCalls_;  // guarded by mutex_
  std::deque<std::function<void()>> posted_;         // guarded by mutex_
  std::vector<SdlWindow*> windows_;
  std::vector<SdlTimer*> timers_;
};

class SdlTimer final : public PolledTimer {
 public:
  explicit SdlTimer(SdlApplication& app);
  ~SdlTimer() override;

 private:
  SdlApplication& app_;
};

}  // namespace morvel::ui
