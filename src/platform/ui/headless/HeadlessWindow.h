// An in-memory window: its client area is a bitmap, its invalid area a region.
// Invalidations and paints are recorded so that tests can check what a frame
// asked to repaint and what was painted.
#pragma once

#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Region.h"
#include "platform/ui/Window.h"

namespace morvel::ui {

class HeadlessApplication;

class HeadlessWindow final : public Window {
 public:
  explicit HeadlessWindow(HeadlessApplication& app);
  ~HeadlessWindow() override;

  int32_t ClientWidth() const override { return canvas_.Width(); }
  int32_t ClientHeight() const override { return canvas_.Height(); }
  void SetClientSize(int32_t width, int32_t height) override;
  Rect BoundsRect() const override { return bounds_; }
  void SetBoundsRect(const Rect& r) override;
  void SetBorderStyle(BorderStyle b) override { border_ = b; }
  void SetTopmost(bool topmost) override { topmost_ = topmost; }
  void SetMaximized(bool maximized) override;

  void Show() override;
  void Hide() override { visible_ = false; }
  bool Visible() const override { return visible_; }
  void Close() override;

  void InvalidateRect(const Rect& r) override;
  void Update() override;
  Bitmap& Canvas() override { return canvas_; }

  // --- for tests and the application ---
  BorderStyle Border() const { return border_; }
  bool Topmost() const { return topmost_; }
  bool Maximized() const { return maximized_; }
  bool Closed() const { return closed_; }
  bool HasInvalidArea() const { return !invalid_.IsEmpty(); }
  const Region& InvalidArea() const { return invalid_; }
  // Every rectangle passed to InvalidateRect (client-clipped), in order.
  const std::vector<Rect>& Invalidations() const { return invalidations_; }
  // The extents of every painted area, in order.
  const std::vector<Rect>& Paints() const { return paints_; }
  void ClearRecords();
  // Paints the invalid area; what Update and the message loop do.
  bool PaintInvalid();
  void Deliver(const Message& msg) { DispatchInput(msg); }

 private:
  HeadlessApplication& happ_;
  Bitmap canvas_;
  Rect bounds_{0, 0, 0, 0};
  Region invalid_;
  std::vector<Rect> invalidations_;
  std::vector<Rect> paints_;
  BorderStyle border_ = BorderStyle::Sizeable;
  bool visible_ = false;
  bool topmost_ = false;
  bool maximized_ = false;
  bool closed_ = false;
};

}  // namespace morvel::ui
