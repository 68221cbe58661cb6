// The canvas and invalid area of a window on the shared loop.
#include "platform/ui/LoopWindow.h"

#include <algorithm>
#include <vector>

#include "platform/sys/Trace.h"
#include "platform/ui/LoopApplication.h"

namespace morvel::ui {

LoopWindow::LoopWindow(LoopApplication& app) : Window(app), loop_(app) { loop_.AddWindow(this); }

LoopWindow::~LoopWindow() {
  ReleaseControls();
  loop_.RemoveWindow(this);
}

Rect LoopWindow::ClipToClient(const Rect& r) const {
  return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, ClientWidth()),
          std::min(r.bottom, ClientHeight())};
}

void LoopWindow::InvalidateRect(const Rect& r) {
  // A rectangle wholly outside comes back inverted and is dropped: with a client 100 wide,
  // 120..150 clips to left 120, right 100.
  Rect c = ClipToClient(r);
  if (!c.IsEmpty()) invalid_.Union(c);
}

void LoopWindow::InvalidateAll() {
  invalid_ = Region();
  Invalidate();
}

bool LoopWindow::WhollyInvalid() const {
  const std::vector<Rect> rects = invalid_.Rects();
  const Rect client = ClientRect();
  // Several rectangles that cover the client area only together give false.
  return rects.size() == 1 && rects[0].left <= client.left && rects[0].top <= client.top &&
         rects[0].right >= client.right && rects[0].bottom >= client.bottom;
}

bool LoopWindow::ResizeCanvas(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // Compared after clamping, so a negative size on an empty canvas is no change.
  if (width == canvas_.Width() && height == canvas_.Height()) return false;
  canvas_.SetSize(width, height);
  InvalidateAll();
  // Layout precedes OnResize, so the handler finds aligned controls already fitted to the new
  // canvas.
  LayoutControls();
  if (OnResize) OnResize();
  return true;
}

bool LoopWindow::PaintInvalid() {
  // A hidden window keeps its invalid area for a later paint.
  if (!Visible() || parentGone_ || invalid_.IsEmpty()) return false;
  Region area = std::move(invalid_);
  // Emptied before painting, so whatever PaintArea invalidates waits for the next paint instead of
  // being lost.
  invalid_ = Region();
  PaintArea(area);
  Present(area);
  trace::Presented();
  return true;
}

void LoopWindow::Close() {
  if (OnClose) OnClose();
  Hide();
  // Checked after OnClose, which may have changed the main window.
  if (App().MainWindow() == this) App().Terminate();
}

void LoopWindow::ForeignParentResized() {
  if (parentGone_) return;
  if (OnParentResize) OnParentResize();
}

void LoopWindow::ForeignParentDestroyed() {
  if (parentGone_) return;
  // Set first, so a nested call from the steps below returns at once and nothing paints.
  parentGone_ = true;
  ParentGone();
  Hide();
  if (OnParentDestroy) OnParentDestroy();
}

std::optional<Rect> LoopWindow::MaximizedBounds() const {
  const Rect b = BoundsRect();
  return MaximizedBoundsAt(App().Monitors(), b.left, b.top);
}

}  // namespace morvel::ui
