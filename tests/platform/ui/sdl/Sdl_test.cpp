// The SDL backend on SDL's dummy video driver: input translation, the loop's
// synchronous and deferred calls, the cursor counter and a window's canvas.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/ui/sdl/SdlApplication.h"
#include "platform/ui/sdl/SdlInput.h"
#include "platform/ui/sdl/SdlWindow.h"

namespace morvel::ui {
namespace {

// Each case goes through KeyMessage as a press and as a release; the virtual key is checked on the
// press, the message kind on both. Alt held on either side turns another key into a system key,
// while Alt itself and F10 are system keys without any modifier.
TEST(SdlInput, KeysBecomeVirtualKeysAndAltMakesSystemKeys) {
  struct Case {
    int32_t key;
    uint16_t mod;
    uint32_t kind;
    uintptr_t vk;
  };
  // The virtual key names the key and not the character typed: SDLK_a without Shift gives 'A',
  // just as SDLK_z with Shift gives 'Z'.
  const Case cases[] = {
      {SDLK_ESCAPE, KMOD_NONE, WM_KEYDOWN, 27},
      {SDLK_a, KMOD_NONE, WM_KEYDOWN, 'A'},
      {SDLK_z, KMOD_LSHIFT, WM_KEYDOWN, 'Z'},
      {SDLK_7, KMOD_NONE, WM_KEYDOWN, '7'},
      {SDLK_F1, KMOD_NONE, WM_KEYDOWN, 0x70},
      {SDLK_SPACE, KMOD_NONE, WM_KEYDOWN, 0x20},
      {SDLK_RETURN, KMOD_NONE, WM_KEYDOWN, 0x0D},
      {SDLK_LEFT, KMOD_NONE, WM_KEYDOWN, 0x25},
      {SDLK_x, KMOD_LALT, WM_SYSKEYDOWN, 'X'},
      {SDLK_TAB, KMOD_RALT, WM_SYSKEYDOWN, 0x09},
      {SDLK_LALT, KMOD_NONE, WM_SYSKEYDOWN, 0x12},
      {SDLK_F10, KMOD_NONE, WM_SYSKEYDOWN, 0x79},
      // A key without a virtual key still arrives as a key, never as Escape.
      {SDLK_VOLUMEUP, KMOD_NONE, WM_KEYDOWN, 0xFF},
  };
  for (const Case& c : cases) {
    Message down = KeyMessage(c.key, c.mod, true);
    EXPECT_EQ(down.message, c.kind) << "key " << c.key;
    EXPECT_EQ(down.wParam, c.vk) << "key " << c.key;
    Message up = KeyMessage(c.key, c.mod, false);
    // A release has to stay in the family of its press, so Alt+X goes down as WM_SYSKEYDOWN and
    // comes up as WM_SYSKEYUP.
    EXPECT_EQ(up.message, c.kind == WM_KEYDOWN ? WM_KEYUP : WM_SYSKEYUP) << "key " << c.key;
  }
}

TEST(SdlInput, MouseButtons) {
  struct Case {
    uint8_t button;
    bool down;
    uint8_t clicks;
    bool known;
    uint32_t kind;
  };
  // Only the left button has a double-click message here: a second right click is one more
  // WM_RBUTTONDOWN. X1 has no message, which the function reports by returning false.
  const Case cases[] = {
      {SDL_BUTTON_LEFT, true, 1, true, WM_LBUTTONDOWN},   {SDL_BUTTON_LEFT, true, 2, true, WM_LBUTTONDBLCLK},
      {SDL_BUTTON_LEFT, false, 1, true, WM_LBUTTONUP},    {SDL_BUTTON_RIGHT, true, 1, true, WM_RBUTTONDOWN},
      {SDL_BUTTON_RIGHT, true, 2, true, WM_RBUTTONDOWN},  {SDL_BUTTON_MIDDLE, true, 1, true, WM_MBUTTONDOWN},
      {SDL_BUTTON_MIDDLE, false, 1, true, WM_MBUTTONUP},  {SDL_BUTTON_X1, true, 1, false, 0},
  };
  for (const Case& c : cases) {
    Message msg;
    EXPECT_EQ(MouseButtonMessage(c.button, c.down, c.clicks, msg), c.known) << int(c.button);
    if (c.known) {
      EXPECT_EQ(msg.message, c.kind) << int(c.button);
    }
  }
}

class SdlDummy : public ::testing::Test {
 protected:
  // SDL chooses its video driver when video starts, so the variable is set before the application
  // is made. The last argument replaces a value that the environment already has.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    app_ = std::make_unique<SdlApplication>();
  }
  // Runs after the test body, so a window that a test holds in a local variable is gone before its
  // application.
  void TearDown() override { app_.reset(); }
  std::unique_ptr<SdlApplication> app_;
};

// The second call throws on the loop's thread, and the exception has to surface in the worker that
// waits for it. The main thread reads caught only after join, which makes the worker's write
// visible.
TEST_F(SdlDummy, SynchronizeRunsOnTheLoopAndCarriesFailuresBack) {
  std::thread::id ranOn;
  bool caught = false;
  std::thread worker([&] {
    app_->Synchronize([&] { ranOn = std::this_thread::get_id(); });
    try {
      app_->Synchronize([] { throw std::runtime_error("step failed"); });
    } catch (const std::runtime_error&) {
      caught = true;
    }
    // Posted last, when both Synchronize calls have returned, so the loop cannot end while the
    // worker still waits for it to run a call.
    app_->Post([this] { app_->Terminate(); });
  });
  app_->Run();
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(caught);
}

// A call posted during a pass waits for the next one. The first call posts 3 while the pass is
// running, and that pass still ends at {1, 2}; otherwise a call that posts itself again could keep
// a single pass going forever.
TEST_F(SdlDummy, PostedCallsRunInOrderOnTheNextPass) {
  std::vector<int> order;
  app_->Post([&] {
    order.push_back(1);
    app_->Post([&] { order.push_back(3); });
  });
  app_->Post([&] { order.push_back(2); });
  app_->ProcessMessages();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  app_->ProcessMessages();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// ShowCursor returns the counter after the change. From 0, two hides give -1 and -2, and it takes
// as many shows to come back to 0.
TEST_F(SdlDummy, CursorCounterAndScreenSaverState) {
  EXPECT_EQ(app_->ShowCursor(false), -1);
  EXPECT_EQ(app_->ShowCursor(false), -2);
  EXPECT_EQ(app_->ShowCursor(true), -1);
  EXPECT_EQ(app_->ShowCursor(true), 0);
  app_->SetScreenSaverRunning(true);
  EXPECT_TRUE(app_->ScreenSaverRunning());
  EXPECT_FALSE(SDL_IsScreenSaverEnabled());
  app_->SetScreenSaverRunning(false);
  EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

TEST_F(SdlDummy, WindowPaintsItsCanvasAndInputPassesTheFilterFirst) {
  auto w = app_->CreateWindow();
  // SDL events name their window by id, so the test needs the SDL window behind the interface to
  // address the events it pushes.
  auto* sw = static_cast<SdlWindow*>(w.get());
  w->SetBorderStyle(BorderStyle::None);
  w->SetBoundsRect({0, 0, 64, 48});
  int paints = 0;
  w->OnPaint = [&](Bitmap& canvas, const Region&) {
    ++paints;
    canvas.SetPixel(3, 4, MakeColor(10, 20, 30));
  };
  w->Show();
  ASSERT_NE(sw->SdlId(), 0u);
  EXPECT_EQ(w->ClientWidth(), 64);
  EXPECT_EQ(w->ClientHeight(), 48);
  app_->ProcessMessages();
  EXPECT_GE(paints, 1);
  EXPECT_EQ(w->Canvas().Pixel(3, 4), MakeColor(10, 20, 30));

  std::vector<uint32_t> filtered;
  std::vector<uint32_t> delivered;
  app_->AddMessageFilter([&](Message& msg, bool& handled) {
    EXPECT_EQ(msg.window, w.get());
    filtered.push_back(msg.message);
    // Only the click is marked as handled; Alt+Q passes through the filter and goes on to OnInput.
    handled = msg.message == WM_LBUTTONDOWN;
  });
  w->OnInput = [&](const Message& msg) { delivered.push_back(msg.message); };

  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_KEYDOWN;
  e.key.windowID = sw->SdlId();
  e.key.keysym.sym = SDLK_q;
  e.key.keysym.mod = KMOD_LALT;
  SDL_PushEvent(&e);
  // The same union is used for both events, so the key's fields are cleared before the mouse
  // fields are filled in. SDL_PushEvent has already copied the first event.
  SDL_zero(e);
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = sw->SdlId();
  e.button.button = SDL_BUTTON_LEFT;
  e.button.clicks = 1;
  SDL_PushEvent(&e);
  app_->ProcessMessages();
  EXPECT_EQ(filtered, (std::vector<uint32_t>{WM_SYSKEYDOWN, WM_LBUTTONDOWN}));
  // The handled click never reaches the window.
  EXPECT_EQ(delivered, (std::vector<uint32_t>{WM_SYSKEYDOWN}));
}

// Close is posted before Run so that it happens inside the loop. Run returns only if closing the
// main window ends the loop, so a failure here shows up as a hang and not as a failed check.
TEST_F(SdlDummy, ClosingTheMainWindowEndsTheLoop) {
  auto w = app_->CreateWindow();
  app_->SetMainWindow(w.get());
  bool closed = false;
  w->OnClose = [&] { closed = true; };
  w->Show();
  app_->Post([&] { w->Close(); });
  app_->Run();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(app_->Terminated());
  EXPECT_FALSE(w->Visible());
}

}  // namespace
}  // namespace morvel::ui
