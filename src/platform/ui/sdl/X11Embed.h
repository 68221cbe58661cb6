// Windows of other programs on an X11 display: the window a screen-saver host
// hands the saver, or the preview area of a settings window. The saver draws in
// a child window of its own made inside that window (or straight into the root
// window, which has no parent to hold a child), and watches the foreign window on
// a display connection of its own: its new size and its end arrive as notices
// that the application's loop polls.
//
// The foreign window can go at any moment, and the saver's requests on it or on
// its child then fail. An X error handler keeps such errors from ending the
// program (Xlib's default handler exits); errors about any other window still go
// to the handler that was there before.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/Types.h"

namespace morvel::ui {

class X11Embedder {
 public:
  // A connection to the display named by DISPLAY; null without libX11 or display.
  static std::unique_ptr<X11Embedder> Open();
  // Puts in place the process's X11 error handler that keeps errors about
  // foreign windows and the children made in them quiet. Call it before SDL
  // starts on X11: SDL puts back, when it quits, the handler it found when it
  // started, and its last requests (a wake-up sent to a child whose host
  // window has just gone) may fail only then. Open does it too, for a
  // program that did not.
  static void InstallErrorHandler();
  ~X11Embedder();
  X11Embedder(const X11Embedder&) = delete;
  X11Embedder& operator=(const X11Embedder&) = delete;

  uint32_t Root() const { return root_; }
  // The window's rectangle in root coordinates; none when the id names no window.
  std::optional<Rect> WindowRect(uint32_t window);

  // A mapped child of parent at r (parent coordinates, at least 1 x 1), with the
  // parent's depth and visual; the parent is watched from now on. For the root
  // window the root itself is returned. 0 when parent is not (or no longer) a
  // window.
  uint32_t CreateChild(uint32_t parent, const Rect& r);
  // Destroys a child made by CreateChild (already gone with its parent: nothing).
  void DestroyChild(uint32_t parent, uint32_t child);

  // Moves a child inside its parent.
  void MoveChild(uint32_t child, int32_t x, int32_t y);

  enum class Change { Resized, Destroyed, Exposed };
  // Resized and Destroyed name a watched foreign window; Exposed names a child
  // whose pixels the display lost (nothing keeps a window's pixels on X11, and
  // SDL does not watch a window it did not make).
  struct Notice {
    uint32_t window;
    Change change;
  };
  // The notices about watched windows that arrived since the last call.
  std::vector<Notice> Poll();

 private:
  X11Embedder() = default;
  void* display_ = nullptr;
  uint32_t root_ = 0;
};

}  // namespace morvel::ui
