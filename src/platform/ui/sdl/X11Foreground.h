// The desktop's active window on an X11 display, read from and handed back to
// the window manager through the _NET_ACTIVE_WINDOW property and request.
// libX11 is opened at run time, so a desktop without it (or without a window
// manager that keeps the property) simply answers 0 and ignores the request.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace morvel::ui {

// The X11 id of an SDL window; 0 on another display server.
uint32_t X11WindowOf(SDL_Window* window);

// The X11 id of the active window, 0 when it cannot be told.
uint32_t X11ActiveWindow();
// Asks the window manager to activate the window; does nothing for 0.
void X11ActivateWindow(uint32_t window);

}  // namespace morvel::ui
