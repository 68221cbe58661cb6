// The message loop every backend shares: the queues of synchronous and deferred
// calls, the registered windows and timers, the worker count, and the order in
// which one pass of the loop handles them. A backend adds only what differs
// between display servers: fetching and translating its events, waiting for
// them, and putting painted pixels on the screen (LoopWindow::Present).
//
// One pass (Pass) handles, in this order:
//
//   1. synchronous calls of worker threads (Synchronize)
//   2. deferred calls queued before the pass began (Post)
//   3. the backend's pending events: input through the message filters to its
//      window, and the display server's window changes (a foreign parent that
//      was resized or destroyed included)
//   4. due timers
//   5. paints of every window's invalid area
//
// Calls come before input. A worker blocked in Synchronize is an animation step
// that is due now (its thread has measured the time and slept until it); running
// it at the top of the pass keeps it on time and keeps it out of any input
// handler. Handled after the input, a key that stops the transition would run
// that very step from inside the stop (which waits for the worker through
// CheckSynchronize), while the component is half way through stopping. Handled
// first, the step is done and the input sees the state it left. Input comes
// before timers, so a key that ends the show is seen before a timer starts the
// next picture in the same pass, and paints come last, so whatever the calls,
// the input and the timers changed is on screen when the pass ends.
//
// Threads. Synchronize, Post and the worker count may be used from any thread;
// everything else belongs to the main thread. The call queues and the counts are
// guarded by one mutex (LoopShared), which a backend's clock may share to count
// sleeping workers as blocked (the headless backend does).
#pragma once

#include <atomic>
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

namespace morvel::ui {

class LoopWindow;
class LoopTimer;

// What the main thread and the worker threads share, under one mutex.
struct LoopShared {
  std::mutex mutex;
  std::condition_variable cv;  // notified on every change of the fields and the call queues
  int workers = 0;             // live worker threads (WorkerThread)
  int blocked = 0;             // workers waiting in Synchronize, or asleep on a clock that counts them
  const std::thread::id mainThread = std::this_thread::get_id();
};

class LoopApplication : public Application {
 public:
  ~LoopApplication() override;

  // Passes and waits until Terminate.
  void Run() override;
  void Terminate() override;
  bool Terminated() const final { return terminated_.load(); }
  // One pass.
  void ProcessMessages() override { Pass(); }

  void Synchronize(std::function<void()> fn) final;
  bool CheckSynchronize(uint32_t waitMs) final;
  void Post(std::function<void()> fn) final;
  std::unique_ptr<Timer> CreateTimer() final;
  bool IsMainThread() const final { return std::this_thread::get_id() == shared_.mainThread; }

  void WorkerStarting() final;
  void WorkerEnded() final;
  int Workers();

  // True while a synchronous or deferred call waits for a pass.
  bool CallsPending();
  // How long the loop may wait for the display server before the next pass:
  // 0 when a call is pending or a timer is due, else the time to the next timer,
  // at most capMs. A loop of another toolkit that runs on the main thread (a
  // dialog) can pass and wait by the same rule.
  uint32_t IdleBudget(uint32_t capMs);

  // Windows and timers register themselves for the passes.
  void AddWindow(LoopWindow* w);
  void RemoveWindow(LoopWindow* w);
  void AddTimer(LoopTimer* t);
  void RemoveTimer(LoopTimer* t);

 protected:
  LoopApplication() = default;

  // One pass of the loop in the order above; true if it handled anything.
  bool Pass();
  // The backend's events that are pending now: input messages go to Deliver,
  // window changes to their window. True if there were any. Main thread.
  virtual bool HandleEvents() = 0;
  // Sleeps until the backend has an event, a call is queued (Wake) or waitMs
  // have passed. Without display events to wait for, the queues' own signal.
  virtual void WaitForWork(uint32_t waitMs);
  // A call was queued or the loop was asked to end: a backend that waits in its
  // display server's queue wakes that wait. Any thread.
  virtual void Wake() {}

  // Runs the message filters, then hands msg to its window while that window
  // still exists (a filter may close and destroy it).
  void Deliver(Message& msg);
  // Tells every window whose foreign parent is `parent` that the parent was
  // resized, or destroyed; a handler may destroy windows on the way. True if
  // any window had that parent.
  bool ForeignParentChanged(NativeWindow parent, bool destroyed);

  // The tick at which the earliest enabled timer fires.
  std::optional<uint32_t> NextTimerDue();
  LoopShared& Shared() { return shared_; }
  // CallsPending for a caller that holds Shared().mutex.
  bool CallsPendingLocked() const { return !syncCalls_.empty() || !posted_.empty(); }

 private:
  struct SyncCall {
    std::function<void()> fn;
    std::exception_ptr error;
    bool done = false;
  };
  bool RunSyncCalls();
  bool RunPosted();
  bool FireTimers();
  bool PaintWindows();

  LoopShared shared_;
  std::atomic<bool> terminated_{false};
  std::deque<std::shared_ptr<SyncCall>> syncCalls_;  // guarded by shared_.mutex
  std::deque<std::function<void()>> posted_;         // guarded by shared_.mutex
  std::vector<LoopWindow*> windows_;
  std::vector<LoopTimer*> timers_;
};

// A timer of the loop: registered with its application for the timer step of
// every pass.
class LoopTimer final : public PolledTimer {
 public:
  explicit LoopTimer(LoopApplication& app);
  ~LoopTimer() override;

 private:
  LoopApplication& app_;
};

}  // namespace morvel::ui
