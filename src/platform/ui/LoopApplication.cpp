// The shared message loop: call queues, registered windows and timers, and the
// order of a pass.
#include "platform/ui/LoopApplication.h"

#include <algorithm>
#include <chrono>

#include "platform/ui/LoopWindow.h"

namespace morvel::ui {

namespace {

// The longest the loop sleeps without a timer: calls and the display wake it
// earlier, this only bounds the cost of a lost wake-up.
constexpr uint32_t kMaxWaitMs = 100;

}  // namespace

LoopApplication::~LoopApplication() = default;

void LoopApplication::Run() {
  while (!Terminated()) {
    Pass();
    if (Terminated()) break;
    uint32_t wait = IdleBudget(kMaxWaitMs);
    if (wait > 0) WaitForWork(wait);
  }
}

void LoopApplication::Terminate() {
  terminated_.store(true);
  Wake();
}

bool LoopApplication::Pass() {
  bool any = RunSyncCalls();
  any |= RunPosted();
  any |= HandleEvents();
  any |= FireTimers();
  any |= PaintWindows();
  return any;
}

void LoopApplication::WaitForWork(uint32_t waitMs) {
  std::unique_lock lk(shared_.mutex);
  shared_.cv.wait_for(lk, std::chrono::milliseconds(waitMs),
                      [&] { return CallsPendingLocked() || terminated_.load(); });
}

// --- calls from other threads ---

void LoopApplication::Synchronize(std::function<void()> fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  auto call = std::make_shared<SyncCall>();
  call->fn = std::move(fn);
  std::unique_lock lk(shared_.mutex);
  syncCalls_.push_back(call);
  ++shared_.blocked;
  shared_.cv.notify_all();
  lk.unlock();
  Wake();
  lk.lock();
  // The main thread runs the call in a pass or in CheckSynchronize; the count
  // goes down again where it marks the call done.
  shared_.cv.wait(lk, [&] { return call->done; });
  lk.unlock();
  if (call->error) std::rethrow_exception(call->error);
}

bool LoopApplication::RunSyncCalls() {
  bool any = false;
  for (;;) {
    std::shared_ptr<SyncCall> call;
    {
      std::lock_guard lk(shared_.mutex);
      if (syncCalls_.empty()) break;
      call = std::move(syncCalls_.front());
      syncCalls_.pop_front();
    }
    // The lock is not held while the call runs: it may queue calls of its own,
    // or wait for another worker through CheckSynchronize.
    try {
      call->fn();
    } catch (...) {
      call->error = std::current_exception();
    }
    {
      std::lock_guard lk(shared_.mutex);
      call->done = true;
      --shared_.blocked;
      shared_.cv.notify_all();
    }
    any = true;
  }
  return any;
}

bool LoopApplication::CheckSynchronize(uint32_t waitMs) {
  if (RunSyncCalls()) return true;
  {
    std::unique_lock lk(shared_.mutex);
    shared_.cv.wait_for(lk, std::chrono::milliseconds(waitMs), [&] { return !syncCalls_.empty(); });
  }
  return RunSyncCalls();
}

void LoopApplication::Post(std::function<void()> fn) {
  {
    std::lock_guard lk(shared_.mutex);
    posted_.push_back(std::move(fn));
    shared_.cv.notify_all();
  }
  Wake();
}

bool LoopApplication::RunPosted() {
  // Only the calls queued before this pass run now; calls they post wait for the next.
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lk(shared_.mutex);
    batch.swap(posted_);
  }
  for (auto& fn : batch) fn();
  return !batch.empty();
}

bool LoopApplication::CallsPending() {
  std::lock_guard lk(shared_.mutex);
  return CallsPendingLocked();
}

// --- workers ---

void LoopApplication::WorkerStarting() {
  std::lock_guard lk(shared_.mutex);
  ++shared_.workers;
}

void LoopApplication::WorkerEnded() {
  std::lock_guard lk(shared_.mutex);
  --shared_.workers;
  shared_.cv.notify_all();
}

int LoopApplication::Workers() {
  std::lock_guard lk(shared_.mutex);
  return shared_.workers;
}

// --- input, timers and paints ---

void LoopApplication::Deliver(Message& msg) {
  if (FilterMessage(msg)) return;
  auto it = std::find(windows_.begin(), windows_.end(), msg.window);
  if (it != windows_.end()) (*it)->Deliver(msg);
}

bool LoopApplication::ForeignParentChanged(NativeWindow parent, bool destroyed) {
  bool any = false;
  std::vector<LoopWindow*> list = windows_;
  for (LoopWindow* w : list) {
    if (std::find(windows_.begin(), windows_.end(), w) == windows_.end()) continue;
    if (parent == 0 || w->ForeignParent() != parent) continue;
    any = true;
    if (destroyed) {
      w->ForeignParentDestroyed();
    } else {
      w->ForeignParentResized();
    }
  }
  return any;
}

std::unique_ptr<Timer> LoopApplication::CreateTimer() { return std::make_unique<LoopTimer>(*this); }

bool LoopApplication::FireTimers() {
  // A handler may create or destroy timers: walk a copy and skip the removed.
  bool any = false;
  std::vector<LoopTimer*> list = timers_;
  for (LoopTimer* t : list) {
    if (std::find(timers_.begin(), timers_.end(), t) == timers_.end()) continue;
    any |= t->FireIfDue(GetClock().TickCount());
  }
  return any;
}

std::optional<uint32_t> LoopApplication::NextTimerDue() {
  const uint32_t now = GetClock().TickCount();
  std::optional<uint32_t> best;
  for (LoopTimer* t : timers_) {
    auto due = t->Due();
    if (due && (!best || static_cast<int32_t>(*due - now) < static_cast<int32_t>(*best - now))) best = due;
  }
  return best;
}

uint32_t LoopApplication::IdleBudget(uint32_t capMs) {
  if (CallsPending()) return 0;
  std::optional<uint32_t> due = NextTimerDue();
  if (!due) return capMs;
  const uint32_t now = GetClock().TickCount();
  if (TickReached(now, *due)) return 0;
  return std::min(capMs, *due - now);
}

bool LoopApplication::PaintWindows() {
  // A paint may close or destroy another window: walk a copy and skip the removed.
  bool any = false;
  std::vector<LoopWindow*> list = windows_;
  for (LoopWindow* w : list) {
    if (std::find(windows_.begin(), windows_.end(), w) == windows_.end()) continue;
    any |= w->PaintInvalid();
  }
  return any;
}

void LoopApplication::AddWindow(LoopWindow* w) { windows_.push_back(w); }

void LoopApplication::RemoveWindow(LoopWindow* w) {
  std::erase(windows_, w);
  if (MainWindow() == w) SetMainWindow(nullptr);
}

void LoopApplication::AddTimer(LoopTimer* t) { timers_.push_back(t); }
void LoopApplication::RemoveTimer(LoopTimer* t) { std::erase(timers_, t); }

LoopTimer::LoopTimer(LoopApplication& app) : PolledTimer(app.GetClock()), app_(app) { app_.AddTimer(this); }
LoopTimer::~LoopTimer() { app_.RemoveTimer(this); }

}  // namespace morvel::ui
