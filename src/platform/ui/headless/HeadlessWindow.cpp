// In-memory windows of the headless backend.
#include "platform/ui/headless/HeadlessWindow.h"

#include <algorithm>

#include "platform/ui/headless/HeadlessApplication.h"

namespace morvel::ui {

HeadlessWindow::HeadlessWindow(HeadlessApplication& app) : Window(app), happ_(app) { happ_.AddWindow(this); }

HeadlessWindow::~HeadlessWindow() {
  ReleaseControls();
  happ_.RemoveWindow(this);
}

void HeadlessWindow::SetClientSize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  bounds_.right = bounds_.left + width;
  bounds_.bottom = bounds_.top + height;
  if (width == canvas_.Width() && height == canvas_.Height()) return;
  canvas_.SetSize(width, height);
  invalid_ = Region();
  Invalidate();
  LayoutControls();
  if (OnResize) OnResize();
}

void HeadlessWindow::SetBoundsRect(const Rect& r) {
  bounds_ = r;
  SetClientSize(r.Width(), r.Height());
}

void HeadlessWindow::SetMaximized(bool maximized) {
  maximized_ = maximized;
  if (!maximized) return;
  // The monitor that holds the window's top-left corner, else the primary one.
  std::vector<Monitor> monitors = happ_.Monitors();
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

void HeadlessWindow::Show() {
  if (visible_) return;
  visible_ = true;
  closed_ = false;
  Invalidate();
}

void HeadlessWindow::Close() {
  if (OnClose) OnClose();
  visible_ = false;
  closed_ = true;
  if (happ_.MainWindow() == this) happ_.Terminate();
}

void HeadlessWindow::InvalidateRect(const Rect& r) {
  Rect c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, ClientWidth()),
         std::min(r.bottom, ClientHeight())};
  if (c.IsEmpty()) return;
  invalidations_.push_back(c);
  invalid_.Union(c);
}

void HeadlessWindow::Update() { PaintInvalid(); }

bool HeadlessWindow::PaintInvalid() {
  if (!visible_ || invalid_.IsEmpty()) return false;
  Region area = std::move(invalid_);
  invalid_ = Region();
  paints_.push_back(area.Extents());
  PaintArea(area);
  return true;
}

void HeadlessWindow::ClearRecords() {
  invalidations_.clear();
  paints_.clear();
}

}  // namespace morvel::ui
