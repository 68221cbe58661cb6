// Child windows inside windows of other programs, and the watch on those
// windows, on a display connection of the saver's own.
#include "platform/ui/sdl/X11Embed.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/sdl/X11Lib.h"

namespace morvel::ui {

namespace {

// Every Xlib connection of the process shares one error handler: SDL's requests
// on a child whose host window has just gone fail through it too. It runs on
// the thread that made the failing request, which is always the main thread.
XErrorHandler gPrevious = nullptr;
bool gInstalled = false;
int gTrapping = 0;      // > 0 while a probe expects errors
int gTrapped = 0;       // errors seen while probing
std::vector<unsigned long> gQuiet;  // foreign windows and their children, never removed

int OnXError(Display* display, XErrorEvent* error) {
  if (gTrapping > 0) {
    ++gTrapped;
    return 0;
  }
  if (std::find(gQuiet.begin(), gQuiet.end(), error->resourceid) != gQuiet.end()) return 0;
  return gPrevious != nullptr ? gPrevious(display, error) : 0;
}

void InstallHandler(XLib& x) {
  if (gInstalled) return;
  gInstalled = true;
  gPrevious = x.SetErrorHandler(OnXError);
}

// Errors of the requests made while it lives are counted instead of reported.
class Trap {
 public:
  Trap(XLib& x, Display* d) : x_(x), d_(d) {
    x_.Sync(d_, False);
    ++gTrapping;
    start_ = gTrapped;
  }
  ~Trap() { --gTrapping; }
  // Waits for the replies to every request so far; true if one of them failed.
  bool Failed() {
    x_.Sync(d_, False);
    return gTrapped != start_;
  }

 private:
  XLib& x_;
  Display* d_;
  int start_ = 0;
};

}  // namespace

std::unique_ptr<X11Embedder> X11Embedder::Open() {
  XLib* x = X11();
  if (x == nullptr) return nullptr;
  Display* d = x->OpenDisplay(nullptr);
  if (d == nullptr) return nullptr;
  InstallHandler(*x);
  std::unique_ptr<X11Embedder> e(new X11Embedder());
  e->display_ = d;
  e->root_ = static_cast<uint32_t>(x->RootOf(d));
  return e;
}

void X11Embedder::InstallErrorHandler() {
  if (XLib* x = X11()) InstallHandler(*x);
}

X11Embedder::~X11Embedder() {
  if (display_ != nullptr) X11()->CloseDisplay(static_cast<Display*>(display_));
}

std::optional<Rect> X11Embedder::WindowRect(uint32_t window) {
  if (window == 0) return std::nullopt;
  XLib& x = *X11();
  Display* d = static_cast<Display*>(display_);
  Trap trap(x, d);
  XWindowAttributes a;
  std::memset(&a, 0, sizeof a);
  if (x.GetWindowAttributes(d, window, &a) == 0 || trap.Failed()) return std::nullopt;
  int rx = 0;
  int ry = 0;
  ::Window child = 0;
  if (x.TranslateCoordinates(d, window, a.root, 0, 0, &rx, &ry, &child) == 0 || trap.Failed()) return std::nullopt;
  return Rect{rx, ry, rx + a.width, ry + a.height};
}

uint32_t X11Embedder::CreateChild(uint32_t parent, const Rect& r) {
  XLib& x = *X11();
  Display* d = static_cast<Display*>(display_);
  Trap trap(x, d);
  // The parent's structure notices (new size, its end) come to this connection.
  // Several clients may ask for them, unlike for input, which stays the host's.
  x.SelectInput(d, parent, StructureNotifyMask);
  if (parent == root_) {
    x.SelectInput(d, parent, StructureNotifyMask | ExposureMask);
    if (trap.Failed()) return 0;
    gQuiet.push_back(parent);
    return parent;
  }
  XSetWindowAttributes attrs;
  std::memset(&attrs, 0, sizeof attrs);
  attrs.background_pixel = 0;  // black until the first frame
  // Input is left to the host: the child asks for none, so it reaches the
  // host's window as if the child were not there.
  ::Window child = x.CreateWindow(d, parent, r.left, r.top, static_cast<unsigned>(std::max(r.Width(), 1)),
                                  static_cast<unsigned>(std::max(r.Height(), 1)), 0, CopyFromParent, InputOutput,
                                  nullptr, CWBackPixel, &attrs);
  x.SelectInput(d, child, ExposureMask);
  x.MapWindow(d, child);
  if (trap.Failed()) {
    x.DestroyWindow(d, child);
    (void)trap.Failed();
    return 0;
  }
  gQuiet.push_back(parent);
  gQuiet.push_back(child);
  return static_cast<uint32_t>(child);
}

void X11Embedder::DestroyChild(uint32_t parent, uint32_t child) {
  XLib& x = *X11();
  Display* d = static_cast<Display*>(display_);
  {
    Trap trap(x, d);
    if (child != 0 && child != root_) x.DestroyWindow(d, child);
    (void)trap.Failed();
  }
  // Both stay in the quiet list: an error about them may still be on its way
  // through SDL's connection, which reports errors only when it next reads.
  (void)parent;
}

void X11Embedder::MoveChild(uint32_t child, int32_t x0, int32_t y0) {
  if (child == 0 || child == root_) return;
  XLib& x = *X11();
  Display* d = static_cast<Display*>(display_);
  x.MoveWindow(d, child, x0, y0);
  x.Flush(d);
}

std::vector<X11Embedder::Notice> X11Embedder::Poll() {
  std::vector<Notice> notices;
  XLib& x = *X11();
  Display* d = static_cast<Display*>(display_);
  while (x.Pending(d) > 0) {
    XEvent e;
    x.NextEvent(d, &e);
    if (e.type == DestroyNotify && e.xdestroywindow.window == e.xdestroywindow.event) {
      notices.push_back({static_cast<uint32_t>(e.xdestroywindow.window), Change::Destroyed});
    } else if (e.type == ConfigureNotify && e.xconfigure.window == e.xconfigure.event) {
      // A move alone changes nothing inside the window; the window itself
      // compares the size.
      notices.push_back({static_cast<uint32_t>(e.xconfigure.window), Change::Resized});
    } else if (e.type == Expose && e.xexpose.count == 0) {
      notices.push_back({static_cast<uint32_t>(e.xexpose.window), Change::Exposed});
    }
  }
  return notices;
}

}  // namespace morvel::ui
