// Further-monitor windows on the headless backend: which monitors get one,
// that each shows the full-screen window's canvas stretched to its monitor, and
// that the copy stays inside both canvases whatever the monitor sizes.
#include "windows/MultiScreenFormP.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "core/SaverState.h"
#include "platform/gfx/Draw.h"
#include "platform/sys/EnvGuard.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/headless/HeadlessApplication.h"
#include "platform/ui/headless/HeadlessWindow.h"
#include "windows/FullscreenFormP.h"

namespace morvel {
namespace {

using testing::EnvGuard;
using testing::TempFolder;
using namespace ui;

// The colour of block (bx, by) of a 4 x 4 grid of distinct colours.
Color BlockColor(int32_t bx, int32_t by) { return MakeColor(40 + 50 * bx, 40 + 50 * by, 200 - 40 * bx); }

class MultiScreenTest : public ::testing::Test {
 protected:
  MultiScreenTest()
      : registry_("MORVEL_REGISTRY", (folder_ / "registry.reg").c_str()),
        system_("MORVEL_SYSTEM_DIR", (folder_ / "system").c_str()) {
    std::filesystem::create_directories(folder_ / "system");
    ResetState();
    State().SaverMode = kModeFullScreen;
    State().Setting.PictureList.clear();
  }
  ~MultiScreenTest() override {
    form_.reset();
    ResetState();
  }

  void ShowOn(std::vector<Monitor> monitors) {
    app_.SetMonitors(std::move(monitors));
    form_ = std::make_unique<TFullscreenForm>(app_);
    app_.SetMainWindow(&form_->Window());
    form_->Show();
    app_.ProcessPending();
  }
  // Paints the grid onto the full-screen window's canvas, as a frame would,
  // and lets the copy timer run once.
  void PaintGridAndCopy() {
    Bitmap& main = form_->Window().Canvas();
    const int32_t w = main.Width();
    const int32_t h = main.Height();
    for (int32_t by = 0; by < 4; ++by) {
      for (int32_t bx = 0; bx < 4; ++bx) FillRect(main, {bx * w / 4, by * h / 4, (bx + 1) * w / 4, (by + 1) * h / 4}, BlockColor(bx, by));
    }
    app_.DrivenClock().Advance(25);
    app_.ProcessPending();
  }
  // Checks a further window against the grid stretched to its size: the
  // middle of every block, and the four corners (the copy fills the window,
  // whatever its shape).
  static void ExpectStretchedGrid(HeadlessWindow& w) {
    const Bitmap& c = w.Canvas();
    const int32_t cw = c.Width();
    const int32_t ch = c.Height();
    for (int32_t by = 0; by < 4; ++by) {
      for (int32_t bx = 0; bx < 4; ++bx) {
        EXPECT_EQ(c.Pixel((2 * bx + 1) * cw / 8, (2 * by + 1) * ch / 8), BlockColor(bx, by)) << bx << "," << by;
      }
    }
    EXPECT_EQ(c.Pixel(0, 0), BlockColor(0, 0));
    EXPECT_EQ(c.Pixel(cw - 1, 0), BlockColor(3, 0));
    EXPECT_EQ(c.Pixel(0, ch - 1), BlockColor(0, 3));
    EXPECT_EQ(c.Pixel(cw - 1, ch - 1), BlockColor(3, 3));
  }
  static HeadlessWindow& Win(const std::unique_ptr<TMultiScreenForm>& f) {
    return static_cast<HeadlessWindow&>(f->Window());
  }

  TempFolder folder_;
  EnvGuard registry_, system_;
  HeadlessApplication app_;
  std::unique_ptr<TFullscreenForm> form_;
};

TEST_F(MultiScreenTest, WhichMonitorsGetAWindow) {
  const Monitor main{{0, 0, 1024, 768}, true};
  struct Case {
    const char* name;
    std::vector<Monitor> monitors;
    bool sameMonitor;
    size_t windows;
  };
  const Case cases[] = {
      {"one monitor", {main}, true, 0},
      {"three monitors", {main, {{1024, 0, 1824, 600}, false}, {{1824, 0, 2224, 1000}, false}}, true, 2},
      {"three monitors, one window across", {main, {{1024, 0, 1824, 600}, false}, {{1824, 0, 2224, 1000}, false}}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    State().Setting.ImageSameMonitor = c.sameMonitor;
    ShowOn(c.monitors);
    ASSERT_EQ(FurtherMonitorWindows().size(), c.windows);
    for (size_t i = 0; i < c.windows; ++i) {
      HeadlessWindow& w = Win(FurtherMonitorWindows()[i]);
      EXPECT_EQ(w.BoundsRect(), c.monitors[i + 1].bounds);
      EXPECT_EQ(w.Border(), BorderStyle::None);
      EXPECT_TRUE(w.Topmost());
      EXPECT_TRUE(w.Visible());
    }
    // Shown again, the full-screen window makes no second set.
    form_->Window().Hide();
    form_->Show();
    EXPECT_EQ(FurtherMonitorWindows().size(), c.windows);
    form_->Close();
    EXPECT_TRUE(FurtherMonitorWindows().empty());
    form_.reset();
  }
}

TEST_F(MultiScreenTest, EachFurtherMonitorShowsTheFullScreenPictureStretchedToItsSize) {
  // The second monitor is smaller with the same shape, the third of another
  // shape altogether: its copy is distorted to fill it.
  ShowOn({{{0, 0, 1024, 768}, true}, {{1024, 0, 1824, 600}, false}, {{1824, 0, 2224, 1000}, false}});
  ASSERT_EQ(FurtherMonitorWindows().size(), 2u);
  EXPECT_EQ(Win(FurtherMonitorWindows()[0]).Canvas().Pixel(400, 300), clBlack) << "black until the first copy";
  Win(FurtherMonitorWindows()[0]).ClearRecords();
  PaintGridAndCopy();
  for (const auto& f : FurtherMonitorWindows()) {
    HeadlessWindow& w = Win(f);
    ExpectStretchedGrid(w);
    // The copy is put on the screen in the same pass.
    EXPECT_FALSE(w.HasInvalidArea());
  }
  EXPECT_EQ(Win(FurtherMonitorWindows()[0]).Paints().back(), (Rect{0, 0, 800, 600}));

  // Copying only while ImageSameMonitor holds.
  State().Setting.ImageSameMonitor = false;
  Bitmap& first = Win(FurtherMonitorWindows()[0]).Canvas();
  FillRect(first, first.Bounds(), clBlack);
  app_.DrivenClock().Advance(25);
  app_.ProcessPending();
  EXPECT_EQ(first.Pixel(400, 300), clBlack);
}

TEST_F(MultiScreenTest, TheCopyStaysInsideBothCanvasesForEmptyAndHugeMonitors) {
  ShowOn({{{0, 0, 1024, 768}, true}, {{1024, 0, 1024, 0}, false}, {{0, 768, 3000, 2768}, false}});
  ASSERT_EQ(FurtherMonitorWindows().size(), 2u);
  EXPECT_EQ(Win(FurtherMonitorWindows()[0]).ClientWidth(), 0);
  // AddressSanitizer fails the test on any access outside a canvas.
  PaintGridAndCopy();
  PaintGridAndCopy();
  ExpectStretchedGrid(Win(FurtherMonitorWindows()[1]));
}

}  // namespace
}  // namespace morvel
