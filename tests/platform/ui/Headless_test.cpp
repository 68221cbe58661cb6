// The headless backend: timers and sleeps on the driven clock, calls handed to
// the main thread, the message filter, and windows with their controls.
#include "platform/ui/headless/HeadlessApplication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gfx/Draw.h"
#include "platform/ui/Control.h"
#include "platform/ui/Thread.h"
#include "platform/ui/headless/HeadlessWindow.h"

namespace morvel::ui {
namespace {

// Drives the headless application by hand and checks what its timers, worker threads, message
// queue and windows do. Time is a counter that moves when a test runs passes or advances the
// clock, so exact tick values can be expected. Tests queue work through Post, Inject or
// Synchronize and then run ProcessPending, RunUntil or Run to have it carried out. Results that a
// worker thread writes are kept in atomics, as the main thread reads them. Windows record their
// paints and invalidations for comparison.
std::unique_ptr<HeadlessWindow> NewWindow(HeadlessApplication& app, int32_t w, int32_t h) {
  // CreateWindow returns a more general pointer; the cast relies on the headless application
  // creating a HeadlessWindow.
  auto win = std::unique_ptr<HeadlessWindow>(static_cast<HeadlessWindow*>(app.CreateWindow().release()));
  win->SetClientSize(w, h);
  win->Show();
  return win;
}

TEST(HeadlessTimerTest, FiresOnTheDrivenClock) {
  HeadlessApplication app(1000);
  std::vector<uint32_t> fired;
  auto timer = app.CreateTimer();
  timer->OnTimer = [&] { fired.push_back(app.GetClock().TickCount()); };
  timer->SetInterval(300);
  timer->SetEnabled(true);
  auto never = app.CreateTimer();
  never->SetInterval(0);
  never->OnTimer = [] { FAIL() << "an interval of 0 never fires"; };
  never->SetEnabled(true);

  ASSERT_TRUE(app.RunUntil([&] { return fired.size() == 2; }));
  // The clock starts at 1000 and the interval is 300, hence 1300 and 1600.
  EXPECT_EQ(fired, (std::vector<uint32_t>{1300, 1600}));
  // Changing the interval restarts the period from now.
  timer->SetInterval(50);
  ASSERT_TRUE(app.RunUntil([&] { return fired.size() == 3; }));
  // The last firing was at 1600, so the new interval of 50 gives 1650.
  EXPECT_EQ(fired.back(), 1650u);
  // A handler may destroy its own timer.
  timer->OnTimer = [&] { timer.reset(); };
  ASSERT_TRUE(app.RunUntil([&] { return timer == nullptr; }));
  // Nothing is left that could fire: the loop reports that it cannot get on.
  EXPECT_FALSE(app.RunUntil([] { return false; }));
}

TEST(HeadlessTimerTest, ProcessMessagesTakesOneTickPerPass) {
  HeadlessApplication app;
  int fired = 0;
  auto timer = app.CreateTimer();
  timer->SetInterval(3);
  timer->OnTimer = [&] { ++fired; };
  timer->SetEnabled(true);
  for (int i = 0; i < 10; ++i) app.ProcessMessages();
  // The clock starts at 0 when no start value is given, and ten passes take it to 10.
  EXPECT_EQ(app.GetClock().TickCount(), 10u);
  EXPECT_EQ(fired, 3);  // at 3, 6 and 9
}

TEST(HeadlessThreadTest, SynchronizeRunsOnTheMainThreadAndPassesFailuresBack) {
  HeadlessApplication app;
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> failureSeen{false};
  std::atomic<bool> finished{false};
  WorkerThread worker(app, [&] {
    // The worker waits here until the main thread has run the call, which is why the main thread
    // has to keep making passes below.
    app.Synchronize([&] { ranOnMain = app.IsMainThread(); });
    try {
      // Thrown on the main thread but caught on the worker: the failure belongs to the one who
      // asked for the call.
      app.Synchronize([] { throw std::runtime_error("step failed"); });
    } catch (const std::runtime_error&) {
      failureSeen = true;
    }
    // Shows that the worker went on after the failed call.
    finished = true;
  });
  ASSERT_TRUE(app.RunUntil([&] { return app.Workers() == 0; }));
  worker.Join();
  EXPECT_TRUE(ranOnMain);
  EXPECT_TRUE(failureSeen);
  EXPECT_TRUE(finished);
}

TEST(HeadlessThreadTest, WorkerSleepsUntilTheClockIsDriven) {
  // 16 ticks before the wrap, so a sleep of 40 ends at tick 24. A plain "now >= wake time" would
  // hold at once and wake the worker too early.
  HeadlessApplication app(0xFFFFFFF0u);  // the wake time lies past the wrap
  std::atomic<int> stage{0};
  std::atomic<uint32_t> wokeAt{0};
  WorkerThread worker(app, [&] {
    stage = 1;
    app.GetClock().Sleep(40);
    // Stored before the Synchronize call, so once stage is 2 the main thread can rely on wokeAt.
    wokeAt = app.GetClock().TickCount();
    app.Synchronize([&] { stage = 2; });
  });
  // Waits until the worker has settled in its sleep; before that, neither the number of sleepers
  // nor the stage would be certain.
  ASSERT_TRUE(app.WaitQuiescent());
  EXPECT_EQ(app.DrivenClock().Sleepers(), 1u);
  EXPECT_EQ(stage.load(), 1);
  // One tick short of the 40, with the clock already past the wrap at 23.
  app.DrivenClock().Advance(39);
  ASSERT_TRUE(app.WaitQuiescent());
  EXPECT_EQ(app.DrivenClock().Sleepers(), 1u) << "not yet";
  // RunUntil has to supply the missing tick and then run the call that sets stage to 2.
  ASSERT_TRUE(app.RunUntil([&] { return stage == 2; }));
  EXPECT_EQ(wokeAt.load(), 0xFFFFFFF0u + 40u);
  worker.Join();
}

TEST(HeadlessThreadTest, CancelledSleepEndsWithoutTime) {
  HeadlessApplication app;
  std::atomic<bool> cancel{false};
  WorkerThread worker(app, [&] { app.GetClock().Sleep(100000, &cancel); });
  ASSERT_TRUE(app.WaitQuiescent());
  // The flag is set before the sleepers are woken, so that the woken worker finds it true.
  cancel = true;
  app.GetClock().WakeSleepers();
  worker.Join();
  // The sleep of 100000 ended without the clock moving.
  EXPECT_EQ(app.GetClock().TickCount(), 0u);
  EXPECT_EQ(app.Workers(), 0);
}

TEST(HeadlessThreadTest, ThreadPriorityBelowNormalIsApplied) {
  std::atomic<bool> applied{false};
  HeadlessApplication app;
  // The priority is set for the calling thread, so this runs on a worker and leaves the test's own
  // thread as it is.
  WorkerThread worker(app, [&] { applied = SetCurrentThreadPriority(tpLower); });
  worker.Join();
  EXPECT_TRUE(applied);
}

TEST(HeadlessMessageTest, FiltersSeeInputBeforeTheWindow) {
  HeadlessApplication app;
  auto win = NewWindow(app, 20, 20);
  std::vector<std::string> seen;
  int first = app.AddMessageFilter([&](Message& m, bool& handled) {
    seen.push_back("filter1:" + std::to_string(m.message));
    // Only the button press is marked as handled, which stops it before filter2 and the window;
    // the key press passes through all three.
    handled = m.message == WM_LBUTTONDOWN;
  });
  app.AddMessageFilter([&](Message& m, bool&) { seen.push_back("filter2:" + std::to_string(m.message)); });
  win->OnInput = [&](const Message& m) { seen.push_back("window:" + std::to_string(m.message)); };
  app.Inject({win.get(), WM_KEYDOWN, VK_ESCAPE, 0, {}});
  app.Inject({win.get(), WM_LBUTTONDOWN, 0, 0, {3, 3}});
  app.ProcessPending();
  // 256 is WM_KEYDOWN and 513 is WM_LBUTTONDOWN.
  EXPECT_EQ(seen, (std::vector<std::string>{"filter1:256", "filter2:256", "window:256", "filter1:513"}));
  app.RemoveMessageFilter(first);
  seen.clear();
  app.Inject({win.get(), WM_LBUTTONDOWN, 0, 0, {3, 3}});
  app.ProcessPending();
  EXPECT_EQ(seen, (std::vector<std::string>{"filter2:513", "window:513"}));
}

TEST(HeadlessMessageTest, PostedCallsRunOnTheNextPass) {
  HeadlessApplication app;
  std::vector<int> order;
  // The inner call is queued while the pass is running and has to wait for the next one, so a call
  // that posts itself again cannot keep a pass from ending.
  app.Post([&] {
    order.push_back(1);
    app.Post([&] { order.push_back(2); });
  });
  app.ProcessPending();
  EXPECT_EQ(order, (std::vector<int>{1}));
  app.ProcessPending();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// A control that fills itself with one colour and counts its paints.
class SolidControl : public Control {
 public:
  explicit SolidControl(morvel::Color c) : fill_(c) {}
  int paints = 0;
  int resizes = 0;

 protected:
  // Fills its whole area whatever part is invalid; keeping the drawing within the invalid area is
  // left to the canvas.
  void Paint(const ControlCanvas& canvas) override {
    ++paints;
    Bitmap fill(Width(), Height());
    FillRect(fill, fill.Bounds(), fill_);
    canvas.Draw(fill, 0, 0);
  }
  void Resized() override { ++resizes; }

 private:
  morvel::Color fill_;
};

TEST(HeadlessWindowTest, UpdatePaintsOnlyTheInvalidArea) {
  HeadlessApplication app;
  auto win = NewWindow(app, 30, 20);
  win->OnPaint = [](Bitmap& canvas, const Region& area) {
    for (const Rect& r : area.Rects()) FillRect(canvas, r, clWhite);
  };
  // The window owns an adopted control, so the plain pointer is good only while the window lives.
  SolidControl* c = static_cast<SolidControl*>(win->Adopt(std::make_unique<SolidControl>(MakeColor(0, 0, 200))));
  // Covers x 10 to 19 and y 5 to 14, so the pixel at (12, 7) belongs to the control.
  c->SetBounds(10, 5, 10, 10);
  win->Update();
  EXPECT_EQ(win->Canvas().Pixel(0, 0), clWhite);
  EXPECT_EQ(win->Canvas().Pixel(12, 7), MakeColor(0, 0, 200));
  EXPECT_FALSE(win->HasInvalidArea());

  // Black marks the old picture: a pixel still black later was not painted again.
  FillRect(win->Canvas(), win->ClientRect(), clBlack);
  win->ClearRecords();
  win->InvalidateRect({-5, -5, 12, 7});  // clipped to the client area
  win->InvalidateRect({100, 100, 120, 120});  // outside: nothing
  // Right and bottom edges are exclusive: the clipped area ends at pixel (11, 6), while (12, 7) is
  // in the control but outside the area.
  EXPECT_EQ(win->Invalidations(), (std::vector<Rect>{{0, 0, 12, 7}}));
  win->Update();
  EXPECT_EQ(win->Paints(), (std::vector<Rect>{{0, 0, 12, 7}}));
  EXPECT_EQ(win->Canvas().Pixel(0, 0), clWhite);
  EXPECT_EQ(win->Canvas().Pixel(11, 6), MakeColor(0, 0, 200));
  EXPECT_EQ(win->Canvas().Pixel(12, 7), clBlack) << "outside the invalid area nothing is drawn";
  EXPECT_EQ(win->Canvas().Pixel(15, 15), clBlack);

  win->Hide();
  win->Invalidate();
  win->Update();
  EXPECT_EQ(win->Paints().size(), 1u) << "a hidden window is not painted";
}

TEST(HeadlessWindowTest, ClientAlignedControlsFollowTheWindow) {
  HeadlessApplication app;
  auto win = NewWindow(app, 30, 20);
  SolidControl c(clWhite);
  c.SetAlign(alClient);
  win->AddControl(&c);
  EXPECT_EQ(c.BoundsRect(), (Rect{0, 0, 30, 20}));
  // Adding the control may have resized it already, so only the change from here on is counted.
  int resizes = c.resizes;
  win->SetClientSize(50, 40);
  EXPECT_EQ(c.BoundsRect(), (Rect{0, 0, 50, 40}));
  EXPECT_EQ(c.resizes, resizes + 1);
  // The control lives on the stack and outlasts the window, so its parent pointer must be cleared.
  win.reset();  // the window lets go of a control it does not own
  EXPECT_EQ(c.Parent(), nullptr);
}

TEST(HeadlessWindowTest, MaximizedWindowCoversItsMonitorAndCloseEndsTheLoop) {
  HeadlessApplication app;
  app.SetMonitors({{{0, 0, 800, 600}, true}, {{800, 0, 2080, 1024}, false}});
  auto win = NewWindow(app, 10, 10);
  // x = 900 lies on the second monitor, which spans 800 to 2080. Maximizing must choose that one,
  // giving a width of 2080 - 800 = 1280.
  win->SetBoundsRect({900, 10, 910, 20});
  win->SetMaximized(true);
  EXPECT_EQ(win->BoundsRect(), (Rect{800, 0, 2080, 1024}));
  EXPECT_EQ(win->ClientWidth(), 1280);
  app.SetMainWindow(win.get());
  bool closed = false;
  win->OnClose = [&] { closed = true; };
  // Posted beforehand because Run does not return until the loop ends; closing the main window
  // from inside the loop is what ends it.
  app.Post([&] { win->Close(); });
  app.Run();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(app.Terminated());
  EXPECT_FALSE(win->Visible());
}

}  // namespace
}  // namespace morvel::ui
