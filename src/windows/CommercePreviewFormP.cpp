// The still preview window and its two controls.
#include "windows/CommercePreviewFormP.h"

#include "core/SaverState.h"
#include "platform/gfx/Draw.h"
#include "transition/PictureLoad.h"
#include "windows/PreviewFormP.h"

namespace morvel {

// Draws a still preview: both controls paint into an off-screen bitmap of their own size and copy
// it to the canvas in one go. The form's constructor hands the controls to the window and keeps
// plain pointers to them. Show runs FormShow before the window appears, which either fills Image1
// or reveals Label1 with the saver's name.
void TImage::Paint(const ui::ControlCanvas& canvas) {
  if (Picture.Empty() || Width() <= 0 || Height() <= 0) return;
  Bitmap box(Width(), Height());
  StretchDraw(box, box.Bounds(), Picture);
  canvas.Draw(box, 0, 0);
}

void TLabel::SetCaption(const std::string& text) {
  caption_ = text;
  AutoSize();
}

void TLabel::SetFont(const FontSpec& font) {
  font_ = font;
  AutoSize();
}

// Both setters end here, so the bounds follow text and font while the top left corner stays put.
void TLabel::AutoSize() {
  Size s{0, 0};
  try {
    // The morvel:: prefix is needed because inside TLabel the name Font means the member function.
    s = morvel::Font(font_).Measure(caption_);
  } catch (...) {
    // A label whose font cannot be opened keeps its size.
    return;
  }
  SetBounds(Left(), Top(), s.width, s.height);
  Invalidate();
}

void TLabel::Paint(const ui::ControlCanvas& canvas) {
  if (Width() <= 0 || Height() <= 0) return;
  Bitmap box(Width(), Height());
  FillRect(box, box.Bounds(), Color());
  morvel::Font(font_).DrawText(box, 0, 0, caption_);
  canvas.Draw(box, 0, 0);
}

TCommercePreviewForm::TCommercePreviewForm(ui::Application& app) : window_(app.CreateWindow()) {
  window_->SetColor(clBlack);
  window_->SetBorderStyle(ui::BorderStyle::Sizeable);
  window_->SetClientSize(696, 480);

  auto image = std::make_unique<TImage>();
  image->SetBounds(4, 4, 152, 112);
  // The window owns the control from here on; the pointer is valid only as long as window_ lives.
  Image1 = static_cast<TImage*>(window_->Adopt(std::move(image)));

  auto label = std::make_unique<TLabel>();
  label->SetBounds(8, 8, 0, 0);
  FontSpec font;
  font.name = "MS Sans Serif";
  font.size = 10;  // 13 pixels high at 96 dots per inch
  font.color = clWhite;
  font.bold = true;
  label->SetFont(font);
  label->SetCaption("Label1");
  label->SetVisible(false);
  Label1 = static_cast<TLabel*>(window_->Adopt(std::move(label)));

  preview::ApplyCreateParams(*window_, State().PreviewParent);
  FormCreate();
}

TCommercePreviewForm::~TCommercePreviewForm() { window_.reset(); }

void TCommercePreviewForm::FormCreate() { preview::CoverPreviewParent(*window_, State().PreviewParent); }

void TCommercePreviewForm::Show() {
  if (window_->Visible()) return;
  FormShow();
  window_->Show();
}

void TCommercePreviewForm::FormShow() {
  bool loaded = false;
  try {
    // IsStaticPreview has put the resolved path into the setting.
    LoadPictureByKind(Image1->Picture, State().Setting.Build_StaticImage, window_->Color());
    // A JPEG that went missing since start-up loads as nothing, without an error.
    loaded = !Image1->Picture.Empty();
  } catch (...) {
  }
  // An exception leaves loaded false, so a failed load and an empty picture both end in the label.
  if (loaded) {
    Image1->Invalidate();
    return;
  }
  Label1->SetCaption(State().SaverName);
  Label1->SetVisible(true);
}

}  // namespace morvel
