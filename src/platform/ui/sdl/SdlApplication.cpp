// The SDL message loop. One pass handles, in this order: SDL's events (input
// through the message filters to the windows, window changes), the synchronous
// calls of worker threads, the deferred calls, the due timers and the paints.
// Between passes the loop sleeps in SDL_WaitEventTimeout until the next timer
// is due; other threads wake it by pushing an event of the loop's own type.
#include "platform/ui/sdl/SdlApplication.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

#include "platform/ui/sdl/SdlInput.h"
#include "platform/ui/sdl/SdlWindow.h"
#include "platform/ui/sdl/X11Foreground.h"

namespace morvel::ui {

namespace {

// The longest the loop sleeps without a timer: worker threads and SDL wake it
// earlier, this only bounds the cost of a lost wake-up.
constexpr uint32_t kMaxWaitMs = 100;

}  // namespace

SdlApplication::SdlApplication() : mainThread_(std::this_thread::get_id()) {
  // Process-end signals stay with the program, which empties its scratch
  // folders on them; SDL would turn them into a quit event instead.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A full-screen window must not shrink to an icon when a password prompt or
  // another monitor's window takes the focus.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "1");
  // The saver decides itself when the desktop's screen saver may start.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    throw std::runtime_error(std::string("cannot open the display: ") + SDL_GetError());
  }
  wakeEvent_ = SDL_RegisterEvents(1);
}

SdlApplication::~SdlApplication() {
  if (saverRunning_) SDL_EnableScreenSaver();
  // Windows and timers are owned by the forms, which are gone by now.
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  SDL_Quit();
}

void SdlApplication::Run() {
  while (!terminated_) {
    Pass();
    if (terminated_) break;
    uint32_t wait = WaitBudget();
    if (wait > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(wait));
  }
}

void SdlApplication::Terminate() {
  terminated_ = true;
  Wake();
}

void SdlApplication::ProcessMessages() { Pass(); }

void SdlApplication::Pass() {
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) HandleEvent(e);
  RunSyncCalls();
  RunPosted();
  FireTimers();
  PaintWindows();
}

SdlWindow* SdlApplication::FindWindow(uint32_t sdlId) const {
  for (SdlWindow* w : windows_) {
    if (w->SdlId() == sdlId && sdlId != 0) return w;
  }
  return nullptr;
}

void SdlApplication::Deliver(Message& msg) {
  if (FilterMessage(msg)) return;
  // The filter may have closed and destroyed the window.
  if (std::find(windows_.begin(), windows_.end(), msg.window) == windows_.end()) return;
  static_cast<SdlWindow*>(msg.window)->Deliver(msg);
}

void SdlApplication::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      SdlWindow* w = FindWindow(e.key.windowID);
      if (w == nullptr) return;
      Message msg = KeyMessage(e.key.keysym.sym, e.key.keysym.mod, e.type == SDL_KEYDOWN);
      msg.window = w;
      Deliver(msg);
      return;
    }
    case SDL_MOUSEMOTION: {
      SdlWindow* w = FindWindow(e.motion.windowID);
      if (w == nullptr) return;
      Message msg;
      msg.message = WM_MOUSEMOVE;
      msg.window = w;
      msg.pos = w->ToClient(e.motion.x, e.motion.y);
      Deliver(msg);
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      SdlWindow* w = FindWindow(e.button.windowID);
      if (w == nullptr) return;
      Message msg;
      if (!MouseButtonMessage(e.button.button, e.type == SDL_MOUSEBUTTONDOWN, e.button.clicks, msg)) return;
      msg.window = w;
      msg.pos = w->ToClient(e.button.x, e.button.y);
      Deliver(msg);
      return;
    }
    case SDL_WINDOWEVENT: {
      SdlWindow* w = FindWindow(e.window.windowID);
      if (w == nullptr) return;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MOVED: w->SizeChanged(); break;
        case SDL_WINDOWEVENT_EXPOSED: w->Exposed(); break;
        case SDL_WINDOWEVENT_CLOSE: w->Close(); break;
        default: break;
      }
      return;
    }
    case SDL_QUIT:
      // The display server asks every window to go: close the main one.
      if (MainWindow() != nullptr) {
        MainWindow()->Close();
      } else {
        Terminate();
      }
      return;
    default:
      return;
  }
}

void SdlApplication::Synchronize(std::function<void()> fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  auto call = std::make_shared<SyncCall>();
  call->fn = std::move(fn);
  {
    std::unique_lock lk(mutex_);
    syncCalls_.push_back(call);
    cv_.notify_all();
  }
  Wake();
  std::unique_lock lk(mutex_);
  cv_.wait(lk, [&] { return call->done; });
  lk.unlock();
  if (call->error) std::rethrow_exception(call->error);
}

bool SdlApplication::RunSyncCalls() {
  bool any = false;
  for (;;) {
    std::shared_ptr<SyncCall> call;
    {
      std::lock_guard lk(mutex_);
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
      std::lock_guard lk(mutex_);
      call->done = true;
    }
    cv_.notify_all();
    any = true;
  }
  return any;
}

bool SdlApplication::CheckSynchronize(uint32_t waitMs) {
  if (RunSyncCalls()) return true;
  {
    std::unique_lock lk(mutex_);
    cv_.wait_for(lk, std::chrono::milliseconds(waitMs), [&] { return !syncCalls_.empty(); });
  }
  return RunSyncCalls();
}

void SdlApplication::Post(std::function<void()> fn) {
  {
    std::lock_guard lk(mutex_);
    posted_.push_back(std::move(fn));
  }
  Wake();
}

void SdlApplication::RunPosted() {
  // Only the calls queued before this pass run now; calls they post wait for the next.
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lk(mutex_);
    batch.swap(posted_);
  }
  for (auto& fn : batch) fn();
}

void SdlApplication::Wake() {
  if (wakeEvent_ == static_cast<uint32_t>(-1)) return;
  SDL_Event e;
  SDL_zero(e);
  e.type = wakeEvent_;
  SDL_PushEvent(&e);
}

void SdlApplication::FireTimers() {
  std::vector<SdlTimer*> list = timers_;
  for (SdlTimer* t : list) {
    if (std::find(timers_.begin(), timers_.end(), t) == timers_.end()) continue;
    t->FireIfDue(clock_.TickCount());
  }
}

void SdlApplication::PaintWindows() {
  std::vector<SdlWindow*> list = windows_;
  for (SdlWindow* w : list) {
    if (std::find(windows_.begin(), windows_.end(), w) == windows_.end()) continue;
    w->PaintInvalid();
  }
}

uint32_t SdlApplication::WaitBudget() {
  {
    std::lock_guard lk(mutex_);
    if (!syncCalls_.empty() || !posted_.empty()) return 0;
  }
  uint32_t now = clock_.TickCount();
  uint32_t wait = kMaxWaitMs;
  for (SdlTimer* t : timers_) {
    auto due = t->Due();
    if (!due) continue;
    if (TickReached(now, *due)) return 0;
    wait = std::min(wait, *due - now);
  }
  return wait;
}

std::unique_ptr<Timer> SdlApplication::CreateTimer() { return std::make_unique<SdlTimer>(*this); }

std::unique_ptr<Window> SdlApplication::CreateWindow() { return std::make_unique<SdlWindow>(*this); }

std::vector<Monitor> SdlApplication::Monitors() const {
  std::vector<Monitor> list;
  int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(i, &r) != 0) continue;
    Monitor m;
    m.bounds = {r.x, r.y, r.x + r.w, r.y + r.h};
    // SDL lists the primary display first.
    m.primary = list.empty();
    list.push_back(m);
  }
  return list;
}

int SdlApplication::ShowCursor(bool show) {
  cursorCount_ += show ? 1 : -1;
  SDL_ShowCursor(cursorCount_ >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return cursorCount_;
}

void SdlApplication::SetScreenSaverRunning(bool running) {
  saverRunning_ = running;
  if (running) {
    SDL_DisableScreenSaver();
  } else {
    SDL_EnableScreenSaver();
  }
}

NativeWindow SdlApplication::ForegroundWindow() {
  if (std::string(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "") != "x11") return 0;
  return X11ActiveWindow();
}

void SdlApplication::SetForegroundWindow(NativeWindow w) {
  if (std::string(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "") != "x11") return;
  X11ActivateWindow(w);
}

void SdlApplication::AddWindow(SdlWindow* w) { windows_.push_back(w); }

void SdlApplication::RemoveWindow(SdlWindow* w) {
  std::erase(windows_, w);
  if (MainWindow() == w) SetMainWindow(nullptr);
}

void SdlApplication::AddTimer(SdlTimer* t) { timers_.push_back(t); }
void SdlApplication::RemoveTimer(SdlTimer* t) { std::erase(timers_, t); }

// --- timers ---

SdlTimer::SdlTimer(SdlApplication& app) : PolledTimer(app.GetClock()), app_(app) { app_.AddTimer(this); }
SdlTimer::~SdlTimer() { app_.RemoveTimer(this); }

}  // namespace morvel::ui
