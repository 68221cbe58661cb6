// The saver inside a screen-saver host's window. The host (a desktop's screen
// saver, or its settings window showing a preview) makes the window, covers the
// screen, takes the input and decides when the saver ends: it sends SIGTERM.
// This window only draws the saver's slideshow, captions and background
// included, at the host window's size, following it when it is resized and
// ending the program when it is destroyed. It hides no cursor, raises nothing,
// grabs nothing and applies no exit rule.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "windows/RunMorvelscreen.h"

namespace morvel {

// Whether a hosted run plays the saver's music. Only the host's full-screen
// run does: not a window named with --window-id (the host's preview), and not
// a window that does not cover the primary monitor (a preview area, or one of
// the copies the host starts for the further monitors, so that the songs do
// not play twice).
bool HostedRunPlaysMusic(bool hostPreview, const std::optional<Rect>& hostWindow,
                         const std::vector<ui::Monitor>& monitors);

class THostedForm {
 public:
  // A black child window of `host`, as large as the host's window.
  THostedForm(ui::Application& app, ui::NativeWindow host, bool hostPreview);
  ~THostedForm();
  THostedForm(const THostedForm&) = delete;
  THostedForm& operator=(const THostedForm&) = delete;

  ui::Window& Window() { return *window_; }
  void Show();

  // Starts the slideshow, and the music in the host's full-screen run.
  void FormShow();
  // Stops the music and the slideshow.
  void FormClose();

  bool PlaysMusic() const { return playsMusic_; }
  std::unique_ptr<TRunMorvelscreen> Driver;

 private:
  // The window takes the host window's size.
  void CoverHost();

  ui::Application& app_;
  ui::NativeWindow host_;
  bool playsMusic_ = false;
  std::unique_ptr<ui::Window> window_;
};

}  // namespace morvel
