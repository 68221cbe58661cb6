// The headless backend: a real application object with in-memory windows, input
// that the test injects, a monitor list the test sets and a clock the test drives.
// It is always built; the tests run every window and the component on it.
//
// Determinism. Worker threads (WorkerThread) are counted. A worker is "blocked"
// while it waits in Synchronize or sleeps on the clock. RunUntil handles messages
// and, whenever nothing is pending and every worker is blocked, moves the clock
// to the next timer or wake-up. So a test sees the same frames at the same ticks
// on every run, and no test waits on the wall clock except as a guard against a
// hang.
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
#include "platform/ui/headless/HeadlessClock.h"

namespace morvel::ui {

class HeadlessWindow;
class HeadlessTimer;

// State shared by the application and its clock, guarded by one mutex.
struct HeadlessShared {
  std::mutex mutex;
  std::condition_variable cv;
  int workers = 0;  // live worker threads
  int blocked = 0;  // workers waiting in Synchronize or in Sleep
  std::thread::id mainThread = std::this_thread::get_id();
};

class HeadlessApplication final : public Application {
 public:
  explicit HeadlessApplication(uint32_t startTick = 0);
  ~HeadlessApplication() override;

  void Run() override;
  void Terminate() override { terminated_ = true; }
  bool Terminated() const override { return terminated_; }
  // Handles what is pending once, then advances the clock by TimePerPass (each
  // pass of a wait loop takes that much driven time).
  void ProcessMessages() override;

  void Synchronize(std::function<void()> fn) override;
  bool CheckSynchronize(uint32_t waitMs) override;
  void Post(std::function<void()> fn) override;

  std::unique_ptr<Timer> CreateTimer() override;
  std::unique_ptr<Window> CreateWindow() override;
  std::vector<Monitor> Monitors() const override { return monitors_; }
  Clock& GetClock() override { return clock_; }
  bool IsMainThread() const override { return std::this_thread::get_id() == mainThread_; }
  int ShowCursor(bool show) override { return cursorCount_ += show ? 1 : -1; }

  void WorkerStarting() override;
  void WorkerEnded() override;

  // --- driving the backend from a test ---
  HeadlessClock& DrivenClock() { return clock_; }
  void SetMonitors(std::vector<Monitor> m) { monitors_ = std::move(m); }
  int CursorCount() const { return cursorCount_; }
  void SetTimePerPass(uint32_t ms) { timePerPass_ = ms; }
  // Queues an input message; it is filtered and dispatched by the next pass.
  void Inject(const Message& msg);
  // Handles pending work once without moving the clock. True if there was any.
  bool ProcessPending();
  // Handles messages and moves the clock from event to event until done() holds.
  // False when nothing more can happen, when maxTicks of driven time have passed,
  // or when workers neither block nor finish within a generous real-time guard.
  bool RunUntil(const std::function<bool()>& done, uint32_t maxTicks = 600000);
  // Waits (real time, bounded) until every worker is blocked or gone.
  bool WaitQuiescent(uint32_t guardMs = 10000);
  int Workers();

  // Windows and timers register themselves.
  void AddWindow(HeadlessWindow* w);
  void RemoveWindow(HeadlessWindow* w);
  void AddTimer(HeadlessTimer* t);
  void RemoveTimer(HeadlessTimer* t);

 private:
  struct SyncCall {
    std::function<void()> fn;
    std::exception_ptr error;
    bool done = false;
  };
  bool RunSyncCalls();
  bool RunPosted();
  bool DispatchInjected();
  bool FireTimers();
  bool PaintWindows();
  std::optional<uint32_t> NextEvent();

  HeadlessShared shared_;
  HeadlessClock clock_;
  std::thread::id mainThread_;
  bool terminated_ = false;
  uint32_t timePerPass_ = 1;
  int cursorCount_ = 0;
  std::vector<Monitor> monitors_;
  std::deque<std::shared_ptr<SyncCall>> syncCalls_;     // guarded by shared_.mutex
  std::deque<std::function<void()>> posted_;            // guarded by shared_.mutex
  std::deque<Message> injected_;
  std::vector<HeadlessWindow*> windows_;
  std::vector<HeadlessTimer*> timers_;
};

class HeadlessTimer final : public PolledTimer {
 public:
  explicit HeadlessTimer(HeadlessApplication& app);
  ~HeadlessTimer() override;

 private:
  HeadlessApplication& app_;
};

}  // namespace morvel::ui
