// The active-window property of the X11 root window through a libX11 opened at
// run time. Only the Xlib types come from its header; every call goes through
// the pointers looked up here.
#include "platform/ui/sdl/X11Foreground.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstring>

namespace morvel::ui {

namespace {

struct XLib {
  void* handle = nullptr;
  decltype(&::XOpenDisplay) OpenDisplay = nullptr;
  decltype(&::XCloseDisplay) CloseDisplay = nullptr;
  decltype(&::XInternAtom) InternAtom = nullptr;
  decltype(&::XGetWindowProperty) GetWindowProperty = nullptr;
  decltype(&::XFree) Free = nullptr;
  decltype(&::XSendEvent) SendEvent = nullptr;
  decltype(&::XFlush) Flush = nullptr;
  decltype(&::XDefaultRootWindow) RootOf = nullptr;

  bool Open() {
    if (handle != nullptr) return true;
    handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
    bool ok = Look(OpenDisplay, "XOpenDisplay") && Look(CloseDisplay, "XCloseDisplay") &&
              Look(InternAtom, "XInternAtom") && Look(GetWindowProperty, "XGetWindowProperty") &&
              Look(Free, "XFree") && Look(SendEvent, "XSendEvent") && Look(Flush, "XFlush") &&
              Look(RootOf, "XDefaultRootWindow");
    if (!ok) {
      dlclose(handle);
      handle = nullptr;
    }
    return ok;
  }

  template <typename F>
  bool Look(F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(handle, name));
    return f != nullptr;
  }
};

XLib& Lib() {
  static XLib lib;
  return lib;
}

// A display connection for one query, closed when it goes out of scope.
class Connection {
 public:
  Connection() {
    if (Lib().Open()) display_ = Lib().OpenDisplay(nullptr);
  }
  ~Connection() {
    if (display_ != nullptr) Lib().CloseDisplay(display_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Display* Get() const { return display_; }

 private:
  Display* display_ = nullptr;
};

}  // namespace

uint32_t X11WindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return 0;
  }
  return static_cast<uint32_t>(info.info.x11.window);
}

uint32_t X11ActiveWindow() {
  Connection c;
  Display* d = c.Get();
  if (d == nullptr) return 0;
  XLib& x = Lib();
  Atom active = x.InternAtom(d, "_NET_ACTIVE_WINDOW", True);
  if (active == None) return 0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  uint32_t result = 0;
  if (x.GetWindowProperty(d, x.RootOf(d), active, 0, 1, False, XA_WINDOW, &type, &format, &count,
                          &after, &data) == Success &&
      data != nullptr) {
    // Format-32 properties arrive as an array of long, whatever long's size is.
    if (type == XA_WINDOW && format == 32 && count == 1) {
      long id = 0;
      std::memcpy(&id, data, sizeof id);
      result = static_cast<uint32_t>(id);
    }
    x.Free(data);
  }
  return result;
}

void X11ActivateWindow(uint32_t window) {
  if (window == 0) return;
  Connection c;
  Display* d = c.Get();
  if (d == nullptr) return;
  XLib& x = Lib();
  Atom active = x.InternAtom(d, "_NET_ACTIVE_WINDOW", False);
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = active;
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;  // the request comes from a pager-like tool: window managers honour it
  e.xclient.data.l[1] = CurrentTime;
  x.SendEvent(d, x.RootOf(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  x.Flush(d);
}

}  // namespace morvel::ui
