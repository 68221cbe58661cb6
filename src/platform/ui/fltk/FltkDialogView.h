// The dialog view on FLTK, the toolkit of the settings dialog. It draws the
// control tree at 96 dots per inch times the desktop's scale factor.
#pragma once

#include <memory>

#include "platform/ui/DialogView.h"

namespace morvel::ui {

// Connects to the X display ($DISPLAY). Throws std::runtime_error when there is
// none.
std::unique_ptr<DialogView> CreateFltkDialogView();

}  // namespace morvel::ui
