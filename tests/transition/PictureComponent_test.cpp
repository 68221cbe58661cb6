// Loading pictures through the component: what a missing, unknown or damaged
// file leaves in Picture, and a large JPEG that arrives prepared at the size its
// full dimensions give, and a picture decoded ahead on a worker thread.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/image/Encode.h"
#include "transition/ScreenFixture.h"

namespace morvel::testing {
namespace {

namespace fs = std::filesystem;

constexpr Color kRed = MakeColor(255, 0, 0);
constexpr Color kGreen = MakeColor(0, 255, 0);

class PictureComponentTest : public ScreenTest {
 protected:
  PictureComponentTest() {
    dir_ = fs::path(::testing::TempDir()) / ("picturecomponent-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  ~PictureComponentTest() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(PictureComponentTest, MissingJpegPreparesThePreviousPictureAgainWithTheNewCaption) {
  EncodeJpeg(Solid(20, 10, kRed), Path("red.jpg"), 95);
  screen->LoadPictureFile(Path("red.jpg"));
  ASSERT_EQ(screen->Picture().GetSize(), (Size{20, 10}));

  screen->CaptionText = "Ag";
  screen->CaptionFont.name = "DejaVu Sans";
  screen->CaptionFont.size = 8;
  screen->CaptionFont.color = kGreen;
  screen->CaptionPosition = 4;
  screen->LoadPictureFile(Path("missing.jpg"));

  // The same red picture, now centred on the control with the caption at the top.
  const Bitmap& pic = screen->Picture();
  ASSERT_EQ(pic.GetSize(), (Size{40, 30}));
  // Content at (10, 10)..(30, 20); the caption covers its middle columns.
  EXPECT_NEAR(ColorR(pic.Pixel(10, 19)), 255, 4);
  EXPECT_EQ(pic.Pixel(9, 19), kBack);
  EXPECT_EQ(pic.Pixel(1, 28), kBack);
  bool captionDrawn = false;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) captionDrawn = captionDrawn || ColorG(pic.Pixel(x, y)) > 100;
  EXPECT_TRUE(captionDrawn);
}

// A picture so wide that fitting it rounds its height to nothing: preparation
// comes to nothing, and the picture stays as it was loaded.
TEST_F(PictureComponentTest, APictureFittedToNothingStaysAsLoaded) {
  Bitmap strip = Gradient(400, 2, 3);
  EncodePng(DecodedImage{strip.Clone(), {}}, Path("strip.png"));
  screen->LoadPictureFile(Path("strip.png"));
  EXPECT_TRUE(SamePixels(screen->Picture(), strip));
}

TEST_F(PictureComponentTest, UnknownExtensionAndDamagedFileLeavePictureUnchanged) {
  Bitmap pic = Gradient(24, 18, 7);
  EncodePng(DecodedImage{pic.Clone(), {}}, Path("good.png"));
  screen->CaptionText = "x";
  screen->CaptionPosition = 3;
  screen->LoadPictureFile(Path("good.png"));
  const Bitmap before = screen->Picture().Clone();
  ASSERT_EQ(before.GetSize(), (Size{40, 30}));  // captioned, so composed

  fs::copy_file(Path("good.png"), Path("good.xyz"));
  std::vector<char> bytes(fs::file_size(Path("good.png")) / 2);
  std::ifstream(Path("good.png"), std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::ofstream(Path("damaged.png"), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  screen->CaptionText = "a different caption";
  for (const char* name : {"good.xyz", "damaged.png", "missing.png"}) {
    screen->LoadPictureFile(Path(name));
    EXPECT_TRUE(SamePixels(screen->Picture(), before)) << name;  // not prepared again either
  }
}

TEST_F(PictureComponentTest, LargeJpegIsPreparedAtTheSizeOfItsFullDimensions) {
  // 1999 x 1001 on 40 x 30: the width limits, 40 x Trunc(1001 / 49.975) = 40 x 20.
  // Decoded at 1/8 it would be 250 x 126.
  EncodeJpeg(Solid(1999, 1001, kRed), Path("big.jpg"), 80);
  screen->LoadPictureFile(Path("big.jpg"));
  EXPECT_EQ(screen->Picture().GetSize(), (Size{40, 20}));
  EXPECT_NEAR(ColorR(screen->Picture().Pixel(20, 10)), 255, 4);
}

// A picture decoded ahead (PrefetchPictureFile) must come out exactly as a
// plain load of the same file would, and a decode ahead of another file, or
// of a file that is missing or damaged, must change nothing of what the plain
// load does.
TEST_F(PictureComponentTest, PictureDecodedAheadIsPreparedAsAPlainLoad) {
  EncodeJpeg(Gradient(400, 300, 3), Path("big.jpg"), 90);
  EncodePng(DecodedImage{Gradient(24, 18, 9), {}}, Path("small.png"));
  EncodeJpeg(Solid(20, 10, kGreen), Path("first.jpg"), 95);
  std::ofstream(Path("damaged.jpg"), std::ios::binary) << "\xff\xd8\xff\xe0 not a picture";
  screen->CaptionText = "Ag";
  screen->CaptionFont.name = "DejaVu Sans";
  screen->CaptionFont.size = 8;
  screen->CaptionPosition = 3;

  struct Case {
    const char* ahead;
    const char* loaded;
  };
  for (const Case& c : {Case{"big.jpg", "big.jpg"}, Case{"small.png", "small.png"}, Case{"small.png", "big.jpg"},
                        Case{"missing.jpg", "missing.jpg"}, Case{"damaged.jpg", "damaged.jpg"},
                        Case{"big.jpg", "missing.jpg"}}) {
    screen->LoadPictureFile(Path("first.jpg"));
    screen->LoadPictureFile(Path(c.loaded));
    const Bitmap plain = screen->Picture().Clone();

    screen->LoadPictureFile(Path("first.jpg"));
    screen->PrefetchPictureFile(Path(c.ahead));
    screen->LoadPictureFile(Path(c.loaded));
    EXPECT_TRUE(SamePixels(screen->Picture(), plain)) << c.ahead << " ahead, " << c.loaded << " loaded";
  }
}

// The first picture's decode ahead also makes the first transition's bitmaps,
// and the paint buffer, which the first paint takes. They arrive cleared: the
// transition draws the same frames as after a plain load, whether it takes
// them or (a caption made the picture the control's size) not, and whether the
// control painted while the picture decoded (the first tick's paint, in the
// saver) or not at all before the first transition.
TEST_F(PictureComponentTest, FirstTransitionAfterADecodeAheadDrawsAsAfterAPlainLoad) {
  EncodeJpeg(Gradient(400, 200, 3), Path("wide.jpg"), 90);
  for (const char* caption : {"", "Ag"}) {
    std::vector<Bitmap> plain;
    for (const bool ahead : {false, true}) {
      for (const bool paintedFirst : {false, true}) {
        std::unique_ptr<ui::HeadlessWindow> w = NewWindow();
        TMorvelscreen s(w.get(), &app);
        SetUpAsDriver(s);
        s.CaptionText = caption;
        s.CaptionFont.name = "DejaVu Sans";
        s.CaptionFont.size = 8;
        s.CaptionPosition = 3;
        if (ahead) s.PrefetchPictureFile(Path("wide.jpg"));
        if (paintedFirst) {
          s.Invalidate();
          w->Update();
        }
        s.LoadPictureFile(Path("wide.jpg"));
        s.SetManual(true);
        s.Style = 5;
        s.StartTransition();
        std::vector<Bitmap> shots;
        for (uint8_t p : {30, 70, 100}) {
          s.SetProgress(p);
          w->Update();
          shots.push_back(Bitmap(40, 30));
          StretchCopy(shots.back(), shots.back().Bounds(), w->Canvas(), Rect{0, 0, 40, 30});
        }
        if (!ahead && !paintedFirst) {
          plain = std::move(shots);
          continue;
        }
        ASSERT_EQ(shots.size(), plain.size());
        for (size_t i = 0; i < shots.size(); ++i)
          EXPECT_TRUE(SamePixels(shots[i], plain[i]))
              << "caption '" << caption << "', ahead " << ahead << ", painted first " << paintedFirst << ", frame " << i;
      }
    }
  }
}

// A decode started before any component exists (DecodeAhead, the first
// picture of a show) is taken over by the first prefetch of the same file at
// the same size, colour and fit mode, whose message it then delivers, also
// when it ended before it was taken. Any other prefetch decodes for itself and
// leaves it. Either way the picture comes out as from a plain load.
TEST_F(PictureComponentTest, DecodeAheadIsTakenOnlyByThePrefetchItWasStartedFor) {
  EncodeJpeg(Gradient(400, 300, 3), Path("big.jpg"), 90);
  EncodeJpeg(Gradient(300, 400, 5), Path("other.jpg"), 90);
  constexpr Color kOtherBack = MakeColor(9, 9, 9);
  // A new 40 x 30 component, as the driver sets it up, that prefetches and
  // loads big.jpg; true in `pending` while a decode ahead is left after its
  // prefetch.
  const auto load = [&](bool& pending) {
    std::unique_ptr<ui::HeadlessWindow> w = NewWindow();
    TMorvelscreen s(w.get(), &app);
    SetUpAsDriver(s);
    bool told = false;
    s.PrefetchPictureFile(Path("big.jpg"), [&told] { told = true; });
    pending = TCustomMorvelscreen::DecodeAheadPending();
    // The decode is no worker of the application's: wait in real time.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!told && std::chrono::steady_clock::now() < guard) {
      app.ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(told) << "the decode's message never came";
    s.LoadPictureFile(Path("big.jpg"));
    return s.Picture().Clone();
  };
  bool pending = false;
  const Bitmap plain = load(pending);
  ASSERT_FALSE(pending);
  ASSERT_EQ(plain.GetSize(), (Size{40, 30}));

  struct Case {
    const char* file;
    Size client;
    Color color;
    uint8_t fitMode;
    bool endedFirst;
    bool taken;
  };
  for (const Case& c : {Case{"big.jpg", {40, 30}, kBack, 0, false, true},
                        Case{"big.jpg", {40, 30}, kBack, 0, true, true},
                        Case{"other.jpg", {40, 30}, kBack, 0, false, false},
                        Case{"big.jpg", {41, 30}, kBack, 0, false, false},
                        Case{"big.jpg", {40, 29}, kBack, 0, false, false},
                        Case{"big.jpg", {40, 30}, kOtherBack, 0, false, false},
                        Case{"big.jpg", {40, 30}, kBack, 1, false, false}}) {
    SCOPED_TRACE(::testing::Message() << c.file << " " << c.client.width << "x" << c.client.height << " colour "
                                      << c.color << " fit " << int(c.fitMode) << " ended first " << c.endedFirst);
    TCustomMorvelscreen::DecodeAhead(Path(c.file), c.client, c.color, c.fitMode);
    ASSERT_TRUE(TCustomMorvelscreen::DecodeAheadPending());
    // Long enough, nearly always, for the decode to end before it is taken.
    if (c.endedFirst) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(SamePixels(load(pending), plain));
    EXPECT_EQ(pending, !c.taken);
    TCustomMorvelscreen::DropDecodeAhead();
    EXPECT_FALSE(TCustomMorvelscreen::DecodeAheadPending());
  }
}

}  // namespace
}  // namespace morvel::testing
