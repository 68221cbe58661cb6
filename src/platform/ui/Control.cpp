// Windowless controls: parent bookkeeping, bounds with the size notification,
// mouse events, and the drawing helpers of the control canvas.
#include "platform/ui/Control.h"

#include <algorithm>

#include "platform/gfx/Draw.h"
#include "platform/ui/Window.h"

namespace morvel::ui {

void ControlCanvas::Draw(const Bitmap& src, int32_t x, int32_t y) const {
  DrawBitmapClipped(target, origin.x + x, origin.y + y, src, clip);
}

void ControlCanvas::DrawTransparent(const Bitmap& src, int32_t x, int32_t y, Color transparent) const {
  // Pixels are stored as blue, green, red, and only an exact match of all three is skipped.
  const uint8_t tb = ColorB(transparent), tg = ColorG(transparent), tr = ColorR(transparent);
  const int32_t ox = origin.x + x, oy = origin.y + y;
  for (const Rect& band : clip.Rects()) {
    // Each band is cut to the source and the target, which keeps both ScanLine calls and the pixel
    // offsets in range. With ox = -4 and a band from 0, tx starts at 0 and reads source column 4.
    int32_t top = std::max({band.top, oy, 0});
    int32_t bottom = std::min({band.bottom, oy + src.Height(), target.Height()});
    int32_t left = std::max({band.left, ox, 0});
    int32_t right = std::min({band.right, ox + src.Width(), target.Width()});
    for (int32_t ty = top; ty < bottom; ++ty) {
      const uint8_t* s = src.ScanLine(ty - oy);
      uint8_t* d = target.ScanLine(ty);
      for (int32_t tx = left; tx < right; ++tx) {
        const uint8_t* sp = s + 3 * (tx - ox);
        if (sp[0] == tb && sp[1] == tg && sp[2] == tr) continue;
        uint8_t* dp = d + 3 * tx;
        dp[0] = sp[0];
        dp[1] = sp[1];
        dp[2] = sp[2];
      }
    }
  }
}

Control::Control() = default;

Control::~Control() { SetParent(nullptr); }

// The old place is invalidated first, while parent_ still names the old window. That window holds
// plain pointers in controls_ and hover_, so both must drop this control; the destructor relies on
// it.
void Control::SetParent(Window* w) {
  if (w == parent_) return;
  if (parent_ != nullptr) {
    Invalidate();
    std::erase(parent_->controls_, this);
    if (parent_->hover_ == this) parent_->hover_ = nullptr;
  }
  parent_ = w;
  if (parent_ != nullptr) {
    parent_->controls_.push_back(this);
    if (align_ == alClient) {
      SetBounds(0, 0, parent_->ClientWidth(), parent_->ClientHeight());
    }
    // Needed even after SetBounds, which returns early when the bounds already fit the new parent.
    Invalidate();
  }
}

void Control::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  Rect nb{left, top, left + std::max(width, 0), top + std::max(height, 0)};
  if (nb == bounds_) return;
  bool resized = nb.Width() != bounds_.Width() || nb.Height() != bounds_.Height();
  if (visible_) Invalidate();
  bounds_ = nb;
  if (visible_) Invalidate();
  // Called last, so an override sees the new bounds; a pure move does not get here.
  if (resized) Resized();
}

void Control::SetAlign(TAlign a) {
  if (a == align_) return;
  align_ = a;
  if (align_ == alClient && parent_ != nullptr) {
    SetBounds(0, 0, parent_->ClientWidth(), parent_->ClientHeight());
  }
}

morvel::Color Control::Color() const {
  if (parentColor_ && parent_ != nullptr) return parent_->Color();
  return color_;
}

void Control::SetColor(morvel::Color c) {
  color_ = c;
  parentColor_ = false;
  Invalidate();
}

void Control::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  // Invalidate does nothing once visible_ is false, so hiding goes to the parent directly to
  // repaint what was underneath.
  if (parent_ != nullptr) parent_->InvalidateRect(bounds_);
}

void Control::Invalidate() {
  if (parent_ != nullptr && visible_) parent_->InvalidateRect(bounds_);
}

void Control::MouseDown(MouseButton b, Point p) {
  if (b == MouseButton::Left) leftDown_ = true;
  if (OnMouseDown) OnMouseDown(*this, b, p);
}

void Control::MouseMove(Point p) {
  if (OnMouseMove) OnMouseMove(*this, p);
}

// A click needs a left press on this control and a release inside it: at width 10, x = 9 clicks
// and x = 10 does not. leftDown_ is cleared before the handlers run, and OnMouseUp precedes
// OnClick.
void Control::MouseUp(MouseButton b, Point p) {
  bool click = b == MouseButton::Left && leftDown_;
  if (b == MouseButton::Left) leftDown_ = false;
  if (OnMouseUp) OnMouseUp(*this, b, p);
  if (click && p.x >= 0 && p.y >= 0 && p.x < Width() && p.y < Height() && OnClick) OnClick(*this);
}

void Control::DblClick() {
  if (OnDblClick) OnDblClick(*this);
}

}  // namespace morvel::ui
