// The two preview windows on the headless backend: placement inside the
// preview parent (or as an ordinary window without one), the still picture and
// its fallback to the saver's name, the live slideshow over the whole area, and
// what the parent's new size and its end do.
#include "windows/PreviewFormP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "core/SaverState.h"
#include "music/Music.h"
#include "platform/audio/headless/HeadlessSongOutput.h"
#include "platform/gfx/Draw.h"
#include "platform/image/Encode.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/headless/HeadlessApplication.h"
#include "platform/ui/headless/HeadlessWindow.h"
#include "transition/Morvelscreen.h"
#include "windows/CommercePreviewFormP.h"

namespace morvel {
namespace {

using testing::TempFolder;
using namespace ui;

constexpr NativeWindow kArea = 0x3a00007;
constexpr Color kRed = 0x0000FF;
constexpr Color kGreen = 0x00FF00;
constexpr Color kBlue = 0xFF0000;

class PreviewTest : public ::testing::Test {
 protected:
  PreviewTest() {
    ResetState();
    ResetMusic();
    audio::ClearHeadlessJournal();
    SaverState& st = State();
    st.SaverMode = kModePreview;
    st.ProgramFolder = folder_.Path();
    st.SaverName = "Sunset Beach";
    st.Setting.PictureList.clear();
    std::filesystem::create_directories(folder_ / "sample");
  }
  ~PreviewTest() override {
    live_.reset();
    still_.reset();
    ResetMusic();
    ResetState();
  }

  // A picture of w x h pixels: its left half `left`, its right half `right`.
  std::string Picture(const std::string& name, int32_t w, int32_t h, Color left, Color right) {
    Bitmap b(w, h);
    FillRect(b, {0, 0, w / 2, h}, left);
    FillRect(b, {w / 2, 0, w, h}, right);
    std::string path = folder_ / ("sample/" + name);
    EncodeBmp(b, path);
    return path;
  }
  void InArea(int32_t w, int32_t h) {
    app_.AddForeignWindow(kArea, {100, 100, 100 + w, 100 + h});
    State().PreviewParent = kArea;
  }
  HeadlessWindow& Win(ui::Window& w) { return static_cast<HeadlessWindow&>(w); }
  bool PlayedMusic() const {
    const auto& j = audio::HeadlessJournal();
    return std::any_of(j.begin(), j.end(), [](const std::string& e) { return e.rfind("play ", 0) == 0; });
  }

  TempFolder folder_;
  HeadlessApplication app_;
  std::unique_ptr<TPreviewForm> live_;
  std::unique_ptr<TCommercePreviewForm> still_;
};

TEST_F(PreviewTest, WithoutAPreviewParentBothKeepTheirDesignedSize) {
  // "/p abc" reads the parent as 0: ordinary top-level windows.
  live_ = std::make_unique<TPreviewForm>(app_);
  still_ = std::make_unique<TCommercePreviewForm>(app_);
  EXPECT_EQ(live_->Window().ForeignParent(), 0u);
  EXPECT_EQ(live_->Window().ClientRect(), (Rect{0, 0, 517, 392}));
  EXPECT_EQ(Win(live_->Window()).Border(), BorderStyle::Sizeable);
  EXPECT_EQ(still_->Window().ForeignParent(), 0u);
  EXPECT_EQ(still_->Window().ClientRect(), (Rect{0, 0, 696, 480}));
}

TEST_F(PreviewTest, TheStillPictureFillsASmallAreaFromFourFour) {
  InArea(152, 112);
  State().Setting.Build_StaticImage = Picture("still.bmp", 40, 20, kRed, kBlue);
  still_ = std::make_unique<TCommercePreviewForm>(app_);
  HeadlessWindow& w = Win(still_->Window());
  EXPECT_EQ(w.ForeignParent(), kArea);
  // The window covers the area with 10 pixels to spare; a child has no frame.
  EXPECT_EQ(w.BoundsRect(), (Rect{0, 0, 162, 122}));
  still_->Show();
  app_.ProcessPending();
  const Bitmap& c = w.Canvas();
  EXPECT_EQ(c.Pixel(3, 3), clBlack);
  EXPECT_EQ(c.Pixel(4, 3), clBlack);
  EXPECT_EQ(c.Pixel(4, 4), kRed);
  // The 152 x 112 box from 4, 4 holds the whole picture stretched: the left
  // half red, the right half blue, up to the area's far corner.
  EXPECT_EQ(c.Pixel(79, 60), kRed);
  EXPECT_EQ(c.Pixel(81, 60), kBlue);
  EXPECT_EQ(c.Pixel(151, 111), kBlue);
  EXPECT_EQ(c.Pixel(155, 115), kBlue);
  EXPECT_EQ(c.Pixel(156, 116), clBlack);
  EXPECT_FALSE(still_->Label1->Visible());
}

TEST_F(PreviewTest, AnUnreadableStillPictureShowsTheSaverName) {
  InArea(152, 112);
  State().Setting.Build_StaticImage = folder_.Write("sample/still.png", "not a picture");
  still_ = std::make_unique<TCommercePreviewForm>(app_);
  still_->Show();
  app_.ProcessPending();
  ASSERT_TRUE(still_->Label1->Visible());
  EXPECT_EQ(still_->Label1->Caption(), "Sunset Beach");
  const Rect label = still_->Label1->BoundsRect();
  EXPECT_EQ(label.left, 8);
  EXPECT_EQ(label.top, 8);
  EXPECT_TRUE(still_->Image1->Picture.Empty());
  // White bold text on black inside the label, black outside it.
  const Bitmap& c = still_->Window().Canvas();
  int white = 0;
  for (int32_t y = label.top; y < label.bottom; ++y) {
    for (int32_t x = label.left; x < label.right; ++x) white += c.Pixel(x, y) == clWhite;
  }
  EXPECT_GT(white, 20);
  EXPECT_EQ(c.Pixel(label.right + 2, label.top), clBlack);
  EXPECT_EQ(c.Pixel(label.left, label.bottom + 2), clBlack);
}

TEST_F(PreviewTest, TheLiveSlideshowCoversTheWholeAreaAndChangesPicturesWithoutMusic) {
  InArea(152, 112);
  TSaverSetting& s = State().Setting;
  // Two pictures of the window's shape, smaller than it; stretched, each covers it.
  Picture("a.bmp", 81, 61, kRed, kRed);
  Picture("b.bmp", 81, 61, kGreen, kGreen);
  s.PictureList = {"a.bmp", "b.bmp"};
  s.ImageSequence = 0;
  s.ImageSize = 2;
  s.ImageInterval = 1;
  s.useeffects = ParseEffectList("1,");
  // Captions and music are asked for; the preview shows and plays neither.
  s.Position = 3;
  s.PlayMusic = true;
  folder_.Write("sample/song.wav", "ms=2000");
  s.MusicList = {"song.wav"};

  live_ = std::make_unique<TPreviewForm>(app_);
  app_.SetMainWindow(&live_->Window());
  live_->Show();
  HeadlessWindow& w = Win(live_->Window());
  EXPECT_EQ(w.BoundsRect(), (Rect{0, 0, 162, 122}));
  ASSERT_NE(live_->Driver, nullptr);
  TMorvelscreen* viewer = live_->Driver->Viewer;
  EXPECT_EQ(viewer->BoundsRect(), w.ClientRect());
  EXPECT_TRUE(viewer->GrowToClient);

  auto covered = [&](Color c) {
    const Bitmap& canvas = w.Canvas();
    return !viewer->Busy() && canvas.Pixel(1, 1) == c && canvas.Pixel(150, 110) == c && canvas.Pixel(76, 56) == c;
  };
  ASSERT_TRUE(app_.RunUntil([&] { return covered(kRed); }, 10000));
  ASSERT_TRUE(app_.RunUntil([&] { return covered(kGreen); }, 10000));
  ASSERT_TRUE(app_.RunUntil([&] { return covered(kRed); }, 10000));
  EXPECT_TRUE(viewer->CaptionText.empty());
  EXPECT_FALSE(PlayedMusic());
}

TEST_F(PreviewTest, ThePreviewFollowsItsAreaAndEndsTheProgramWithIt) {
  InArea(152, 112);
  Picture("a.bmp", 81, 61, kRed, kRed);
  State().Setting.PictureList = {"a.bmp"};
  live_ = std::make_unique<TPreviewForm>(app_);
  app_.SetMainWindow(&live_->Window());
  live_->Show();
  app_.ProcessPending();

  app_.SetForeignWindowBounds(kArea, {100, 100, 420, 340});
  app_.ProcessPending();
  EXPECT_EQ(live_->Window().BoundsRect(), (Rect{0, 0, 330, 250}));
  EXPECT_EQ(live_->Driver->Viewer->BoundsRect(), (Rect{0, 0, 330, 250}));

  app_.DestroyForeignWindow(kArea);
  app_.Run();
  EXPECT_TRUE(app_.Terminated());
  EXPECT_FALSE(live_->Window().Visible());
  EXPECT_FALSE(live_->Driver->IntervalTimer->Enabled());
  EXPECT_FALSE(live_->Driver->Viewer->Busy());
}

}  // namespace
}  // namespace morvel
