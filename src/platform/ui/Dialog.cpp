// The dialog's control tree: containment, fonts taken from the parent, and what
// a click changes.
#include "platform/ui/Dialog.h"

#include <algorithm>

namespace morvel::ui {

DialogControl::DialogControl(DialogKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}

// The tree holds plain pointers and owns no control. Children outlive this one with a null
// parent_, so their own Detach later does not touch freed memory.
DialogControl::~DialogControl() {
  Detach();
  for (DialogControl* child : children_) child->parent_ = nullptr;
}

void DialogControl::Detach() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

void DialogControl::SetParent(DialogControl* parent) {
  Detach();
  if (!parent) return;
  parent_ = parent;
  parent->children_.push_back(this);
}

// Setting the same parent again detaches the control and appends it: A, B, C becomes B, C, A for
// A.
void DialogControl::BringToFront() {
  if (DialogControl* parent = parent_) SetParent(parent);
}

void DialogControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

// Climbs to the nearest control with a font of its own, or to the root. The reference points into
// that control and must not outlive it.
const DialogFont& DialogControl::Font() const {
  if (parentFont_ && parent_) return parent_->Font();
  return font_;
}

void DialogControl::SetFont(const DialogFont& font) {
  font_ = font;
  parentFont_ = false;
}

bool DialogControl::Showing() const {
  for (const DialogControl* c = this; c; c = c->parent_) {
    if (!c->Visible) return false;
  }
  return true;
}

bool DialogControl::Usable() const {
  for (const DialogControl* c = this; c; c = c->parent_) {
    if (!c->Enabled) return false;
  }
  return true;
}

// One hidden or disabled ancestor is enough to ignore the click. ClickChange runs before OnClick,
// so the handler sees the new state.
void DialogControl::Click() {
  if (!Showing() || !Usable()) return;
  ClickChange();
  if (OnClick) OnClick(*this);
}

void DialogRadioButton::ClickChange() {
  Checked = true;
  if (!Parent()) return;
  // The group is the parent's direct children; radio buttons deeper down or under another parent
  // keep their state.
  for (DialogControl* sibling : Parent()->Children()) {
    if (sibling != this && sibling->Kind() == DialogKind::RadioButton) {
      static_cast<DialogRadioButton*>(sibling)->Checked = false;
    }
  }
}

const std::vector<NamedColor>& StandardColors() {
  static const std::vector<NamedColor> colors = {
      {"Black", 0x000000},  {"Maroon", 0x000080}, {"Green", 0x008000}, {"Olive", 0x008080},
      {"Navy", 0x800000},   {"Purple", 0x800080}, {"Teal", 0x808000},  {"Gray", 0x808080},
      {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},    {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
      {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00}, {"White", 0xFFFFFF},
  };
  return colors;
}

std::string_view ColorName(Color color) {
  for (const NamedColor& c : StandardColors()) {
    if (c.color == color) return c.name;
  }
  return {};
}

DialogNumberBox::DialogNumberBox(std::string name, int32_t minValue, int32_t maxValue)
    : DialogControl(DialogKind::NumberBox, std::move(name)), min_(minValue), max_(maxValue), value_(minValue) {}

// std::clamp requires min_ <= max_. With a range of 0 to 10, 15 is stored as 10.
void DialogNumberBox::SetValue(int32_t value) { value_ = std::clamp(value, min_, max_); }

// Visits a control before its children, including children fn has just added to it. The copy holds
// plain pointers, so fn must not destroy a sibling still to be visited.
void ForEachControl(DialogControl& root, const std::function<void(DialogControl&)>& fn) {
  fn(root);
  // A copy: fn may reorder the children it visits.
  const std::vector<DialogControl*> children = root.Children();
  for (DialogControl* child : children) ForEachControl(*child, fn);
}

}  // namespace morvel::ui
