// The still preview: one picture of the saver's choice (the setting
// Build_StaticImage) stretched into a 152 x 112 box, or the saver's name in
// white on black when that picture cannot be loaded. It takes its place inside
// the preview parent as the live preview does.
#pragma once

#include <memory>
#include <string>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/Window.h"

namespace morvel {

// A picture box that stretches its picture over the whole box.
class TImage : public ui::Control {
 public:
  Bitmap Picture;

 protected:
  void Paint(const ui::ControlCanvas& canvas) override;
};

// One line of text in a font, on the control's colour; the control takes the
// size of its text.
class TLabel : public ui::Control {
 public:
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& text);
  const FontSpec& Font() const { return font_; }
  void SetFont(const FontSpec& font);

 protected:
  void Paint(const ui::ControlCanvas& canvas) override;

 private:
  void AutoSize();
  std::string caption_;
  FontSpec font_;
};

class TCommercePreviewForm {
 public:
  // The window as designed (black, 696 x 480, sizeable border) with Image1 and
  // the hidden Label1, then the creation parameters and FormCreate.
  explicit TCommercePreviewForm(ui::Application& app);
  ~TCommercePreviewForm();
  TCommercePreviewForm(const TCommercePreviewForm&) = delete;
  TCommercePreviewForm& operator=(const TCommercePreviewForm&) = delete;

  ui::Window& Window() { return *window_; }
  void Show();

  void FormCreate();
  // Loads the resolved still picture into Image1, or shows the saver name.
  void FormShow();

  TImage* Image1 = nullptr;  // owned by the window
  TLabel* Label1 = nullptr;  // owned by the window

 private:
  std::unique_ptr<ui::Window> window_;
};

}  // namespace morvel
