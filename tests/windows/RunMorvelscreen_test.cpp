// The slideshow driver on the headless backend: a real component in a real
// window, real picture files, the driven clock and a seeded generator.
#include "windows/RunMorvelscreen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/MediaLists.h"
#include "core/SaverState.h"
#include "music/Music.h"
#include "platform/gfx/Bitmap.h"
#include "platform/image/Encode.h"
#include "platform/sys/EnvGuard.h"
#include "platform/sys/Random.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/headless/HeadlessApplication.h"
#include "platform/ui/headless/HeadlessWindow.h"
#include "transition/Morvelscreen.h"

namespace morvel {
namespace {

using testing::EnvGuard;
using testing::TempFolder;

constexpr int32_t kW = 32;
constexpr int32_t kH = 24;

Bitmap SolidBitmap(int32_t w, int32_t h, Color c) {
  Bitmap b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.SetPixel(x, y, c);
  return b;
}

// JPEG keeps solid colours only approximately.
bool Near(Color a, Color b) {
  auto d = [](int x, int y) { return std::abs(x - y) <= 8; };
  return d(ColorR(a), ColorR(b)) && d(ColorG(a), ColorG(b)) && d(ColorB(a), ColorB(b));
}

std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0) found.push_back(name);
  }
  return found;
}

class DriverTest : public ::testing::Test {
 protected:
  // What the driver did at each tick of its timer, right after the tick.
  struct Tick {
    uint32_t at;
    int32_t index;
    std::string file;
    int32_t style;
    uint32_t interval;  // the display time that follows this picture's transition
  };
  // What the window showed when a transition completed.
  struct Shown {
    uint32_t at;
    Color centre;
  };

  void SetUp() override {
    ResetState();
    SaverState& st = State();
    st.ProgramFolder = folder_.Path();
    st.InstallFolder = folder_.Path() + "install/";
    st.Setting.UnscrambleBase = folder_.Path() + "tempimagefile";
    std::filesystem::create_directories(folder_.Path() + "sample");
    window_ = app_.CreateWindow();
    window_->SetClientSize(kW, kH);
    window_->Show();
    RandSeed(20240611);
  }

  void TearDown() override {
    if (driver_) {
      if (driver_->IntervalTimer) driver_->IntervalTimer->SetEnabled(false);
      if (driver_->Viewer) driver_->Viewer->StopTransition();
    }
    driver_.reset();
    window_.reset();
    ResetState();
  }

  TSaverSetting& Set() { return State().Setting; }
  void Ini(const std::string& text) { State().BuiltInSettings.LoadFromText(text); }
  uint32_t Now() { return app_.DrivenClock().TickCount(); }

  // A picture file in the sample folder, one solid colour throughout.
  std::string WritePicture(const std::string& name, Color c, int32_t w = kW, int32_t h = kH) {
    std::string path = folder_.Path() + "sample/" + name;
    Bitmap b = SolidBitmap(w, h, c);
    if (name.ends_with(".jpg")) {
      EncodeJpeg(b, path, 95);
    } else {
      EncodeBmp(b, path);
    }
    colours_[name] = c;
    return path;
  }
  void AddPicture(const std::string& name, Color c) {
    WritePicture(name, c);
    Set().PictureList.push_back(name);
  }
  Color ColourOf(const std::string& entryOrPath) { return colours_.at(std::filesystem::path(entryOrPath).filename().string()); }

  // Unless asked for, the first tick keeps to its 100 ms of the driven clock
  // instead of coming when the decode ahead, on a real thread, ends.
  TRunMorvelscreen& Start(bool preview = false, bool tickWhenDecoded = false) {
    created_ = Now();
    driver_ = std::make_unique<TRunMorvelscreen>(*window_, preview);
    TRunMorvelscreen& d = *driver_;
    d.FirstTickWhenDecoded = tickWhenDecoded;
    if (d.IntervalTimer) {
      auto inner = d.IntervalTimer->OnTimer;
      d.IntervalTimer->OnTimer = [this, inner, &d] {
        inner();
        ticks_.push_back({Now(), d.CurrentIndex, d.CurrentFile, d.Viewer->Style, d.IntervalTimer->Interval()});
      };
    }
    auto complete = d.Viewer->OnComplete;
    d.Viewer->OnComplete = [this, complete](TCustomMorvelscreen& sender) {
      window_->Invalidate();
      window_->Update();
      shown_.push_back({Now(), window_->Canvas().Pixel(kW / 2, kH / 2)});
      complete(sender);
    };
    return d;
  }

  // When the tick that took "good.bmp" came.
  uint32_t GoodTickAt() const {
    for (const Tick& t : ticks_)
      if (t.file.ends_with("good.bmp")) return t.at;
    ADD_FAILURE() << "good.bmp was never taken";
    return 0;
  }
  // Runs until `count` transitions have completed.
  bool RunShown(size_t count, uint32_t maxTicks = 600000) {
    return app_.RunUntil([&] { return shown_.size() >= count; }, maxTicks);
  }
  // Runs until `count` ticks have happened.
  bool RunTicks(size_t count, uint32_t maxTicks = 600000) {
    return app_.RunUntil([&] { return ticks_.size() >= count; }, maxTicks);
  }
  // Moves the driven time on by ms, handling whatever falls due.
  void RunFor(uint32_t ms) {
    const uint32_t end = Now() + ms;
    app_.RunUntil([&] { return static_cast<int32_t>(Now() - end) >= 0; }, ms);
    if (static_cast<int32_t>(Now() - end) < 0) app_.DrivenClock().AdvanceTo(end);
    app_.ProcessPending();
  }

  TempFolder folder_;
  ui::HeadlessApplication app_;
  std::unique_ptr<ui::Window> window_;
  std::unique_ptr<TRunMorvelscreen> driver_;
  std::map<std::string, Color> colours_;
  std::vector<Tick> ticks_;
  std::vector<Shown> shown_;
  uint32_t created_ = 0;
};

constexpr Color kRed = MakeColor(220, 20, 20);
constexpr Color kGreen = MakeColor(20, 200, 40);
constexpr Color kBlue = MakeColor(30, 40, 220);
constexpr Color kYellow = MakeColor(230, 220, 30);

// --- helpers with rules of their own ---

TEST(DriverRules, BracketFreeNameAndDefaultCaption) {
  EXPECT_EQ(BracketFreeName("C:\\Pics\\a[1].jpg"), "a1.jpg");
  EXPECT_EQ(BracketFreeName("/x/[[b]].png"), "b.png");
  EXPECT_EQ(DefaultCaption("/x/holiday.photo.jpg"), "holiday.photo");
  // The name is cut where the extension text first occurs.
  EXPECT_EQ(DefaultCaption("/x/a.jpgx.jpg"), "a");
  EXPECT_EQ(DefaultCaption("/x/README"), "README");
}

TEST(DriverRules, DisplayTimes) {
  EXPECT_EQ(DisplayTimeMs(0), 0u);
  EXPECT_EQ(DisplayTimeMs(7), 7000u);
  EXPECT_EQ(DisplayTimeMs(-1), 3000u);
  EXPECT_EQ(DisplayTimeMs(-2147483648LL), 3000u);
  // Huge times stay on the timer's positive range instead of wrapping.
  EXPECT_EQ(DisplayTimeMs(2147483647LL), 0x7FFFFFFFu);
}

TEST(DriverRules, StyleDrawIsUniformOverTheMembersThatAreStyles) {
  RandSeed(5);
  EffectSet two;
  two.set(3);
  two.set(140);
  int threes = 0;
  for (int i = 0; i < 4000; ++i) {
    int32_t s = DrawStyle(two);
    ASSERT_TRUE(s == 3 || s == 140) << s;
    threes += s == 3;
  }
  EXPECT_GT(threes, 1800);
  EXPECT_LT(threes, 2200);

  EffectSet edges;
  edges.set(0);
  edges.set(kLastStyle + 1);
  EXPECT_EQ(DrawStyle(edges), 0);
  EXPECT_EQ(DrawStyle(EffectSet()), 0);
  EffectSet onlyLast;
  onlyLast.set(kLastStyle);
  EXPECT_EQ(DrawStyle(onlyLast), kLastStyle);
}

// --- creation and settings ---

TEST_F(DriverTest, CreationConfiguresTheComponentFromTheSettings) {
  Set().ImageSize = 2;
  Set().BackgroundColor = static_cast<int32_t>(MakeColor(1, 2, 3));
  Set().Position = 5;
  Set().X = 17;
  Set().Y = 19;
  Set().FontName = "DejaVu Sans";
  Set().FontSize = 14;
  Set().FontColor = static_cast<int32_t>(kYellow);
  Set().FontItalic = true;
  Set().FontStrikeout = true;
  Set().TransparentMode = true;
  Set().TransparentModeColor = static_cast<int32_t>(kGreen);
  Set().MediaPlayerMp3 = true;
  State().UseMediaPlayerForMp3 = false;

  TRunMorvelscreen& d = Start();
  TMorvelscreen& v = *d.Viewer;
  EXPECT_EQ(v.Parent(), window_.get());
  EXPECT_EQ(v.Align(), ui::alClient);
  EXPECT_EQ(v.BoundsRect(), (Rect{0, 0, kW, kH}));
  EXPECT_FALSE(v.AutoSize());
  EXPECT_EQ(v.BgMode(), bmNone);
  EXPECT_TRUE(v.Center());
  EXPECT_FALSE(v.Stretch());
  EXPECT_FALSE(v.StretchFine());
  EXPECT_EQ(v.FitMode, 2);
  EXPECT_EQ(v.Color(), MakeColor(1, 2, 3));
  EXPECT_EQ(v.CaptionPosition, 5);
  EXPECT_EQ(v.CaptionX, 17);
  EXPECT_EQ(v.CaptionY, 19);
  FontSpec want;
  want.name = "DejaVu Sans";
  want.size = 14;
  want.color = kYellow;
  want.italic = true;
  want.strikeOut = true;
  EXPECT_EQ(v.CaptionFont, want);
  EXPECT_TRUE(v.TransparentMode);
  EXPECT_EQ(v.TransparentColor, kGreen);
  EXPECT_TRUE(UseMediaPlayerForMp3());
  EXPECT_FALSE(v.GrowToClient);

  EXPECT_EQ(d.CurrentIndex, -1);
  EXPECT_TRUE(d.CurrentFile.empty());
  EXPECT_TRUE(d.FirstRound);
  ASSERT_TRUE(d.IntervalTimer);
  EXPECT_TRUE(d.IntervalTimer->Enabled());
  EXPECT_EQ(d.IntervalTimer->Interval(), 100u);
}

TEST_F(DriverTest, SpeedTable) {
  struct Case {
    int32_t speed;
    uint16_t step;
    uint16_t delay;
  };
  const Case cases[] = {{0, 4, 30}, {1, 10, 1}, {2, 6, 20}, {3, 4, 30}, {4, 2, 30}, {5, 1, 30}, {6, 4, 30}, {-1, 4, 30}};
  for (const Case& c : cases) {
    Set().EffectSpeed2 = c.speed;
    TRunMorvelscreen d(*window_, false);
    EXPECT_EQ(d.Viewer->Step(), c.step) << "EffectSpeed2 " << c.speed;
    EXPECT_EQ(d.Viewer->Delay.load(), c.delay) << "EffectSpeed2 " << c.speed;
  }
}

TEST_F(DriverTest, BackgroundPicture) {
  std::string tiles = WritePicture("tiles.bmp", kBlue, 5, 7);
  std::filesystem::create_directories(folder_.Path() + "sample");
  std::ofstream(folder_.Path() + "sample/broken.bmp") << "not a picture";
  struct Case {
    const char* entry;
    bool useColour;
    bool tiled;
    bool preview;
    uint8_t kind;
  };
  const Case cases[] = {
      {"tiles.bmp", false, true, false, 1},    // tiled
      {"tiles.bmp", false, false, false, 2},   // stretched
      {"tiles.bmp", true, true, false, 0},     // the plain colour is asked for
      {"tiles.bmp", false, true, true, 0},     // never in the preview
      {"missing.bmp", false, true, false, 0},  // does not resolve
      {"broken.bmp", false, true, false, 0},   // cannot be loaded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Set().Back_Image_Filename = c.entry;
    Set().Back_Mode_UseColor = c.useColour;
    Set().Back_Image_UseTiled = c.tiled;
    TRunMorvelscreen d(*window_, c.preview);
    EXPECT_EQ(d.Viewer->BackgroundKind, c.kind);
    if (c.kind != 0) {
      ASSERT_TRUE(d.Viewer->BackgroundPicture);
      EXPECT_EQ(d.Viewer->BackgroundPicture->GetSize(), (Size{5, 7}));
      EXPECT_EQ(d.Viewer->BackgroundPicture->Pixel(2, 3), kBlue);
      // The setting now holds the resolved path for the rest of the run.
      EXPECT_EQ(Set().Back_Image_Filename, tiles);
    }
    EXPECT_EQ(d.Viewer->GrowToClient, c.preview);
  }
}

// --- the order of the pictures ---

TEST_F(DriverTest, EmptyListShowsNothingNotEvenTheSplash) {
  WritePicture("splash.bmp", kYellow);
  Set().ShowSplash = true;
  Set().SplashImage = "splash.bmp";
  Set().BackgroundColor = static_cast<int32_t>(kBlue);
  TRunMorvelscreen& d = Start();
  RunFor(60000);

  ASSERT_EQ(ticks_.size(), 1u);
  EXPECT_TRUE(shown_.empty());
  EXPECT_FALSE(d.IntervalTimer->Enabled());
  EXPECT_FALSE(d.Viewer->Busy());
  EXPECT_TRUE(d.FirstRound);
  EXPECT_TRUE(d.Viewer->DisplayBitmap().Empty());
  window_->Invalidate();
  window_->Update();
  EXPECT_EQ(window_->Canvas().Pixel(kW / 2, kH / 2), kBlue);
}

TEST_F(DriverTest, ShuffleWithOnePictureNeverDrawsAgain) {
  AddPicture("only.bmp", kRed);
  Set().ImageSequence = 1;
  Set().useeffects.reset();  // no style draws: each tick takes exactly one draw
  Set().ImageInterval = 1;
  RandSeed(77);
  Start();
  ASSERT_TRUE(RunShown(5));
  const int32_t afterShow = Random(1000000);

  // Five pictures shown, and the sixth drawn ahead when the fifth transition
  // ended, so that it decodes while the fifth is on screen.
  RandSeed(77);
  for (int i = 0; i < 6; ++i) Random(1);
  EXPECT_EQ(afterShow, Random(1000000)) << "the driver drew more than once per picture";
  for (const Shown& s : shown_) EXPECT_EQ(s.centre, kRed);
}

TEST_F(DriverTest, ShuffleWithTwoPicturesAlternates) {
  AddPicture("a.bmp", kRed);
  AddPicture("b.bmp", kGreen);
  Set().ImageSequence = 1;
  Set().ImageInterval = 1;
  Start();
  ASSERT_TRUE(RunShown(12));
  for (size_t k = 0; k < 12; ++k) {
    if (k > 0) { EXPECT_NE(ticks_[k].index, ticks_[k - 1].index) << k; }
    EXPECT_EQ(shown_[k].centre, ColourOf(Set().PictureList[ticks_[k].index])) << k;
  }
}

TEST_F(DriverTest, ATickDuringATransitionStopsItAndStartsTheNext) {
  AddPicture("a.bmp", kRed);
  AddPicture("b.bmp", kGreen);
  Set().ImageSequence = 0;
  Set().EffectSpeed2 = 5;  // one percent per frame
  Set().useeffects.reset();
  Set().useeffects.set(20);
  TRunMorvelscreen& d = Start();
  ASSERT_TRUE(app_.RunUntil([&] { return d.Viewer->Busy() && d.Viewer->Progress() >= 40; }));
  d.TimerTick();
  EXPECT_TRUE(d.Viewer->Busy());
  EXPECT_EQ(d.CurrentIndex, 1);
  ASSERT_TRUE(RunShown(1));
  // Only the second transition completes, and it shows the second picture.
  EXPECT_EQ(shown_[0].centre, kGreen);
  RunFor(1000);
  EXPECT_EQ(shown_.size(), 1u);
}

TEST_F(DriverTest, ACompletionAfterTheDriverIsGoneIsIgnored) {
  AddPicture("a.bmp", kRed);
  Set().EffectSpeed2 = 5;
  driver_ = std::make_unique<TRunMorvelscreen>(*window_, false);
  TMorvelscreen* viewer = driver_->Viewer;
  ASSERT_TRUE(app_.RunUntil([&] { return viewer->Busy() && viewer->Progress() >= 10; }));
  driver_.reset();  // without stopping the component first
  ASSERT_TRUE(app_.RunUntil([&] { return !viewer->Busy(); }));
  EXPECT_EQ(viewer->Progress(), 100);
}

// --- splash, unresolved entries, inverted files ---

TEST_F(DriverTest, SplashThatResolvesComesFirstWithoutEffect) {
  std::string splash = WritePicture("splash.bmp", kYellow);
  AddPicture("a.bmp", kRed);
  AddPicture("b.bmp", kGreen);
  Set().ImageSequence = 0;
  Set().ShowSplash = true;
  Set().SplashImage = "splash.bmp";
  TRunMorvelscreen& d = Start();
  ASSERT_TRUE(RunShown(2));
  EXPECT_EQ(ticks_[0].style, 0);
  EXPECT_EQ(ticks_[0].index, -1);
  EXPECT_TRUE(ticks_[0].file.empty());
  EXPECT_EQ(shown_[0].centre, kYellow);
  EXPECT_EQ(Set().SplashImage, splash);
  // The splash stays for ImageInterval, then the list starts at its first entry.
  EXPECT_EQ(ticks_[1].at - shown_[0].at, 3000u);
  EXPECT_EQ(ticks_[1].index, 0);
  EXPECT_EQ(shown_[1].centre, kRed);
  EXPECT_FALSE(d.FirstRound);
}

TEST_F(DriverTest, SplashThatDoesNotResolveIsSkipped) {
  AddPicture("a.bmp", kRed);
  Set().ImageSequence = 0;
  Set().ShowSplash = true;
  Set().SplashImage = "nowhere.bmp";
  Start();
  ASSERT_TRUE(RunShown(1));
  EXPECT_EQ(ticks_[0].index, 0);
  EXPECT_EQ(shown_[0].centre, kRed);
}

// The first picture decoded ahead of the full-screen window, before the driver
// exists, is the picture of the driver's first tick, so that the driver takes
// the decode over: the splash when it is due, the first entry of a list in
// order, and of a shuffled list the entry drawn for the decode, which the first
// tick then shows. A window of another size decodes for itself, the same
// picture.
TEST_F(DriverTest, TheDecodeAheadOfTheWindowIsThePictureOfTheFirstTick) {
  WritePicture("splash.bmp", kYellow);
  Set().SplashImage = "splash.bmp";
  AddPicture("a.bmp", kRed);
  AddPicture("b.bmp", kGreen);
  AddPicture("c.bmp", kBlue);
  AddPicture("d.bmp", MakeColor(200, 100, 0));
  struct Case {
    int sequence;
    bool splash;
    Size client;
    bool taken;
  };
  for (const Case& c : {Case{0, false, {kW, kH}, true}, Case{1, false, {kW, kH}, true}, Case{0, true, {kW, kH}, true},
                        Case{1, false, {kW + 1, kH}, false}, Case{0, false, {kW, kH - 1}, false}}) {
    SCOPED_TRACE(::testing::Message() << "sequence " << c.sequence << ", splash " << c.splash << ", "
                                      << c.client.width << "x" << c.client.height);
    Set().ImageSequence = c.sequence;
    Set().ShowSplash = c.splash;
    for (uint32_t seed : {1u, 2u, 3u}) {
      RandSeed(seed);
      const int32_t draw = Random(4);
      RandSeed(seed);
      TRunMorvelscreen::DecodeFirstPictureAhead(c.client);
      ASSERT_TRUE(TCustomMorvelscreen::DecodeAheadPending());
      Start();
      EXPECT_EQ(TCustomMorvelscreen::DecodeAheadPending(), !c.taken);
      TCustomMorvelscreen::DropDecodeAhead();
      ASSERT_TRUE(RunShown(1));
      const Color expected =
          c.splash ? kYellow : ColourOf(Set().PictureList[static_cast<size_t>(c.sequence == 1 ? draw : 0)]);
      EXPECT_EQ(shown_[0].centre, expected) << "seed " << seed;
      driver_->IntervalTimer->SetEnabled(false);
      driver_->Viewer->StopTransition();
      driver_.reset();
      ticks_.clear();
      shown_.clear();
      Set().SplashImage = "splash.bmp";  // resolved in place
    }
  }
}

TEST_F(DriverTest, TheFirstTickComesWhenTheFirstPictureIsDecoded) {
  AddPicture("a.bmp", kRed);
  AddPicture("b.bmp", kGreen);
  Set().ImageSequence = 0;
  Set().ImageInterval = 2;
  Start(false, true);
  // Real time passes and the driven clock stands still: only the end of the
  // decode ahead can bring the tick.
  for (int i = 0; i < 2000 && ticks_.empty(); ++i) {
    app_.ProcessPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(ticks_.size(), 1u);
  EXPECT_EQ(ticks_[0].at, created_);
  EXPECT_EQ(ticks_[0].index, 0);
  // The 100 ms timer does not tick again: the next tick is the display time
  // after the first transition.
  ASSERT_TRUE(RunTicks(2));
  ASSERT_GE(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].centre, kRed);
  EXPECT_EQ(ticks_[1].at - shown_[0].at, 2000u);
  EXPECT_EQ(ticks_[1].index, 1);
}

TEST_F(DriverTest, UnresolvedEntryShowsThePreviousPictureAgainThenMovesOn) {
  AddPicture("a.bmp", kRed);
  Set().PictureList.push_back("gone.bmp");
  AddPicture("c.bmp", kBlue);
  Set().ImageSequence = 0;
  Start();
  ASSERT_TRUE(RunShown(4));
  EXPECT_EQ(ticks_[1].index, 1);
  EXPECT_EQ(shown_[0].centre, kRed);
  EXPECT_EQ(shown_[1].centre, kRed);  // the same picture transitioned onto itself
  EXPECT_EQ(shown_[2].centre, kBlue);
  EXPECT_EQ(shown_[3].centre, kRed);
}

// A first picture (or splash) that cannot be shown must not stop the show: the
// driver goes on to the next entry, and the next good picture is on screen
// within one display interval.
TEST_F(DriverTest, AFirstPictureThatCannotBeShownIsPassedOver) {
  struct Case {
    const char* what;
    std::string bad;       // the file's content; empty: no file at all
    const char* name;
    bool asSplash;
  };
  const std::string damagedJpeg = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + std::string(200, '\x5A');
  const Case cases[] = {
      {"missing", "", "gone.jpg", false},
      {"text file", "these are my holiday notes\n", "notes.jpg", false},
      {"damaged JPEG", damagedJpeg, "broken.jpg", false},
      {"text file as splash", "not a picture\n", "splash.png", true},
      {"damaged JPEG as splash", damagedJpeg, "splash.jpg", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ticks_.clear();
    shown_.clear();
    if (!c.bad.empty()) std::ofstream(folder_.Path() + "sample/" + c.name, std::ios::binary) << c.bad;
    if (c.asSplash) {
      Set().ShowSplash = true;
      Set().SplashImage = c.name;
    } else {
      Set().PictureList.push_back(c.name);
    }
    AddPicture("good.bmp", kGreen);
    Set().ImageSequence = 0;
    Set().ImageInterval = 2;
    Start();
    ASSERT_TRUE(RunShown(1));
    EXPECT_EQ(shown_[0].centre, kGreen);
    EXPECT_LE(GoodTickAt() - created_, 100u + 2000u);
  }
}

TEST_F(DriverTest, AFailedFirstRandomPickGoesOnToTheNextEntry) {
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) Set().PictureList.push_back(name);
  AddPicture("good.bmp", kGreen);
  Set().ImageSequence = 1;
  Set().ImageInterval = 2;
  RandSeed(5);
  Start();
  ASSERT_TRUE(RunShown(1));
  ASSERT_NE(ticks_[0].index, 3) << "the seed must make the first pick a missing picture";
  EXPECT_EQ(shown_[0].centre, kGreen);
  EXPECT_LE(GoodTickAt() - created_, 100u + 2000u);
}

TEST_F(DriverTest, NothingToShowIsSaidOnceAndTheShowRestsOnTheBackground) {
  struct Case {
    const char* what;
    std::vector<std::string> entries;
    std::string expected;  // a part of the line on standard error
  };
  const Case cases[] = {
      {"empty list", {}, "there is no settings file "},
      {"every file missing", {"a.jpg", "b.png", "c.bmp"}, "none of the 3 pictures listed in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ticks_.clear();
    shown_.clear();
    State().SettingsFilePath = folder_.Path() + "saver.002";
    Set().PictureList = c.entries;
    Set().ImageSequence = 0;
    Set().BackgroundColor = static_cast<int32_t>(kBlue);
    ::testing::internal::CaptureStderr();
    TRunMorvelscreen& d = Start();
    RunFor(60000);
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(err.find(c.expected), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    if (!c.entries.empty()) {
      EXPECT_NE(err.find(folder_.Path() + "sample/a.jpg"), std::string::npos) << err;
    } else {
      EXPECT_NE(err.find(folder_.Path() + "saver.002"), std::string::npos) << err;
    }
    // One try of each entry, then the timer rests: no busy retrying.
    EXPECT_EQ(ticks_.size(), std::max<size_t>(1, c.entries.size()));
    EXPECT_FALSE(d.IntervalTimer->Enabled());
    EXPECT_TRUE(shown_.empty());
    window_->Invalidate();
    window_->Update();
    EXPECT_EQ(window_->Canvas().Pixel(kW / 2, kH / 2), kBlue);
  }
}

class InvertedPictureTest : public DriverTest {
 protected:
  // Stores the picture with every byte inverted, as an unpackaged saver with
  // ImageEncrypt carries it.
  void AddInverted(const std::string& name, Color c) {
    std::string path = WritePicture(name, c);
    std::string bytes = *ReadFile(path);
    for (char& ch : bytes) ch = static_cast<char>(~static_cast<unsigned char>(ch));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    Set().PictureList.push_back(name);
  }
  static std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(InvertedPictureTest, RestoredThroughAScratchFileThatIsRemovedAfterwards) {
  TempFolder runtime;
  std::string privateFolder = runtime.Path() + "private";
  EnvGuard env("XDG_RUNTIME_DIR", privateFolder.c_str());
  ASSERT_EQ(::mkdir(privateFolder.c_str(), 0700), 0);

  struct Case {
    const char* what;
    bool programFolderTakesFiles;
    bool privateFolderSafe;
    bool shown;
  };
  const Case cases[] = {
      {"next to the program", true, true, true},
      {"in the private temporary folder", false, true, true},
      {"nowhere safe: skipped", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set().PictureList.clear();
    ticks_.clear();
    shown_.clear();
    AddInverted("secret.bmp", kGreen);
    Set().ImageEncrypt = true;
    Set().ImageSequence = 0;
    Set().ImageInterval = 60;
    Set().BackgroundColor = static_cast<int32_t>(kBlue);
    // Tests run with any rights, so a folder that does not exist stands for
    // one that cannot be written.
    Set().UnscrambleBase =
        c.programFolderTakesFiles ? folder_.Path() + "tempimagefile" : folder_.Path() + "absent/tempimagefile";
    std::filesystem::remove(privateFolder + "-link");
    if (!c.privateFolderSafe) {
      std::filesystem::create_directory_symlink(privateFolder, privateFolder + "-link");
      ::setenv("XDG_RUNTIME_DIR", (privateFolder + "-link").c_str(), 1);
    } else {
      ::setenv("XDG_RUNTIME_DIR", privateFolder.c_str(), 1);
    }
    Start();
    ASSERT_TRUE(RunTicks(1));
    RunFor(5000);
    if (c.shown) {
      ASSERT_EQ(shown_.size(), 1u);
      EXPECT_EQ(shown_[0].centre, kGreen);
    } else {
      // Nothing was loaded, so there is nothing to pass to.
      EXPECT_TRUE(shown_.empty());
      EXPECT_TRUE(driver_->Viewer->Picture().Empty());
    }
    EXPECT_TRUE(FilesStartingWith(folder_.Path(), "tempimagefile").empty());
    EXPECT_TRUE(FilesStartingWith(privateFolder, "tempimagefile").empty());
    driver_->IntervalTimer->SetEnabled(false);
    driver_.reset();
  }
}

TEST_F(InvertedPictureTest, NeverWritesThroughANamePlantedBesideTheProgram) {
  std::string victim = folder_ / "victim.txt";
  std::ofstream(victim) << "keep me";
  std::filesystem::create_symlink(victim, folder_ / "tempimagefile.bmp");
  std::ofstream(folder_ / "tempimagefile") << "keep me too";
  AddInverted("secret.bmp", kGreen);
  Set().ImageEncrypt = true;
  Set().ImageSequence = 0;
  Start();
  ASSERT_TRUE(RunShown(1));
  EXPECT_EQ(shown_[0].centre, kGreen);
  EXPECT_EQ(ReadFile(victim), "keep me");
  EXPECT_EQ(ReadFile(folder_ / "tempimagefile"), "keep me too");
  EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "tempimagefile.bmp"));
  EXPECT_EQ(FilesStartingWith(folder_.Path(), "tempimagefile").size(), 2u);
}

TEST_F(InvertedPictureTest, PackagedSaverIgnoresImageEncrypt) {
  // With a package, pictures come from the extraction folder as they are.
  State().PackagePresent = true;
  State().ExtractionFolder = folder_.Path() + "sample/";
  AddPicture("plain.bmp", kRed);
  Set().ImageEncrypt = true;
  Set().ImageSequence = 0;
  Start();
  ASSERT_TRUE(RunShown(1));
  EXPECT_EQ(shown_[0].centre, kRed);
}

// --- per-picture sections, styles and display times ---

TEST_F(DriverTest, BracketsAreDroppedForEffectsAndIntervalsButKeptForCaptions) {
  AddPicture("a[1].bmp", kRed);
  Set().ImageSequence = 0;
  Set().Position = 3;
  Ini("[effects]\na1.bmp=9,\n[intervals]\nA1.BMP=5\n[captions]\na[1].bmp=Bracketed\na1.bmp=Wrong\n");
  TRunMorvelscreen& d = Start();
  ASSERT_TRUE(RunTicks(1));
  EXPECT_EQ(ticks_[0].style, 9);
  EXPECT_EQ(ticks_[0].interval, 5000u);
  EXPECT_EQ(d.Viewer->CaptionText, "Bracketed");
}

TEST_F(DriverTest, PictureEffectLists) {
  struct Case {
    std::string ini;
    std::vector<int32_t> allowed;
  };
  const Case cases[] = {
      {"[effects]\np.bmp=5,7\n", {5}},        // the 7 has no comma after it
      {"[effects]\np.bmp=abc,12,\n", {12}},   // a piece that is no number is skipped
      {"[effects]\np.bmp=0,\n", {0}},         // only style 0: the picture changes at once
      {"[effects]\np.bmp=" + std::to_string(kLastStyle + 1) + ",-3,\n", {0}},  // nothing drawable
      {"", {20}},                             // no entry: the global set
  };
  AddPicture("p.bmp", kRed);
  Set().ImageSequence = 0;
  Set().ImageInterval = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    ticks_.clear();
    shown_.clear();
    Ini(c.ini);
    Set().useeffects.reset();
    Set().useeffects.set(20);
    Start();
    ASSERT_TRUE(RunTicks(4));
    for (const Tick& t : ticks_) EXPECT_EQ(t.style, c.allowed[0]);
    driver_->IntervalTimer->SetEnabled(false);
    driver_->Viewer->StopTransition();
    driver_.reset();
  }
}

TEST_F(DriverTest, EmptyUseeffectsChangesEveryPictureAtOnce) {
  AddPicture("a.bmp", kRed);
  AddPicture("b.bmp", kGreen);
  Set().ImageSequence = 0;
  Set().useeffects.reset();
  Start();
  ASSERT_TRUE(RunShown(4));
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(ticks_[k].style, 0);
    // Style 0 shows the new picture in its first frame and ends at the next step.
    EXPECT_LT(shown_[k].at - ticks_[k].at, 4u * 30u);
  }
}

TEST_F(DriverTest, DisplayTimes) {
  struct Case {
    const char* interval;  // "intervals" value, or none
    int32_t imageInterval;
    uint32_t expectMs;
  };
  const Case cases[] = {
      {nullptr, 7, 7000},  {"5", 7, 5000},     {"0", 7, 0},
      {"-4", 7, 7000},     {"abc", 7, 7000},   // unreadable: ImageInterval
      {nullptr, -2, 3000}, {"-4", -2, 3000},   // no meaning: three seconds
      {nullptr, 0, 0},
  };
  AddPicture("p.bmp", kRed);
  AddPicture("q.bmp", kGreen);
  Set().ImageSequence = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.interval ? c.interval : "none") + " / " + std::to_string(c.imageInterval));
    ticks_.clear();
    shown_.clear();
    Ini(c.interval ? std::string("[intervals]\np.bmp=") + c.interval + "\n" : "");
    Set().ImageInterval = c.imageInterval;
    Start();
    ASSERT_TRUE(RunShown(1));
    EXPECT_EQ(ticks_[0].interval, c.expectMs);
    if (c.expectMs == 0) {
      // A display time of 0 keeps the picture until the saver ends.
      RunFor(600000);
      EXPECT_EQ(ticks_.size(), 1u);
      EXPECT_FALSE(driver_->Viewer->Busy());
    } else {
      ASSERT_TRUE(RunTicks(2));
      EXPECT_EQ(ticks_[1].at - shown_[0].at, c.expectMs);
    }
    driver_->IntervalTimer->SetEnabled(false);
    driver_->Viewer->StopTransition();
    driver_.reset();
  }
}

// --- captions, preview, clearing ---

TEST_F(DriverTest, Captions) {
  struct Case {
    const char* what;
    uint8_t position;
    bool forceHide;
    bool preview;
    const char* ini;
    const char* caption;
  };
  const Case cases[] = {
      {"file name without extension", 3, false, false, "", "holiday.photo"},
      {"own caption", 3, false, false, "[captions]\nHoliday.Photo.jpg=By the sea\n", "By the sea"},
      {"own empty caption", 3, false, false, "[captions]\nholiday.photo.jpg=\n", ""},
      {"position 0", 0, false, false, "", ""},
      {"hidden", 3, true, false, "", ""},
      {"preview", 3, false, true, "[captions]\nholiday.photo.jpg=By the sea\n", ""},
  };
  AddPicture("holiday.photo.jpg", kRed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ticks_.clear();
    Ini(c.ini);
    Set().Position = c.position;
    Set().ForceHide = c.forceHide;
    Start(c.preview);
    ASSERT_TRUE(RunTicks(1));
    EXPECT_EQ(driver_->Viewer->CaptionText, c.caption);
    driver_->IntervalTimer->SetEnabled(false);
    driver_->Viewer->StopTransition();
    driver_.reset();
  }
}

TEST_F(DriverTest, ClearOldImageRevealsOverTheBareBackground) {
  AddPicture("a.bmp", kRed);
  AddPicture("b.bmp", kGreen);
  Set().ImageSequence = 0;
  Set().BackgroundColor = static_cast<int32_t>(kBlue);
  for (bool clear : {false, true}) {
    SCOPED_TRACE(clear);
    ticks_.clear();
    shown_.clear();
    Set().ClearOldImage = clear;
    Start();
    // Every frame starts from the snapshot of the screen taken when the
    // transition started; keep it once per transition.
    std::vector<Color> firstFrames;
    driver_->Viewer->OnBeforeNewFrame = [&](TCustomMorvelscreen&, Bitmap&, Bitmap& screen) {
      if (firstFrames.size() == shown_.size()) firstFrames.push_back(screen.Pixel(kW / 2, kH / 2));
    };
    ASSERT_TRUE(RunShown(2));
    ASSERT_EQ(firstFrames.size(), 2u);
    EXPECT_EQ(firstFrames[0], kBlue);
    EXPECT_EQ(firstFrames[1], clear ? kBlue : kRed);
    EXPECT_EQ(shown_[1].centre, kGreen);
    driver_->IntervalTimer->SetEnabled(false);
    driver_->Viewer->StopTransition();
    driver_.reset();
  }
}

TEST_F(DriverTest, RandomPositionTakesEffectFromTheNextPictureOn) {
  AddPicture("a.bmp", kRed);
  Set().RandomPosition = true;
  TRunMorvelscreen& d = Start();
  EXPECT_FALSE(d.Viewer->RandomPosition);
  ASSERT_TRUE(RunTicks(1));
  EXPECT_TRUE(d.Viewer->RandomPosition);
}

// --- a whole show ---

class ShowTest : public DriverTest, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(ShowTest, EveryPictureInOrderForItsDisplayTime) {
  const uint8_t sequence = GetParam();
  const std::vector<std::pair<std::string, Color>> pictures = {
      {"p0.jpg", kRed},   {"p1.bmp", kGreen},  {"p2.jpg", kBlue},
      {"p3.bmp", kYellow}, {"p4.jpg", MakeColor(240, 240, 240)}, {"p5.bmp", MakeColor(10, 10, 10)}};
  for (const auto& [name, colour] : pictures) AddPicture(name, colour);
  Set().ImageSequence = sequence;
  Set().ImageInterval = 3;
  Set().EffectSpeed2 = 2;
  // Pictures with their own display time and their own effects.
  Ini("[intervals]\np1.bmp=1\np4.jpg=6\n[effects]\np2.jpg=130,140,\n");
  if (sequence == 2) ShuffleList(Set().PictureList);
  RandSeed(31337 + sequence);
  const std::vector<std::string> list = Set().PictureList;
  const std::map<std::string, uint32_t> ownTime = {{"p1.bmp", 1000}, {"p4.jpg", 6000}};

  Start();
  const uint32_t start = created_;
  app_.RunUntil([&] { return Now() - start >= 180000; }, 200000);
  ASSERT_GE(shown_.size(), 30u);
  ASSERT_GE(ticks_.size(), shown_.size());

  EXPECT_EQ(ticks_[0].at - start, 100u);
  std::set<int32_t> styles;
  for (size_t k = 0; k < shown_.size(); ++k) {
    SCOPED_TRACE(k);
    const Tick& t = ticks_[k];
    const std::string& name = list[static_cast<size_t>(t.index)];
    if (sequence == 1) {
      if (k > 0) { EXPECT_NE(t.index, ticks_[k - 1].index); }
    } else {
      EXPECT_EQ(t.index, static_cast<int32_t>(k % list.size()));
    }
    EXPECT_TRUE(Near(shown_[k].centre, ColourOf(name))) << name;
    if (name == "p2.jpg") {
      EXPECT_TRUE(t.style == 130 || t.style == 140) << t.style;
    } else {
      EXPECT_TRUE(Set().useeffects.test(static_cast<size_t>(t.style))) << t.style;
    }
    styles.insert(t.style);
    // The transition takes time (Step 6, Delay 20: some 17 frames), and the
    // picture stays for its display time after it.
    EXPECT_GE(shown_[k].at - t.at, 200u);
    const uint32_t display = ownTime.contains(name) ? ownTime.at(name) : 3000u;
    if (k + 1 < ticks_.size()) { EXPECT_EQ(ticks_[k + 1].at - shown_[k].at, display) << name; }
  }
  EXPECT_GT(styles.size(), 10u) << "styles are drawn at random";
}

INSTANTIATE_TEST_SUITE_P(Sequences, ShowTest, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return "ImageSequence" + std::to_string(info.param); });

}  // namespace
}  // namespace morvel
