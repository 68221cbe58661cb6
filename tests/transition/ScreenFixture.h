// A headless window with one transition component in it, and small pictures
// whose pixels tell where they came from.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Draw.h"
#include "platform/ui/headless/HeadlessApplication.h"
#include "platform/ui/headless/HeadlessWindow.h"
#include "transition/Morvelscreen.h"

namespace morvel::testing {

inline Bitmap Solid(int32_t w, int32_t h, Color c) {
  Bitmap b(w, h);
  FillRect(b, b.Bounds(), c);
  return b;
}

// Every pixel differs: red = x, green = y, blue = tag.
inline Bitmap Gradient(int32_t w, int32_t h, uint8_t tag) {
  Bitmap b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.SetPixel(x, y, MakeColor(static_cast<uint8_t>(x), static_cast<uint8_t>(y), tag));
  return b;
}

inline bool SamePixels(const Bitmap& a, const Bitmap& b) {
  if (a.GetSize() != b.GetSize()) return false;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

// The component fills a 40 x 30 window (the driver's setup: aligned to the
// client, centred, no background), showing nothing yet.
class ScreenTest : public ::testing::Test {
 protected:
  static constexpr Color kBack = MakeColor(1, 2, 3);

  ScreenTest() {
    window = NewWindow();
    screen = std::make_unique<TMorvelscreen>(window.get(), &app);
    SetUpAsDriver(*screen);
    screen->OnProgress = [this](TCustomMorvelscreen& s) {
      frames.push_back(s.Progress());
      frameTicks.push_back(app.GetClock().TickCount());
    };
    screen->OnComplete = [this](TCustomMorvelscreen&) { ++completes; };
    window->Update();
  }

  // A shown 40 x 30 window of the test's application.
  std::unique_ptr<ui::HeadlessWindow> NewWindow() {
    std::unique_ptr<ui::HeadlessWindow> w(static_cast<ui::HeadlessWindow*>(app.CreateWindow().release()));
    w->SetClientSize(40, 30);
    w->Show();
    return w;
  }
  // The driver's setup of a component: colour kBack, aligned to the client,
  // centred, no background.
  static void SetUpAsDriver(TCustomMorvelscreen& s) {
    s.SetColor(kBack);
    s.SetAlign(ui::alClient);
    s.SetAutoSize(false);
    s.SetBgMode(bmNone);
    s.SetCenter(true);
  }

  // Shows pic at once (style 0, in the caller's thread) so that it is on screen.
  void ShowAtOnce(const Bitmap& pic) {
    bool threaded = screen->Threaded();
    TShowStyle style = screen->Style;
    screen->SetThreaded(false);
    screen->Style = 0;
    screen->SetPicture(&pic);
    screen->StartTransition();
    window->Update();
    screen->SetThreaded(threaded);
    screen->Style = style;
    frames.clear();
    frameTicks.clear();
    completes = 0;
    window->ClearRecords();
  }

  // The window's pixels inside r (client coordinates) as a bitmap.
  Bitmap Screenshot(const Rect& r) {
    Bitmap out(r.Width(), r.Height());
    StretchCopy(out, out.Bounds(), window->Canvas(), r);
    return out;
  }

  ui::HeadlessApplication app;
  std::unique_ptr<ui::HeadlessWindow> window;
  std::unique_ptr<TMorvelscreen> screen;
  std::vector<int> frames;
  std::vector<uint32_t> frameTicks;
  int completes = 0;
};

}  // namespace morvel::testing
