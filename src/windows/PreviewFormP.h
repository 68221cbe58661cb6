// The live preview: the slideshow in miniature inside a preview area that
// another program owns (its window id comes with "/p"). The window becomes a
// child of that area and covers it, follows it when it is resized, and ends
// the program when it goes. Without a preview parent it is an ordinary window
// of its designed size.
#pragma once

#include <memory>

#include "core/SaverState.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "windows/RunMorvelscreen.h"

namespace morvel {

// The placement both preview windows share.
namespace preview {

// The creation parameters: with a preview parent the window becomes its child,
// and the parent's new size or its end reach the window's handlers.
void ApplyCreateParams(ui::Window& window, WindowHandle parent);

// FormCreate's arithmetic: the window's frame lies outside the preview area
// (left and top are the negative frame sizes) and its client area covers the
// parent's rectangle with 10 pixels to spare. Nothing without a parent, or when
// the parent's rectangle cannot be read.
void CoverPreviewParent(ui::Window& window, WindowHandle parent);

}  // namespace preview

class TPreviewForm {
 public:
  // The window as designed (black, 517 x 392, sizeable border), then the
  // creation parameters and FormCreate.
  explicit TPreviewForm(ui::Application& app);
  ~TPreviewForm();
  TPreviewForm(const TPreviewForm&) = delete;
  TPreviewForm& operator=(const TPreviewForm&) = delete;

  ui::Window& Window() { return *window_; }
  // FormShow, then the window appears.
  void Show();

  void FormCreate();
  // Starts the slideshow in preview mode: no captions, no background picture,
  // each picture grown to the window; no music and no exit rule.
  void FormShow();

  std::unique_ptr<TRunMorvelscreen> Driver;

 private:
  void StopDriver();

  ui::Application& app_;
  std::unique_ptr<ui::Window> window_;
};

}  // namespace morvel
