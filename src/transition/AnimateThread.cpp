// Animation timing: the animation thread, the wait loop on the caller's thread,
// the next progress and the end test, the Manual setter and the end of a
// transition.
//
// A frame starts at most every Delay milliseconds of the application's clock. The
// thread takes the time before each step and sleeps the rest of Delay after it,
// both to the microsecond; the wait loop handles messages until more than Delay
// milliseconds have passed. One frame may start sooner: the one after a
// transition's first, on a window that holds frames to their time
// (AdvanceProgress).
#include "transition/AnimateThread.h"

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "transition/Morvelscreen.h"

namespace morvel {

TAnimateThread::TAnimateThread(TCustomMorvelscreen& owner, ui::Application& app) : owner_(owner), app_(app) {
  worker_ = std::make_unique<ui::WorkerThread>(app_, [this] { Execute(); }, owner_.ThreadPriority());
}

TAnimateThread::~TAnimateThread() {
  Terminate();
  worker_.reset();
}

void TAnimateThread::Terminate() {
  terminated_.store(true);
  app_.GetClock().WakeSleepers();
}

bool TAnimateThread::AwaitFirstFrame(uint32_t t0) {
  // The main thread paints after it has run the step; a question asked while
  // it paints is answered when the paint is done, so this asks about twice.
  constexpr uint32_t kAskEveryUs = 500;
  ui::Clock& clock = app_.GetClock();
  const uint32_t delay = static_cast<uint32_t>(owner_.Delay.load()) * 1000u;
  while (!terminated_.load() && clock.Microseconds() - t0 < delay) {
    bool shown = false;
    app_.Synchronize([this, &shown] { shown = owner_.FirstFrameShown(); });
    if (shown) return true;
    clock.SleepMicroseconds(kAskEveryUs, &terminated_);
  }
  return false;
}

void TAnimateThread::Execute() {
  ui::Clock& clock = app_.GetClock();
  // Times are in microseconds: whole ticks would let each frame's start stray
  // by up to a tick either way. A step's time counts from the moment it was due
  // rather than from the moment the sleep before it ended, so that what a sleep
  // oversleeps comes off the next one instead of adding up frame after frame.
  uint32_t due = clock.Microseconds();
  while (!terminated_.load() && !owner_.manual_.load() && !owner_.stopping_.load()) {
    try {
      const uint32_t t0 = due;
      TCustomMorvelscreen::NextStep next = TCustomMorvelscreen::NextStep::AfterDelay;
      app_.Synchronize([this, &next] { next = owner_.AnimationStep(this); });
      const bool atOnce = next == TCustomMorvelscreen::NextStep::AtOnce ||
                          (next == TCustomMorvelscreen::NextStep::WhenShown && AwaitFirstFrame(t0));
      const uint32_t now = clock.Microseconds();
      const uint32_t dt = now - t0;  // unsigned: a wrap of the counter does no harm
      due = now;
      if (owner_.EndReached()) {
        terminated_.store(true);
      } else if (!atOnce) {
        const uint32_t delay = static_cast<uint32_t>(owner_.Delay.load()) * 1000u;
        if (dt < delay) {
          clock.SleepMicroseconds(delay - dt, &terminated_);
          due = t0 + delay;
        }
      }
    } catch (...) {
      // A failed step is dropped; the next one follows.
      due = clock.Microseconds();
    }
  }
  try {
    app_.Synchronize([this] {
      struct Mark {
        bool& flag;
        ~Mark() { flag = true; }
      } mark{endNotified_};
      owner_.ThreadEnded(this);
    });
  } catch (...) {
    // A failure of the end notification has nobody to go to.
  }
}

// --- the component's side ---

uint8_t TCustomMorvelscreen::NextProgress() const {
  int p = progress_.load();
  if (reverse_.load()) return static_cast<uint8_t>(p < step_ ? 0 : p - step_);
  int next = p + step_;
  return static_cast<uint8_t>(next > 200 ? 200 : next);
}

bool TCustomMorvelscreen::EndReached() const {
  return reverse_.load() ? progress_.load() == 0 : progress_.load() == 100;
}

void TCustomMorvelscreen::Animate() {
  if (threaded_) {
    WaitForThreads(false);
    // A thread that has not delivered its end yet (Manual set and cleared again
    // quickly) is left to run out; its remaining calls are ignored.
    if (thread_) RetireThread();
    thread_ = std::make_unique<TAnimateThread>(*this, App());
    return;
  }
  ui::Application& app = App();
  ui::Clock& clock = app.GetClock();
  bool finished = false;
  do {
    uint32_t t0 = clock.TickCount();
    const NextStep next = AdvanceProgress();
    finished = EndReached();
    if (!finished && next != NextStep::AtOnce) {
      do {
        app.ProcessMessages();
      } while (!(clock.TickCount() - t0 > Delay.load() || !busy_ || manual_.load() || stopping_.load() ||
                 (next == NextStep::WhenShown && FirstFrameShown())));
    }
  } while (!finished && busy_ && !manual_.load() && !stopping_.load());
  // A handler of the last frame may already have stopped the transition.
  if (finished && busy_) AnimationFinished();
}

// One step of the animation, and when the next may start.
//
// A transition's first frame goes to the screen at once, and a window that holds
// frames to their time holds the next one until a Delay after it. Were the next
// frame drawn a Delay after the first, it would have only as long to reach the
// screen in time as the first one took, and every later frame no longer either
// (their steps keep the grid, their presents the first frame's time); drawn at
// once, it and every later frame have nearly the whole Delay. Only once the first
// frame is on the screen: one left for a paint (the procedure styles' frames
// are painted with the window's next paint, not within the step) would be
// drawn over before it is shown, so the next step waits for that paint. A
// transition that starts by drawing its start position (every one after the
// first) draws its first frame before the animation starts, and the first step
// follows it at once anyway.
TCustomMorvelscreen::NextStep TCustomMorvelscreen::AdvanceProgress() {
  const bool first = firstFrame_;
  SetProgress(NextProgress());
  if (!first || firstFrame_ || EndReached() || Parent() == nullptr || !Parent()->PacesPresents())
    return NextStep::AfterDelay;
  return Parent()->HoldsNextFrame() ? NextStep::AtOnce : NextStep::WhenShown;
}

bool TCustomMorvelscreen::FirstFrameShown() const {
  return busy_ && !destroying_ && Parent() != nullptr && Parent()->HoldsNextFrame();
}

TCustomMorvelscreen::NextStep TCustomMorvelscreen::AnimationStep(TAnimateThread* from) {
  if (from != thread_.get() || !busy_) return NextStep::AfterDelay;  // a replaced thread
  TAnimateThread* outer = stepping_;
  stepping_ = from;
  struct Restore {
    TAnimateThread*& slot;
    TAnimateThread* value;
    ~Restore() { slot = value; }
  } restore{stepping_, outer};
  return AdvanceProgress();
}

void TCustomMorvelscreen::ThreadEnded(TAnimateThread* from) {
  if (from != thread_.get()) return;  // retired before it ended
  AnimationFinished();
}

void TCustomMorvelscreen::AnimationFinished() {
  RetireThread();
  if (!stopping_.load() && manual_.load()) return;  // paused
  busy_ = false;
  ReleaseTransitionBitmaps();
  CheckInvariants();
  if (OnComplete && !destroying_ && !stopping_.load()) OnComplete(*this);
}

void TCustomMorvelscreen::RetireThread() {
  if (!thread_) return;
  thread_->Terminate();
  retired_.push_back(std::move(thread_));
}

void TCustomMorvelscreen::WaitForThreads(bool all) {
  if (all) {
    for (;;) {
      bool pending = false;
      for (auto& t : retired_) pending |= !t->EndNotified();
      if (!pending) break;
      App().CheckSynchronize(100);
    }
  }
  // Threads whose end has been delivered only have to return; joining them is quick.
  std::erase_if(retired_, [](const std::unique_ptr<TAnimateThread>& t) { return t->EndNotified(); });
}

void TCustomMorvelscreen::SetManual(bool v) {
  if (v == manual_.load()) return;
  manual_.store(v);
  if (!busy_) {
    progress_.store(reverse_.load() ? 100 : 0);
    return;
  }
  // Setting it is seen by the running thread or wait loop at its next check.
  if (!v) Animate();
}

void TCustomMorvelscreen::StopTransition() {
  if (!busy_ || stopping_.load()) return;
  CheckInvariants();
  stopping_.store(true);
  struct Reset {
    std::atomic<bool>& flag;
    ~Reset() { flag.store(false); }
  } reset{stopping_};
  if (thread_ && stepping_ != thread_.get()) {
    TAnimateThread* t = thread_.get();
    t->Terminate();
    // The thread may be waiting for its step or its end notification: keep
    // running its synchronous calls until it has ended the transition.
    while (thread_.get() == t) App().CheckSynchronize(100);
  } else {
    // No thread, or the call comes from inside the thread's own step, which
    // cannot be waited for: end here; the thread's own end is then ignored.
    AnimationFinished();
  }
  WaitForThreads(false);
  CheckInvariants();
}

}  // namespace morvel
