// Playing injected clicks on the dialog's control tree.
#include "platform/ui/headless/HeadlessDialogView.h"

namespace morvel::ui {

void HeadlessDialogView::ShowModal(DialogWindow& window, NativeWindow owner) {
  ++shown_;
  owner_ = owner;
  std::vector<std::string> clicks;
  // Emptied first, so a click injected during play waits for the next ShowModal.
  clicks.swap(clicks_);
  for (const std::string& name : clicks) {
    DialogControl* target = nullptr;
    // Searched anew for each click, since the last one may have changed the tree; the first match
    // wins.
    ForEachControl(window, [&](DialogControl& c) {
      if (!target && c.Name() == name) target = &c;
    });
    if (!target || window.Closed()) {
      unplayed_.push_back(name);
      continue;
    }
    target->Click();
  }
  window.Close();
}

}  // namespace morvel::ui
