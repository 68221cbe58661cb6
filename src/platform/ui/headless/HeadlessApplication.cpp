// The headless message loop: synchronous calls, deferred calls, injected input,
// timers on the driven clock and paints, in that order on every pass.
#include "platform/ui/headless/HeadlessApplication.h"

#include <algorithm>
#include <chrono>

#include "platform/ui/headless/HeadlessWindow.h"

namespace morvel::ui {

HeadlessApplication::HeadlessApplication(uint32_t startTick)
    : clock_(shared_, startTick), mainThread_(std::this_thread::get_id()) {
  monitors_.push_back({{0, 0, 1024, 768}, true});
}

HeadlessApplication::~HeadlessApplication() = default;

void HeadlessApplication::Run() { RunUntil([this] { return terminated_; }, 0x7FFFFFFF); }

void HeadlessApplication::ProcessMessages() {
  ProcessPending();
  if (timePerPass_ != 0) clock_.Advance(timePerPass_);
}

bool HeadlessApplication::ProcessPending() {
  bool any = RunSyncCalls();
  any |= RunPosted();
  any |= DispatchInjected();
  any |= FireTimers();
  any |= PaintWindows();
  return any;
}

void HeadlessApplication::Synchronize(std::function<void()> fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  auto call = std::make_shared<SyncCall>();
  call->fn = std::move(fn);
  {
    std::unique_lock lk(shared_.mutex);
    syncCalls_.push_back(call);
    ++shared_.blocked;
    shared_.cv.notify_all();
    shared_.cv.wait(lk, [&] { return call->done; });
  }
  if (call->error) std::rethrow_exception(call->error);
}

bool HeadlessApplication::RunSyncCalls() {
  bool any = false;
  for (;;) {
    std::shared_ptr<SyncCall> call;
    {
      std::lock_guard lk(shared_.mutex);
      if (syncCalls_.empty()) break;
      call = std::move(syncCalls_.front());
      syncCalls_.pop_front();
    }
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

bool HeadlessApplication::CheckSynchronize(uint32_t waitMs) {
  if (RunSyncCalls()) return true;
  {
    std::unique_lock lk(shared_.mutex);
    shared_.cv.wait_for(lk, std::chrono::milliseconds(waitMs), [&] { return !syncCalls_.empty(); });
  }
  return RunSyncCalls();
}

void HeadlessApplication::Post(std::function<void()> fn) {
  std::lock_guard lk(shared_.mutex);
  posted_.push_back(std::move(fn));
  shared_.cv.notify_all();
}

bool HeadlessApplication::RunPosted() {
  // Only the calls queued before this pass run now; calls they post wait for the next.
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lk(shared_.mutex);
    batch.swap(posted_);
  }
  for (auto& fn : batch) fn();
  return !batch.empty();
}

void HeadlessApplication::Inject(const Message& msg) { injected_.push_back(msg); }

bool HeadlessApplication::DispatchInjected() {
  bool any = false;
  while (!injected_.empty()) {
    Message msg = injected_.front();
    injected_.pop_front();
    any = true;
    if (FilterMessage(msg)) continue;
    auto it = std::find(windows_.begin(), windows_.end(), msg.window);
    if (it != windows_.end()) (*it)->Deliver(msg);
  }
  return any;
}

bool HeadlessApplication::FireTimers() {
  bool any = false;
  std::vector<HeadlessTimer*> list = timers_;
  for (HeadlessTimer* t : list) {
    if (std::find(timers_.begin(), timers_.end(), t) == timers_.end()) continue;
    any |= t->FireIfDue(clock_.TickCount());
  }
  return any;
}

bool HeadlessApplication::PaintWindows() {
  bool any = false;
  std::vector<HeadlessWindow*> list = windows_;
  for (HeadlessWindow* w : list) {
    if (std::find(windows_.begin(), windows_.end(), w) == windows_.end()) continue;
    any |= w->PaintInvalid();
  }
  return any;
}

std::optional<uint32_t> HeadlessApplication::NextEvent() {
  uint32_t now = clock_.TickCount();
  std::optional<uint32_t> best = clock_.NextWake();
  for (HeadlessTimer* t : timers_) {
    auto due = t->Due();
    if (due && (!best || static_cast<int32_t>(*due - now) < static_cast<int32_t>(*best - now))) best = due;
  }
  return best;
}

bool HeadlessApplication::WaitQuiescent(uint32_t guardMs) {
  std::unique_lock lk(shared_.mutex);
  return shared_.cv.wait_for(lk, std::chrono::milliseconds(guardMs), [&] {
    return shared_.blocked >= shared_.workers || !syncCalls_.empty() || !posted_.empty();
  });
}

int HeadlessApplication::Workers() {
  std::lock_guard lk(shared_.mutex);
  return shared_.workers;
}

bool HeadlessApplication::RunUntil(const std::function<bool()>& done, uint32_t maxTicks) {
  const uint32_t start = clock_.TickCount();
  for (;;) {
    if (done()) return true;
    if (ProcessPending()) continue;
    if (done()) return true;
    if (!WaitQuiescent()) return false;
    {
      std::lock_guard lk(shared_.mutex);
      if (!syncCalls_.empty() || !posted_.empty()) continue;
    }
    std::optional<uint32_t> next = NextEvent();
    if (!next) {
      // Nothing is due and no worker sleeps: only a worker that is still on its
      // way out can change anything.
      if (Workers() > 0) {
        std::unique_lock lk(shared_.mutex);
        shared_.cv.wait_for(lk, std::chrono::milliseconds(10000),
                            [&] { return shared_.workers == 0 || !syncCalls_.empty(); });
        if (shared_.workers == 0 || !syncCalls_.empty()) continue;
      }
      return done();
    }
    if (static_cast<uint32_t>(*next - start) > maxTicks) return false;
    clock_.AdvanceTo(*next);
  }
}

void HeadlessApplication::WorkerStarting() {
  std::lock_guard lk(shared_.mutex);
  ++shared_.workers;
}

void HeadlessApplication::WorkerEnded() {
  std::lock_guard lk(shared_.mutex);
  --shared_.workers;
  shared_.cv.notify_all();
}

std::unique_ptr<Timer> HeadlessApplication::CreateTimer() { return std::make_unique<HeadlessTimer>(*this); }

std::unique_ptr<Window> HeadlessApplication::CreateWindow() { return std::make_unique<HeadlessWindow>(*this); }

void HeadlessApplication::AddWindow(HeadlessWindow* w) { windows_.push_back(w); }
void HeadlessApplication::RemoveWindow(HeadlessWindow* w) {
  std::erase(windows_, w);
  if (MainWindow() == w) SetMainWindow(nullptr);
}
void HeadlessApplication::AddTimer(HeadlessTimer* t) { timers_.push_back(t); }
void HeadlessApplication::RemoveTimer(HeadlessTimer* t) { std::erase(timers_, t); }

// --- timers ---

HeadlessTimer::HeadlessTimer(HeadlessApplication& app) : PolledTimer(app.GetClock()), app_(app) { app_.AddTimer(this); }
HeadlessTimer::~HeadlessTimer() { app_.RemoveTimer(this); }

}  // namespace morvel::ui
