// SDL windows: the canvas, its upload into a streaming texture and the
// presentation of frames, placement on a monitor and stacking.
#include "platform/ui/sdl/SdlWindow.h"

#include <SDL.h>

#include <algorithm>

#include "platform/ui/sdl/SdlApplication.h"
#include "platform/ui/sdl/X11Foreground.h"

namespace morvel::ui {

SdlWindow::SdlWindow(SdlApplication& app) : Window(app), sapp_(app) { sapp_.AddWindow(this); }

SdlWindow::~SdlWindow() {
  ReleaseControls();
  Destroy();
  sapp_.RemoveWindow(this);
}

void SdlWindow::Create() {
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  if (border_ == BorderStyle::None) {
    // Borderless windows are the saver's own screens: no task-bar entry either.
    flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
  } else if (border_ == BorderStyle::Sizeable) {
    flags |= SDL_WINDOW_RESIZABLE;
  }
  if (topmost_) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  int w = std::max(bounds_.Width(), 1);
  int h = std::max(bounds_.Height(), 1);
  window_ = SDL_CreateWindow("Morvel", bounds_.left, bounds_.top, w, h, flags);
  if (window_ == nullptr) return;
  // Vertical sync keeps a frame from tearing; a display without it still gets
  // a renderer of some kind.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  sdlId_ = SDL_GetWindowID(window_);
  handle_ = X11WindowOf(window_);
}

void SdlWindow::Destroy() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  sdlId_ = 0;
  handle_ = 0;
}

void SdlWindow::MatchOutputSize() {
  int pw = bounds_.Width();
  int ph = bounds_.Height();
  if (renderer_ != nullptr && SDL_GetRendererOutputSize(renderer_, &pw, &ph) != 0) return;
  pw = std::max(pw, 0);
  ph = std::max(ph, 0);
  if (pw == canvas_.Width() && ph == canvas_.Height() && (texture_ != nullptr || renderer_ == nullptr)) return;
  const bool resized = pw != canvas_.Width() || ph != canvas_.Height();
  if (resized) canvas_.SetSize(pw, ph);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  if (renderer_ != nullptr && pw > 0 && ph > 0) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, pw, ph);
  }
  invalid_ = Region();
  InvalidateRect(ClientRect());
  if (resized) {
    LayoutControls();
    if (OnResize) OnResize();
  }
}

void SdlWindow::SetClientSize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  bounds_.right = bounds_.left + width;
  bounds_.bottom = bounds_.top + height;
  if (window_ != nullptr) SDL_SetWindowSize(window_, std::max(width, 1), std::max(height, 1));
  MatchOutputSize();
}

void SdlWindow::SetBoundsRect(const Rect& r) {
  bounds_.left = r.left;
  bounds_.top = r.top;
  if (window_ != nullptr) SDL_SetWindowPosition(window_, r.left, r.top);
  SetClientSize(r.Width(), r.Height());
}

void SdlWindow::SetBorderStyle(BorderStyle b) {
  border_ = b;
  if (window_ == nullptr) return;
  SDL_SetWindowBordered(window_, b == BorderStyle::None ? SDL_FALSE : SDL_TRUE);
  SDL_SetWindowResizable(window_, b == BorderStyle::Sizeable ? SDL_TRUE : SDL_FALSE);
}

void SdlWindow::SetTopmost(bool topmost) {
  topmost_ = topmost;
  if (window_ != nullptr) SDL_SetWindowAlwaysOnTop(window_, topmost ? SDL_TRUE : SDL_FALSE);
}

void SdlWindow::SetMaximized(bool maximized) {
  maximized_ = maximized;
  if (maximized) {
    // The monitor that holds the window's top-left corner, else the primary one.
    std::vector<Monitor> monitors = sapp_.Monitors();
    const Monitor* target = nullptr;
    for (const Monitor& m : monitors) {
      if (bounds_.left >= m.bounds.left && bounds_.left < m.bounds.right && bounds_.top >= m.bounds.top &&
          bounds_.top < m.bounds.bottom) {
        target = &m;
        break;
      }
    }
    for (const Monitor& m : monitors) {
      if (target == nullptr && m.primary) target = &m;
    }
    if (target != nullptr) SetBoundsRect(target->bounds);
  }
  if (window_ != nullptr && visible_) ApplyFullscreen();
}

void SdlWindow::ApplyFullscreen() {
  if (window_ == nullptr) return;
  if (maximized_ && border_ == BorderStyle::None) {
    // A borderless maximized window is a saver screen: it covers the whole
    // monitor, panels included, at the monitor's own resolution.
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else if (maximized_) {
    SDL_MaximizeWindow(window_);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
  }
  SizeChanged();
}

void SdlWindow::Show() {
  if (visible_) return;
  if (window_ == nullptr) Create();
  visible_ = true;
  if (window_ != nullptr) {
    SDL_ShowWindow(window_);
    if (maximized_) ApplyFullscreen();
    SDL_RaiseWindow(window_);
  }
  MatchOutputSize();
  Invalidate();
}

void SdlWindow::Hide() {
  visible_ = false;
  if (window_ != nullptr) SDL_HideWindow(window_);
}

void SdlWindow::Close() {
  if (OnClose) OnClose();
  Hide();
  if (sapp_.MainWindow() == this) sapp_.Terminate();
}

void SdlWindow::InvalidateRect(const Rect& r) {
  Rect c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, ClientWidth()),
         std::min(r.bottom, ClientHeight())};
  if (c.IsEmpty()) return;
  invalid_.Union(c);
}

void SdlWindow::Update() { PaintInvalid(); }

bool SdlWindow::PaintInvalid() {
  if (!visible_ || invalid_.IsEmpty()) return false;
  Region area = std::move(invalid_);
  invalid_ = Region();
  PaintArea(area);
  Rect changed = area.Extents();
  Present(&changed);
  return true;
}

void SdlWindow::Present(const Rect* changed) {
  if (renderer_ == nullptr || texture_ == nullptr || canvas_.Empty()) return;
  if (changed != nullptr && !changed->IsEmpty()) {
    SDL_Rect r{changed->left, changed->top, changed->Width(), changed->Height()};
    const uint8_t* first = canvas_.ScanLine(changed->top) + static_cast<size_t>(changed->left) * 3;
    SDL_UpdateTexture(texture_, &r, first, static_cast<int>(canvas_.Stride()));
  }
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void SdlWindow::SizeChanged() {
  if (window_ == nullptr) return;
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  SDL_GetWindowSize(window_, &w, &h);
  bounds_ = {x, y, x + w, y + h};
  MatchOutputSize();
}

void SdlWindow::Exposed() {
  // The texture holds the whole client area as last painted.
  Present(nullptr);
}

Point SdlWindow::ToClient(int32_t x, int32_t y) const {
  int w = 0;
  int h = 0;
  if (window_ != nullptr) SDL_GetWindowSize(window_, &w, &h);
  if (w <= 0 || h <= 0) return {x, y};
  // On a high-density display the pointer moves in desktop units, the canvas
  // in pixels.
  return {static_cast<int32_t>(static_cast<int64_t>(x) * canvas_.Width() / w),
          static_cast<int32_t>(static_cast<int64_t>(y) * canvas_.Height() / h)};
}

}  // namespace morvel::ui
