// A dialog as plain data: its window, pages, group boxes, buttons, check boxes
// and labels with their positions (in pixels at 96 dots per inch), texts and
// states, and the click handlers the dialog's own code hangs on them. The
// dialog's logic fills and reads these objects and never sees a toolkit; a
// DialogView shows them on a display and turns a person's clicks and keys into
// the same calls a test makes.
//
//   DialogWindow
//   ├── labels, frame, picture          (later children lie on top of earlier ones)
//   ├── DialogPageControl
//   │   └── DialogPage ── DialogPanel ── group boxes ── radio buttons, boxes ...
//   └── buttons
//
// Children keep the order they were added in: it is the drawing order and the
// order the Tab key walks. Captions of buttons, check boxes and radio buttons
// mark their accelerator with "&" ("&&" is a plain "&"); other texts are shown
// as they are.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Types.h"

namespace morvel::ui {

enum class DialogKind : uint8_t {
  Window,
  Frame,        // a rectangle outline
  Picture,      // a bitmap, stretched over the control
  Label,
  PageControl,  // pages with tabs
  Page,
  Panel,        // fills its page, with a bevelled border
  GroupBox,
  RadioButton,
  CheckBox,
  ColorBox,     // a list of named colours
  NumberBox,    // an integer with up and down arrows
  Button,
  Memo,         // read-only plain text with scroll bars
};

// The face colour of dialogs and buttons.
constexpr Color clBtnFace = MakeColor(240, 240, 240);

enum class TextAlign : uint8_t { Left, Right };
enum class DialogCursor : uint8_t { Arrow, HandPoint };

struct DialogFont {
  std::string name = "MS Sans Serif";
  int32_t pixelSize = 11;  // the height of the characters
  Color color = clBlack;   // a Windows colour value
  bool underline = false;
  friend bool operator==(const DialogFont&, const DialogFont&) = default;
};

class DialogControl {
 public:
  DialogControl(DialogKind kind, std::string name);
  virtual ~DialogControl();
  DialogControl(const DialogControl&) = delete;
  DialogControl& operator=(const DialogControl&) = delete;

  DialogKind Kind() const { return kind_; }
  const std::string& Name() const { return name_; }

  // Moves the control to the end of parent's children (nullptr: out of any).
  void SetParent(DialogControl* parent);
  DialogControl* Parent() const { return parent_; }
  const std::vector<DialogControl*>& Children() const { return children_; }
  // Puts the control on top of its siblings.
  void BringToFront();

  // Position and size relative to the parent's top-left corner.
  int32_t Left() const { return left_; }
  int32_t Top() const { return top_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  void SetLeft(int32_t left) { left_ = left; }
  void SetTop(int32_t top) { top_ = top; }

  // The font the control shows its text in: its own, or its parent's while
  // ParentFont holds. Setting the font ends ParentFont.
  const DialogFont& Font() const;
  void SetFont(const DialogFont& font);
  bool ParentFont() const { return parentFont_; }

  // A control is shown when it and every container above it are visible, and
  // takes input when it and every container above it are enabled.
  bool Showing() const;
  bool Usable() const;

  std::string Caption;
  std::string Hint;        // shown after the window's hint pause when ShowHint holds
  bool ShowHint = true;
  bool Visible = true;
  bool Enabled = true;
  // Fills its parent's client area instead of keeping its bounds.
  bool AlignClient = false;
  // Labels: the text's alignment; AutoSize makes the label as wide as its text,
  // keeping the left edge of a left-aligned label and the right edge of a
  // right-aligned one.
  TextAlign Alignment = TextAlign::Left;
  bool AutoSize = false;
  DialogCursor Cursor = DialogCursor::Arrow;

  std::function<void(DialogControl& sender)> OnClick;

  // What a person's click does: a check box changes its tick, a radio button
  // becomes the checked one of its container; then OnClick. A control that is
  // not Showing() and Usable() ignores the click.
  void Click();

 protected:
  // The change a click makes before OnClick; nothing for most controls.
  virtual void ClickChange() {}

 private:
  void Detach();

  DialogKind kind_;
  std::string name_;
  DialogControl* parent_ = nullptr;
  std::vector<DialogControl*> children_;
  int32_t left_ = 0;
  int32_t top_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  DialogFont font_;
  bool parentFont_ = true;
};

// The top-level window. Its caption is the title; Close ends the dialog.
class DialogWindow : public DialogControl {
 public:
  explicit DialogWindow(std::string name) : DialogControl(DialogKind::Window, std::move(name)) {}
  void SetClientSize(int32_t width, int32_t height) { SetBounds(0, 0, width, height); }
  // How long the pointer rests on a control before its hint shows.
  int32_t HintPause = 500;
  // The control that has the keyboard focus when the window opens.
  DialogControl* FirstFocus = nullptr;
  void Close() { closed_ = true; }
  bool Closed() const { return closed_; }

 private:
  bool closed_ = false;
};

class DialogFrame : public DialogControl {
 public:
  explicit DialogFrame(std::string name) : DialogControl(DialogKind::Frame, std::move(name)) {}
  Color PenColor = clBlack;
};

class DialogPicture : public DialogControl {
 public:
  explicit DialogPicture(std::string name) : DialogControl(DialogKind::Picture, std::move(name)) {}
  // Shown stretched over the control's bounds; empty shows nothing.
  Bitmap Picture;
};

class DialogLabel : public DialogControl {
 public:
  explicit DialogLabel(std::string name) : DialogControl(DialogKind::Label, std::move(name)) { AutoSize = true; }
};

class DialogPage;

class DialogPageControl : public DialogControl {
 public:
  explicit DialogPageControl(std::string name) : DialogControl(DialogKind::PageControl, std::move(name)) {}
  // The page shown; its tab may be hidden.
  DialogPage* ActivePage = nullptr;
};

class DialogPage : public DialogControl {
 public:
  explicit DialogPage(std::string name) : DialogControl(DialogKind::Page, std::move(name)) {}
  // A page without a visible tab cannot be chosen; it shows only while it is the
  // active page.
  bool TabVisible = true;
};

class DialogPanel : public DialogControl {
 public:
  explicit DialogPanel(std::string name) : DialogControl(DialogKind::Panel, std::move(name)) { AlignClient = true; }
};

class DialogGroupBox : public DialogControl {
 public:
  explicit DialogGroupBox(std::string name) : DialogControl(DialogKind::GroupBox, std::move(name)) {}
};

class DialogCheckBox : public DialogControl {
 public:
  explicit DialogCheckBox(std::string name) : DialogControl(DialogKind::CheckBox, std::move(name)) {}
  bool Checked = false;

 protected:
  void ClickChange() override { Checked = !Checked; }
};

// Radio buttons with the same parent form one choice: checking one by a click
// unchecks the others. Setting Checked directly changes only this one, so a
// choice may also have none checked.
class DialogRadioButton : public DialogControl {
 public:
  explicit DialogRadioButton(std::string name) : DialogControl(DialogKind::RadioButton, std::move(name)) {}
  bool Checked = false;

 protected:
  void ClickChange() override;
};

// The colours a colour box names, in list order, as Windows colour values.
struct NamedColor {
  const char* name;
  Color color;
};
const std::vector<NamedColor>& StandardColors();
// The name of a standard colour, or "" for any other value.
std::string_view ColorName(Color color);

class DialogColorBox : public DialogControl {
 public:
  explicit DialogColorBox(std::string name) : DialogControl(DialogKind::ColorBox, std::move(name)) {}
  // Any colour value; one that is not a standard colour is listed as a custom one.
  Color Selected = clBlack;
};

class DialogNumberBox : public DialogControl {
 public:
  DialogNumberBox(std::string name, int32_t minValue, int32_t maxValue);
  int32_t MinValue() const { return min_; }
  int32_t MaxValue() const { return max_; }
  int32_t Value() const { return value_; }
  // Clamps to [MinValue, MaxValue].
  void SetValue(int32_t value);

 private:
  int32_t min_;
  int32_t max_;
  int32_t value_;
};

class DialogButton : public DialogControl {
 public:
  explicit DialogButton(std::string name) : DialogControl(DialogKind::Button, std::move(name)) {}
  bool Default = false;  // Enter clicks it
  bool Cancel = false;   // Escape clicks it
};

class DialogMemo : public DialogControl {
 public:
  explicit DialogMemo(std::string name) : DialogControl(DialogKind::Memo, std::move(name)) {}
  std::string Text;  // UTF-8, lines separated by "\n" or "\r\n"
};

// Depth-first walk over a control and everything inside it, parents first.
void ForEachControl(DialogControl& root, const std::function<void(DialogControl&)>& fn);

}  // namespace morvel::ui
