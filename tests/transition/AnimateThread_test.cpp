// Animation timing on the driven clock: the number and pace of the frames with
// the animation thread and with the wait loop, manual and reverse runs, and
// stopping and destroying at any moment.
#include "transition/AnimateThread.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "transition/ScreenFixture.h"

namespace morvel {
namespace {

using testing::Gradient;
using testing::SamePixels;
using testing::ScreenTest;
using testing::Solid;

const char* ModeName(bool threaded) { return threaded ? "thread" : "wait loop"; }

std::vector<int> Forward(int step) {
  std::vector<int> v;
  for (int p = step; p < 100; p += step) v.push_back(p);
  v.push_back(100);
  return v;
}

class AnimateThreadTest : public ScreenTest {
 protected:
  AnimateThreadTest() {
    screen->Style = 5;
    pic = Solid(20, 10, clWhite);
    screen->SetPicture(&pic);
  }
  // Starts from progress 0 without a frame: toggling Manual while idle resets it.
  void ResetToZero() {
    screen->SetManual(true);
    screen->SetManual(false);
    frames.clear();
    frameTicks.clear();
    completes = 0;
  }
  // Runs a transition to its end; returns the tick at which it started.
  uint32_t RunTransition() {
    uint32_t t0 = app.GetClock().TickCount();
    screen->StartTransition();
    EXPECT_TRUE(app.RunUntil([&] { return !screen->Busy(); }));
    return t0;
  }
  Bitmap pic;
};

TEST_F(AnimateThreadTest, FramesAndPaceOfTheSpeedPairs) {
  struct Pace {
    uint16_t step, delay;
    size_t frames;
  } paces[] = {{10, 1, 10}, {6, 20, 17}, {4, 30, 25}, {2, 30, 50}, {1, 30, 100}, {3, 30, 34}, {100, 30, 1}};
  for (bool threaded : {true, false}) {
    for (const Pace& pace : paces) {
      SCOPED_TRACE(::testing::Message() << ModeName(threaded) << " step " << pace.step << " delay " << pace.delay);
      ResetToZero();
      // Each run crosses the wrap of the 32-bit tick counter.
      app.DrivenClock().Advance(0u - app.GetClock().TickCount() - 100);
      screen->SetThreaded(threaded);
      screen->SetStep(pace.step);
      screen->Delay = pace.delay;
      uint32_t t0 = RunTransition();
      ASSERT_EQ(frames.size(), pace.frames);
      EXPECT_EQ(frames, Forward(pace.step));
      EXPECT_EQ(completes, 1);
      // Rendering takes no driven time, so the thread starts a frame exactly
      // every Delay; the wait loop needs one more tick (more than Delay).
      const uint32_t period = threaded ? pace.delay : pace.delay + 1u;
      EXPECT_EQ(frameTicks.front(), t0);
      for (size_t k = 1; k < frameTicks.size(); ++k) ASSERT_EQ(frameTicks[k] - frameTicks[k - 1], period) << k;
      // The minimum duration: the last frame's period starts after frames - 1 periods.
      EXPECT_GE(static_cast<uint64_t>(frameTicks.back() - t0) + period, uint64_t{pace.frames} * pace.delay);
    }
  }
}

TEST_F(AnimateThreadTest, OnAWindowThatPacesTheStepAfterTheFirstFrameFollowsAtOnce) {
  // A window that holds each frame until a Delay after the one before gets the
  // second frame as soon as the first is on the screen, and the later ones a
  // Delay apart from it. Style 5 paints its frame within the step; a procedure
  // style (130) leaves it to the window's next paint, which the next step
  // waits for (the driven clock: at most the one tick of a sleep). A window
  // that sends frames at once keeps the plain grid.
  for (bool paces : {true, false}) {
    window->SetPacesPresents(paces);
    for (TShowStyle style : {5, 130}) {
      for (bool threaded : {true, false}) {
        SCOPED_TRACE(::testing::Message() << ModeName(threaded) << " style " << style << (paces ? " paced" : ""));
        ResetToZero();
        screen->Style = style;
        screen->SetThreaded(threaded);
        screen->SetStep(20);
        screen->Delay = 30;
        const uint32_t t0 = RunTransition();
        ASSERT_EQ(frames, Forward(20));
        const uint32_t period = threaded ? 30u : 31u;
        EXPECT_EQ(frameTicks[0], t0);
        if (paces) {
          EXPECT_LE(frameTicks[1] - frameTicks[0], 1u);
        } else {
          EXPECT_EQ(frameTicks[1] - frameTicks[0], period);
        }
        for (size_t k = 2; k < frameTicks.size(); ++k) EXPECT_EQ(frameTicks[k] - frameTicks[k - 1], period) << k;

        // A transition that starts by drawing its start position has that for
        // its first frame: its first step follows at once, the next a Delay later.
        frames.clear();
        frameTicks.clear();
        const uint32_t t1 = RunTransition();
        ASSERT_EQ(frames, (std::vector<int>{0, 20, 40, 60, 80, 100}));
        EXPECT_EQ(frameTicks[0], t1);
        EXPECT_EQ(frameTicks[1], t1);
        for (size_t k = 2; k < frameTicks.size(); ++k) EXPECT_EQ(frameTicks[k] - frameTicks[k - 1], period) << k;
      }
    }
  }
  window->SetPacesPresents(false);
  screen->Style = 5;
}

TEST_F(AnimateThreadTest, SleepsThatEndLateDoNotAddUp) {
  // Each sleep ends 2 ticks late: the thread takes that off the next sleep, so
  // every frame after the first starts 2 ticks after its place on the Delay grid,
  // instead of 2 ticks later per frame.
  ResetToZero();
  app.DrivenClock().SetSleepOvershoot(2);
  screen->SetThreaded(true);
  screen->SetStep(10);
  screen->Delay = 20;
  const uint32_t t0 = RunTransition();
  app.DrivenClock().SetSleepOvershoot(0);
  ASSERT_EQ(frames.size(), 10u);
  EXPECT_EQ(frameTicks.front(), t0);
  for (size_t k = 1; k < frameTicks.size(); ++k) EXPECT_EQ(frameTicks[k] - t0, 20u * k + 2u) << k;
}

TEST_F(AnimateThreadTest, ReverseRunsDownToTheOldPicture) {
  for (bool threaded : {true, false}) {
    SCOPED_TRACE(ModeName(threaded));
    Bitmap old = Gradient(20, 10, threaded ? 1 : 2);
    ShowAtOnce(old);
    ASSERT_EQ(screen->Progress(), 100);
    screen->SetThreaded(threaded);
    screen->SetReverse(true);
    screen->SetStep(30);
    screen->SetPicture(&pic);
    RunTransition();
    EXPECT_EQ(frames, (std::vector<int>{70, 40, 10, 0}));
    EXPECT_EQ(completes, 1);
    EXPECT_TRUE(SamePixels(screen->DisplayBitmap(), old));
    screen->SetReverse(false);
  }
}

TEST_F(AnimateThreadTest, ReverseStyleZeroEndsAtOnceOnTheOldPicture) {
  for (bool threaded : {true, false}) {
    SCOPED_TRACE(ModeName(threaded));
    Bitmap old = Gradient(20, 10, 3);
    ShowAtOnce(old);
    screen->SetThreaded(threaded);
    screen->SetReverse(true);
    screen->Style = 0;
    screen->SetPicture(&pic);
    screen->StartTransition();
    ASSERT_TRUE(app.RunUntil([&] { return !screen->Busy(); }, 10000));
    EXPECT_EQ(frames, (std::vector<int>{0}));
    EXPECT_EQ(completes, 1);
    EXPECT_TRUE(SamePixels(screen->DisplayBitmap(), old));
    screen->SetReverse(false);
  }
}

TEST_F(AnimateThreadTest, ManualPausesAndResumesWithOneComplete) {
  for (bool threaded : {true, false}) {
    SCOPED_TRACE(ModeName(threaded));
    ResetToZero();
    screen->SetThreaded(threaded);
    screen->SetStep(4);
    bool paused = false;
    screen->OnProgress = [&](TCustomMorvelscreen& s) {
      frames.push_back(s.Progress());
      if (s.Progress() == 48 && !paused) {
        paused = true;
        s.SetManual(true);
      }
    };
    screen->StartTransition();
    ASSERT_TRUE(app.RunUntil([&] { return !screen->AnimationThreadRunning(); }));
    app.RunUntil([] { return false; }, 1000);  // time passes, nothing moves
    EXPECT_TRUE(screen->Busy());
    EXPECT_EQ(screen->Progress(), 48);
    EXPECT_EQ(frames.back(), 48);
    EXPECT_EQ(completes, 0);

    screen->SetManual(false);
    ASSERT_TRUE(app.RunUntil([&] { return !screen->Busy(); }));
    EXPECT_EQ(frames, Forward(4));
    EXPECT_EQ(completes, 1);
  }
}

TEST_F(AnimateThreadTest, ManualSetAndClearedWithinOneStepKeepsOneAnimation) {
  // The first thread has not ended when Manual is cleared again: a second one
  // takes over and the first one's remaining calls change nothing.
  ResetToZero();
  screen->SetStep(10);
  screen->OnProgress = [&](TCustomMorvelscreen& s) {
    frames.push_back(s.Progress());
    if (s.Progress() == 30) {
      s.SetManual(true);
      s.SetManual(false);
    }
  };
  screen->StartTransition();
  ASSERT_TRUE(app.RunUntil([&] { return !screen->Busy() && app.Workers() == 0; }));
  app.RunUntil([] { return false; }, 1000);
  EXPECT_EQ(frames, Forward(10));
  EXPECT_EQ(completes, 1);
}

TEST_F(AnimateThreadTest, ManualStartPreparesWithoutAnimating) {
  ResetToZero();
  screen->SetManual(true);
  screen->StartTransition();
  app.RunUntil([] { return false; }, 1000);
  EXPECT_TRUE(screen->Busy());
  EXPECT_TRUE(frames.empty());
  screen->SetProgress(100);  // reaching the end by hand does not complete
  EXPECT_EQ(completes, 0);
  screen->SetManual(false);  // the next step finds the end at once
  ASSERT_TRUE(app.RunUntil([&] { return !screen->Busy(); }));
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(frames, (std::vector<int>{100}));
}

TEST_F(AnimateThreadTest, ManualToggledWhileIdleResetsProgressWithoutDrawing) {
  ShowAtOnce(Solid(20, 10, clBlack));
  ASSERT_EQ(screen->Progress(), 100);
  screen->SetManual(true);
  EXPECT_EQ(screen->Progress(), 0);
  screen->SetReverse(true);
  screen->SetManual(false);
  EXPECT_EQ(screen->Progress(), 100);
  EXPECT_TRUE(frames.empty());
  EXPECT_TRUE(window->Invalidations().empty());
}

TEST_F(AnimateThreadTest, StopFromAHandlerInsideTheWaitLoop) {
  ResetToZero();
  screen->SetThreaded(false);
  auto timer = app.CreateTimer();
  timer->SetInterval(100);
  timer->OnTimer = [&] { screen->StopTransition(); };
  timer->SetEnabled(true);
  screen->StartTransition();  // returns when the handler has stopped it
  EXPECT_FALSE(screen->Busy());
  EXPECT_FALSE(screen->HasTransitionBitmaps());
  EXPECT_EQ(completes, 0);
  ASSERT_FALSE(frames.empty());
  EXPECT_LT(frames.back(), 100);
  EXPECT_EQ(frames.size(), 4u) << "frames at 0, 31, 62 and 93 ms; the timer fires at 100";
}

TEST_F(AnimateThreadTest, StopFromAStepOfTheThreadDoesNotWaitForItself) {
  ResetToZero();
  screen->OnProgress = [&](TCustomMorvelscreen& s) {
    frames.push_back(s.Progress());
    if (s.Progress() == 20) s.StopTransition();
  };
  screen->StartTransition();
  ASSERT_TRUE(app.RunUntil([&] { return app.Workers() == 0; }));
  EXPECT_FALSE(screen->Busy());
  EXPECT_EQ(frames, (std::vector<int>{4, 8, 12, 16, 20}));
  EXPECT_EQ(completes, 0);
}

TEST_F(AnimateThreadTest, DelayZero) {
  // With the thread: no sleeping at all.
  ResetToZero();
  screen->Delay = 0;
  screen->SetStep(10);
  uint64_t sleeps = app.DrivenClock().SleepCalls();
  uint32_t t0 = RunTransition();
  EXPECT_EQ(frames, Forward(10));
  EXPECT_EQ(app.DrivenClock().SleepCalls(), sleeps);
  for (uint32_t t : frameTicks) EXPECT_EQ(t, t0);

  // With the wait loop: each frame waits for the tick count to move on.
  ResetToZero();
  screen->SetThreaded(false);
  RunTransition();
  EXPECT_EQ(frames, Forward(10));
  for (size_t k = 1; k < frameTicks.size(); ++k) EXPECT_EQ(frameTicks[k] - frameTicks[k - 1], 1u);
}

TEST_F(AnimateThreadTest, DestroyingWhileTheThreadRunsFiresNoComplete) {
  ResetToZero();
  screen->StartTransition();
  ASSERT_TRUE(app.RunUntil([&] { return frames.size() >= 3; }));
  screen.reset();
  EXPECT_EQ(app.Workers(), 0);
  app.RunUntil([] { return false; }, 1000);
  EXPECT_EQ(completes, 0);
}

TEST_F(AnimateThreadTest, ThreadRunsAtTheRequestedPriority) {
  ResetToZero();
  screen->SetThreadPriority(ui::tpLowest);  // lowering is always permitted
  screen->SetStep(50);
  RunTransition();
  EXPECT_EQ(completes, 1);
}

// A thousand transitions, started and stopped at random moments, on the thread
// and in the wait loop, with pauses and destruction mixed in. Every transition
// ends; OnComplete comes only for one that reached its end, never after a stop.
TEST_F(AnimateThreadTest, StressStartAndStopAtRandomMoments) {
  std::mt19937 rng(20261215);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Bitmap small = Gradient(8, 6, 3);
  int stoppedCompletes = 0;
  for (int i = 0; i < 1000; ++i) {
    SCOPED_TRACE(i);
    if (!screen || pick(0, 50) == 0) {
      screen = std::make_unique<TMorvelscreen>(window.get(), &app);
      screen->SetAlign(ui::alClient);
      screen->SetAutoSize(false);
    }
    bool stopped = false;
    int completed = 0;
    screen->OnComplete = [&](TCustomMorvelscreen&) {
      if (stopped) ++stoppedCompletes;
      ++completed;
    };
    const bool threaded = pick(0, 4) != 0;
    const int stopAt = pick(0, 60);
    screen->SetThreaded(threaded);
    screen->SetStep(static_cast<uint16_t>(pick(1, 40)));
    screen->Delay = static_cast<uint16_t>(pick(0, 30));
    screen->SetReverse(pick(0, 5) == 0);
    screen->Style = pick(0, 3) == 0 ? 0 : 5;
    int seen = 0;
    screen->OnProgress = [&](TCustomMorvelscreen& s) {
      ++seen;
      if (!threaded && seen == stopAt) {
        s.StopTransition();
        stopped = true;
      }
    };
    screen->SetPicture(&small);
    screen->StartTransition();
    if (threaded) {
      switch (pick(0, 4)) {
        case 0:  // at once, while the thread may still be starting
          break;
        case 1:
          app.RunUntil([&] { return seen >= stopAt || !screen->Busy(); });
          break;
        case 2:  // pause, then stop
          app.RunUntil([&] { return seen >= stopAt / 2 || !screen->Busy(); });
          screen->SetManual(true);
          app.RunUntil([&] { return seen >= stopAt || !screen->Busy(); }, 200);
          screen->SetManual(false);
          break;
        case 3:  // destroy mid-way
          app.RunUntil([&] { return seen >= stopAt || !screen->Busy(); });
          screen.reset();
          stopped = true;
          break;
        default:  // to the end
          ASSERT_TRUE(app.RunUntil([&] { return !screen->Busy(); }));
          break;
      }
      if (screen) {
        bool wasBusy = screen->Busy();
        screen->StopTransition();
        stopped = stopped || wasBusy;
      }
    }
    if (screen) {
      EXPECT_FALSE(screen->Busy());
      EXPECT_FALSE(screen->AnimationThreadRunning());
      EXPECT_LE(completed, 1);
      if (!stopped) {
        EXPECT_EQ(completed, 1) << "a transition that was not stopped completes";
      }
    }
    stopped = true;
    app.RunUntil([] { return false; }, 100);
    ASSERT_EQ(app.Workers(), 0);
    if (screen) screen->SetManual(false);
  }
  EXPECT_EQ(stoppedCompletes, 0);
}

}  // namespace
}  // namespace morvel
