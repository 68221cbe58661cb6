// The desktop's active window on an X11 display, read from and handed back to
// the window manager through the _NET_ACTIVE_WINDOW property and request.
// libX11 is opened at run time, so a desktop without it (or without a window
// manager that keeps the property) simply answers 0 and ignores the request.
// Also whether the X11 server renders directly (graphics hardware), and its
// monitors before SDL opens the display.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/Application.h"

struct SDL_Window;

namespace morvel::ui {

// The X11 id of an SDL window; 0 on another display server.
uint32_t X11WindowOf(SDL_Window* window);

// Whether the window is on an X11 server that offers no direct rendering
// (neither DRI3 nor a vendor driver's own GLX): a virtual, remote or dummy
// display, where OpenGL would only be a software rasterizer behind an extra copy. False on other display servers
// and when it cannot be told.
bool X11WithoutDirectRendering(SDL_Window* window);

// Whether the window is on an X11 display where no window manager runs (no
// _NET_SUPPORTING_WM_CHECK on the root window): nobody there answers a request
// for full screen, and a window placed over a monitor already covers it. False
// on other display servers and when it cannot be told.
bool X11WithoutWindowManager(SDL_Window* window);

// The X11 id of the active window, 0 when it cannot be told.
uint32_t X11ActiveWindow();
// Asks the window manager to activate the window; does nothing for 0.
void X11ActivateWindow(uint32_t window);

// The monitors of the X11 display SDL is about to open, as SDL will list them
// (in pixels, the primary one first), asked over a connection of their own
// before SDL starts; empty where SDL will open another display server, or when
// the display or its monitor list cannot be reached.
std::vector<Monitor> X11MonitorsBeforeDisplay();

}  // namespace morvel::ui
