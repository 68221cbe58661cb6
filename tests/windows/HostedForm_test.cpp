// The saver inside a host's window, on the headless backend: size and
// following the host's window, the end with it, nothing a full-screen run does
// to the desktop, pictures prepared at a small window's size, and music only
// in the host's full-screen run.
#include "windows/HostedFormP.h"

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

namespace morvel {
namespace {

using testing::TempFolder;
using namespace ui;

// These tests run the saver inside a window that belongs to another program, for which kHost
// stands as the handle. Run registers that window with the headless application, builds
// THostedForm on it and shows it; the form then takes its size from the host, follows it and ends
// with it. Whether music plays is checked twice, on HostedRunPlaysMusic alone and by looking for
// "play " entries in the audio journal. Settings, music player and journal are global, so the
// fixture resets them before each test.
constexpr NativeWindow kHost = 0x1e00007;
const Monitor kPrimary{{0, 0, 1024, 768}, true};
const Monitor kSecond{{1024, 0, 1824, 600}, false};

TEST(HostedRunPlaysMusic, OnlyTheHostsFullScreenRunOnThePrimaryMonitor) {
  struct Case {
    const char* name;
    bool preview;
    std::optional<Rect> window;
    bool plays;
  };
  // Music needs a window that covers the whole primary monitor, 1024 x 768 here, and no preview
  // flag. A window of 1824 x 768 covers it as well, while the copy on the second monitor starts at
  // x = 1024 and covers none of it.
  const Case cases[] = {
      {"full-screen window on the primary monitor", false, Rect{0, 0, 1024, 768}, true},
      {"a window over every monitor", false, Rect{0, 0, 1824, 768}, true},
      {"named with --window-id", true, Rect{0, 0, 1024, 768}, false},
      {"the copy on the second monitor", false, Rect{1024, 0, 1824, 600}, false},
      {"a small window (a preview area)", false, Rect{10, 10, 330, 250}, false},
      {"a window that is gone", false, std::nullopt, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostedRunPlaysMusic(c.preview, c.window, {kPrimary, kSecond}), c.plays) << c.name;
  }
  // Without monitors there is no primary one to cover, so even a large window gets no music.
  EXPECT_FALSE(HostedRunPlaysMusic(false, Rect{0, 0, 1024, 768}, {}));
}

class HostedTest : public ::testing::Test {
 protected:
  HostedTest() {
    ResetState();
    ResetMusic();
    audio::ClearHeadlessJournal();
    SaverState& st = State();
    st.Hosted = true;
    st.ProgramFolder = folder_.Path();
    std::filesystem::create_directories(folder_ / "sample");
    TSaverSetting& s = st.Setting;
    s.PictureList.clear();
    s.PlayMusic = true;
    folder_.Write("sample/song.wav", "ms=2000");
    s.MusicList = {"song.wav"};
    app_.SetMonitors({kPrimary, kSecond});
  }
  ~HostedTest() override {
    // The form is taken down before the music player and the settings it ran with are reset.
    form_.reset();
    ResetMusic();
    ResetState();
  }

  // The host's rectangle is in screen coordinates, while the form's own bounds start at 0, 0
  // inside it. The host has to be registered before the form is built on its handle.
  void Run(const Rect& host, bool preview) {
    app_.AddForeignWindow(kHost, host);
    form_ = std::make_unique<THostedForm>(app_, kHost, preview);
    app_.SetMainWindow(&form_->Window());
    form_->Show();
    app_.ProcessPending();
  }
  HeadlessWindow& Win() { return static_cast<HeadlessWindow&>(form_->Window()); }
  // The journal keeps growing until it is cleared, so a test that runs more than once must clear
  // it before each run.
  bool PlayedMusic() const {
    const auto& j = audio::HeadlessJournal();
    return std::any_of(j.begin(), j.end(), [](const std::string& e) { return e.rfind("play ", 0) == 0; });
  }

  TempFolder folder_;
  HeadlessApplication app_;
  std::unique_ptr<THostedForm> form_;
};

TEST_F(HostedTest, DrawsAtTheHostWindowsSizeFollowsItAndEndsWithIt) {
  Run({0, 0, 1024, 768}, false);
  EXPECT_EQ(Win().ForeignParent(), kHost);
  EXPECT_EQ(Win().BoundsRect(), (Rect{0, 0, 1024, 768}));
  ASSERT_NE(form_->Driver, nullptr);
  EXPECT_FALSE(form_->Driver->PreviewMode) << "captions and background as in full screen";
  // Nothing of a full-screen run: no cursor hidden, no saver announced, not on
  // top, not maximized, and no exit rule.
  EXPECT_EQ(app_.CursorCount(), 0);
  EXPECT_FALSE(app_.ScreenSaverRunning());
  EXPECT_FALSE(Win().Topmost());
  EXPECT_FALSE(Win().Maximized());
  // These inputs would matter to a full-screen saver; here the application must go on running
  // after all three.
  for (uint32_t kind : {WM_KEYDOWN, WM_LBUTTONDOWN, WM_MOUSEMOVE}) {
    Message m;
    m.window = &form_->Window();
    m.message = kind;
    m.wParam = 'A';
    app_.Inject(m);
  }
  app_.ProcessPending();
  EXPECT_FALSE(app_.Terminated());
  EXPECT_TRUE(form_->PlaysMusic());
  EXPECT_TRUE(app_.RunUntil([&] { return PlayedMusic(); }, 5000));

  app_.SetForeignWindowBounds(kHost, {0, 0, 800, 600});
  app_.ProcessPending();
  EXPECT_EQ(Win().BoundsRect(), (Rect{0, 0, 800, 600}));
  EXPECT_EQ(form_->Driver->Viewer->BoundsRect(), (Rect{0, 0, 800, 600}));

  app_.DestroyForeignWindow(kHost);
  // Run returns once the application has ended, and here the loss of the host window is what must
  // end it.
  app_.Run();
  EXPECT_TRUE(app_.Terminated());
  // The music stopped and its player went.
  EXPECT_EQ(MediaPlayer(), nullptr);
  EXPECT_EQ(audio::HeadlessJournal().back().rfind("close ", 0), 0u) << audio::HeadlessJournal().back();
}

TEST_F(HostedTest, TheHostsPreviewPlaysNoMusic) {
  for (bool windowId : {true, false}) {
    SCOPED_TRACE(windowId ? "named with --window-id" : "a small window");
    audio::ClearHeadlessJournal();
    Run({10, 10, 330, 250}, windowId);
    // The host spans 10 to 330 and 10 to 250, which gives 320 x 240.
    EXPECT_EQ(Win().BoundsRect(), (Rect{0, 0, 320, 240}));
    EXPECT_FALSE(form_->PlaysMusic());
    // Runs the full 3000 ms so that music would have had time to start.
    app_.RunUntil([] { return false; }, 3000);
    EXPECT_FALSE(PlayedMusic());
    form_.reset();
  }
}

TEST_F(HostedTest, ASmallHostWindowGetsPicturesPreparedAtItsSize) {
  // 1600 x 1200 has the same shape as the 320 x 240 host, so fitting divides both sides by 5 and
  // leaves no border.
  Bitmap big(1600, 1200);
  FillRect(big, big.Bounds(), 0x3080C0);
  EncodeJpeg(big, folder_ / "sample/big.jpg", 90);
  State().Setting.PictureList = {"big.jpg"};
  State().Setting.ImageSize = 0;
  Run({10, 10, 330, 250}, true);
  TMorvelscreen* viewer = form_->Driver->Viewer;
  ASSERT_TRUE(app_.RunUntil([&] { return !viewer->Picture().Empty(); }, 5000));
  // Fitted to 320 x 240 and grown by at most the 3 pixels of the margin.
  EXPECT_LE(viewer->Picture().Width(), 323);
  EXPECT_LE(viewer->Picture().Height(), 243);
  EXPECT_GE(viewer->Picture().Width(), 320);
}

}  // namespace
}  // namespace morvel
