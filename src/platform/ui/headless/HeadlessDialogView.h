// The dialog view without a display: the dialog "shows" as its control tree,
// and the clicks a test injects play in order, as a person's would. When they
// are used up and the dialog is still open, it is closed as by the window's
// close button, so a run never waits for input that cannot come.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/DialogView.h"

namespace morvel::ui {

class HeadlessDialogView : public DialogView {
 public:
  // A click on the control of that name, played when the dialog shows.
  void InjectClick(std::string controlName) { clicks_.push_back(std::move(controlName)); }

  void ShowModal(DialogWindow& window, NativeWindow owner) override;

  int Shown() const { return shown_; }
  NativeWindow Owner() const { return owner_; }
  // The clicks that found no control, or came after the dialog had closed.
  const std::vector<std::string>& Unplayed() const { return unplayed_; }

 private:
  std::vector<std::string> clicks_;
  std::vector<std::string> unplayed_;
  int shown_ = 0;
  NativeWindow owner_ = 0;
};

}  // namespace morvel::ui
