// The loop both backends share, run on each of them (SDL on its dummy video
// driver): one pass handles a worker's synchronous call, a deferred call, a
// pending key and a paint in the same order, and a main thread that waits for a
// worker keeps running the worker's calls.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/Thread.h"
#include "platform/ui/headless/HeadlessApplication.h"
#include "platform/ui/sdl/SdlApplication.h"
#include "platform/ui/sdl/SdlWindow.h"

namespace morvel::ui {
namespace {

struct Backend {
  const char* name;
  std::function<std::unique_ptr<LoopApplication>()> make;
  // Leaves a key press for w in the backend's input queue.
  std::function<void(LoopApplication& app, Window& w)> pressKey;
};

std::vector<Backend> Backends() {
  return {
      {"headless", [] { return std::make_unique<HeadlessApplication>(); },
       [](LoopApplication& app, Window& w) {
         static_cast<HeadlessApplication&>(app).Inject({&w, WM_KEYDOWN, 'A', 0, {}});
       }},
      {"sdl",
       [] {
         setenv("SDL_VIDEODRIVER", "dummy", 1);
         return std::make_unique<SdlApplication>();
       },
       [](LoopApplication&, Window& w) {
         SDL_Event e;
         SDL_zero(e);
         e.type = SDL_KEYDOWN;
         e.key.windowID = static_cast<SdlWindow&>(w).SdlId();
         e.key.keysym.sym = SDLK_a;
         ASSERT_EQ(SDL_PushEvent(&e), 1);
       }},
  };
}

// Waits, up to a guard against a hang, until pred holds.
bool WaitUntil(const std::function<bool()>& pred) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(LoopApplication, OnePassHandlesCallsThenInputThenPaintsOnEveryBackend) {
  for (const Backend& b : Backends()) {
    SCOPED_TRACE(b.name);
    std::unique_ptr<LoopApplication> app = b.make();
    std::unique_ptr<Window> w = app->CreateWindow();
    w->SetBoundsRect({0, 0, 16, 16});
    w->Show();
    app->ProcessMessages();  // the first paint and the display's own window events

    std::vector<std::string> seen;
    w->OnPaint = [&](Bitmap&, const Region&) { seen.push_back("paint"); };
    w->OnInput = [&](const Message& msg) {
      if (msg.message == WM_KEYDOWN) seen.push_back("key");
    };
    app->AddMessageFilter([&](Message& msg, bool&) {
      if (msg.message == WM_KEYDOWN) seen.push_back("filter");
    });

    // A worker blocks in Synchronize; a deferred call, a key and an invalid
    // area are pending beside it when the pass begins.
    WorkerThread worker(*app, [&] {
      app->Synchronize([&] {
        seen.push_back(app->IsMainThread() ? "sync" : "sync off the main thread");
        w->Invalidate();
      });
    });
    ASSERT_TRUE(WaitUntil([&] { return app->CallsPending(); }));
    app->Post([&] { seen.push_back("post"); });
    b.pressKey(*app, *w);
    app->ProcessMessages();
    worker.Join();

    EXPECT_EQ(seen, (std::vector<std::string>{"sync", "post", "filter", "key", "paint"}));
  }
}

TEST(LoopApplication, MainThreadWaitingForAWorkerRunsItsCalls) {
  for (const Backend& b : Backends()) {
    SCOPED_TRACE(b.name);
    std::unique_ptr<LoopApplication> app = b.make();
    std::atomic<bool> finished{false};
    int steps = 0;
    WorkerThread worker(*app, [&] {
      for (int i = 0; i < 5; ++i) app->Synchronize([&] { ++steps; });
      finished = true;
    });
    // What a component does when it is stopped: wait for its thread, running
    // the thread's calls meanwhile, or the thread could never end.
    for (int guard = 0; !finished && guard < 1000; ++guard) app->CheckSynchronize(100);
    worker.Join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(app->Workers(), 0);
  }
}

}  // namespace
}  // namespace morvel::ui
