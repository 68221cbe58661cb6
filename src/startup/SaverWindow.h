// The last steps of start-up: the window the saver mode asks for, run on the
// real display until it closes, and the previously active window brought back
// after a full-screen run.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/SaverState.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogView.h"
#include "platform/ui/fltk/FltkDialogView.h"

namespace morvel {

using ApplicationFactory = std::function<std::unique_ptr<ui::Application>()>;
using DialogViewFactory = std::function<std::unique_ptr<ui::DialogView>()>;
using MonitorQuery = std::function<std::vector<ui::Monitor>()>;

// The application on the display: the SDL backend, on X11 when the run draws
// into another program's window (a preview parent or a host's window). Throws
// std::runtime_error when no display can be opened.
std::unique_ptr<ui::Application> CreateDisplayApplication();

// The monitors of the display CreateDisplayApplication will open, asked before
// it opens; empty when they cannot be told that early.
std::vector<ui::Monitor> MonitorsBeforeDisplay();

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

// The window the settings dialog stays above: the ID of "/c:ID" (decimal or
// "0x" hexadecimal); 0 for a plain "/c", no argument, or an ID that is not a
// number.
ui::NativeWindow SettingsOwnerWindow(const std::vector<std::string>& arguments);

// Shows the settings dialog until it closes; status 1 when makeView finds no
// display.
int RunSettingsDialog(SaverState& state, const DialogViewFactory& makeView);

// Runs the window of the saver mode (or the password change) and returns the
// process's exit status. makeApp is called only when a window is shown,
// makeDialogView only for the settings dialog. A window id that names no window
// ends with one line on standard error and status 1. For a full-screen run,
// monitorsAhead (if given) is asked before makeApp: over the monitors it
// names, the show's first picture starts to decode while the display opens.
int RunSaverWindow(SaverState& state, const ApplicationFactory& makeApp = CreateDisplayApplication,
                   const DialogViewFactory& makeDialogView = ui::CreateFltkDialogView,
                   const MonitorQuery& monitorsAhead = {});

}  // namespace morvel
