// libX11 opened at run time for the few things SDL does not offer: the active
// window, windows of other programs (a screen-saver host's window), whether
// the server offers direct rendering and the bands a window's image is sent
// through (X11Strips.h). Only the
// Xlib types come from its header; every call goes through the pointers looked
// up here, so a desktop without libX11 simply has none of these services.
#pragma once

#include <X11/Xlib.h>

namespace morvel::ui {

struct XLib {
  decltype(&::XOpenDisplay) OpenDisplay = nullptr;
  decltype(&::XCloseDisplay) CloseDisplay = nullptr;
  decltype(&::XInternAtom) InternAtom = nullptr;
  decltype(&::XGetWindowProperty) GetWindowProperty = nullptr;
  decltype(&::XFree) Free = nullptr;
  decltype(&::XSendEvent) SendEvent = nullptr;
  decltype(&::XFlush) Flush = nullptr;
  decltype(&::XSync) Sync = nullptr;
  decltype(&::XDefaultRootWindow) RootOf = nullptr;
  decltype(&::XGetWindowAttributes) GetWindowAttributes = nullptr;
  decltype(&::XTranslateCoordinates) TranslateCoordinates = nullptr;
  decltype(&::XCreateWindow) CreateWindow = nullptr;
  decltype(&::XDestroyWindow) DestroyWindow = nullptr;
  decltype(&::XMapWindow) MapWindow = nullptr;
  decltype(&::XMoveWindow) MoveWindow = nullptr;
  decltype(&::XSelectInput) SelectInput = nullptr;
  decltype(&::XPending) Pending = nullptr;
  decltype(&::XNextEvent) NextEvent = nullptr;
  decltype(&::XSetErrorHandler) SetErrorHandler = nullptr;
  decltype(&::XQueryExtension) QueryExtension = nullptr;
  decltype(&::XCreateGC) CreateGC = nullptr;
  decltype(&::XFreeGC) FreeGC = nullptr;
};

// The library with every pointer set, or null when it cannot be opened.
XLib* X11();

}  // namespace morvel::ui
