// FLTK widgets for the dialog's control tree. Every design pixel is scaled by
// the desktop's factor; the tree and the widgets are kept in step around each
// handler (Pull before, Push after), so the handlers only ever see the tree.
#include "platform/ui/fltk/FltkDialogView.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Tooltip.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sys/Text.h"
#include "platform/ui/fltk/DisplayScale.h"

namespace morvel::ui {

namespace {

// The border colour of the flat group boxes and boxes.
constexpr Color kFlatBorder = 9408399;
// A page's client area inside its page control, and a panel's client area
// inside its bevelled border (outer edge, 2-pixel border, inner edge).
constexpr int kPageLeft = 4, kPageTop = 24, kPageRight = 4, kPageBottom = 4;
constexpr int kPanelInset = 4;

Fl_Color ToFl(Color c) { return fl_rgb_color(ColorR(c), ColorG(c), ColorB(c)); }

// FLTK reads "@" at the start or end of a label as a symbol; "@@" is a plain "@".
std::string EscapeSymbols(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '@') out += '@';
  }
  return out;
}

bool IsComic(const std::string& family) { return AsciiUpper(family).find("COMIC") != std::string::npos; }

// The family fontconfig answers for a name ("" when it answers nothing).
std::string MatchFamily(const char* name) {
  std::string family;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
  if (!pattern) return family;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* found = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch) family = reinterpret_cast<const char*>(found);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return family;
}

// A family for a plain dialog font: the named one when it is installed, else a
// font with the widths of the usual dialog fonts, so that texts fit the places
// laid out for them; "" leaves it to the toolkit's sans-serif.
std::string DialogFamily(const std::string& name) {
  for (const std::string& candidate : {name, std::string("Microsoft Sans Serif"), std::string("Arial"),
                                       std::string("Liberation Sans"), std::string("Arimo")}) {
    if (AsciiUpper(MatchFamily(candidate.c_str())) == AsciiUpper(candidate)) return candidate;
  }
  return {};
}

// A comic-style family as fontconfig knows it: what it answers for "Comic Sans
// MS" when that is comic at all, else the first installed family whose name
// says "comic". Empty when there is none.
std::string ComicFamily() {
  std::string found = MatchFamily("Comic Sans MS");
  if (IsComic(found)) return found;
  found.clear();
  FcPattern* all = FcPatternCreate();
  FcObjectSet* families = FcObjectSetBuild(FC_FAMILY, nullptr);
  if (FcFontSet* set = FcFontList(nullptr, all, families)) {
    std::vector<std::string> names;
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch &&
          IsComic(std::string(reinterpret_cast<const char*>(family)))) {
        names.emplace_back(reinterpret_cast<const char*>(family));
      }
    }
    FcFontSetDestroy(set);
    if (!names.empty()) found = *std::min_element(names.begin(), names.end());
  }
  FcObjectSetDestroy(families);
  FcPatternDestroy(all);
  return found;
}

// The X server answers whether the window exists; its error is caught here
// instead of reaching FLTK's handler.
bool windowMissing = false;
int NoteMissingWindow(Display*, XErrorEvent*) {
  windowMissing = true;
  return 0;
}
bool WindowExists(Display* display, ::Window window) {
  windowMissing = false;
  XSync(display, False);
  auto previous = XSetErrorHandler(NoteMissingWindow);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  XSync(display, False);
  XSetErrorHandler(previous);
  return !windowMissing;
}

// The colour shown for a colour box value that is not a standard colour.
Color customColor = clBlack;
constexpr char kCustomColorName[] = "Custom";

// Menu items of the colour box: a swatch, then the colour's name.
void DrawSwatchLabel(const Fl_Label* label, int x, int y, int w, int h, Fl_Align) {
  Color color = customColor;
  for (const NamedColor& c : StandardColors()) {
    if (std::string_view(c.name) == label->value) color = c.color;
  }
  const int side = std::max(4, h - 6);
  const int top = y + (h - side) / 2;
  fl_color(ToFl(color));
  fl_rectf(x + 2, top, side, side);
  fl_color(FL_BLACK);
  fl_rect(x + 2, top, side, side);
  fl_font(label->font, label->size);
  fl_color(label->color);
  fl_push_clip(x, y, w, h);
  fl_draw(label->value, x + side + 6, y + (h + fl_height()) / 2 - fl_descent());
  fl_pop_clip();
}
void MeasureSwatchLabel(const Fl_Label* label, int& w, int& h) {
  fl_font(label->font, label->size);
  h = fl_height() + 2;
  w = static_cast<int>(fl_width(label->value)) + h + 8;
}
constexpr Fl_Labeltype kSwatchLabel = FL_FREE_LABELTYPE;

class FltkDialog;

// A label: plain text (no symbols, no accelerators), transparent, optionally
// underlined, clickable and with a hand cursor.
class LabelWidget : public Fl_Widget {
 public:
  LabelWidget(FltkDialog& dialog, DialogControl& control, int x, int y, int w, int h, Fl_Font font, int size)
      : Fl_Widget(x, y, w, h), dialog_(dialog), control_(control), font_(font), size_(size) {
    box(FL_NO_BOX);
  }
  void draw() override;
  int handle(int event) override;

 private:
  FltkDialog& dialog_;
  DialogControl& control_;
  Fl_Font font_;
  int size_;
};

// The banner: the picture stretched over the control.
class PictureWidget : public Fl_Widget {
 public:
  PictureWidget(FltkDialog& dialog, DialogPicture& control, int x, int y, int w, int h);
  void draw() override {
    if (image_) image_->draw(x(), y());
  }
  int handle(int event) override;

 private:
  FltkDialog& dialog_;
  DialogPicture& control_;
  std::vector<unsigned char> rgb_;
  std::unique_ptr<Fl_Image> image_;
};

class FrameWidget : public Fl_Widget {
 public:
  FrameWidget(int x, int y, int w, int h, Fl_Color pen) : Fl_Widget(x, y, w, h), pen_(pen) {}
  void draw() override {
    fl_color(pen_);
    fl_rect(x(), y(), w(), h());
  }

 private:
  Fl_Color pen_;
};

// A panel: face colour, a raised outer edge and a lowered inner one.
class PanelWidget : public Fl_Group {
 public:
  PanelWidget(int x, int y, int w, int h, int inset) : Fl_Group(x, y, w, h), inset_(inset) {}
  void draw() override {
    if (damage() & ~FL_DAMAGE_CHILD) {
      fl_color(color());
      fl_rectf(x(), y(), w(), h());
      Edge(x(), y(), w(), h(), FL_WHITE, fl_rgb_color(160, 160, 160));
      const int i = inset_ - 1;
      Edge(x() + i, y() + i, w() - 2 * i, h() - 2 * i, fl_rgb_color(160, 160, 160), FL_WHITE);
    }
    draw_children();
  }

 private:
  static void Edge(int x, int y, int w, int h, Fl_Color topLeft, Fl_Color bottomRight) {
    fl_color(topLeft);
    fl_xyline(x, y, x + w - 1);
    fl_yxline(x, y, y + h - 1);
    fl_color(bottomRight);
    fl_xyline(x, y + h - 1, x + w - 1);
    fl_yxline(x + w - 1, y, y + h - 1);
  }
  int inset_;
};

// A flat group box: a one-pixel frame with the caption set into its top edge.
class GroupBoxWidget : public Fl_Group {
 public:
  GroupBoxWidget(int x, int y, int w, int h, std::string caption, Fl_Font font, int size)
      : Fl_Group(x, y, w, h), caption_(std::move(caption)), font_(font), size_(size) {}
  void draw() override {
    if (damage() & ~FL_DAMAGE_CHILD) {
      fl_font(font_, size_);
      const int top = y() + fl_height() / 2;
      fl_color(ToFl(kFlatBorder));
      fl_rect(x(), top, w(), h() - (top - y()));
      const int textLeft = x() + size_ * 7 / 11;
      const int textWidth = static_cast<int>(fl_width(caption_.c_str()));
      fl_color(parent() ? parent()->color() : color());
      fl_rectf(textLeft - 2, y(), textWidth + 4, fl_height());
      fl_color(active_r() ? FL_BLACK : fl_inactive(FL_BLACK));
      fl_draw(caption_.c_str(), textLeft, y() + fl_height() - fl_descent());
    }
    draw_children();
  }

 private:
  std::string caption_;
  Fl_Font font_;
  int size_;
};

bool IsEnter(int key) { return key == FL_Enter || key == FL_KP_Enter; }

// A push button; a focused one takes Enter itself, as dialog buttons do. "&"
// marks the accelerator.
class PushButton : public Fl_Button {
 public:
  PushButton(int x, int y, int w, int h, const DialogButton& control) : Fl_Button(x, y, w, h), control_(control) {}
  int handle(int event) override {
    if (event == FL_KEYBOARD && IsEnter(Fl::event_key()) && Fl::focus() == this) return Press();
    return Fl_Button::handle(event);
  }
  // A click from the keyboard; 0 when the button cannot be used.
  int Press() {
    if (!active_r() || !visible_r()) return 0;
    simulate_key_action();
    do_callback();
    return 1;
  }
  void draw() override {
    Fl_Button::draw();
    if (control_.Default) {
      fl_color(FL_BLACK);
      fl_rect(x(), y(), w(), h());
    }
  }

 private:
  const DialogButton& control_;
};

// A number box whose field hands Enter on to the default button; the typed
// text is read back when a handler runs.
class NumberWidget : public Fl_Spinner {
 public:
  // The field is the spinner's first child.
  NumberWidget(int x, int y, int w, int h) : Fl_Spinner(x, y, w, h) { Field().when(FL_WHEN_RELEASE); }
  // The typed number, or nothing when the field holds no number.
  bool Typed(long& value) const {
    const char* text = Field().value();
    const char* end = text + std::char_traits<char>::length(text);
    while (text < end && *text == ' ') ++text;
    const auto [rest, error] = std::from_chars(text, end, value);
    return error == std::errc() && rest != text;
  }

 private:
  Fl_Input& Field() const { return *static_cast<Fl_Input*>(child(0)); }
};

// The usable button, check box or radio button whose caption marks `key` with
// "&", searched below `group`.
Fl_Button* FindAccelerator(Fl_Group* group, unsigned key) {
  for (int i = 0; i < group->children(); ++i) {
    Fl_Widget* w = group->child(i);
    if (!w->visible() || !w->active()) continue;
    if (auto* button = dynamic_cast<Fl_Button*>(w)) {
      const unsigned mark = Fl_Widget::label_shortcut(button->label());
      if (mark != 0 && mark < 0x80 && std::tolower(static_cast<int>(mark)) == static_cast<int>(key)) return button;
    } else if (auto* inner = w->as_group()) {
      if (Fl_Button* found = FindAccelerator(inner, key)) return found;
    }
  }
  return nullptr;
}

// The dialog's window. Keys the focused widget leaves alone reach the window
// first (before FLTK would turn Enter into a move to the next field): Enter
// clicks the default button, Escape the cancel button, and a letter, with or
// without Alt, the control whose caption marks it with "&".
class DialogWindowWidget : public Fl_Double_Window {
 public:
  DialogWindowWidget(int w, int h) : Fl_Double_Window(w, h) {}
  PushButton* defaultButton = nullptr;
  PushButton* cancelButton = nullptr;

  // What a click on the control does: a push button is pressed, a check box
  // changes its tick, a radio button becomes the chosen one.
  static void Accelerate(Fl_Button* target) {
    if (auto* push = dynamic_cast<PushButton*>(target)) {
      push->Press();
      return;
    }
    if (Fl::visible_focus()) target->take_focus();
    if (target->type() == FL_RADIO_BUTTON) {
      target->setonly();
    } else {
      target->value(!target->value());
    }
    target->do_callback();
  }

  int handle(int event) override {
    if (event == FL_KEYBOARD) {
      const int key = Fl::event_key();
      if (IsEnter(key) && defaultButton && defaultButton->Press()) return 1;
      if (key == FL_Escape && cancelButton && cancelButton->Press()) return 1;
      if (key >= 'a' && key <= 'z' && !Fl::event_state(FL_CTRL | FL_META)) {
        if (Fl_Button* target = FindAccelerator(this, static_cast<unsigned>(key))) {
          Accelerate(target);
          return 1;
        }
      }
    }
    return Fl_Double_Window::handle(event);
  }
};

struct Binding {
  DialogControl* control;
  Fl_Widget* widget;
};

class FltkDialog {
 public:
  FltkDialog(DialogWindow& model, double scale) : model_(model), scale_(scale) {}
  ~FltkDialog() {
    // The window deletes every widget inside it; the text buffer is ours.
    delete window_;
    delete readme_;
  }

  void Build();
  void Run(NativeWindow owner);
  // A person's action on a control: the tree takes the widgets' state, the
  // control's handler runs, the widgets take the tree's state.
  void Fire(DialogControl& control);

 private:
  int S(int v) const { return static_cast<int>(std::lround(v * scale_)); }
  Fl_Font FontOf(const DialogFont& font);
  int SizeOf(const DialogFont& font) const { return std::max(1, S(font.pixelSize)); }
  void BuildChildren(DialogControl& parent, int x, int y, int w, int h, int inset);
  void Build(DialogControl& control, int x, int y, int w, int h, int inset);
  void BuildPages(DialogPageControl& pages, int x, int y, int w, int h);
  void Common(DialogControl& control, Fl_Widget* widget);
  void Pull();
  void Push();

  static void FireCallback(Fl_Widget*, void* data) {
    auto* binding = static_cast<std::pair<FltkDialog*, DialogControl*>*>(data);
    binding->first->Fire(*binding->second);
  }
  void* CallbackData(DialogControl& control) {
    callbacks_.push_back(std::make_unique<std::pair<FltkDialog*, DialogControl*>>(this, &control));
    return callbacks_.back().get();
  }

  DialogWindow& model_;
  double scale_;
  DialogWindowWidget* window_ = nullptr;
  Fl_Text_Buffer* readme_ = nullptr;
  Fl_Widget* firstFocus_ = nullptr;
  // FLTK faces by the dialog font's name; FLTK keeps the name pointers.
  std::vector<std::pair<std::string, Fl_Font>> faces_;
  std::vector<std::unique_ptr<std::string>> faceNames_;
  std::vector<Binding> bindings_;
  std::vector<std::unique_ptr<std::pair<FltkDialog*, DialogControl*>>> callbacks_;
  std::vector<std::unique_ptr<std::string>> labels_;  // FLTK keeps label pointers
  bool firing_ = false;
  struct PlacedLabel {
    const DialogControl* parent = nullptr;
    int left = 0, top = 0, right = 0;
  } lastLabel_;
};

void LabelWidget::draw() {
  const std::string& text = control_.Caption;
  if (text.empty()) return;
  const DialogFont& font = control_.Font();
  fl_font(font_, size_);
  const int width = static_cast<int>(fl_width(text.c_str()));
  const int left = control_.Alignment == TextAlign::Right ? x() + w() - width : x();
  const int baseline = y() + fl_height() - fl_descent();
  fl_color(active_r() ? ToFl(font.color) : fl_inactive(ToFl(font.color)));
  fl_draw(text.c_str(), left, baseline);
  if (font.underline) fl_xyline(left, baseline + 1, left + width - 1);
}

int LabelWidget::handle(int event) {
  const bool hand = control_.Cursor == DialogCursor::HandPoint;
  const bool live = control_.OnClick || hand || !control_.Hint.empty();
  switch (event) {
    case FL_ENTER:
      if (hand) window()->cursor(FL_CURSOR_HAND);
      return live ? 1 : 0;
    case FL_LEAVE:
      if (hand) window()->cursor(FL_CURSOR_DEFAULT);
      return live ? 1 : 0;
    case FL_MOVE:
      return live ? 1 : 0;
    case FL_PUSH:
      return control_.OnClick ? 1 : 0;
    case FL_RELEASE:
      if (control_.OnClick && Fl::event_inside(this)) dialog_.Fire(control_);
      return 1;
    default:
      return 0;
  }
}

PictureWidget::PictureWidget(FltkDialog& dialog, DialogPicture& control, int x, int y, int w, int h)
    : Fl_Widget(x, y, w, h), dialog_(dialog), control_(control) {
  box(FL_NO_BOX);
  const Bitmap& bitmap = control.Picture;
  if (bitmap.Empty() || w <= 0 || h <= 0) return;
  rgb_.resize(static_cast<size_t>(bitmap.Width()) * bitmap.Height() * 3);
  unsigned char* out = rgb_.data();
  for (int32_t row = 0; row < bitmap.Height(); ++row) {
    const uint8_t* in = bitmap.ScanLine(row);
    for (int32_t col = 0; col < bitmap.Width(); ++col, in += 3, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  Fl_RGB_Image full(rgb_.data(), bitmap.Width(), bitmap.Height(), 3);
  Fl_Image::RGB_scaling(FL_RGB_SCALING_BILINEAR);
  image_.reset(full.copy(w, h));
}

int PictureWidget::handle(int event) {
  const bool hand = control_.Cursor == DialogCursor::HandPoint;
  switch (event) {
    case FL_ENTER:
      if (hand) window()->cursor(FL_CURSOR_HAND);
      return 1;
    case FL_LEAVE:
      if (hand) window()->cursor(FL_CURSOR_DEFAULT);
      return 1;
    case FL_MOVE:
    case FL_PUSH:
      return 1;
    case FL_RELEASE:
      if (Fl::event_inside(this)) dialog_.Fire(control_);
      return 1;
    default:
      return 0;
  }
}

Fl_Font FltkDialog::FontOf(const DialogFont& font) {
  for (const auto& [name, face] : faces_) {
    if (name == font.name) return face;
  }
  // A title in a comic font when one is installed; everything else, and a title
  // without one, in a plain sans-serif.
  std::string family = IsComic(font.name) ? ComicFamily() : std::string();
  if (family.empty()) family = DialogFamily(font.name);
  Fl_Font face = FL_HELVETICA;
  if (!family.empty()) {
    face = static_cast<Fl_Font>(FL_FREE_FONT + faceNames_.size());
    // A leading blank asks FLTK for the regular style of the family.
    faceNames_.push_back(std::make_unique<std::string>(" " + family));
    Fl::set_font(face, faceNames_.back()->c_str());
  }
  faces_.emplace_back(font.name, face);
  return face;
}

void FltkDialog::Common(DialogControl& control, Fl_Widget* widget) {
  if (control.ShowHint && !control.Hint.empty()) widget->copy_tooltip(control.Hint.c_str());
  if (!control.Visible) widget->hide();
  if (!control.Enabled) widget->deactivate();
  bindings_.push_back({&control, widget});
}

void FltkDialog::BuildChildren(DialogControl& parent, int x, int y, int w, int h, int inset) {
  for (DialogControl* child : parent.Children()) Build(*child, x, y, w, h, inset);
}

// (x, y, w, h): the parent's rectangle on the window; inset: the border inside
// it that a control filling the parent leaves free.
void FltkDialog::Build(DialogControl& c, int x, int y, int w, int h, int inset) {
  int X = x + S(c.Left()), Y = y + S(c.Top()), W = S(c.Width()), H = S(c.Height());
  if (c.AlignClient) {
    X = x + inset;
    Y = y + inset;
    W = w - 2 * inset;
    H = h - 2 * inset;
  }
  const DialogFont& font = c.Font();
  const Fl_Font face = FontOf(font);
  const int size = SizeOf(font);
  auto caption = [this](const std::string& text) {
    labels_.push_back(std::make_unique<std::string>(EscapeSymbols(text)));
    return labels_.back()->c_str();
  };

  switch (c.Kind()) {
    case DialogKind::Window:
    case DialogKind::Page:
      break;
    case DialogKind::Frame:
      Common(c, new FrameWidget(X, Y, W, H, ToFl(static_cast<DialogFrame&>(c).PenColor)));
      break;
    case DialogKind::Picture:
      Common(c, new PictureWidget(*this, static_cast<DialogPicture&>(c), X, Y, W, H));
      break;
    case DialogKind::Label: {
      if (c.AutoSize) {
        // As wide as the text, growing away from the aligned edge.
        fl_font(face, size);
        const int textWidth = static_cast<int>(fl_width(c.Caption.c_str()));
        if (c.Alignment == TextAlign::Right) X += W - textWidth;
        W = textWidth;
        H = std::max(H, fl_height());
      }
      if (c.Alignment == TextAlign::Left) {
        // A font wider than the design's must not run a text into the next
        // one on its line.
        if (lastLabel_.parent == c.Parent() && std::abs(Y - lastLabel_.top) < H && X >= lastLabel_.left) {
          X = std::max(X, lastLabel_.right + S(3));
        }
        lastLabel_ = {c.Parent(), X, Y, X + W};
      }
      Common(c, new LabelWidget(*this, c, X, Y, W, H, face, size));
      break;
    }
    case DialogKind::PageControl:
      BuildPages(static_cast<DialogPageControl&>(c), X, Y, W, H);
      break;
    case DialogKind::Panel: {
      auto* panel = new PanelWidget(X, Y, W, H, S(kPanelInset));
      Common(c, panel);
      BuildChildren(c, X, Y, W, H, S(kPanelInset));
      panel->end();
      break;
    }
    case DialogKind::GroupBox: {
      auto* group = new GroupBoxWidget(X, Y, W, H, c.Caption, face, size);
      Common(c, group);
      BuildChildren(c, X, Y, W, H, 0);
      group->end();
      break;
    }
    case DialogKind::RadioButton:
    case DialogKind::CheckBox: {
      Fl_Button* button;
      if (c.Kind() == DialogKind::RadioButton) {
        button = new Fl_Round_Button(X, Y, W, H, caption(c.Caption));
        button->type(FL_RADIO_BUTTON);
        button->value(static_cast<DialogRadioButton&>(c).Checked);
      } else {
        button = new Fl_Check_Button(X, Y, W, H, caption(c.Caption));
        button->value(static_cast<DialogCheckBox&>(c).Checked);
      }
      // A box of its own, so that a change of state repaints the face under it.
      button->box(FL_FLAT_BOX);
      button->down_box(c.Kind() == DialogKind::RadioButton ? FL_ROUND_DOWN_BOX : FL_DOWN_BOX);
      button->labelfont(face);
      button->labelsize(size);
      button->labelcolor(ToFl(font.color));
      button->callback(FireCallback, CallbackData(c));
      Common(c, button);
      break;
    }
    case DialogKind::ColorBox: {
      auto& box = static_cast<DialogColorBox&>(c);
      auto* choice = new Fl_Choice(X, Y, W, H);
      choice->textfont(face);
      choice->textsize(size);
      for (const NamedColor& named : StandardColors()) choice->add(named.name);
      if (ColorName(box.Selected).empty()) {
        customColor = box.Selected;
        choice->add(kCustomColorName);
      }
      auto* items = const_cast<Fl_Menu_Item*>(choice->menu());
      for (int i = 0; i < choice->size() - 1; ++i) {
        items[i].labeltype(kSwatchLabel);
        items[i].labelfont(face);
        items[i].labelsize(size);
      }
      choice->callback(FireCallback, CallbackData(c));
      Common(c, choice);
      break;
    }
    case DialogKind::NumberBox: {
      auto& box = static_cast<DialogNumberBox&>(c);
      auto* spinner = new NumberWidget(X, Y, W, H);
      spinner->range(box.MinValue(), box.MaxValue());
      spinner->step(1);
      spinner->textfont(face);
      spinner->textsize(size);
      Common(c, spinner);
      break;
    }
    case DialogKind::Button: {
      auto& model = static_cast<DialogButton&>(c);
      auto* button = new PushButton(X, Y, W, H, model);
      button->label(caption(c.Caption));
      button->labelfont(face);
      button->labelsize(size);
      button->callback(FireCallback, CallbackData(c));
      if (model.Default) window_->defaultButton = button;
      if (model.Cancel) window_->cancelButton = button;
      Common(c, button);
      break;
    }
    case DialogKind::Memo: {
      auto* memo = new Fl_Text_Display(X, Y, W, H);
      readme_ = new Fl_Text_Buffer();
      std::string text;
      text.reserve(static_cast<DialogMemo&>(c).Text.size());
      for (char ch : static_cast<DialogMemo&>(c).Text) {
        if (ch == '\r') continue;
        text += ch == '\0' ? ' ' : ch;
      }
      readme_->text(text.c_str());
      memo->buffer(readme_);
      memo->box(FL_FLAT_BOX);
      memo->color(FL_WHITE);
      memo->textfont(face);
      memo->textsize(size);
      memo->scrollbar_width(S(16));
      Common(c, memo);
      break;
    }
  }
  if (&c == model_.FirstFocus && !bindings_.empty() && bindings_.back().control == &c) {
    firstFocus_ = bindings_.back().widget;
  }
}

void FltkDialog::BuildPages(DialogPageControl& pages, int x, int y, int w, int h) {
  std::vector<DialogPage*> shown;
  for (DialogControl* child : pages.Children()) {
    if (child->Kind() == DialogKind::Page && static_cast<DialogPage*>(child)->TabVisible) {
      shown.push_back(static_cast<DialogPage*>(child));
    }
  }
  const DialogFont& font = pages.Font();
  if (shown.empty()) {
    // No page to show: the control's frame stays, empty.
    auto* frame = new Fl_Box(x, y + S(kPageTop) - S(2), w, h - S(kPageTop) + S(2));
    frame->box(FL_THIN_UP_BOX);
    bindings_.push_back({&pages, frame});
    return;
  }
  auto* tabs = new Fl_Tabs(x, y, w, h);
  tabs->labelfont(FontOf(font));
  tabs->labelsize(SizeOf(font));
  const int px = x + S(kPageLeft), py = y + S(kPageTop);
  const int pw = w - S(kPageLeft) - S(kPageRight), ph = h - S(kPageTop) - S(kPageBottom);
  for (DialogPage* page : shown) {
    labels_.push_back(std::make_unique<std::string>(EscapeSymbols(page->Caption)));
    auto* group = new Fl_Group(px, py, pw, ph, labels_.back()->c_str());
    group->labelfont(FontOf(font));
    group->labelsize(SizeOf(font));
    group->box(FL_FLAT_BOX);
    BuildChildren(*page, px, py, pw, ph, 0);
    group->end();
    bindings_.push_back({page, group});
    if (page == pages.ActivePage) tabs->value(group);
  }
  tabs->end();
  bindings_.push_back({&pages, tabs});
}

void FltkDialog::Build() {
  FcInit();
  Fl::set_labeltype(kSwatchLabel, DrawSwatchLabel, MeasureSwatchLabel);
  Fl::background(ColorR(clBtnFace), ColorG(clBtnFace), ColorB(clBtnFace));
  Fl::scheme("gtk+");
  Fl_Tooltip::delay(static_cast<float>(model_.HintPause) / 1000.0f);
  Fl_Tooltip::hoverdelay(static_cast<float>(model_.HintPause) / 1000.0f);
  Fl_Tooltip::font(FontOf(model_.Font()));
  Fl_Tooltip::size(SizeOf(model_.Font()));

  const int w = S(model_.Width()), h = S(model_.Height());
  window_ = new DialogWindowWidget(w, h);
  window_->copy_label(model_.Caption.c_str());
  BuildChildren(model_, 0, 0, w, h, 0);
  window_->end();
  window_->size_range(w, h, w, h);
  int sx, sy, sw, sh;
  Fl::screen_work_area(sx, sy, sw, sh, 0);
  window_->position(sx + (sw - w) / 2, sy + (sh - h) / 2);
  window_->callback(
      [](Fl_Widget*, void* data) {
        auto* self = static_cast<FltkDialog*>(data);
        // The window's close button, or Escape without a cancel button.
        self->model_.Close();
      },
      this);
  Push();
}

void FltkDialog::Run(NativeWindow owner) {
  window_->show();
  if (owner != 0 && WindowExists(fl_display, owner)) {
    XSetTransientForHint(fl_display, fl_xid(window_), owner);
  }
  if (firstFocus_) firstFocus_->take_focus();
  while (!model_.Closed() && window_->shown()) Fl::wait();
  window_->hide();
  Fl::flush();
}

void FltkDialog::Fire(DialogControl& control) {
  if (firing_) return;
  firing_ = true;
  Pull();
  try {
    if (control.OnClick) control.OnClick(control);
  } catch (const std::exception&) {
    // Handlers drop their own failures; nothing may unwind through the toolkit.
  }
  Push();
  firing_ = false;
}

void FltkDialog::Pull() {
  for (const Binding& b : bindings_) {
    switch (b.control->Kind()) {
      case DialogKind::RadioButton:
        static_cast<DialogRadioButton*>(b.control)->Checked = static_cast<Fl_Button*>(b.widget)->value() != 0;
        break;
      case DialogKind::CheckBox:
        static_cast<DialogCheckBox*>(b.control)->Checked = static_cast<Fl_Button*>(b.widget)->value() != 0;
        break;
      case DialogKind::NumberBox: {
        long typed = 0;
        if (static_cast<NumberWidget*>(b.widget)->Typed(typed)) {
          typed = std::clamp<long>(typed, INT32_MIN, INT32_MAX);
          static_cast<DialogNumberBox*>(b.control)->SetValue(static_cast<int32_t>(typed));
        }
        break;
      }
      case DialogKind::ColorBox: {
        const int index = static_cast<Fl_Choice*>(b.widget)->value();
        const auto& colors = StandardColors();
        auto* box = static_cast<DialogColorBox*>(b.control);
        box->Selected = index >= 0 && index < static_cast<int>(colors.size()) ? colors[index].color : customColor;
        break;
      }
      case DialogKind::PageControl:
        if (auto* tabs = dynamic_cast<Fl_Tabs*>(b.widget)) {
          for (const Binding& page : bindings_) {
            if (page.widget == tabs->value() && page.control->Kind() == DialogKind::Page) {
              static_cast<DialogPageControl*>(b.control)->ActivePage = static_cast<DialogPage*>(page.control);
            }
          }
        }
        break;
      default:
        break;
    }
  }
}

void FltkDialog::Push() {
  for (const Binding& b : bindings_) {
    DialogControl& c = *b.control;
    Fl_Widget* w = b.widget;
    if (c.Kind() != DialogKind::Page) {
      if (c.Visible && !w->visible()) w->show();
      if (!c.Visible && w->visible()) w->hide();
    }
    if (c.Enabled && !w->active()) w->activate();
    if (!c.Enabled && w->active()) w->deactivate();
    switch (c.Kind()) {
      case DialogKind::RadioButton:
        static_cast<Fl_Button*>(w)->value(static_cast<DialogRadioButton&>(c).Checked);
        break;
      case DialogKind::CheckBox:
        static_cast<Fl_Button*>(w)->value(static_cast<DialogCheckBox&>(c).Checked);
        break;
      case DialogKind::NumberBox:
        static_cast<Fl_Spinner*>(w)->value(static_cast<DialogNumberBox&>(c).Value());
        break;
      case DialogKind::ColorBox: {
        const Color selected = static_cast<DialogColorBox&>(c).Selected;
        const auto& colors = StandardColors();
        int index = static_cast<int>(colors.size());
        for (size_t i = 0; i < colors.size(); ++i) {
          if (colors[i].color == selected) index = static_cast<int>(i);
        }
        auto* choice = static_cast<Fl_Choice*>(w);
        if (index < choice->size() - 1) choice->value(index);
        break;
      }
      default:
        break;
    }
  }
}

class FltkDialogView : public DialogView {
 public:
  explicit FltkDialogView(double scale) : scale_(scale) {}
  void ShowModal(DialogWindow& window, NativeWindow owner) override {
    FltkDialog dialog(window, scale_);
    dialog.Build();
    dialog.Run(owner);
  }

 private:
  double scale_;
};

}  // namespace

std::unique_ptr<DialogView> CreateFltkDialogView() {
  // FLTK ends the process when it cannot open the display itself; opening it
  // here first turns that into an error the caller reports.
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    const char* name = std::getenv("DISPLAY");
    throw std::runtime_error(std::string("cannot open the display \"") + (name ? name : "") +
                             "\" for the settings dialog");
  }
  fl_open_display(display);
  const char* resources = XResourceManagerString(display);
  return std::make_unique<FltkDialogView>(ScaleFromResources(resources ? resources : ""));
}

}  // namespace morvel::ui
