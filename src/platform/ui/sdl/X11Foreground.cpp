// The active-window property of the X11 root window, the server's direct
// rendering, and the loader of the libX11 that they and the foreign windows use.
#include "platform/ui/sdl/X11Foreground.h"

#include "platform/sys/DynLib.h"
#include "platform/ui/sdl/X11Lib.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

namespace morvel::ui {

namespace {

std::optional<XLib> OpenX11() {
  static const DynLib* const lib = DynLib::LoadForGood("libX11.so.6");
  XLib x;
  const bool ok =
      lib != nullptr && lib->Find(x.OpenDisplay, "XOpenDisplay") && lib->Find(x.CloseDisplay, "XCloseDisplay") &&
      lib->Find(x.InternAtom, "XInternAtom") && lib->Find(x.GetWindowProperty, "XGetWindowProperty") &&
      lib->Find(x.Free, "XFree") && lib->Find(x.SendEvent, "XSendEvent") && lib->Find(x.Flush, "XFlush") &&
      lib->Find(x.Sync, "XSync") && lib->Find(x.RootOf, "XDefaultRootWindow") &&
      lib->Find(x.GetWindowAttributes, "XGetWindowAttributes") &&
      lib->Find(x.TranslateCoordinates, "XTranslateCoordinates") && lib->Find(x.CreateWindow, "XCreateWindow") &&
      lib->Find(x.DestroyWindow, "XDestroyWindow") && lib->Find(x.MapWindow, "XMapWindow") &&
      lib->Find(x.MoveWindow, "XMoveWindow") && lib->Find(x.SelectInput, "XSelectInput") &&
      lib->Find(x.Pending, "XPending") && lib->Find(x.NextEvent, "XNextEvent") &&
      lib->Find(x.SetErrorHandler, "XSetErrorHandler") && lib->Find(x.QueryExtension, "XQueryExtension") &&
      lib->Find(x.CreateGC, "XCreateGC") && lib->Find(x.FreeGC, "XFreeGC");
  if (!ok) return std::nullopt;
  return x;
}

}  // namespace

XLib* X11() {
  static std::optional<XLib> lib = OpenX11();
  return lib ? &*lib : nullptr;
}

namespace {

// A display connection for one query, closed when it goes out of scope.
class Connection {
 public:
  Connection() {
    if (X11() != nullptr) display_ = X11()->OpenDisplay(nullptr);
  }
  ~Connection() {
    if (display_ != nullptr) X11()->CloseDisplay(display_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Display* Get() const { return display_; }

 private:
  Display* display_ = nullptr;
};

// SDL's own X11 details of a window; false on another display server.
bool X11InfoOf(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}

// SDL's connection to the X11 server of a window, when libX11 is there to ask
// it; null otherwise.
Display* X11DisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!X11InfoOf(window, info) || X11() == nullptr) return nullptr;
  return info.info.x11.display;
}

// The window a property of the root window names; 0 when it names none. The
// library must be there.
uint32_t RootWindowProperty(Display* d, const char* name) {
  XLib& x = *X11();
  Atom property = x.InternAtom(d, name, True);
  if (property == None) return 0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  uint32_t result = 0;
  if (x.GetWindowProperty(d, x.RootOf(d), property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
          Success &&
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

}  // namespace

uint32_t X11WindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  return X11InfoOf(window, info) ? static_cast<uint32_t>(info.info.x11.window) : 0;
}

bool X11WithoutDirectRendering(SDL_Window* window) {
  Display* d = X11DisplayOf(window);
  if (d == nullptr) return false;
  int opcode = 0;
  int event = 0;
  int error = 0;
  XLib& x = *X11();
  // DRI2 alone is not enough: the server offers it also with no driver behind
  // it (a dummy video driver). The vendor driver that renders without DRI
  // announces itself with an extension of its own.
  return !x.QueryExtension(d, "DRI3", &opcode, &event, &error) && !x.QueryExtension(d, "NV-GLX", &opcode, &event, &error);
}

bool X11WithoutWindowManager(SDL_Window* window) {
  Display* d = X11DisplayOf(window);
  // A window manager of today's desktops names its check window on the root.
  return d != nullptr && RootWindowProperty(d, "_NET_SUPPORTING_WM_CHECK") == 0;
}

uint32_t X11ActiveWindow() {
  Connection c;
  Display* d = c.Get();
  return d != nullptr ? RootWindowProperty(d, "_NET_ACTIVE_WINDOW") : 0;
}

void X11ActivateWindow(uint32_t window) {
  if (window == 0) return;
  Connection c;
  Display* d = c.Get();
  if (d == nullptr) return;
  XLib& x = *X11();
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

std::vector<Monitor> X11MonitorsBeforeDisplay() {
  // Only where SDL will open this X11 display too: asked for by name, or,
  // with no driver named, outside a Wayland session.
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::string_view(value) : std::string_view();
  };
  const std::string_view driver = set("SDL_VIDEODRIVER");
  if (driver.empty() ? !set("WAYLAND_DISPLAY").empty() : driver != "x11") return {};
  static const DynLib* const randr = DynLib::LoadForGood("libXrandr.so.2");
  decltype(&::XRRGetMonitors) getMonitors = nullptr;
  decltype(&::XRRFreeMonitors) freeMonitors = nullptr;
  if (randr == nullptr || !randr->Find(getMonitors, "XRRGetMonitors") ||
      !randr->Find(freeMonitors, "XRRFreeMonitors"))
    return {};
  Connection c;
  Display* d = c.Get();
  if (d == nullptr) return {};
  int opcode = 0, event = 0, error = 0;
  if (!X11()->QueryExtension(d, "RANDR", &opcode, &event, &error)) return {};
  int count = 0;
  XRRMonitorInfo* info = getMonitors(d, X11()->RootOf(d), True, &count);
  if (info == nullptr) return {};
  std::vector<Monitor> list;
  for (int i = 0; i < count; ++i) {
    Monitor m;
    m.bounds = {info[i].x, info[i].y, info[i].x + info[i].width, info[i].y + info[i].height};
    m.primary = info[i].primary != 0;
    // As SDL lists them: the primary one first.
    list.insert(m.primary ? list.begin() : list.end(), m);
  }
  freeMonitors(info);
  if (!list.empty()) list.front().primary = true;
  return list;
}

}  // namespace morvel::ui
