// A window: a client area with its own canvas, child controls at positions in
// it, invalidation without erasing and a synchronous update. The backend paints
// the invalid area by calling PaintArea: first OnPaint, then every visible child
// control that the area touches. A window is top-level, or a child of a window
// that another program owns (a screen-saver host's window, a preview area).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Region.h"
#include "platform/gfx/Types.h"
#include "platform/ui/Application.h"
#include "platform/ui/Messages.h"

namespace morvel::ui {

class Application;
class Control;

enum class BorderStyle { Sizeable, Dialog, None };

class Window {
 public:
  explicit Window(Application& app);
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Application& App() const { return app_; }

  // The window as the display server knows it; a backend without one numbers
  // its windows itself, so that every window still has its own handle.
  virtual NativeWindow Handle() const { return id_; }

  virtual int32_t ClientWidth() const = 0;
  virtual int32_t ClientHeight() const = 0;
  Rect ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }
  virtual void SetClientSize(int32_t width, int32_t height) = 0;
  // The window's outer rectangle in desktop pixels; for a child of a foreign
  // window, in that window's coordinates.
  virtual Rect BoundsRect() const = 0;
  virtual void SetBoundsRect(const Rect& r) = 0;
  virtual void SetBorderStyle(BorderStyle b) = 0;
  virtual void SetTopmost(bool topmost) = 0;
  virtual void SetMaximized(bool maximized) = 0;

  // Makes the window a child of another program's window, given by its id (the
  // creation parameters of a child window); 0 keeps it top-level. Set before the
  // window is first shown. A child never takes the focus, the border, stacking
  // and maximizing do not apply to it, and it shows no window of its own on the
  // desktop.
  virtual void SetForeignParent(NativeWindow parent) { foreignParent_ = parent; }
  NativeWindow ForeignParent() const { return foreignParent_; }

  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool Visible() const = 0;
  // Runs OnClose, hides the window and, for the main window, ends the message loop.
  virtual void Close() = 0;

  // Adds r (client coordinates) to the invalid area; nothing is erased.
  virtual void InvalidateRect(const Rect& r) = 0;
  void Invalidate() { InvalidateRect(ClientRect()); }
  // Paints the invalid area at once, if there is one.
  virtual void Update() = 0;
  // The next present shows a transition frame drawn for a Delay of delayMs
  // (first: the transition's first frame). A window that paces its frames holds
  // it so that the frames reach the screen Delay apart (PresentPacer.h); the
  // others send it at once.
  virtual void PaceNextPresent(uint32_t delayMs, bool first) {
    (void)delayMs;
    (void)first;
  }
  // True when PaceNextPresent holds transition frames to their time.
  virtual bool PacesPresents() const { return false; }
  // True when the window holds frames to their time and the frame last
  // announced to PaceNextPresent is on the screen: a frame drawn now still
  // reaches the screen only a Delay after it.
  virtual bool HoldsNextFrame() const { return false; }
  // The client area's pixels as last painted.
  virtual Bitmap& Canvas() = 0;

  morvel::Color Color() const { return color_; }
  void SetColor(morvel::Color c);

  // Child controls, painted in the order they were added.
  void AddControl(Control* c);
  void RemoveControl(Control* c);
  // The window owns c from now on and destroys it before itself.
  Control* Adopt(std::unique_ptr<Control> c);
  const std::vector<Control*>& Controls() const { return controls_; }

  // Fills the window's own background of the area; the controls are drawn after it.
  std::function<void(Bitmap& canvas, const Region& area)> OnPaint;
  std::function<void()> OnResize;
  std::function<void()> OnClose;
  // The foreign parent changed its size; the window keeps its own until told.
  std::function<void()> OnParentResize;
  // The foreign parent is gone, and the window with it on the display: it is
  // hidden and paints no more.
  std::function<void()> OnParentDestroy;
  // Input that reached this window after the application's filters.
  std::function<void(const Message& msg)> OnInput;

 protected:
  // Paints area (client coordinates, already clipped to the client area).
  void PaintArea(const Region& area);
  // Gives aligned controls the client area; call after the client size changed.
  void LayoutControls();
  // Mouse messages go to the topmost control under the pointer (with enter and
  // leave notifications); every message then goes to OnInput.
  void DispatchInput(const Message& msg);
  // Detaches and destroys the controls; backends call it first in their destructors.
  void ReleaseControls();

 private:
  friend class Control;  // SetParent keeps controls_ up to date
  Application& app_;
  morvel::Color color_ = 0x00F0F0F0;
  std::vector<Control*> controls_;
  std::vector<std::unique_ptr<Control>> owned_;
  Control* hover_ = nullptr;
  inline static std::atomic<NativeWindow> nextId_{0x100};
  NativeWindow id_ = ++nextId_;
  NativeWindow foreignParent_ = 0;
};

}  // namespace morvel::ui
