// The live preview window and the placement inside a preview parent that the
// still preview shares.
#include "windows/PreviewFormP.h"

#include "transition/Morvelscreen.h"

namespace morvel {

namespace preview {

void ApplyCreateParams(ui::Window& window, WindowHandle parent) {
  if (parent == 0) return;
  window.SetForeignParent(parent);
  // The preview area is resized by its owner: the window covers it again. It
  // goes when the area goes, and the program with it (Close ends the loop for
  // the main window).
  window.OnParentResize = [&window, parent] { CoverPreviewParent(window, parent); };
  window.OnParentDestroy = [&window] { window.Close(); };
}

void CoverPreviewParent(ui::Window& window, WindowHandle parent) {
  if (parent == 0) return;
  const Rect outer = window.BoundsRect();
  const int32_t top = window.ClientHeight() - outer.Height();
  const int32_t left = window.ClientWidth() - outer.Width();
  const std::optional<Rect> r = window.App().NativeWindowRect(parent);
  if (!r) return;
  const int32_t width = r->Width() - left + 10;
  const int32_t height = r->Height() - top + 10;
  window.SetBoundsRect({left, top, left + width, top + height});
}

}  // namespace preview

TPreviewForm::TPreviewForm(ui::Application& app) : app_(app), window_(app.CreateWindow()) {
  window_->SetColor(clBlack);
  window_->SetBorderStyle(ui::BorderStyle::Sizeable);
  window_->SetClientSize(517, 392);
  window_->OnClose = [this] { StopDriver(); };
  preview::ApplyCreateParams(*window_, State().PreviewParent);
  FormCreate();
}

TPreviewForm::~TPreviewForm() {
  StopDriver();
  Driver.reset();
  window_->OnClose = nullptr;
  window_.reset();
}

void TPreviewForm::FormCreate() { preview::CoverPreviewParent(*window_, State().PreviewParent); }

void TPreviewForm::Show() {
  if (window_->Visible()) return;
  FormShow();
  window_->Show();
}

void TPreviewForm::FormShow() {
  // The desktop shows no task-bar entry for this program's windows; nothing to hide.
  if (!Driver) Driver = std::make_unique<TRunMorvelscreen>(*window_, true);
}

void TPreviewForm::StopDriver() {
  // The slideshow stops before the window goes: no timer fires and no
  // transition runs into a window that is no longer there.
  if (!Driver) return;
  if (Driver->IntervalTimer) Driver->IntervalTimer->SetEnabled(false);
  if (Driver->Viewer != nullptr) Driver->Viewer->StopTransition();
}

}  // namespace morvel
