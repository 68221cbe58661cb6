// The image of a window on an X11 server without direct rendering, sent a band
// of rows at a time through two small shared-memory images.
//
// A window-sized image (what SDL's window surface is) costs its whole size in
// shared memory, which can only have small pages: at 3840 x 2160 that is 33 MB
// which the program and the server each touch for the first time at the
// window's first paint, some hundred milliseconds of both cores on a virtual
// machine. Two bands of about 2 MB do the same work: the rows of a painted
// area are converted into one band while the server copies the other.
//
// Only for a visual whose pixels are 32-bit XRGB in the server's byte order
// (the usual 24- and 32-bit TrueColor visuals); Open says no otherwise, and for
// a server without the shared-memory extension or that cannot attach our
// memory (a remote display), so that the window keeps SDL's own image.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Types.h"

struct SDL_Window;

namespace morvel::ui {

class X11Strips {
 public:
  // Bytes of one band; a band holds at least one row.
  static constexpr size_t kBandBytes = 2u << 20;

  // Bands for SDL's X11 window; null when the window cannot take them.
  static std::unique_ptr<X11Strips> Open(SDL_Window* window);
  ~X11Strips();
  X11Strips(const X11Strips&) = delete;
  X11Strips& operator=(const X11Strips&) = delete;

  // Puts area r of canvas (the window's client pixels) on the window and
  // returns once the server has drawn it. beforeLast, if given, is called
  // with the number of pixels of the last band once that band is converted
  // and the server has drawn the ones before, just before it is sent: a frame
  // held to its time is held there, so that only the server's copy of that
  // band, the least that can be left, varies after the hold. False when the
  // bands could not be made for the canvas's size (nothing was sent).
  bool Put(const Bitmap& canvas, const Rect& r, const std::function<void(double pixels)>& beforeLast = {});

  // Rows per band at the size last put (0 before the first put).
  int32_t BandRows() const { return rows_; }

 private:
  struct Band;
  X11Strips(void* display, unsigned long window, int depth, void* visual);
  // Bands for a canvas of width x height; false when they cannot be made.
  bool Fit(int32_t width, int32_t height);
  void FreeBands();

  void* display_;         // SDL's Display*
  unsigned long window_;  // the X11 window
  int depth_;
  void* visual_;  // the window's Visual*
  void* gc_ = nullptr;
  std::array<std::unique_ptr<Band>, 2> bands_;
  int32_t width_ = 0;
  int32_t rows_ = 0;
};

}  // namespace morvel::ui
