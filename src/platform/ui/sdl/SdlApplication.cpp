// SDL's part of the shared loop: its events become input messages and window
// changes, and between passes the loop sleeps in SDL_WaitEventTimeout until the
// next timer is due; other threads wake it by pushing an event of the loop's
// own type.
#include "platform/ui/sdl/SdlApplication.h"

#include <SDL.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "platform/ui/sdl/SdlInput.h"
#include "platform/ui/sdl/SdlWindow.h"
#include "platform/ui/sdl/X11Foreground.h"

namespace morvel::ui {

namespace {

// Two things SDL's start on X11 does that a saver never needs, and that cost it
// most of the time it takes to open the display:
// - Xlib's input method reads and parses the locale's whole compose table, for
//   typed text; the saver takes none.
// - Without a session bus announced in the environment, the bus library starts
//   one (dbus-launch), only for SDL to ask it about input methods and to hand
//   it the desktop screen saver's inhibition, which nothing on a bus started
//   just now can take. With a bus announced, it is used as before.
// Called before SDL starts, while the program has no other thread.
void SkipUnneededDisplayServices() {
  ::setenv("XCOMPOSEFILE", "/dev/null", 1);
  const char* bus = ::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (bus != nullptr && *bus != '\0') return;
  const char* runtime = ::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0' && ::access((std::string(runtime) + "/bus").c_str(), F_OK) == 0) return;
  // An address of no known kind: the library refuses it at once and starts nothing.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace

SdlApplication::SdlApplication(bool x11Only) {
  SkipUnneededDisplayServices();
  if (x11Only) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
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
  // Inside other programs' windows, X11 errors about windows that went with
  // their host must stay quiet up to SDL's very end, which puts back the
  // handler it found here.
  if (x11Only) X11Embedder::InstallErrorHandler();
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

bool SdlApplication::HandleEvents() {
  bool any = false;
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    // The loop's own wake-up carries nothing.
    if (e.type == wakeEvent_) continue;
    HandleEvent(e);
    any = true;
  }
  any |= HandleForeignNotices();
  return any;
}

bool SdlApplication::HandleForeignNotices() {
  bool any = false;
  std::vector<NativeWindow> missing;
  missing.swap(missing_);
  for (NativeWindow parent : missing) any |= ForeignParentChanged(parent, true);
  if (!embedder_) return any;
  for (const X11Embedder::Notice& n : embedder_->Poll()) {
    any = true;
    switch (n.change) {
      case X11Embedder::Change::Resized: ForeignParentChanged(n.window, false); break;
      case X11Embedder::Change::Destroyed: ForeignParentChanged(n.window, true); break;
      case X11Embedder::Change::Exposed:
        if (SdlWindow* w = SdlWindow::OfChild(n.window)) w->Exposed();
        break;
    }
  }
  return any;
}

X11Embedder* SdlApplication::Embedder() {
  if (!embedderTried_) {
    embedderTried_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::string(driver) == "x11") embedder_ = X11Embedder::Open();
  }
  return embedder_.get();
}

std::optional<Rect> SdlApplication::NativeWindowRect(NativeWindow w) {
  X11Embedder* e = Embedder();
  if (e == nullptr) return std::nullopt;
  return e->WindowRect(w);
}

NativeWindow SdlApplication::RootWindow() {
  X11Embedder* e = Embedder();
  return e != nullptr ? e->Root() : 0;
}

void SdlApplication::WaitForWork(uint32_t waitMs) { SDL_WaitEventTimeout(nullptr, static_cast<int>(waitMs)); }

void SdlApplication::Wake() {
  if (wakeEvent_ == static_cast<uint32_t>(-1)) return;
  SDL_Event e;
  SDL_zero(e);
  e.type = wakeEvent_;
  SDL_PushEvent(&e);
}

SdlWindow* SdlApplication::FindWindow(uint32_t sdlId) const {
  SDL_Window* window = sdlId != 0 ? SDL_GetWindowFromID(sdlId) : nullptr;
  return window != nullptr ? SdlWindow::Of(window) : nullptr;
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

std::unique_ptr<Window> SdlApplication::CreateWindow() { return std::make_unique<SdlWindow>(*this); }

std::vector<DisplayArea> SdlApplication::Displays() const {
  std::vector<DisplayInfo> list;
  int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(i, &r) != 0) continue;
    // The desktop mode has the display's size in pixels.
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(i, &mode) != 0) mode.w = mode.h = 0;
    list.push_back({{r.x, r.y, r.x + r.w, r.y + r.h}, mode.w, mode.h});
  }
  return LayOutDisplays(list);
}

std::vector<Monitor> SdlApplication::Monitors() const {
  std::vector<Monitor> list;
  for (const DisplayArea& d : Displays()) {
    Monitor m;
    m.bounds = d.pixels;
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

}  // namespace morvel::ui
