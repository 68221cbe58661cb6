// Child controls of a window: layout, painting in order, and the dispatch of
// mouse input to the control under the pointer.
#include "platform/ui/Window.h"

#include <algorithm>

#include "platform/ui/Control.h"

namespace morvel::ui {

Window::Window(Application& app) : app_(app) {}

// The derived part is already gone here, so pure virtuals such as InvalidateRect can no longer be
// called; a backend that released the controls itself leaves both lists empty for this call.
Window::~Window() { ReleaseControls(); }

void Window::ReleaseControls() {
  // Owned controls go first; the others are only detached.
  while (!owned_.empty()) {
    // Taken out of owned_ before it is destroyed, so that code run by its destructor finds the
    // list without it.
    std::unique_ptr<Control> c = std::move(owned_.back());
    owned_.pop_back();
    c.reset();
  }
  while (!controls_.empty()) controls_.back()->SetParent(nullptr);
  hover_ = nullptr;
}

void Window::SetColor(morvel::Color c) {
  color_ = c;
  Invalidate();
}

// Leaves controls_ alone: SetParent, a friend's method, keeps that list up to date.
void Window::AddControl(Control* c) {
  if (c == nullptr || c->Parent() == this) return;
  c->SetParent(this);
}

void Window::RemoveControl(Control* c) {
  if (c != nullptr && c->Parent() == this) c->SetParent(nullptr);
}

// A control that is already a child only gains an owner here, as AddControl then returns at once.
Control* Window::Adopt(std::unique_ptr<Control> c) {
  Control* raw = c.get();
  AddControl(raw);
  owned_.push_back(std::move(c));
  return raw;
}

void Window::PaintArea(const Region& area) {
  if (area.IsEmpty()) return;
  Bitmap& canvas = Canvas();
  if (OnPaint) OnPaint(canvas, area);
  // The list may change while a control paints: walk a copy and skip the removed.
  std::vector<Control*> list = controls_;
  for (Control* c : list) {
    // Compares addresses only, so a control destroyed by an earlier one's painting is never
    // dereferenced.
    if (std::find(controls_.begin(), controls_.end(), c) == controls_.end()) continue;
    if (!c->Visible() || c->Width() <= 0 || c->Height() <= 0) continue;
    // Intersect narrows the region it is called on, so each control starts from a fresh clone of
    // the area.
    Region clip = area.Clone();
    clip.Intersect(c->BoundsRect());
    if (clip.IsEmpty()) continue;
    ControlCanvas cc{canvas, {c->Left(), c->Top()}, clip};
    c->PaintMessage(cc);
  }
}

void Window::LayoutControls() {
  std::vector<Control*> list = controls_;
  for (Control* c : list) {
    if (c->Align() == alClient) c->SetBounds(0, 0, ClientWidth(), ClientHeight());
  }
}

void Window::DispatchInput(const Message& msg) {
  if (IsMouseMessage(msg.message)) {
    Control* target = nullptr;
    // Walks backwards because the control added last is painted last and so lies on top.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
      Control* c = *it;
      Rect b = c->BoundsRect();
      // Right and bottom edges are exclusive: with left 10 and right 30, x from 10 to 29 hits.
      if (c->Visible() && msg.pos.x >= b.left && msg.pos.x < b.right && msg.pos.y >= b.top &&
          msg.pos.y < b.bottom) {
        target = c;
        break;
      }
    }
    if (target != hover_) {
      Control* old = hover_;
      // Set before the notifications, so that a dispatch nested in a handler already compares
      // against the new target.
      hover_ = target;
      if (old != nullptr) old->MouseLeave();
      if (target != nullptr) target->MouseEnter();
    }
    // A disabled control still counts as the target, so it gets enter and leave and hides those
    // beneath it, but no moves or clicks.
    if (target != nullptr && target->Enabled()) {
      Point p{msg.pos.x - target->Left(), msg.pos.y - target->Top()};
      switch (msg.message) {
        case WM_MOUSEMOVE: target->MouseMove(p); break;
        case WM_LBUTTONDOWN: target->MouseDown(MouseButton::Left, p); break;
        case WM_LBUTTONUP: target->MouseUp(MouseButton::Left, p); break;
        case WM_LBUTTONDBLCLK: target->DblClick(); break;
        case WM_RBUTTONDOWN: target->MouseDown(MouseButton::Right, p); break;
        case WM_RBUTTONUP: target->MouseUp(MouseButton::Right, p); break;
        case WM_MBUTTONDOWN: target->MouseDown(MouseButton::Middle, p); break;
        case WM_MBUTTONUP: target->MouseUp(MouseButton::Middle, p); break;
        default: break;
      }
    }
  }
  if (OnInput) OnInput(msg);
}

}  // namespace morvel::ui
