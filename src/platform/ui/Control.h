// A windowless control: a rectangle of its parent window's client area that
// paints on the parent's canvas. Size changes, mouse enter and leave and mouse
// input arrive as virtual calls.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Region.h"
#include "platform/gfx/Types.h"
#include "platform/ui/Messages.h"

namespace morvel::ui {

class Window;

enum TAlign : uint8_t { alNone = 0, alClient = 1 };

enum class MouseButton { Left, Right, Middle };

// Where a control paints: the parent's canvas, the control's origin on it, and
// the part of it that may be changed (parent coordinates, inside the control).
struct ControlCanvas {
  Bitmap& target;
  Point origin;
  const Region& clip;

  // Draws src with its top-left corner at (x, y) of the control, inside clip.
  void Draw(const Bitmap& src, int32_t x, int32_t y) const;
  // The same, leaving the pixels of src that have the colour transparent out.
  void DrawTransparent(const Bitmap& src, int32_t x, int32_t y, Color transparent) const;
};

class Control {
 public:
  Control();
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  Window* Parent() const { return parent_; }
  // Moves the control into w (or out of any window for nullptr).
  void SetParent(Window* w);

  int32_t Left() const { return bounds_.left; }
  int32_t Top() const { return bounds_.top; }
  int32_t Width() const { return bounds_.Width(); }
  int32_t Height() const { return bounds_.Height(); }
  Rect BoundsRect() const { return bounds_; }
  Rect ClientRect() const { return {0, 0, Width(), Height()}; }
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  void SetWidth(int32_t w) { SetBounds(Left(), Top(), w, Height()); }
  void SetHeight(int32_t h) { SetBounds(Left(), Top(), Width(), h); }
  void SetClientSize(int32_t w, int32_t h) { SetBounds(Left(), Top(), w, h); }

  TAlign Align() const { return align_; }
  void SetAlign(TAlign a);

  // The fill colour; follows the parent's colour until set (ParentColor).
  morvel::Color Color() const;
  void SetColor(morvel::Color c);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool v) { parentColor_ = v; }

  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }

  // Invalidates the control's rectangle of the parent window.
  void Invalidate();

  // Called by the parent to paint the control.
  virtual void PaintMessage(const ControlCanvas& canvas) { Paint(canvas); }
  // A size change (the WM_SIZE of the control).
  virtual void Resized() {}
  virtual void MouseEnter() {}
  virtual void MouseLeave() {}
  virtual void MouseDown(MouseButton b, Point p);
  virtual void MouseMove(Point p);
  virtual void MouseUp(MouseButton b, Point p);
  virtual void DblClick();

  std::function<void(Control& sender)> OnClick;
  std::function<void(Control& sender)> OnDblClick;
  std::function<void(Control& sender, MouseButton b, Point p)> OnMouseDown;
  std::function<void(Control& sender, Point p)> OnMouseMove;
  std::function<void(Control& sender, MouseButton b, Point p)> OnMouseUp;

 protected:
  virtual void Paint(const ControlCanvas& canvas) { (void)canvas; }

 private:
  Window* parent_ = nullptr;
  Rect bounds_{0, 0, 0, 0};
  TAlign align_ = alNone;
  morvel::Color color_ = 0;
  bool parentColor_ = true;
  bool visible_ = true;
  bool enabled_ = true;
  bool leftDown_ = false;
};

}  // namespace morvel::ui
