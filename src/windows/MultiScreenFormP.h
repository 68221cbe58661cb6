// The windows that cover the monitors besides the saver's own: each shows a
// live copy of the full-screen window, stretched to its monitor. The slideshow
// runs once, in the full-screen window, which creates these windows when it is
// shown on several monitors and releases them when it closes.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace morvel {

class TMultiScreenForm {
 public:
  // The window as designed (black, 164 x 106) with its copy timer running; the
  // border is none from the start.
  explicit TMultiScreenForm(ui::Application& app);
  ~TMultiScreenForm();
  TMultiScreenForm(const TMultiScreenForm&) = delete;
  TMultiScreenForm& operator=(const TMultiScreenForm&) = delete;

  ui::Window& Window() { return *window_; }
  // Copies MainSaverWindow's client area, stretched, onto this window's.
  void Timer1Timer();

  std::unique_ptr<ui::Timer> Timer1;

 private:
  std::unique_ptr<ui::Window> window_;
};

// Creates one window per further monitor, copying MainSaverWindow. Nothing
// happens without monitors or when the windows exist already.
void CreateFurtherMonitorWindows();
// Destroys the further-monitor windows; failures are swallowed.
void ReleaseFurtherMonitorWindows();
// The windows made by CreateFurtherMonitorWindows, in monitor order.
const std::vector<std::unique_ptr<TMultiScreenForm>>& FurtherMonitorWindows();

}  // namespace morvel
