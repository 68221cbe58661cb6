// SDL keyboard and mouse events turned into the message kinds the windows and
// the message filter read. Keys carry the virtual-key numbers of the message
// kinds (Escape 27, letters as upper-case ASCII, F1 0x70, ...); a key pressed
// with Alt held, Alt itself and F10 arrive as WM_SYSKEYDOWN, as the forms expect.
#pragma once

#include <cstdint>

#include "platform/ui/Messages.h"

namespace morvel::ui {

// The virtual key of an SDL key code; 0xFF for a key that has none.
uintptr_t VirtualKeyFromSdl(int32_t keycode);

// A key event: keycode and modifier state as SDL reports them.
Message KeyMessage(int32_t keycode, uint16_t modifiers, bool down);

// A mouse button event (SDL's button numbers 1 left, 2 middle, 3 right); the
// second click of a double click of the left button is WM_LBUTTONDBLCLK. False
// for buttons that have no message kind.
bool MouseButtonMessage(uint8_t button, bool down, uint8_t clicks, Message& msg);

}  // namespace morvel::ui
