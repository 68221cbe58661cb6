// The part of a window every backend shares: its client area as a bitmap, the
// invalid area that the loop's paint step paints, closing, and the choice of
// monitor for a maximized window. A backend window adds showing and placing it
// on its display server and Present, which puts freshly painted pixels on the
// screen.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Region.h"
#include "platform/ui/Window.h"

namespace morvel::ui {

class LoopApplication;

class LoopWindow : public Window {
 public:
  // Registers with app for input and paints until destroyed.
  explicit LoopWindow(LoopApplication& app);
  // A backend's destructor calls ReleaseControls first: a control that goes
  // may still paint, and painting presents through the backend.
  ~LoopWindow() override;

  int32_t ClientWidth() const final { return canvas_.Width(); }
  int32_t ClientHeight() const final { return canvas_.Height(); }
  Bitmap& Canvas() final { return canvas_; }

  // Clipped to the client area; nothing is erased.
  void InvalidateRect(const Rect& r) override;
  void Update() final { PaintInvalid(); }
  // Runs OnClose, hides the window and, for the main window, ends the loop.
  void Close() override;

  bool HasInvalidArea() const { return !invalid_.IsEmpty(); }
  const Region& InvalidArea() const { return invalid_; }
  // Whether the whole client area waits to be painted (and then presented).
  bool WhollyInvalid() const;
  // Paints the invalid area of a visible window and presents it; what Update and
  // the loop's paint step do. True if it painted.
  bool PaintInvalid();
  // Input for this window after the message filters.
  void Deliver(const Message& msg) { DispatchInput(msg); }
  // The foreign parent was resized (OnParentResize runs), or destroyed: the
  // window is gone from the display, paints no more, and OnParentDestroy runs.
  void ForeignParentResized();
  void ForeignParentDestroyed();
  bool ForeignParentGone() const { return parentGone_; }

 protected:
  // Puts the area just painted on the screen.
  virtual void Present(const Region& area) = 0;
  // The backend lets go of a window that went with its foreign parent.
  virtual void ParentGone() {}

  // Gives the canvas a new size: the whole client area becomes invalid, aligned
  // controls follow, and OnResize runs. False (and nothing done) when the size
  // is the same.
  bool ResizeCanvas(int32_t width, int32_t height);
  // Forgets the invalid area and invalidates the whole client area.
  void InvalidateAll();
  // r clipped to the client area.
  Rect ClipToClient(const Rect& r) const;
  // The bounds of the monitor a maximized window covers: the one that holds the
  // window's top-left corner, else the primary one; none without monitors.
  std::optional<Rect> MaximizedBounds() const;

 private:
  LoopApplication& loop_;
  Bitmap canvas_;
  Region invalid_;
  bool parentGone_ = false;
};

}  // namespace morvel::ui
