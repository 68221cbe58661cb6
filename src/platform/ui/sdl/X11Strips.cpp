// The bands a window's image is sent through on an X11 server without direct
// rendering. libXext, like libX11, is opened at run time.
#include "platform/ui/sdl/X11Strips.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <optional>

#include "platform/gfx/PixelKernels.h"
#include "platform/sys/DynLib.h"
#include "platform/ui/sdl/X11Lib.h"

namespace morvel::ui {

namespace {

struct XextLib {
  decltype(&::XShmQueryExtension) QueryExtension = nullptr;
  decltype(&::XShmCreateImage) CreateImage = nullptr;
  decltype(&::XShmAttach) Attach = nullptr;
  decltype(&::XShmDetach) Detach = nullptr;
  decltype(&::XShmPutImage) PutImage = nullptr;
};

std::optional<XextLib> OpenXext() {
  static const DynLib* const lib = DynLib::LoadForGood("libXext.so.6");
  XextLib x;
  const bool ok = lib != nullptr && lib->Find(x.QueryExtension, "XShmQueryExtension") &&
                  lib->Find(x.CreateImage, "XShmCreateImage") && lib->Find(x.Attach, "XShmAttach") &&
                  lib->Find(x.Detach, "XShmDetach") && lib->Find(x.PutImage, "XShmPutImage");
  if (!ok) return std::nullopt;
  return x;
}

XextLib* Xext() {
  static std::optional<XextLib> lib = OpenXext();
  return lib ? &*lib : nullptr;
}

// Errors while a band is attached: a server that cannot reach our memory (on
// another machine) refuses the attach. Main thread only, as every X11 call here.
int gAttachErrors = 0;
int CountAttachError(Display*, XErrorEvent*) {
  ++gAttachErrors;
  return 0;
}

}  // namespace

struct X11Strips::Band {
  XShmSegmentInfo shm{};
  XImage* image = nullptr;
  bool attached = false;
};

std::unique_ptr<X11Strips> X11Strips::Open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return nullptr;
  XLib* x = X11();
  XextLib* xext = Xext();
  if (x == nullptr || xext == nullptr) return nullptr;
  Display* d = info.info.x11.display;
  if (!xext->QueryExtension(d)) return nullptr;
  XWindowAttributes a{};
  if (x->GetWindowAttributes(d, info.info.x11.window, &a) == 0 || a.visual == nullptr) return nullptr;
  // Our conversion writes the pixel 0xAARRGGBB as four little-endian bytes.
  if ((a.depth != 24 && a.depth != 32) || a.visual->red_mask != 0xFF0000 || a.visual->green_mask != 0xFF00 ||
      a.visual->blue_mask != 0xFF || ImageByteOrder(d) != LSBFirst)
    return nullptr;
  std::unique_ptr<X11Strips> strips(new X11Strips(d, info.info.x11.window, a.depth, a.visual));
  // Made now for the window's size: this proves that the server can attach
  // our memory and what its images look like.
  if (!strips->Fit(a.width, a.height)) return nullptr;
  return strips;
}

X11Strips::X11Strips(void* display, unsigned long window, int depth, void* visual)
    : display_(display), window_(window), depth_(depth), visual_(visual) {}

X11Strips::~X11Strips() {
  FreeBands();
  if (gc_ != nullptr) X11()->FreeGC(static_cast<Display*>(display_), static_cast<GC>(gc_));
}

void X11Strips::FreeBands() {
  Display* d = static_cast<Display*>(display_);
  bool detached = false;
  for (std::unique_ptr<Band>& b : bands_) {
    if (b == nullptr) continue;
    if (b->attached) {
      Xext()->Detach(d, &b->shm);
      detached = true;
    }
  }
  // The server lets go of the memory before it is unmapped here.
  if (detached) X11()->Sync(d, False);
  for (std::unique_ptr<Band>& b : bands_) {
    if (b == nullptr) continue;
    // The image's own destroy frees only the structure, not the shared memory.
    if (b->image != nullptr) b->image->f.destroy_image(b->image);
    if (b->shm.shmaddr != nullptr && b->shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(b->shm.shmaddr);
    b.reset();
  }
  width_ = 0;
  rows_ = 0;
}

bool X11Strips::Fit(int32_t width, int32_t height) {
  const int32_t rows =
      std::clamp(static_cast<int32_t>(kBandBytes / (4 * static_cast<size_t>(std::max(width, 1)))), 1, std::max(height, 1));
  if (width == width_ && rows == rows_) return true;
  FreeBands();
  XLib& x = *X11();
  XextLib& xext = *Xext();
  Display* d = static_cast<Display*>(display_);
  for (std::unique_ptr<Band>& b : bands_) {
    b = std::make_unique<Band>();
    b->image = xext.CreateImage(d, static_cast<Visual*>(visual_), static_cast<unsigned>(depth_), ZPixmap, nullptr,
                                &b->shm, static_cast<unsigned>(width), static_cast<unsigned>(rows));
    if (b->image == nullptr || b->image->bits_per_pixel != 32 || b->image->byte_order != LSBFirst) {
      FreeBands();
      return false;
    }
    const size_t bytes = static_cast<size_t>(b->image->bytes_per_line) * static_cast<size_t>(rows);
    b->shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (b->shm.shmid < 0) {
      FreeBands();
      return false;
    }
    b->shm.shmaddr = static_cast<char*>(shmat(b->shm.shmid, nullptr, 0));
    if (b->shm.shmaddr == reinterpret_cast<char*>(-1)) {
      shmctl(b->shm.shmid, IPC_RMID, nullptr);
      FreeBands();
      return false;
    }
    b->image->data = b->shm.shmaddr;
    b->shm.readOnly = False;
    x.Sync(d, False);
    gAttachErrors = 0;
    XErrorHandler previous = x.SetErrorHandler(CountAttachError);
    const bool attached = xext.Attach(d, &b->shm) != 0;
    x.Sync(d, False);
    x.SetErrorHandler(previous);
    // Gone with the last detach: nothing is left behind if the program dies.
    shmctl(b->shm.shmid, IPC_RMID, nullptr);
    b->attached = attached && gAttachErrors == 0;
    if (!b->attached) {
      FreeBands();
      return false;
    }
  }
  if (gc_ == nullptr) gc_ = x.CreateGC(d, window_, 0, nullptr);
  if (gc_ == nullptr) {
    FreeBands();
    return false;
  }
  width_ = width;
  rows_ = rows;
  return true;
}

bool X11Strips::Put(const Bitmap& canvas, const Rect& area, const std::function<void(double pixels)>& beforeLast) {
  const Rect r{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, canvas.Width()),
               std::min(area.bottom, canvas.Height())};
  if (r.IsEmpty()) return true;
  if (!Fit(canvas.Width(), canvas.Height())) return false;
  XLib& x = *X11();
  XextLib& xext = *Xext();
  Display* d = static_cast<Display*>(display_);
  const ToXrgbFn convert = ToXrgbKernel();
  size_t put = 0;
  for (int32_t top = r.top; top < r.bottom; ++put) {
    Band& b = *bands_[put % bands_.size()];
    // The server may still be reading this band, put a round ago: wait until
    // it has drawn every band put so far.
    if (put > 0 && put % bands_.size() == 0) x.Sync(d, False);
    const int32_t rows = std::min(rows_, r.bottom - top);
    const size_t stride = static_cast<size_t>(b.image->bytes_per_line);
    for (int32_t y = 0; y < rows; ++y)
      convert(reinterpret_cast<uint8_t*>(b.image->data) + static_cast<size_t>(y) * stride +
                  static_cast<size_t>(r.left) * 4,
              canvas.ScanLine(top + y) + static_cast<size_t>(r.left) * 3, static_cast<size_t>(r.Width()));
    if (top + rows == r.bottom && beforeLast) {
      // The band before may still be on its way: the server draws it first, so
      // that only this band's copy is left to foresee.
      if (put % bands_.size() != 0) x.Sync(d, False);
      beforeLast(static_cast<double>(r.Width()) * rows);
    }
    xext.PutImage(d, window_, static_cast<GC>(gc_), b.image, r.left, 0, r.left, top, static_cast<unsigned>(r.Width()),
                  static_cast<unsigned>(rows), False);
    top += rows;
  }
  // On the screen when this returns, as a frame's timing expects.
  x.Sync(d, False);
  return true;
}

}  // namespace morvel::ui
