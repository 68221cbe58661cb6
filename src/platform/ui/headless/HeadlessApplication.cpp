// The headless backend's events are the injected messages; its waiting is the
// driven clock moving to the next timer or wake-up once every worker is blocked.
#include "platform/ui/headless/HeadlessApplication.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "platform/ui/headless/HeadlessWindow.h"

namespace morvel::ui {

HeadlessApplication::HeadlessApplication(uint32_t startTick) : clock_(Shared(), startTick) {
  monitors_.push_back({{0, 0, 1024, 768}, true});
}

HeadlessApplication::~HeadlessApplication() = default;

// Run also returns without Terminate once no timer, sleeper or worker is left to wait for.
void HeadlessApplication::Run() { RunUntil([this] { return Terminated(); }, 0x7FFFFFFF); }

void HeadlessApplication::ProcessMessages() {
  Pass();
  if (timePerPass_ != 0) clock_.Advance(timePerPass_);
}

void HeadlessApplication::Inject(const Message& msg) { injected_.push_back(msg); }

bool HeadlessApplication::HandleEvents() {
  bool any = false;
  // The message is copied and popped before delivery, so a handler may call Inject; what it adds
  // is delivered in this same loop.
  while (!injected_.empty()) {
    Message msg = injected_.front();
    injected_.pop_front();
    any = true;
    Deliver(msg);
  }
  while (!notices_.empty()) {
    ForeignNotice n = notices_.front();
    notices_.pop_front();
    any = true;
    ForeignParentChanged(n.window, n.destroyed);
  }
  return any;
}

std::optional<Rect> HeadlessApplication::NativeWindowRect(NativeWindow w) {
  if (w == kRootWindow) {
    Rect all{0, 0, 0, 0};
    // Monitors left of or above the origin give negative edges: {-1280, 0, 0, 1024} beside {0, 0,
    // 1024, 768} yields {-1280, 0, 1024, 1024}.
    for (const Monitor& m : monitors_) {
      all = {std::min(all.left, m.bounds.left), std::min(all.top, m.bounds.top), std::max(all.right, m.bounds.right),
             std::max(all.bottom, m.bounds.bottom)};
    }
    return all;
  }
  for (const auto& [id, bounds] : foreign_) {
    if (id == w) return bounds;
  }
  return std::nullopt;
}

void HeadlessApplication::AddForeignWindow(NativeWindow id, const Rect& bounds) {
  // Adding a known id replaces its entry without a notice, so an id occurs at most once in
  // foreign_.
  std::erase_if(foreign_, [id](const auto& f) { return f.first == id; });
  foreign_.emplace_back(id, bounds);
}

void HeadlessApplication::SetForeignWindowBounds(NativeWindow id, const Rect& bounds) {
  for (auto& [fid, b] : foreign_) {
    if (fid != id) continue;
    b = bounds;
    notices_.push_back({id, false});
  }
}

void HeadlessApplication::DestroyForeignWindow(NativeWindow id) {
  // A second destroy finds nothing to erase and queues no notice.
  if (std::erase_if(foreign_, [id](const auto& f) { return f.first == id; }) != 0) notices_.push_back({id, true});
}

void HeadlessApplication::ForeignParentMissing(NativeWindow id) { notices_.push_back({id, true}); }

std::optional<uint32_t> HeadlessApplication::NextEvent() {
  const uint32_t now = clock_.TickCount();
  std::optional<uint32_t> best = clock_.NextWake();
  std::optional<uint32_t> timer = NextTimerDue();
  // Signed distances from now keep the order right when the tick count wraps: at now 0xFFFFFFF0, a
  // wake-up at 0xFFFFFFF8 is 8 ahead and beats a timer at 0x10, which is 32 ahead.
  if (timer && (!best || static_cast<int32_t>(*timer - now) < static_cast<int32_t>(*best - now))) best = timer;
  return best;
}

bool HeadlessApplication::WaitQuiescent(uint32_t guardMs) {
  LoopShared& s = Shared();
  std::unique_lock lk(s.mutex);
  // True at once when there are no workers. A queued call also ends the wait, so that RunUntil can
  // handle it before the clock moves.
  return s.cv.wait_for(lk, std::chrono::milliseconds(guardMs),
                       [&] { return s.blocked >= s.workers || CallsPendingLocked(); });
}

bool HeadlessApplication::RunUntil(const std::function<bool()>& done, uint32_t maxTicks) {
  const uint32_t start = clock_.TickCount();
  for (;;) {
    if (done()) return true;
    if (Pass()) continue;
    if (done()) return true;
    if (!WaitQuiescent()) return false;
    if (CallsPending()) continue;
    std::optional<uint32_t> next = NextEvent();
    if (!next) {
      // Nothing is due and no worker sleeps: only a worker that is still on its
      // way out can change anything.
      LoopShared& s = Shared();
      std::unique_lock lk(s.mutex);
      if (s.workers > 0) {
        s.cv.wait_for(lk, std::chrono::milliseconds(10000), [&] { return s.workers == 0 || CallsPendingLocked(); });
        if (s.workers == 0 || CallsPendingLocked()) continue;
      }
      // done() runs without the lock, since it may use clock methods that take the same mutex.
      lk.unlock();
      return done();
    }
    // The limit is checked before the clock moves: from start 100 with maxTicks 50, an event at
    // 150 is still reached, while one at 151 returns false and leaves the clock where it was.
    if (static_cast<uint32_t>(*next - start) > maxTicks) return false;
    clock_.AdvanceTo(*next);
  }
}

std::unique_ptr<Window> HeadlessApplication::CreateWindow() { return std::make_unique<HeadlessWindow>(*this); }

}  // namespace morvel::ui
