// The application object: the main thread's message loop, timers, calls handed
// to the main thread from other threads, deferred calls, the input-message
// filter, the monitor list and the cursor counter. The loop's part is shared by
// every backend (LoopApplication); a backend implements the rest. The program
// creates exactly one, which then is Application::Current().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/Types.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Messages.h"

namespace morvel::ui {

class Window;

// A window as the display server knows it (an X11 window id); 0 for none.
using NativeWindow = uint32_t;

// A monitor in pixel coordinates: on a high-density display one unit of the
// desktop is several pixels, and the list counts pixels all the same.
struct Monitor {
  Rect bounds;
  bool primary = false;
};

// The bounds of the monitor a window whose top-left corner is at (x, y) fills
// when it is maximized: the monitor that holds that corner, else the primary
// one; none without a primary monitor.
std::optional<Rect> MaximizedBoundsAt(const std::vector<Monitor>& monitors, int32_t x, int32_t y);

// A main-thread timer. An interval of 0 never fires. Enabling, or changing the
// interval while enabled, restarts the period.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void SetInterval(uint32_t ms) = 0;
  virtual uint32_t Interval() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;
  std::function<void()> OnTimer;
};

// Sees an input message before it is dispatched; setting handled stops it.
using MessageFilter = std::function<void(Message& msg, bool& handled)>;

class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The application the program runs (the last one created and not yet destroyed).
  static Application* Current();

  // Runs the message loop until Terminate.
  virtual void Run() = 0;
  virtual void Terminate() = 0;
  virtual bool Terminated() const = 0;
  // Handles every pending message once (synchronous and deferred calls, input,
  // timers, paints, in that order) and returns.
  virtual void ProcessMessages() = 0;

  // From another thread: runs fn on the main thread and blocks until it has run;
  // an exception fn raises is raised again in the caller. On the main thread fn
  // runs at once.
  virtual void Synchronize(std::function<void()> fn) = 0;
  // Main thread: runs the synchronous calls that are pending. When none is
  // pending, waits up to waitMs of real time for one. True if it ran any.
  virtual bool CheckSynchronize(uint32_t waitMs) = 0;
  // Runs fn on the main thread on the next pass of the message loop. Any thread.
  virtual void Post(std::function<void()> fn) = 0;

  virtual std::unique_ptr<Timer> CreateTimer() = 0;
  virtual std::unique_ptr<Window> CreateWindow() = 0;
  virtual std::vector<Monitor> Monitors() const = 0;
  // The outer rectangle of any window of the display, another program's
  // included (desktop coordinates); none when w names no window.
  virtual std::optional<Rect> NativeWindowRect(NativeWindow w) = 0;
  // The display's root window (the whole desktop); 0 when it has none.
  virtual NativeWindow RootWindow() = 0;
  virtual Clock& GetClock() = 0;
  virtual bool IsMainThread() const = 0;

  // The cursor's display counter: the cursor shows while it is >= 0. Returns the
  // new counter.
  virtual int ShowCursor(bool show) = 0;

  // While a saver runs, the desktop's own screen saver is kept from starting.
  // The base class only records the state; a backend that reaches the desktop
  // overrides it.
  virtual void SetScreenSaverRunning(bool running) { screenSaverRunning_ = running; }
  virtual bool ScreenSaverRunning() const { return screenSaverRunning_; }
  // The desktop's active window where the display server tells it (else 0), and
  // the request to activate a window. The base class keeps a plain value.
  virtual NativeWindow ForegroundWindow() { return foreground_; }
  virtual void SetForegroundWindow(NativeWindow w) { foreground_ = w; }

  // Closing the main window ends the message loop.
  void SetMainWindow(Window* w) { mainWindow_ = w; }
  Window* MainWindow() const { return mainWindow_; }

  // Filters see every input message in the order they were added.
  int AddMessageFilter(MessageFilter filter);
  void RemoveMessageFilter(int id);

  // A worker thread announces itself on the creating thread before it starts,
  // and again on its own thread when it ends (see WorkerThread).
  virtual void WorkerStarting() {}
  virtual void WorkerEnded() {}

 protected:
  // Runs the filters; true when one of them marked the message handled.
  bool FilterMessage(Message& msg);

 private:
  struct FilterEntry {
    int id;
    MessageFilter filter;
  };
  std::vector<FilterEntry> filters_;
  int nextFilterId_ = 1;
  Window* mainWindow_ = nullptr;
  bool screenSaverRunning_ = false;
  NativeWindow foreground_ = 0;
};

}  // namespace morvel::ui
