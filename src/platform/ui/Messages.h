// Input and system messages as the application's message filter and the windows
// see them. The kinds keep the numbers and names of the Windows messages, so the
// exit rules of the saver read the same on every platform.
#pragma once

#include <cstdint>

#include "platform/gfx/Types.h"

namespace morvel::ui {

class Window;

enum MessageKind : uint32_t {
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_SYSKEYDOWN = 0x0104,
  WM_SYSKEYUP = 0x0105,
  WM_SYSCOMMAND = 0x0112,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_MBUTTONDOWN = 0x0207,
  WM_MBUTTONUP = 0x0208,
};

// wParam of WM_SYSCOMMAND when the system asks to start a screen saver.
constexpr uintptr_t SC_SCREENSAVE = 0xF140;

// Virtual key of the Escape key (wParam of WM_KEYDOWN).
constexpr uintptr_t VK_ESCAPE = 27;

struct Message {
  Window* window = nullptr;  // the window the message is for; none for application messages
  uint32_t message = 0;
  uintptr_t wParam = 0;      // virtual key, system command, ...
  intptr_t lParam = 0;
  Point pos;                 // mouse messages: position in the window's client area
};

inline bool IsMouseMessage(uint32_t m) { return m >= WM_MOUSEMOVE && m <= WM_MBUTTONUP; }

}  // namespace morvel::ui
