// What shows a dialog on the display. A backend builds its widgets from the
// control tree, runs until the dialog closes and keeps the tree up to date on
// the way: before a handler runs the tree holds what the person set, and what
// the handler changed is shown afterwards.
#pragma once

#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"

namespace morvel::ui {

class DialogView {
 public:
  virtual ~DialogView() = default;
  // Shows `window` centred on the screen, above `owner` when that is not 0, and
  // returns when it closes: through DialogWindow::Close in a handler, the
  // window's close button, or Escape (which clicks the Cancel button first).
  virtual void ShowModal(DialogWindow& window, NativeWindow owner) = 0;
};

}  // namespace morvel::ui
