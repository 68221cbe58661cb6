// Key and mouse-button translation for the SDL backend.
#include "platform/ui/sdl/SdlInput.h"

#include <SDL.h>

namespace morvel::ui {

namespace {

constexpr uintptr_t kVkMenu = 0x12;  // Alt
constexpr uintptr_t kVkF10 = 0x79;

struct KeyPair {
  SDL_Keycode sdl;
  uintptr_t vk;
};

constexpr KeyPair kKeys[] = {
    {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09},      {SDLK_RETURN, 0x0D},   {SDLK_KP_ENTER, 0x0D},
    {SDLK_LSHIFT, 0x10},    {SDLK_RSHIFT, 0x10},   {SDLK_LCTRL, 0x11},    {SDLK_RCTRL, 0x11},
    {SDLK_LALT, kVkMenu},   {SDLK_RALT, kVkMenu},  {SDLK_PAUSE, 0x13},    {SDLK_CAPSLOCK, 0x14},
    {SDLK_ESCAPE, 0x1B},    {SDLK_SPACE, 0x20},    {SDLK_PAGEUP, 0x21},   {SDLK_PAGEDOWN, 0x22},
    {SDLK_END, 0x23},       {SDLK_HOME, 0x24},     {SDLK_LEFT, 0x25},     {SDLK_UP, 0x26},
    {SDLK_RIGHT, 0x27},     {SDLK_DOWN, 0x28},     {SDLK_PRINTSCREEN, 0x2C}, {SDLK_INSERT, 0x2D},
    {SDLK_DELETE, 0x2E},    {SDLK_LGUI, 0x5B},     {SDLK_RGUI, 0x5C},     {SDLK_APPLICATION, 0x5D},
    {SDLK_KP_MULTIPLY, 0x6A}, {SDLK_KP_PLUS, 0x6B}, {SDLK_KP_MINUS, 0x6D}, {SDLK_KP_PERIOD, 0x6E},
    {SDLK_KP_DIVIDE, 0x6F}, {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91},
};

}  // namespace

uintptr_t VirtualKeyFromSdl(int32_t keycode) {
  if (keycode >= SDLK_a && keycode <= SDLK_z) return static_cast<uintptr_t>('A' + (keycode - SDLK_a));
  // SDL's digit key codes are already the ASCII digits, which are the virtual keys too.
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return static_cast<uintptr_t>(keycode);
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return 0x70 + static_cast<uintptr_t>(keycode - SDLK_F1);
  // The keypad digits need two tests because SDL numbers 0 after 9. Keypad 5 gives 0x61 + 4 =
  // 0x65.
  if (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_9) return 0x61 + static_cast<uintptr_t>(keycode - SDLK_KP_1);
  if (keycode == SDLK_KP_0) return 0x60;
  for (const KeyPair& k : kKeys) {
    if (k.sdl == keycode) return k.vk;
  }
  // Such a key is still reported: KeyMessage puts 0xFF in wParam like any other key.
  return 0xFF;
}

// Fills only the kind and the key; SdlApplication::HandleEvent sets the window before it delivers
// the message.
Message KeyMessage(int32_t keycode, uint16_t modifiers, bool down) {
  Message msg;
  msg.wParam = VirtualKeyFromSdl(keycode);
  // Alt and F10 are tested by key as well, since the modifiers alone do not tell: F10 sets none,
  // and SDL has already cleared Alt's own when its release arrives.
  const bool sys = (modifiers & KMOD_ALT) != 0 || msg.wParam == kVkMenu || msg.wParam == kVkF10;
  if (down) {
    msg.message = sys ? WM_SYSKEYDOWN : WM_KEYDOWN;
  } else {
    msg.message = sys ? WM_SYSKEYUP : WM_KEYUP;
  }
  return msg;
}

// Only msg.message is written, and on false msg is left as it was; the caller then drops the
// event.
bool MouseButtonMessage(uint8_t button, bool down, uint8_t clicks, Message& msg) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      // SDL counts clicks in a quick row, so only the second is a double click; a third arrives as
      // a plain WM_LBUTTONDOWN. The release is the same for all of them.
      msg.message = down ? (clicks == 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
      return true;
    case SDL_BUTTON_RIGHT:
      msg.message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      return true;
    case SDL_BUTTON_MIDDLE:
      msg.message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
      return true;
    default:
      return false;
  }
}

}  // namespace morvel::ui
