// End-to-end helper: the bands a window's image is sent through on X11 put
// exactly the canvas's pixels on the screen, in the area asked for and nowhere
// else, and hold a paced frame before its last band only.
//
//   window_bands bands   the display's default screen takes bands: checks the
//                        pixels the server shows for several areas
//   window_bands none    the screen's pixels are not 32-bit XRGB (a 16-bit
//                        screen): the bands must refuse the window
//   window_bands expose  a saver window's expose puts its canvas on the screen
//                        again, but not while the whole window is about to be
//                        painted: that paint puts it there
//
// Prints "ok" and exits 0 when every check holds; prints what failed and exits
// 1 otherwise, 2 when the window cannot be made at all.
#include <SDL2/SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Draw.h"
#include "platform/ui/sdl/SdlApplication.h"
#include "platform/ui/sdl/SdlWindow.h"
#include "platform/ui/sdl/X11Strips.h"
// Named before Xlib's headers, which make None a macro.
constexpr morvel::ui::BorderStyle kNoBorder = morvel::ui::BorderStyle::None;
// After the project's headers: Xlib's macros clash with them.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using morvel::Bitmap;
using morvel::Rect;

constexpr int kWidth = 2001;  // odd, so that rows are not a multiple of any vector width
constexpr int kHeight = 1400;

int failures = 0;

void Fail(const std::string& what) {
  std::printf("%s\n", what.c_str());
  ++failures;
}

// A pattern that differs from pixel to pixel along rows and columns; seed
// gives another one.
void Paint(Bitmap& b, const Rect& r, uint8_t seed) {
  for (int y = r.top; y < r.bottom; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = r.left; x < r.right; ++x) {
      row[3 * x + 0] = static_cast<uint8_t>(x * 7 + y * 3 + seed);         // blue
      row[3 * x + 1] = static_cast<uint8_t>((x ^ y) + seed * 5);           // green
      row[3 * x + 2] = static_cast<uint8_t>(x + y * 13 + seed * 11);       // red
    }
  }
}

// Compares what the server shows of the window with the canvas; names the
// first pixel that differs.
void Compare(Display* d, Window w, const Bitmap& canvas, const char* step) {
  XImage* shown = XGetImage(d, w, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
  if (shown == nullptr) {
    Fail(std::string(step) + ": the window's pixels cannot be read");
    return;
  }
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* row = canvas.ScanLine(y);
    for (int x = 0; x < kWidth; ++x) {
      const unsigned long p = XGetPixel(shown, x, y);
      const unsigned long want = (static_cast<unsigned long>(row[3 * x + 2]) << 16) |
                                 (static_cast<unsigned long>(row[3 * x + 1]) << 8) | row[3 * x];
      if ((p & 0xFFFFFF) != want) {
        char line[160];
        std::snprintf(line, sizeof line, "%s: pixel %d,%d shows %06lx, the canvas holds %06lx", step, x, y,
                      p & 0xFFFFFF, want);
        Fail(line);
        XDestroyImage(shown);
        return;
      }
    }
  }
  XDestroyImage(shown);
}

// The colour the server shows at the window's pixel (x, y), as 0xRRGGBB.
unsigned long ShownAt(Display* d, Window w, int x, int y) {
  XImage* shown = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (shown == nullptr) return ~0UL;
  const unsigned long p = XGetPixel(shown, 0, 0) & 0xFFFFFF;
  XDestroyImage(shown);
  return p;
}

int RunExpose() {
  std::unique_ptr<morvel::ui::SdlApplication> app;
  try {
    app = std::make_unique<morvel::ui::SdlApplication>();
  } catch (const std::exception& e) {
    std::printf("no display: %s\n", e.what());
    return 2;
  }
  std::unique_ptr<morvel::ui::Window> window = app->CreateWindow();
  auto* sw = static_cast<morvel::ui::SdlWindow*>(window.get());
  window->SetBorderStyle(kNoBorder);
  window->SetBoundsRect({0, 0, 320, 200});
  morvel::Color colour = morvel::MakeColor(200, 0, 0);
  window->OnPaint = [&](Bitmap& canvas, const morvel::Region&) { morvel::FillRect(canvas, canvas.Bounds(), colour); };
  window->Show();
  Display* own = XOpenDisplay(nullptr);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  SDL_Window* sdlWindow = SDL_GetWindowFromID(sw->SdlId());
  if (own == nullptr || sdlWindow == nullptr || SDL_GetWindowWMInfo(sdlWindow, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    std::printf("no X11 window\n");
    return 2;
  }
  const Window w = sw->Handle();
  // Whatever the window sent has reached the server.
  const auto sent = [&] { XSync(info.info.x11.display, False); };
  // Something else draws over the window.
  const auto overdraw = [&] {
    XSetForeground(own, DefaultGC(own, DefaultScreen(own)), 0x0000C8);
    XFillRectangle(own, w, DefaultGC(own, DefaultScreen(own)), 0, 0, 320, 200);
    XSync(own, False);
  };
  for (int pass = 0; pass < 100 && ShownAt(own, w, 5, 5) != 0xC80000; ++pass) {
    app->ProcessMessages();
    sent();
    SDL_Delay(10);
  }
  if (ShownAt(own, w, 5, 5) != 0xC80000) Fail("the window's first paint is not on the screen");

  overdraw();
  colour = morvel::MakeColor(0, 200, 0);
  window->Invalidate();
  sw->Exposed();
  sent();
  if (ShownAt(own, w, 5, 5) != 0x0000C8) Fail("an expose put the old canvas on the screen before the paint due");
  window->Update();
  sent();
  if (ShownAt(own, w, 5, 5) != 0x00C800) Fail("the paint after the expose is not on the screen");

  overdraw();
  sw->Exposed();
  sent();
  if (ShownAt(own, w, 5, 5) != 0x00C800) Fail("an expose did not bring the canvas back");

  window.reset();
  app.reset();
  XCloseDisplay(own);
  if (failures != 0) return 1;
  std::printf("ok\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "expose") == 0) return RunExpose();
  const bool expectBands = argc > 1 && std::strcmp(argv[1], "bands") == 0;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::printf("no video: %s\n", SDL_GetError());
    return 2;
  }
  SDL_Window* window = SDL_CreateWindow("bands", 0, 0, kWidth, kHeight, SDL_WINDOW_BORDERLESS);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    std::printf("no X11 window\n");
    return 2;
  }
  Display* own = XOpenDisplay(nullptr);
  if (own == nullptr) return 2;
  const Window w = info.info.x11.window;
  // Drawn into only once the server shows it.
  for (int tries = 0; tries < 200; ++tries) {
    SDL_PumpEvents();
    XWindowAttributes a;
    if (XGetWindowAttributes(own, w, &a) != 0 && a.map_state == IsViewable) break;
    SDL_Delay(10);
  }

  std::unique_ptr<morvel::ui::X11Strips> strips = morvel::ui::X11Strips::Open(window);
  if (!expectBands) {
    if (strips != nullptr) Fail("bands were made for a screen whose pixels are not 32-bit XRGB");
  } else if (strips == nullptr) {
    Fail("no bands for a 24-bit screen");
  } else {
    Bitmap canvas(kWidth, kHeight);
    Paint(canvas, canvas.Bounds(), 0);
    if (!strips->Put(canvas, canvas.Bounds())) Fail("the whole window could not be put");
    const int32_t rows = strips->BandRows();
    if (rows <= 0 || 3 * rows >= kHeight) Fail("the window is not sent in more than three bands");
    Compare(own, w, canvas, "whole window");

    // An area of several bands away from the edges, the canvas changed all
    // over: only the area may change on the screen. The frame is held before
    // its last band, once.
    const Rect area{37, 101, 1537, 101 + 4 * rows + 62};
    Bitmap shown = canvas.Clone();
    Paint(canvas, canvas.Bounds(), 1);
    std::vector<double> held;
    if (!strips->Put(canvas, area, [&](double pixels) { held.push_back(pixels); })) Fail("an area could not be put");
    for (int y = area.top; y < area.bottom; ++y)
      std::memcpy(shown.ScanLine(y) + 3 * area.left, canvas.ScanLine(y) + 3 * area.left, 3 * area.Width());
    Compare(own, w, shown, "an area of five bands");
    if (held.size() != 1 || held[0] != 1500.0 * 62)
      Fail("the frame was not held once, before its last band of 1500 x 62 pixels");

    // Areas at and over the corner: clipped to the canvas.
    Paint(canvas, canvas.Bounds(), 2);
    for (const Rect& r : {Rect{kWidth - 1, kHeight - 1, kWidth, kHeight}, Rect{1990, 1390, 2100, 1500}}) {
      if (!strips->Put(canvas, r)) Fail("a corner could not be put");
      const Rect in{r.left, r.top, std::min(r.right, kWidth), std::min(r.bottom, kHeight)};
      for (int y = in.top; y < in.bottom; ++y)
        std::memcpy(shown.ScanLine(y) + 3 * in.left, canvas.ScanLine(y) + 3 * in.left, 3 * in.Width());
    }
    Compare(own, w, shown, "the corner");
  }
  strips.reset();
  SDL_DestroyWindow(window);
  SDL_Quit();
  XCloseDisplay(own);
  if (failures != 0) return 1;
  std::printf("ok\n");
  return 0;
}
