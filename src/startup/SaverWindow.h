// The last steps of start-up: the window the saver mode asks for, run on the
// real display until it closes, and the previously active window brought back
// after a full-screen run.
#pragma once

#include <functional>
#include <memory>

#include "core/SaverState.h"
#include "platform/ui/Application.h"

namespace morvel {

using ApplicationFactory = std::function<std::unique_ptr<ui::Application>()>;

// The application on the display: the SDL backend, on X11 when the run draws
// into another program's window (a preview parent or a host's window). Throws
// std::runtime_error when no display can be opened.
std::unique_ptr<ui::Application> CreateDisplayApplication();

// Shows the full-screen window on app and runs the message loop until it
// closes. With restoreForeground (saver mode 3) the window that was active
// before is activated again afterwards.
void RunFullscreen(SaverState& state, ui::Application& app, bool restoreForeground);

// Shows the preview window (the still one with staticPreview) on app, inside
// the saver state's preview parent, and runs the message loop until it closes:
// until the preview parent goes, or, without one, until the user closes it.
void RunPreview(ui::Application& app, bool staticPreview);

// Shows the saver inside the host's window (state.HostWindow, 0 for the root
// window) and runs the message loop until that window is destroyed.
void RunHosted(SaverState& state, ui::Application& app);

// Runs the window of the saver mode (or the password change) and returns the
// process's exit status. makeApp is called only when a window is shown. A
// window id that names no window ends with one line on standard error and
// status 1. Modes whose windows the program does not have yet end with one line
// on standard error and status 0.
int RunSaverWindow(SaverState& state, const ApplicationFactory& makeApp = CreateDisplayApplication);

}  // namespace morvel
