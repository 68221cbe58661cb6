// The window of the running screen saver. It covers the screen, hides the
// cursor, tells the desktop that a saver runs and owns the slideshow driver. A
// message filter over the whole application ends the saver on the input that
// the exit settings count, once the system's password check allows it.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Window.h"
#include "windows/RunMorvelscreen.h"

namespace morvel {

class TFullscreenForm {
 public:
  // Creates the window as designed (no border, black) and runs FormCreate.
  explicit TFullscreenForm(ui::Application& app);
  ~TFullscreenForm();
  TFullscreenForm(const TFullscreenForm&) = delete;
  TFullscreenForm& operator=(const TFullscreenForm&) = delete;

  ui::Window& Window() { return *window_; }
  // Shows the window; FormShow runs every time it becomes visible.
  void Show();
  // Closes the window; FormClose runs.
  void Close() { window_->Close(); }

  // The size of the window FormShow makes over these monitors (the monitors
  // of the display it opens); none without monitors.
  static std::optional<Size> ClientSizeOver(const std::vector<ui::Monitor>& monitors);
  // Starts decoding the show's first picture for a window over these monitors
  // before the display is open and the form made: the driver the form makes
  // takes the decode over when its window has that size.
  static void DecodeFirstPictureAhead(const std::vector<ui::Monitor>& monitors);

  // --- handlers ---
  void FormCreate();
  void FormShow();
  void ApplicationEvents1Message(ui::Message& msg, bool& handled);
  void MouseTimerTimer();
  void TryExit();
  void FormClose();

  std::unique_ptr<ui::Timer> MouseTimer;
  std::unique_ptr<TRunMorvelscreen> Driver;

 private:
  ui::Application& app_;
  std::unique_ptr<ui::Window> window_;
  int filterId_ = 0;
};

// The full-screen window that the further-monitor windows copy; set when they
// are created.
extern TFullscreenForm* MainSaverWindow;

}  // namespace morvel
