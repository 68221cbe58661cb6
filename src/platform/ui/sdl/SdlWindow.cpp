// SDL windows: the canvas, its upload into a streaming texture or the window's
// own image and the presentation of frames, placement on a monitor and
// stacking, and children of foreign windows.
#include "platform/ui/sdl/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "platform/gfx/PixelKernels.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Trace.h"
#include "platform/ui/sdl/SdlApplication.h"
#include "platform/ui/sdl/X11Foreground.h"
#include "platform/ui/sdl/X11Strips.h"

namespace morvel::ui {

namespace {

// The name under which an SDL window keeps a pointer to its SdlWindow.
constexpr char kWindowData[] = "morvel.window";

// Windows drawn in X11 children, for the notices that name the child.
std::vector<SdlWindow*>& Children() {
  static std::vector<SdlWindow*> list;
  return list;
}

// Holds a transition frame until SteadyMs() reaches `until`. The trace learns
// how early the frame was ready.
void HoldUntil(double until) {
  trace::FrameReady(until - SteadyMs());
  WaitUntilSteadyMs(until);
}

}  // namespace

SdlWindow::SdlWindow(SdlApplication& app) : LoopWindow(app) {}

SdlWindow::~SdlWindow() {
  ReleaseControls();
  Destroy();
}

SdlWindow* SdlWindow::Of(SDL_Window* window) { return static_cast<SdlWindow*>(SDL_GetWindowData(window, kWindowData)); }

SdlWindow* SdlWindow::OfChild(uint32_t child) {
  for (SdlWindow* w : Children()) {
    if (w->child_ == child && child != 0) return w;
  }
  return nullptr;
}

Rect SdlWindow::ToUnits(const Rect& pixels) const {
  if (IsChild()) return pixels;  // a child lies in its parent, whose pixels are the display's
  return PixelsToUnits(static_cast<SdlApplication&>(App()).Displays(), pixels);
}

void SdlWindow::SetForeignParent(NativeWindow parent) {
  // A window made already stays what it is.
  if (window_ == nullptr) Window::SetForeignParent(parent);
}

void SdlWindow::Create() {
  if (IsChild()) {
    if (!CreateChild()) static_cast<SdlApplication&>(App()).ParentMissing(ForeignParent());
    return;
  }
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  if (border_ == BorderStyle::None) {
    // Borderless windows are the saver's own screens: no task-bar entry either.
    flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
  } else if (border_ == BorderStyle::Sizeable) {
    flags |= SDL_WINDOW_RESIZABLE;
  }
  if (topmost_) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  const Rect units = ToUnits(bounds_);
  int w = std::max(units.Width(), 1);
  int h = std::max(units.Height(), 1);
  window_ = SDL_CreateWindow("Morvel", units.left, units.top, w, h, flags);
  if (window_ == nullptr) return;
  SDL_SetWindowData(window_, kWindowData, this);
  surfaceOnly_ = X11WithoutDirectRendering(window_);
  if (surfaceOnly_) {
    strips_ = X11Strips::Open(window_);
    // SDL would otherwise put an OpenGL texture behind the window's image.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  } else {
    // Vertical sync keeps a frame from tearing; a display without it still
    // gets a renderer of some kind.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  sdlId_ = SDL_GetWindowID(window_);
  handle_ = X11WindowOf(window_);
}

bool SdlWindow::CreateChild() {
  X11Embedder* embedder = static_cast<SdlApplication&>(App()).Embedder();
  if (embedder == nullptr) return false;
  child_ = embedder->CreateChild(ForeignParent(), bounds_);
  if (child_ == 0) return false;
  window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(child_)));
  if (window_ == nullptr) {
    embedder->DestroyChild(ForeignParent(), child_);
    child_ = 0;
    return false;
  }
  Children().push_back(this);
  SDL_SetWindowData(window_, kWindowData, this);
  // Drawn through the window's own image: a renderer that needs a GL visual of
  // its own cannot use a window made elsewhere.
  surfaceOnly_ = true;
  strips_ = X11Strips::Open(window_);
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  sdlId_ = SDL_GetWindowID(window_);
  handle_ = child_;
  return true;
}

void SdlWindow::Destroy() {
  strips_.reset();
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (child_ != 0) {
    std::erase(Children(), this);
    if (X11Embedder* embedder = static_cast<SdlApplication&>(App()).Embedder())
      embedder->DestroyChild(ForeignParent(), child_);
  }
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  sdlId_ = 0;
  handle_ = 0;
  child_ = 0;
  surfaceOnly_ = false;
}

void SdlWindow::ParentGone() {
  // The child went with its parent; SDL's window over it stays until the
  // window is destroyed, but nothing is drawn into it any more.
  visible_ = false;
}

void SdlWindow::MatchOutputSize() {
  int pw = bounds_.Width();
  int ph = bounds_.Height();
  if (surfaceOnly_) {
    SDL_GetWindowSizeInPixels(window_, &pw, &ph);
    // SDL makes the window's image anew for the new size at the next use; the
    // whole client area is painted again.
    if (!ResizeCanvas(std::max(pw, 0), std::max(ph, 0))) InvalidateAll();
    return;
  }
  if (renderer_ != nullptr && SDL_GetRendererOutputSize(renderer_, &pw, &ph) != 0) return;
  pw = std::max(pw, 0);
  ph = std::max(ph, 0);
  if (pw == ClientWidth() && ph == ClientHeight() && (texture_ != nullptr || renderer_ == nullptr)) return;
  // The texture is made before the canvas resizes, so that a paint from a
  // resize handler already has a texture of the new size to go to.
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  if (renderer_ != nullptr && pw > 0 && ph > 0) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, pw, ph);
  }
  // A new texture holds nothing yet: the whole client area is painted again.
  if (!ResizeCanvas(pw, ph)) InvalidateAll();
}

void SdlWindow::SetClientSize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  bounds_.right = bounds_.left + width;
  bounds_.bottom = bounds_.top + height;
  if (window_ != nullptr && !ForeignParentGone()) {
    const Rect units = ToUnits(bounds_);
    SDL_SetWindowSize(window_, std::max(units.Width(), 1), std::max(units.Height(), 1));
  }
  MatchOutputSize();
}

void SdlWindow::SetBoundsRect(const Rect& r) {
  bounds_.left = r.left;
  bounds_.top = r.top;
  if (window_ != nullptr && !ForeignParentGone()) {
    if (IsChild()) {
      if (X11Embedder* embedder = static_cast<SdlApplication&>(App()).Embedder())
        embedder->MoveChild(child_, r.left, r.top);
    } else {
      const Rect units = ToUnits(r);
      SDL_SetWindowPosition(window_, units.left, units.top);
    }
  }
  SetClientSize(r.Width(), r.Height());
}

void SdlWindow::SetBorderStyle(BorderStyle b) {
  border_ = b;
  if (window_ == nullptr || IsChild()) return;
  SDL_SetWindowBordered(window_, b == BorderStyle::None ? SDL_FALSE : SDL_TRUE);
  SDL_SetWindowResizable(window_, b == BorderStyle::Sizeable ? SDL_TRUE : SDL_FALSE);
}

void SdlWindow::SetTopmost(bool topmost) {
  topmost_ = topmost;
  if (window_ != nullptr && !IsChild()) SDL_SetWindowAlwaysOnTop(window_, topmost ? SDL_TRUE : SDL_FALSE);
}

void SdlWindow::SetMaximized(bool maximized) {
  maximized_ = maximized;
  if (IsChild()) return;
  if (maximized) {
    if (std::optional<Rect> monitor = MaximizedBounds()) SetBoundsRect(*monitor);
  }
  if (window_ != nullptr && visible_) ApplyFullscreen();
}

void SdlWindow::ApplyFullscreen() {
  if (window_ == nullptr) return;
  if (maximized_ && border_ == BorderStyle::None) {
    // A borderless maximized window is a saver screen: it covers the whole
    // monitor, panels included, at the monitor's own resolution. Without a
    // window manager it already lies over the monitor, and asking for full
    // screen would only wait (a tenth of a second) for an answer that never
    // comes.
    if (!X11WithoutWindowManager(window_)) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else if (maximized_) {
    SDL_MaximizeWindow(window_);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
  }
  SizeChanged();
}

void SdlWindow::Show() {
  if (visible_ || ForeignParentGone()) return;
  if (window_ == nullptr) Create();
  if (IsChild() && window_ == nullptr) return;  // the parent's absence is on its way as a notice
  visible_ = true;
  // A child is mapped when it is made; showing or raising it through SDL would
  // wait for notices SDL does not get for a window it did not make.
  if (window_ != nullptr && !IsChild()) {
    SDL_ShowWindow(window_);
    if (maximized_) ApplyFullscreen();
    SDL_RaiseWindow(window_);
  }
  MatchOutputSize();
  Invalidate();
}

void SdlWindow::Hide() {
  visible_ = false;
  if (window_ != nullptr && !IsChild()) SDL_HideWindow(window_);
}

void SdlWindow::Present(const Region& area) {
  Rect changed = area.Extents();
  ShowTexture(&changed);
}

void SdlWindow::ShowTexture(const Rect* changed) {
  if (surfaceOnly_) {
    ShowSurface(changed);
    return;
  }
  const Bitmap& canvas = Canvas();
  if (renderer_ == nullptr || texture_ == nullptr || canvas.Empty() || ForeignParentGone()) return;
  if (changed != nullptr && !changed->IsEmpty()) {
    SDL_Rect r{changed->left, changed->top, changed->Width(), changed->Height()};
    const uint8_t* first = canvas.ScanLine(changed->top) + static_cast<size_t>(changed->left) * 3;
    SDL_UpdateTexture(texture_, &r, first, static_cast<int>(canvas.Stride()));
  }
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void SdlWindow::ShowSurface(const Rect* changed) {
  const Bitmap& canvas = Canvas();
  if (window_ == nullptr || canvas.Empty() || ForeignParentGone()) return;
  if (strips_ != nullptr) {
    const Rect r = changed != nullptr ? *changed : canvas.Bounds();
    // A frame is held before its last band, and the pacer learns how long
    // that band takes.
    std::optional<double> start;
    double pixels = 0;
    const auto holdLast = [&](double lastPixels) {
      pixels = lastPixels;
      if (std::optional<double> notBefore = pacer_.SendNotBefore(pixels)) HoldUntil(*notBefore);
      start = SteadyMs();
    };
    if (strips_->Put(canvas, r, holdLast)) {
      if (start) pacer_.Sent(*start, SteadyMs(), pixels);
      return;
    }
    // The bands could not be made for this size: SDL's own image from now on.
    strips_.reset();
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  Rect r = changed != nullptr ? *changed : Rect{0, 0, canvas.Width(), canvas.Height()};
  r = {std::max(r.left, 0), std::max(r.top, 0), std::min({r.right, canvas.Width(), surface->w}),
       std::min({r.bottom, canvas.Height(), surface->h})};
  if (r.IsEmpty()) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  const uint8_t* from = canvas.ScanLine(r.top) + static_cast<size_t>(r.left) * 3;
  uint8_t* to = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(r.top) * surface->pitch +
                static_cast<size_t>(r.left) * surface->format->BytesPerPixel;
  const uint32_t format = surface->format->format;
  if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
    // The usual image of an X11 window: a conversion of our own, some two and
    // a half times as fast as SDL's general one.
    const ToXrgbFn convert = ToXrgbKernel();
    for (int32_t y = 0; y < r.Height(); ++y)
      convert(to + static_cast<size_t>(y) * surface->pitch, from + static_cast<size_t>(y) * canvas.Stride(),
              static_cast<size_t>(r.Width()));
  } else {
    SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_BGR24, from, static_cast<int>(canvas.Stride()), format,
                      to, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  const SDL_Rect area{r.left, r.top, r.Width(), r.Height()};
  const double pixels = static_cast<double>(r.Width()) * r.Height();
  if (std::optional<double> notBefore = pacer_.SendNotBefore(pixels)) HoldUntil(*notBefore);
  const double start = SteadyMs();
  SDL_UpdateWindowSurfaceRects(window_, &area, 1);
  pacer_.Sent(start, SteadyMs(), pixels);
}

void SdlWindow::SizeChanged() {
  if (window_ == nullptr || ForeignParentGone()) return;
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  SDL_GetWindowSize(window_, &w, &h);
  if (IsChild()) {
    // A child keeps the place it was given inside its parent.
    bounds_.right = bounds_.left + w;
    bounds_.bottom = bounds_.top + h;
  } else {
    bounds_ = UnitsToPixels(static_cast<SdlApplication&>(App()).Displays(), {x, y, x + w, y + h});
  }
  MatchOutputSize();
}

void SdlWindow::Exposed() {
  // The canvas holds the whole client area as last painted. A window that is
  // about to be painted all over (the first expose, right after it is shown)
  // gets the whole area with that paint.
  if (visible_ && !WhollyInvalid()) ShowTexture(nullptr);
}

Point SdlWindow::ToClient(int32_t x, int32_t y) const {
  int w = 0;
  int h = 0;
  if (window_ != nullptr) SDL_GetWindowSize(window_, &w, &h);
  if (w <= 0 || h <= 0) return {x, y};
  // On a high-density display the pointer moves in desktop units, the canvas
  // in pixels.
  return {static_cast<int32_t>(static_cast<int64_t>(x) * ClientWidth() / w),
          static_cast<int32_t>(static_cast<int64_t>(y) * ClientHeight() / h)};
}

}  // namespace morvel::ui
