// The headless backend: a real application object with in-memory windows, input
// that the test injects, a monitor list the test sets, windows of other programs
// (foreign windows) that the test makes, resizes and destroys, and a clock the
// test drives.
// It is always built; the tests run every window and the component on it. Its
// loop is the shared one (LoopApplication), so a pass handles calls, input,
// timers and paints in the same order as on a display.
//
// Determinism. Worker threads (WorkerThread) are counted. A worker is "blocked"
// while it waits in Synchronize or sleeps on the clock. RunUntil handles messages
// and, whenever nothing is pending and every worker is blocked, moves the clock
// to the next timer or wake-up. So a test sees the same frames at the same ticks
// on every run, and no test waits on the wall clock except as a guard against a
// hang.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ui/LoopApplication.h"
#include "platform/ui/headless/HeadlessClock.h"

namespace morvel::ui {

class HeadlessApplication final : public LoopApplication {
 public:
  explicit HeadlessApplication(uint32_t startTick = 0);
  ~HeadlessApplication() override;

  // Runs until Terminate, or until nothing more can happen (RunUntil).
  void Run() override;
  // One pass, then the clock advances by TimePerPass (each pass of a wait loop
  // takes that much driven time).
  void ProcessMessages() override;

  std::unique_ptr<Window> CreateWindow() override;
  std::vector<Monitor> Monitors() const override { return monitors_; }
  // A foreign window's rectangle; the root window covers every monitor.
  std::optional<Rect> NativeWindowRect(NativeWindow w) override;
  NativeWindow RootWindow() override { return kRootWindow; }
  Clock& GetClock() override { return clock_; }
  int ShowCursor(bool show) override { return cursorCount_ += show ? 1 : -1; }

  // --- driving the backend from a test ---
  HeadlessClock& DrivenClock() { return clock_; }
  void SetMonitors(std::vector<Monitor> m) { monitors_ = std::move(m); }
  int CursorCount() const { return cursorCount_; }
  void SetTimePerPass(uint32_t ms) { timePerPass_ = ms; }
  // Queues an input message; the input step of the next pass filters and delivers it.
  void Inject(const Message& msg);
  // Windows of another program, in desktop coordinates. A new size or the
  // window's end reaches its child windows in the event step of the next pass,
  // as the display server's notices do.
  void AddForeignWindow(NativeWindow id, const Rect& bounds);
  void SetForeignWindowBounds(NativeWindow id, const Rect& bounds);
  void DestroyForeignWindow(NativeWindow id);
  // Queues the notice that a foreign window is gone, for a window made as a
  // child of one that does not exist (the headless window does so on Show).
  void ForeignParentMissing(NativeWindow id);
  static constexpr NativeWindow kRootWindow = 1;
  // One pass without moving the clock. True if there was anything to handle.
  bool ProcessPending() { return Pass(); }
  // Handles messages and moves the clock from event to event until done() holds.
  // False when nothing more can happen, when maxTicks of driven time have passed,
  // or when workers neither block nor finish within a generous real-time guard.
  bool RunUntil(const std::function<bool()>& done, uint32_t maxTicks = 600000);
  // Waits (real time, bounded) until every worker is blocked or gone, or a call
  // is queued.
  bool WaitQuiescent(uint32_t guardMs = 10000);

 protected:
  bool HandleEvents() override;

 private:
  std::optional<uint32_t> NextEvent();

  HeadlessClock clock_;
  uint32_t timePerPass_ = 1;
  int cursorCount_ = 0;
  std::vector<Monitor> monitors_;
  std::deque<Message> injected_;
  struct ForeignNotice {
    NativeWindow window;
    bool destroyed;
  };
  std::vector<std::pair<NativeWindow, Rect>> foreign_;
  std::deque<ForeignNotice> notices_;
};

}  // namespace morvel::ui
