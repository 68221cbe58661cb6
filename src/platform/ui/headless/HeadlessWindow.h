// An in-memory window: its client area is a bitmap, its invalid area a region.
// Invalidations and paints are recorded so that tests can check what a frame
// asked to repaint and what was painted.
#pragma once

#include <vector>

#include "platform/ui/LoopWindow.h"

namespace morvel::ui {

class HeadlessApplication;

class HeadlessWindow final : public LoopWindow {
 public:
  explicit HeadlessWindow(HeadlessApplication& app);
  ~HeadlessWindow() override;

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

  // --- for tests ---
  BorderStyle Border() const { return border_; }
  bool Topmost() const { return topmost_; }
  bool Maximized() const { return maximized_; }
  bool Closed() const { return closed_; }
  // Every rectangle passed to InvalidateRect (client-clipped), in order.
  const std::vector<Rect>& Invalidations() const { return invalidations_; }
  // The extents of every painted area, in order.
  const std::vector<Rect>& Paints() const { return paints_; }
  void ClearRecords();
  // Makes the window claim that it holds transition frames to their time.
  void SetPacesPresents(bool paces) { paces_ = paces; }
  void PaceNextPresent(uint32_t, bool) override { frameComing_ = true; }
  bool PacesPresents() const override { return paces_; }
  bool HoldsNextFrame() const override { return paces_ && !frameComing_; }

 protected:
  void Present(const Region& area) override {
    paints_.push_back(area.Extents());
    frameComing_ = false;
  }

 private:
  Rect bounds_{0, 0, 0, 0};
  std::vector<Rect> invalidations_;
  std::vector<Rect> paints_;
  BorderStyle border_ = BorderStyle::Sizeable;
  bool visible_ = false;
  bool topmost_ = false;
  bool maximized_ = false;
  bool closed_ = false;
  bool paces_ = false;
  bool frameComing_ = false;
};

}  // namespace morvel::ui
