// In-memory windows of the headless backend.
#include "platform/ui/headless/HeadlessWindow.h"

#include <algorithm>

#include "platform/ui/headless/HeadlessApplication.h"

namespace morvel::ui {

HeadlessWindow::HeadlessWindow(HeadlessApplication& app) : LoopWindow(app) {}

HeadlessWindow::~HeadlessWindow() { ReleaseControls(); }

void HeadlessWindow::SetClientSize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  bounds_.right = bounds_.left + width;
  bounds_.bottom = bounds_.top + height;
  ResizeCanvas(width, height);
}

void HeadlessWindow::SetBoundsRect(const Rect& r) {
  bounds_ = r;
  SetClientSize(r.Width(), r.Height());
}

void HeadlessWindow::SetMaximized(bool maximized) {
  maximized_ = maximized;
  if (!maximized) return;
  if (std::optional<Rect> monitor = MaximizedBounds()) SetBoundsRect(*monitor);
}

void HeadlessWindow::Show() {
  if (visible_ || ForeignParentGone()) return;
  // A child of a window that does not exist cannot be made; the display tells
  // so as it tells of a parent that went away.
  HeadlessApplication& app = static_cast<HeadlessApplication&>(App());
  if (ForeignParent() != 0 && !app.NativeWindowRect(ForeignParent())) app.ForeignParentMissing(ForeignParent());
  visible_ = true;
  closed_ = false;
  Invalidate();
}

void HeadlessWindow::Close() {
  LoopWindow::Close();
  closed_ = true;
}

void HeadlessWindow::InvalidateRect(const Rect& r) {
  Rect c = ClipToClient(r);
  if (c.IsEmpty()) return;
  invalidations_.push_back(c);
  LoopWindow::InvalidateRect(c);
}

void HeadlessWindow::ClearRecords() {
  invalidations_.clear();
  paints_.clear();
}

}  // namespace morvel::ui
