// The transition component: placement, painting, the frame pipeline and the
// operations the slideshow driver uses.
#include "transition/Morvelscreen.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/gfx/Region.h"
#include "platform/image/Encode.h"
#include "platform/sys/Random.h"
#include "platform/sys/TempFolder.h"
#include "transition/ScreenFixture.h"

namespace morvel {
namespace {

using testing::Gradient;
using testing::SamePixels;
using testing::ScreenTest;
using testing::Solid;

TEST(AspectFitRectTest, LargestCentredRectangleOfTheSourceRatio) {
  struct Case {
    Rect s, b, want;
  } cases[] = {
      {{0, 0, 200, 100}, {0, 0, 100, 100}, {0, 25, 100, 75}},     // wide into square: width limits
      {{0, 0, 100, 200}, {0, 0, 100, 100}, {25, 0, 75, 100}},     // tall into square: height limits
      {{0, 0, 10, 10}, {0, 0, 40, 30}, {5, 0, 35, 30}},           // small pictures are enlarged
      {{5, 5, 25, 15}, {10, 20, 50, 60}, {10, 30, 50, 50}},       // offsets of both count
      {{0, 0, 3, 2}, {0, 0, 10, 10}, {0, 1, 10, 8}},              // MulDiv(2, 10, 3) = 7 (6.67 rounded)
      {{0, 0, 40, 30}, {0, 0, 40, 30}, {0, 0, 40, 30}},           // same ratio: ties take the second branch
  };
  for (const Case& c : cases) EXPECT_EQ(AspectFitRect(c.s, c.b), c.want) << c.s.right << "x" << c.s.bottom;
}

TEST(TileGraphicTest, TilesFromTheCornerAndReachPastTheRectangle) {
  Bitmap canvas = Solid(12, 8, clBlack);
  Bitmap tile = Gradient(3, 2, 9);
  const Rect r{1, 1, 8, 5};
  TileGraphic(canvas, r, &tile);
  // rows = 4 div 2 + 1 = 3, columns = 7 div 3 + 1 = 3: tiles cover x 1..9, y 1..6.
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 12; ++x) {
      bool covered = x >= 1 && x < 10 && y >= 1 && y < 7;
      Color want = covered ? tile.Pixel((x - 1) % 3, (y - 1) % 2) : clBlack;
      ASSERT_EQ(canvas.Pixel(x, y), want) << x << "," << y;
    }
  }
  Bitmap none;
  TileGraphic(canvas, r, &none);  // an empty graphic draws nothing and does not divide by zero
  TileGraphic(canvas, r, nullptr);
}

TEST_F(ScreenTest, StepIsKeptWithinOneToHundred) {
  const std::pair<uint16_t, uint16_t> cases[] = {{0, 1}, {1, 1}, {57, 57}, {100, 100}, {101, 100}, {1000, 100}};
  for (auto [in, want] : cases) {
    screen->SetStep(in);
    EXPECT_EQ(screen->Step(), want) << in;
  }
}

TEST_F(ScreenTest, SetProgressOnlyRendersWhileBusyAndOnChange) {
  Bitmap pic = Gradient(20, 10, 7);
  screen->SetProgress(50);  // idle: nothing
  EXPECT_EQ(screen->Progress(), 0);
  screen->SetManual(true);
  screen->Style = 5;
  screen->SetPicture(&pic);
  screen->StartTransition();
  ASSERT_TRUE(screen->Busy());
  EXPECT_TRUE(frames.empty()) << "a new component already stands at 0";

  screen->SetProgress(250);
  EXPECT_EQ(screen->Progress(), 100);
  EXPECT_EQ(frames, (std::vector<int>{100}));
  EXPECT_TRUE(SamePixels(screen->DisplayBitmap(), pic));

  window->ClearRecords();
  screen->SetProgress(100);  // the current value
  EXPECT_EQ(frames.size(), 1u);
  EXPECT_TRUE(window->Invalidations().empty());
  EXPECT_EQ(completes, 0) << "reaching the end by hand does not complete";

  screen->StartTransition();  // ignored while busy
  EXPECT_EQ(screen->Progress(), 100);
  EXPECT_EQ(frames.size(), 1u);
  screen->StopTransition();
  EXPECT_FALSE(screen->Busy());
  EXPECT_FALSE(screen->HasTransitionBitmaps());
}

TEST_F(ScreenTest, StartTransitionWithoutPictureDoesNothing) {
  screen->StartTransition();
  EXPECT_FALSE(screen->Busy());
  EXPECT_TRUE(frames.empty());
}

TEST_F(ScreenTest, StyleZeroShowsTheNewPictureInTheFirstFrame) {
  for (bool threaded : {false, true}) {
    SCOPED_TRACE(threaded ? "thread" : "wait loop");
    Bitmap pic = Gradient(20, 10, threaded ? 1 : 2);
    ShowAtOnce(Solid(20, 10, clWhite));
    screen->SetThreaded(threaded);
    screen->Style = 0;
    screen->SetPicture(&pic);
    screen->StartTransition();
    ASSERT_TRUE(app.RunUntil([&] { return !screen->Busy(); }));
    // The frame for 0 that follows the previous transition already shows the
    // new picture and moves to 100; the next step finds the end.
    EXPECT_EQ(frames, (std::vector<int>{100}));
    EXPECT_EQ(completes, 1);
    EXPECT_TRUE(SamePixels(screen->DisplayBitmap(), pic));
  }
}

// A component that has not painted yet starts its first transition from its
// colour: its paint buffer, made as soon as it has a size, is blank until the
// first paint and is not taken for what the screen shows.
TEST_F(ScreenTest, FirstTransitionBeforeAnyPaintStartsFromTheColour) {
  std::unique_ptr<ui::HeadlessWindow> w(static_cast<ui::HeadlessWindow*>(app.CreateWindow().release()));
  w->SetClientSize(40, 30);
  TMorvelscreen s(w.get(), &app);
  s.SetColor(clWhite);
  s.SetAlign(ui::alClient);
  s.SetAutoSize(false);
  s.SetCenter(true);
  Bitmap pic = Gradient(20, 10, 9);  // no pixel of it is white or black
  s.SetThreaded(false);
  s.Style = 5;
  s.SetStep(50);
  Bitmap atHalf;
  s.OnProgress = [&](TCustomMorvelscreen& c) {
    if (c.Progress() == 50) atHalf = c.DisplayBitmap().Clone();
  };
  s.SetPicture(&pic);
  s.StartTransition();
  ASSERT_EQ(atHalf.GetSize(), (Size{20, 10}));
  int white = 0;
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      ASSERT_NE(atHalf.Pixel(x, y), clBlack) << x << "," << y;
      white += atHalf.Pixel(x, y) == clWhite;
    }
  EXPECT_GT(white, 0) << "half way, part of the frame still shows the old picture";
}

TEST_F(ScreenTest, SecondForwardTransitionStartsWithTheFrameForZero) {
  Bitmap first = Gradient(20, 10, 1);
  ShowAtOnce(first);
  ASSERT_EQ(screen->Progress(), 100);
  Bitmap second = Solid(20, 10, clWhite);
  Bitmap atZero;
  screen->OnProgress = [&](TCustomMorvelscreen& s) {
    frames.push_back(s.Progress());
    if (s.Progress() == 0) atZero = s.DisplayBitmap().Clone();
  };
  screen->SetThreaded(false);
  screen->Style = 5;
  screen->SetStep(50);
  screen->SetPicture(&second);
  screen->StartTransition();
  EXPECT_EQ(frames, (std::vector<int>{0, 50, 100}));
  // Going back from 100 invalidates the whole picture area (centred in the
  // 40 x 30 client), and the frame for 0 shows only the old picture.
  ASSERT_FALSE(window->Invalidations().empty());
  EXPECT_EQ(window->Invalidations().front(), (Rect{10, 10, 30, 20}));
  EXPECT_TRUE(SamePixels(atZero, first));
  EXPECT_EQ(completes, 1);
}

TEST_F(ScreenTest, SmallerPictureTakesItsSnapshotFromItsOwnArea) {
  Bitmap big = Gradient(40, 30, 3);
  ShowAtOnce(big);
  Bitmap small = Solid(20, 10, clWhite);
  screen->SetManual(true);
  screen->Style = 5;
  screen->SetPicture(&small);
  screen->StartTransition();
  screen->SetProgress(50);
  window->Update();
  // The old picture seen through the centred 20 x 10 area is what the frame starts from.
  Bitmap expectedOld(20, 10);
  StretchCopy(expectedOld, expectedOld.Bounds(), big, Rect{10, 10, 30, 20});
  Bitmap frameStart(20, 10);
  screen->OnBeforeNewFrame = [&](TCustomMorvelscreen&, Bitmap&, Bitmap& display) {
    frameStart = display.Clone();
  };
  screen->SetProgress(60);
  EXPECT_TRUE(SamePixels(frameStart, expectedOld));
  for (const Rect& r : window->Invalidations()) {
    EXPECT_GE(r.left, 10);
    EXPECT_GE(r.top, 10);
    EXPECT_LE(r.right, 30);
    EXPECT_LE(r.bottom, 20);
  }
  // Outside the small area the previous picture stays on screen.
  EXPECT_EQ(window->Canvas().Pixel(2, 2), big.Pixel(2, 2));
  screen->StopTransition();
}

TEST_F(ScreenTest, CenterWithoutPictureOnlyStoresTheFlag) {
  screen->SetCenter(false);
  window->ClearRecords();
  screen->SetCenter(true);
  EXPECT_TRUE(screen->Center());
  EXPECT_EQ(screen->PictureRect(), (Rect{0, 0, 0, 0}));
  EXPECT_TRUE(window->Invalidations().empty());
  Bitmap pic = Solid(20, 10, clWhite);
  ShowAtOnce(pic);
  EXPECT_EQ(screen->PictureRect(), (Rect{10, 10, 30, 20}));
}

TEST_F(ScreenTest, ClearScreenWaitsForIdleAndLeavesTheBackground) {
  Bitmap pic = Solid(20, 10, clWhite);
  ShowAtOnce(pic);
  screen->SetManual(true);
  screen->SetPicture(&pic);
  screen->StartTransition();
  screen->ClearScreen();  // busy: nothing
  EXPECT_FALSE(screen->DisplayBitmap().Empty());
  screen->StopTransition();

  Bitmap bg = Gradient(4, 3, 5);
  screen->SetBgPicture(&bg);
  screen->SetBgMode(bmTiled);
  screen->ClearScreen();
  EXPECT_TRUE(screen->DisplayBitmap().Empty());
  window->Update();
  EXPECT_EQ(window->Canvas().Pixel(15, 14), bg.Pixel(15 % 4, 14 % 3));
  EXPECT_EQ(window->Canvas().Pixel(39, 29), bg.Pixel(39 % 4, 29 % 3));
}

TEST_F(ScreenTest, ClearScreenGivesUpWhenTheFrameIsLocked) {
  Bitmap pic = Solid(20, 10, clWhite);
  ShowAtOnce(pic);
  screen->OnBeforeNewFrame = [](TCustomMorvelscreen&, Bitmap&, Bitmap&) {};
  const_cast<Bitmap&>(screen->DisplayBitmap()).LockCanvas();
  screen->ClearScreen();
  EXPECT_FALSE(screen->DisplayBitmap().Empty());
  const_cast<Bitmap&>(screen->DisplayBitmap()).UnlockCanvas();
}

TEST_F(ScreenTest, StopTransitionKeepsTheLastFrameAndFiresNoComplete) {
  ShowAtOnce(Solid(20, 10, clBlack));
  Bitmap pic = Solid(20, 10, clWhite);
  screen->Style = 5;
  screen->SetStep(10);
  screen->SetPicture(&pic);
  screen->StartTransition();
  ASSERT_TRUE(app.RunUntil([&] { return frames.size() >= 4; }));
  Bitmap before = screen->DisplayBitmap().Clone();
  screen->StopTransition();
  EXPECT_FALSE(screen->Busy());
  EXPECT_FALSE(screen->HasTransitionBitmaps());
  EXPECT_FALSE(screen->AnimationThreadRunning());
  EXPECT_EQ(completes, 0);
  EXPECT_TRUE(SamePixels(screen->DisplayBitmap(), before));
  EXPECT_LT(screen->Progress(), 100);
  app.RunUntil([] { return false; }, 1000);
  EXPECT_EQ(completes, 0);
}

// Without frame hooks a transition reads its new picture from Picture itself.
// Whatever happens to Picture or the hooks during the transition, it still ends
// on the picture it started with, and a hook drawing on the new bitmap never
// reaches Picture.
TEST_F(ScreenTest, TheNewPictureOutlivesChangesDuringItsTransition) {
  const Bitmap oldPic = Gradient(20, 10, 1);
  const Bitmap newPic = Gradient(20, 10, 2);
  const Bitmap other = Gradient(8, 30, 3);  // another size, so that a stale read shows
  enum class Change { SetPicture, LoadPictureFile, Hook };
  for (Change change : {Change::SetPicture, Change::LoadPictureFile, Change::Hook}) {
    SCOPED_TRACE(static_cast<int>(change));
    ShowAtOnce(oldPic);
    screen->SetManual(true);
    screen->Style = 5;
    screen->SetStep(10);
    screen->SetPicture(&newPic);
    screen->StartTransition();
    screen->SetProgress(30);
    switch (change) {
      case Change::SetPicture: screen->SetPicture(&other); break;
      case Change::LoadPictureFile: {
        const testing::TempFolder folder;
        const std::string file = folder / "other.png";
        EncodePng(DecodedImage{other.Clone(), {}}, file);
        screen->LoadPictureFile(file);
        break;
      }
      case Change::Hook:
        screen->OnBeforeNewFrame = [](TCustomMorvelscreen&, Bitmap& fresh, Bitmap&) {
          FillRect(fresh, fresh.Bounds(), clWhite);
        };
        break;
    }
    screen->SetProgress(60);
    if (change == Change::Hook) {
      EXPECT_TRUE(SamePixels(screen->Picture(), newPic)) << "the hook drew on Picture";
      screen->OnBeforeNewFrame = nullptr;
      screen->StopTransition();
      screen->SetManual(false);
      continue;
    }
    EXPECT_EQ(screen->Picture().GetSize(), other.GetSize());
    screen->SetProgress(100);
    EXPECT_TRUE(SamePixels(screen->DisplayBitmap(), newPic));
    screen->SetManual(false);
  }
}

// Without a hook between the old picture and the new one, the rectangle and mask
// styles compose each frame in one pass; a hook that draws nothing forces the
// plain order (old picture, effect step, finish). Both give the same frames.
TEST_F(ScreenTest, ComposedFramesEqualTheFramesDrawnInOrder) {
  for (const auto& [w, h] : {std::pair{20, 10}, std::pair{9, 17}, std::pair{3, 3}}) {
    const Bitmap oldPic = Gradient(w, h, 1);
    const Bitmap newPic = Gradient(w, h, 2);
    for (TShowStyle style = 1; style <= kLastStyle; ++style) {
      const StyleFamily family = FamilyOf(style);
      if (family != StyleFamily::Rectangle && family != StyleFamily::Mask && family != StyleFamily::Pixel) continue;
      for (uint8_t p : {0, 1, 13, 50, 77, 99, 100}) {
        auto frame = [&](bool hooked) {
          ShowAtOnce(oldPic);
          screen->SetManual(true);
          screen->Style = style;
          screen->SetStep(4);
          if (hooked) screen->OnBeforeNewFrame = [](TCustomMorvelscreen&, Bitmap&, Bitmap&) {};
          RandSeed(5);
          screen->SetPicture(&newPic);
          screen->StartTransition();
          screen->SetProgress(p);
          Bitmap shown = screen->DisplayBitmap().Clone();
          screen->OnBeforeNewFrame = nullptr;
          screen->StopTransition();
          screen->SetManual(false);
          return shown;
        };
        const Bitmap composed = frame(false);
        ASSERT_TRUE(SamePixels(composed, frame(true))) << w << "x" << h << " style " << style << " at " << int{p};
      }
    }
  }
}

// One frame at progress 50 for a style of each group, compared with the old
// picture plus the effect step and the finish of that group done by hand.
TEST_F(ScreenTest, FrameFinishFollowsTheStyleGroup) {
  const Bitmap oldPic = Gradient(20, 10, 1);
  const Bitmap newPic = Solid(20, 10, clWhite);
  for (TShowStyle style : {1, 22, 60, 100, 120, 125, 140, kLastStyle + 1}) {
    SCOPED_TRACE(style);
    ShowAtOnce(oldPic);
    screen->SetManual(true);
    screen->Style = style;
    screen->SetStep(4);
    screen->SetPicture(&newPic);
    screen->StartTransition();
    std::vector<std::string> order;
    screen->OnBeforeNewFrame = [&](TCustomMorvelscreen&, Bitmap&, Bitmap& d) {
      order.push_back(SamePixels(d, oldPic) ? "before:old" : "before:?");
    };
    screen->OnAfterNewFrame = [&](TCustomMorvelscreen&, Bitmap&, Bitmap&) {
      order.push_back(window->HasInvalidArea() ? "after:invalid" : "after:clean");
    };
    window->ClearRecords();
    RandSeed(77);  // the ragged and speckled masks draw random numbers
    screen->SetProgress(50);

    Bitmap want = oldPic.Clone();
    RandSeed(77);
    const StyleFamily family = FamilyOf(style);
    if (family == StyleFamily::Procedure) {
      EffectTable[style - 1].Proc(want, newPic, newPic.Bounds(), 4, 50);
    } else if (family != StyleFamily::None) {
      EffectStepResult r = RendererEffectStep(style, want, newPic, 4, 50, [](const Rect&) {});
      if (family == StyleFamily::Rectangle) StretchCopy(want, r.D, newPic, r.S);
      if (family == StyleFamily::Mask && r.clip) DrawBitmapClipped(want, 0, 0, newPic, *r.clip);
      if (family == StyleFamily::Mask && !r.clip) DrawBitmap(want, 0, 0, newPic);
    }
    EXPECT_TRUE(SamePixels(screen->DisplayBitmap(), want));
    if (family == StyleFamily::None) {
      EXPECT_EQ(order, (std::vector<std::string>{"before:old"}));
      EXPECT_TRUE(window->Invalidations().empty());
    } else {
      ASSERT_EQ(order.size(), 2u);
      EXPECT_EQ(order[0], "before:old");
      EXPECT_EQ(order[1], "after:invalid");
      // The stepped styles repaint at once; the procedure styles leave it to the loop.
      EXPECT_EQ(window->Paints().empty(), family == StyleFamily::Procedure);
    }
    screen->OnBeforeNewFrame = nullptr;
    screen->OnAfterNewFrame = nullptr;
    screen->StopTransition();
    screen->SetManual(false);
  }
}

TEST_F(ScreenTest, CustomDrawSeesBothBitmapsAtEveryFrame) {
  Bitmap oldPic = Solid(20, 10, clBlack);
  ShowAtOnce(oldPic);
  Bitmap pic = Solid(20, 10, clWhite);
  std::vector<int> seen;
  screen->OnCustomDraw = [&](TCustomMorvelscreen& s, Bitmap& picture, Bitmap& display) {
    EXPECT_TRUE(SamePixels(picture, pic));
    EXPECT_TRUE(SamePixels(display, oldPic));
    seen.push_back(s.Progress());
  };
  screen->SetThreaded(false);
  screen->Style = 0;
  screen->SetStep(25);
  screen->SetPicture(&pic);
  screen->StartTransition();
  EXPECT_EQ(seen, (std::vector<int>{0, 25, 50, 75, 100}));
  EXPECT_EQ(completes, 1);
}

TEST_F(ScreenTest, PaintComposesColourBackgroundAndPicture) {
  Bitmap pic = Gradient(20, 10, 4);
  ShowAtOnce(pic);
  Bitmap bg = Solid(30, 20, MakeColor(9, 9, 9));  // centred: (5, 5) to (35, 25)
  screen->SetBgPicture(&bg);
  screen->SetBgMode(bmCentered);
  window->Update();
  EXPECT_EQ(window->Canvas().Pixel(4, 4), kBack);
  EXPECT_EQ(window->Canvas().Pixel(5, 5), MakeColor(9, 9, 9));
  EXPECT_EQ(window->Canvas().Pixel(17, 12), pic.Pixel(7, 2));  // the picture covers the background

  screen->SetStretch(true);
  window->Update();
  EXPECT_EQ(window->Canvas().Pixel(0, 0), pic.Pixel(0, 0));
  EXPECT_EQ(window->Canvas().Pixel(39, 29), pic.Pixel(19, 9));

  screen->SetStretchFine(true);  // 20 x 10 fitted into 40 x 30: 40 x 20 at (0, 5)
  window->Update();
  EXPECT_EQ(window->Canvas().Pixel(0, 2), kBack);
  EXPECT_EQ(window->Canvas().Pixel(0, 5), pic.Pixel(0, 0));
  EXPECT_EQ(window->Canvas().Pixel(39, 24), pic.Pixel(19, 9));

  screen->SetStretch(false);
  screen->TransparentMode = true;
  screen->TransparentColor = kBack;
  FillRect(window->Canvas(), window->ClientRect(), clWhite);
  window->Invalidate();
  window->Update();
  EXPECT_EQ(window->Canvas().Pixel(0, 0), clWhite) << "the transparent colour leaves the window's pixels";
  EXPECT_EQ(window->Canvas().Pixel(12, 11), pic.Pixel(2, 1));
}

TEST_F(ScreenTest, FrameRectanglesMapToTheParentWindow) {
  window->SetClientSize(50, 40);
  screen->SetAlign(ui::alNone);
  screen->SetBounds(5, 7, 40, 30);
  Bitmap pic = Solid(20, 10, clWhite);
  struct Case {
    bool stretch, fine;
    Rect want;
  } cases[] = {
      {false, false, {15, 17, 35, 27}},  // centred picture, shifted by the control's place
      {true, false, {5, 7, 45, 37}},     // the whole control
      {true, true, {5, 12, 45, 32}},     // the fitted area 40 x 20 at (0, 5)
  };
  for (const Case& c : cases) {
    screen->SetStretch(c.stretch);
    screen->SetStretchFine(c.fine);
    screen->SetManual(true);
    screen->Style = 2;
    screen->SetPicture(&pic);
    screen->StartTransition();
    window->ClearRecords();
    screen->SetProgress(100);
    ASSERT_FALSE(window->Invalidations().empty());
    EXPECT_EQ(window->Invalidations().back(), c.want) << c.stretch << c.fine;
    screen->StopTransition();
    screen->SetManual(false);
  }
}

TEST_F(ScreenTest, FailureInTheCallersThreadEndsTheTransition) {
  Bitmap pic = Solid(20, 10, clWhite);
  screen->SetThreaded(false);
  screen->Style = 5;
  screen->OnProgress = [](TCustomMorvelscreen& s) {
    if (s.Progress() >= 40) throw std::runtime_error("frame failed");
  };
  screen->SetPicture(&pic);
  EXPECT_THROW(screen->StartTransition(), std::runtime_error);
  EXPECT_FALSE(screen->Busy());
  EXPECT_FALSE(screen->HasTransitionBitmaps());
}

TEST_F(ScreenTest, FailedFrameOnTheThreadIsDropped) {
  Bitmap pic = Solid(20, 10, clWhite);
  screen->Style = 5;
  screen->SetStep(20);
  bool thrown = false;
  screen->OnProgress = [&](TCustomMorvelscreen& s) {
    frames.push_back(s.Progress());
    if (s.Progress() == 40 && !thrown) {
      thrown = true;
      throw std::runtime_error("frame failed");
    }
  };
  screen->SetPicture(&pic);
  screen->StartTransition();
  ASSERT_TRUE(app.RunUntil([&] { return !screen->Busy(); }));
  EXPECT_EQ(frames, (std::vector<int>{20, 40, 60, 80, 100}));
  EXPECT_EQ(completes, 1);
}

TEST_F(ScreenTest, LoadPictureFileNeverRaises) {
  Bitmap pic = Gradient(20, 10, 6);
  screen->SetPicture(&pic);
  screen->LoadPictureFile("/nonexistent/folder/picture.png");
  screen->LoadPictureFile("");
  EXPECT_TRUE(SamePixels(screen->Picture(), pic)) << "a failed load leaves the picture as it was";

  int changes = 0;
  screen->OnChange = [&](TCustomMorvelscreen&) { ++changes; };
  screen->FitMode = 0;
  screen->LoadPictureFile(std::string(MORVEL_SOURCE_DIR) + "/sample/checkers.jpg");
  EXPECT_GT(changes, 0);
  // Prepared for the 40 x 30 control: fitted inside it.
  EXPECT_FALSE(screen->Picture().Empty());
  EXPECT_LE(screen->Picture().Width(), 40 + 3);
  EXPECT_LE(screen->Picture().Height(), 30 + 3);
}

TEST_F(ScreenTest, AutoSizeFollowsThePicture) {
  screen->SetAlign(ui::alNone);
  screen->SetAutoSize(true);
  Bitmap pic = Solid(17, 9, clWhite);
  screen->SetPicture(&pic);
  EXPECT_EQ(screen->Width(), 17);
  EXPECT_EQ(screen->Height(), 9);
  screen->SetAlign(ui::alClient);  // an aligned control keeps its place
  Bitmap other = Solid(5, 5, clWhite);
  screen->SetPicture(&other);
  EXPECT_EQ(screen->Width(), 40);
}

TEST_F(ScreenTest, MouseEnterAndLeaveReachTheEvents) {
  std::vector<std::string> seen;
  screen->SetAlign(ui::alNone);
  screen->SetBounds(10, 10, 10, 10);
  screen->OnMouseEnter = [&](TCustomMorvelscreen&) { seen.push_back("enter"); };
  screen->OnMouseLeave = [&](TCustomMorvelscreen&) { seen.push_back("leave"); };
  app.Inject({window.get(), ui::WM_MOUSEMOVE, 0, 0, {1, 1}});
  app.Inject({window.get(), ui::WM_MOUSEMOVE, 0, 0, {12, 12}});
  app.Inject({window.get(), ui::WM_MOUSEMOVE, 0, 0, {15, 15}});
  app.Inject({window.get(), ui::WM_MOUSEMOVE, 0, 0, {30, 15}});
  app.ProcessPending();
  EXPECT_EQ(seen, (std::vector<std::string>{"enter", "leave"}));
}

}  // namespace
}  // namespace morvel
