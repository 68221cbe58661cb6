// The full-screen window on the headless backend: what showing it does, the
// exit rules of its message filter, the password check and the close order.
#include "windows/FullscreenFormP.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/SaverState.h"
#include "platform/sys/EnvGuard.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/headless/HeadlessApplication.h"
#include "platform/ui/headless/HeadlessWindow.h"
#include "transition/Morvelscreen.h"

namespace morvel {
namespace {

using testing::EnvGuard;
using testing::TempFolder;
using namespace ui;

// These tests show TFullscreenForm on the headless application, feed it window messages and look
// at what it did to the window, the cursor count and the application. A test picks its exit rules
// with Use, shows the form with ShowForm and sends input with Send, which returns after the
// message was handled, so the checks can follow at once. The settings, the mode and the mouse
// allowance live in the global State(), which the fixture resets around each test. Registry,
// system folder and password answers come from environment variables that point into a temporary
// folder.
struct ExitSettings {
  bool mouseMove = false;
  bool mousePress = false;
  bool keyboardPress = false;
  bool showCursor = false;
  bool onlyEsc = false;
};

// The declaration order of the members matters. folder_ comes first because the guards' values are
// built from its path, and app_ stands before form_ because the form is built on it.
class FullscreenFormTest : public ::testing::Test {
 protected:
  FullscreenFormTest()
      : registry_("MORVEL_REGISTRY", (folder_ / "registry.reg").c_str()),
        system_("MORVEL_SYSTEM_DIR", (folder_ / "system").c_str()),
        log_("MORVEL_TEST_PASSWORD_LOG", (folder_ / "calls.log").c_str()),
        answer_("MORVEL_TEST_PASSWORD_ANSWER", "0") {
    std::filesystem::create_directories(folder_ / "system");
    // State() is global and may hold what an earlier test left, so it is reset before the mode and
    // the empty picture list are set.
    ResetState();
    State().SaverMode = kModeFullScreen;
    // No pictures: the driver runs but starts no transition.
    State().Setting.PictureList.clear();
  }
  ~FullscreenFormTest() override {
    // The form goes while State() still holds the values it ran with. It also has to go before the
    // members do: delivered_ is declared last and would be destroyed first, while the window's
    // OnInput handler still refers to it.
    form_.reset();
    ResetState();
  }

  // Writes all five exit fields each time, so a rule that a test does not name in its initializer
  // is switched off and not left as it was.
  void Use(const ExitSettings& e) {
    TSaverSetting& s = State().Setting;
    s.MouseMove = e.mouseMove;
    s.MousePress = e.mousePress;
    s.KeyboardPress = e.keyboardPress;
    s.ShowCursor = e.showCursor;
    s.OnlyEscKeyExit = e.onlyEsc;
  }
  // Assigning to form_ would destroy an old form only after the new one exists, so tests that show
  // a second form call form_.reset() first. Settings and monitors have to be in place before this
  // call, since Show acts on them.
  void ShowForm() {
    form_ = std::make_unique<TFullscreenForm>(app_);
    app_.SetMainWindow(&form_->Window());
    // The handler records what reaches the window, so a message that the filter swallows leaves no
    // entry here.
    form_->Window().OnInput = [this](const Message& m) { delivered_.push_back(m.message); };
    form_->Show();
    app_.ProcessPending();
  }
  HeadlessWindow& Win() { return static_cast<HeadlessWindow&>(form_->Window()); }
  // The message goes through the application and not straight to the window, so that the form's
  // message filter sees it first.
  void Send(uint32_t kind, uintptr_t wParam = 0) {
    Message m;
    m.window = &form_->Window();
    m.message = kind;
    m.wParam = wParam;
    app_.Inject(m);
    app_.ProcessPending();
  }
  bool Ended() const { return app_.Terminated(); }
  // A password is in use and the check library is installed; it refuses until
  // MORVEL_TEST_PASSWORD_ANSWER says otherwise.
  void RequirePassword() {
    folder_.Write("registry.reg",
                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\desktop]\n\"ScreenSaveUsePassword\"=dword:00000001\n");
    std::filesystem::copy_file(MORVEL_TEST_CHECK_LIB, folder_ / "system/PASSWORD.CPL");
  }
  // Counts the log lines that start with "verify "; rfind with position 0 is a prefix test and
  // adds 0 or 1. If nothing was asked yet and the log does not exist, the first getline fails and
  // the count is 0.
  int PromptsSeen() const {
    std::ifstream in(folder_ / "calls.log");
    std::string line;
    int n = 0;
    while (std::getline(in, line)) n += line.rfind("verify ", 0) == 0;
    return n;
  }

  TempFolder folder_;
  EnvGuard registry_, system_, log_, answer_;
  HeadlessApplication app_;
  std::unique_ptr<TFullscreenForm> form_;
  std::vector<uint32_t> delivered_;
};

TEST_F(FullscreenFormTest, ExitRulesByInputAndSettings) {
  struct Case {
    const char* name;
    ExitSettings settings;
    uint32_t kind;
    uintptr_t wParam;
    bool ends;
    bool passedOn;  // the window still receives the message
  };
  // The initializers follow the field order of ExitSettings: mouse move, mouse press, keyboard
  // press, show cursor, only Esc. In onlyEsc and cursor the mouse rules stay on, to prove that the
  // last two fields override them.
  const ExitSettings none{};
  const ExitSettings all{true, true, true, false, false};
  const ExitSettings onlyEsc{true, true, true, false, true};
  const ExitSettings cursor{true, true, false, true, false};
  const ExitSettings pressOnly{false, true, false, false, false};
  // With no way out chosen, a key still ends the saver; once one way is chosen, as in pressOnly,
  // the same key does nothing. Ending and passing on are separate results: a click that ends the
  // saver is swallowed, a key that ends it is delivered, and the screen-saver request is swallowed
  // without ending anything.
  const Case cases[] = {
      {"nothing set: a key ends", none, WM_KEYDOWN, 'A', true, true},
      {"nothing set: a click does not", none, WM_LBUTTONDOWN, 0, false, true},
      {"nothing set: Alt key ends", none, WM_SYSKEYDOWN, 'X', true, true},
      {"keyboard: a key ends", all, WM_KEYDOWN, 'A', true, true},
      {"keyboard: Alt key ends", all, WM_SYSKEYDOWN, 0x12, true, true},
      {"press: left ends, swallowed", all, WM_LBUTTONDOWN, 0, true, false},
      {"press: right ends, swallowed", all, WM_RBUTTONDOWN, 0, true, false},
      {"press: middle does nothing", all, WM_MBUTTONDOWN, 0, false, true},
      {"key release does nothing", all, WM_KEYUP, 'A', false, true},
      {"press only: a key does nothing", pressOnly, WM_KEYDOWN, 'A', false, true},
      {"only Esc: another key does nothing", onlyEsc, WM_KEYDOWN, 'A', false, true},
      {"only Esc: Esc ends", onlyEsc, WM_KEYDOWN, VK_ESCAPE, true, true},
      {"only Esc: a click is ignored", onlyEsc, WM_LBUTTONDOWN, 0, false, true},
      {"show cursor: a key ends without keyboard set", cursor, WM_KEYDOWN, 'A', true, true},
      {"show cursor: a click is ignored", cursor, WM_RBUTTONDOWN, 0, false, true},
      {"screen-saver request swallowed", all, WM_SYSCOMMAND, SC_SCREENSAVE, false, false},
      {"other system command passes", all, WM_SYSCOMMAND, 0xF020, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetState();
    State().SaverMode = kModeFullScreen;
    Use(c.settings);
    delivered_.clear();
    // Each case gets its own application, so that an ended loop does not carry over.
    HeadlessApplication app;
    form_ = std::make_unique<TFullscreenForm>(app);
    app.SetMainWindow(&form_->Window());
    form_->Window().OnInput = [this](const Message& m) { delivered_.push_back(m.message); };
    form_->Show();
    Message m;
    m.window = &form_->Window();
    m.message = c.kind;
    m.wParam = c.wParam;
    app.Inject(m);
    app.ProcessPending();
    EXPECT_EQ(app.Terminated(), c.ends);
    EXPECT_EQ(form_->Window().Visible(), !c.ends);
    EXPECT_EQ(!delivered_.empty(), c.passedOn);
    // The form was built on the application local to this loop body, so it has to go before that
    // application does.
    form_.reset();
  }
}

// A picture found by fuzzing once kept the decoder, on the main thread, busy
// without end: the exit key was never read. Its decode now ends at once with an
// error, quietly, and the key that follows ends the saver.
TEST_F(FullscreenFormTest, AnExitKeyEndsTheSaverWhileAHostilePictureIsInTheList) {
  Use({.keyboardPress = true});
  State().Setting.ImageSequence = 0;
  State().Setting.PictureList = {MORVEL_SOURCE_DIR "/tests/data/hostile/png-trns-crc-loop.png"};
  ::testing::internal::CaptureStderr();
  ShowForm();
  // The driver's first tick tries the picture 100 ms after the show.
  app_.RunUntil([] { return false; }, 500);
  // The predicate above is never true, so the run lasts its full 500 ms, well past the first tick
  // at 100 ms, and the picture has been tried before the key arrives.
  Send(WM_KEYDOWN, 'A');
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Ended());
  EXPECT_EQ(err.find("libpng"), std::string::npos) << err.substr(0, 300);
  // A short error text is allowed; the limit of 400 bytes catches a decoder that repeats its
  // message.
  EXPECT_LT(err.size(), 400u) << err.substr(0, 400);
}

// The allowance starts at 20 and each move takes one. After 20 moves it is 0 and the saver still
// runs; the 21st move finds nothing left and ends it.
TEST_F(FullscreenFormTest, MouseMovesAreToleratedUpToTheAllowance) {
  Use({.mouseMove = true});
  ShowForm();
  for (int i = 0; i < 20; ++i) Send(WM_MOUSEMOVE);
  EXPECT_FALSE(Ended());
  EXPECT_EQ(State().MouseMoveAllowance, 0);
  Send(WM_MOUSEMOVE);
  EXPECT_TRUE(Ended());
}

TEST_F(FullscreenFormTest, MouseTimerRestoresTheAllowance) {
  Use({.mouseMove = true});
  ShowForm();
  for (int i = 0; i < 15; ++i) Send(WM_MOUSEMOVE);
  EXPECT_EQ(State().MouseMoveAllowance, 5);
  const uint32_t start = app_.GetClock().TickCount();
  // The time limit fails a restore that comes too late, and the tick comparison below fails one
  // that comes too early. After 15 moves the allowance is 5; if it were not made whole, the sixth
  // of the next 20 moves would end the saver.
  ASSERT_TRUE(app_.RunUntil([&] { return State().MouseMoveAllowance == 20; }, 3000));
  EXPECT_EQ(app_.GetClock().TickCount() - start, 3000u);
  for (int i = 0; i < 20; ++i) Send(WM_MOUSEMOVE);
  EXPECT_FALSE(Ended());
  Send(WM_MOUSEMOVE);
  EXPECT_TRUE(Ended());
}

// Two of the settings have mouse moves switched on but overridden, by the shown cursor or by the
// Esc-only rule; the third has them off. Fifty moves are far more than the allowance of 20, so a
// counted move would show.
TEST_F(FullscreenFormTest, MouseMovesNeverEndTheSaverWhenTheMouseIsIgnored) {
  for (ExitSettings e : {ExitSettings{.mouseMove = true, .showCursor = true},
                         ExitSettings{.mouseMove = true, .onlyEsc = true}, ExitSettings{.mousePress = true}}) {
    ResetState();
    State().SaverMode = kModeFullScreen;
    Use(e);
    ShowForm();
    for (int i = 0; i < 50; ++i) Send(WM_MOUSEMOVE);
    EXPECT_FALSE(Ended());
    form_.reset();
  }
}

TEST_F(FullscreenFormTest, ShowCoversTheMonitorHidesTheCursorAndStartsTheShow) {
  Use({.keyboardPress = true});
  app_.SetMonitors({{{0, 0, 1280, 720}, true}});
  ShowForm();
  EXPECT_TRUE(app_.ScreenSaverRunning());
  // The count is a balance of shows and hides that starts at 0, so -1 means the cursor was hidden
  // exactly once more than it was shown.
  EXPECT_EQ(app_.CursorCount(), -1);
  EXPECT_EQ(Win().Border(), BorderStyle::None);
  EXPECT_TRUE(Win().Maximized());
  EXPECT_TRUE(Win().Topmost());
  EXPECT_EQ(Win().BoundsRect(), (Rect{0, 0, 1280, 720}));
  EXPECT_EQ(Win().Color(), clBlack);
  ASSERT_NE(form_->Driver, nullptr);
  ASSERT_NE(form_->Driver->Viewer, nullptr);
  EXPECT_EQ(form_->Driver->Viewer->Parent(), &form_->Window());
}

TEST_F(FullscreenFormTest, ShowCursorSettingKeepsTheCursor) {
  Use({.keyboardPress = true, .showCursor = true});
  ShowForm();
  EXPECT_EQ(app_.CursorCount(), 0);
  EXPECT_TRUE(app_.ScreenSaverRunning());
}

// Rectangles are left, top, right, bottom, so the second monitor is 1280 x 1024 and begins where
// the first ends. MainSaverWindow is set only in the same-monitor mode here, and destroying the
// form must clear it, or it would point to a dead form.
TEST_F(FullscreenFormTest, SeveralMonitors) {
  app_.SetMonitors({{{0, 0, 1920, 1080}, true}, {{1920, 0, 3200, 1024}, false}});
  Use({.keyboardPress = true});
  State().Setting.ImageSameMonitor = false;
  ShowForm();
  // One window over both monitors side by side, as high as the primary one.
  EXPECT_EQ(Win().BoundsRect(), (Rect{0, 0, 3200, 1080}));
  EXPECT_FALSE(Win().Maximized());
  EXPECT_EQ(MainSaverWindow, nullptr);
  form_.reset();

  State().Setting.ImageSameMonitor = true;
  ShowForm();
  EXPECT_TRUE(Win().Maximized());
  EXPECT_EQ(Win().BoundsRect(), (Rect{0, 0, 1920, 1080}));
  EXPECT_EQ(MainSaverWindow, form_.get());
  form_.reset();
  EXPECT_EQ(MainSaverWindow, nullptr);
}

// The size the first picture is decoded for before the display opens is the
// size of the window the form then makes over the same monitors.
TEST_F(FullscreenFormTest, ClientSizeOverMonitorsIsTheShownWindowsSize) {
  Use({.keyboardPress = true});
  const std::vector<Monitor> one{{{0, 0, 1280, 720}, true}};
  const std::vector<Monitor> two{{{0, 0, 1920, 1080}, true}, {{1920, 0, 3200, 1024}, false}};
  // The primary monitor to the right of the origin's.
  const std::vector<Monitor> rightPrimary{{{1280, 0, 3200, 1200}, true}, {{0, 0, 1280, 1024}, false}};
  struct Case {
    const std::vector<Monitor>* monitors;
    bool sameMonitor;
  };
  for (const Case& c : {Case{&one, false}, Case{&two, false}, Case{&two, true}, Case{&rightPrimary, false},
                        Case{&rightPrimary, true}}) {
    SCOPED_TRACE(::testing::Message() << c.monitors->size() << " monitors, same monitor " << c.sameMonitor);
    State().Setting.ImageSameMonitor = c.sameMonitor;
    app_.SetMonitors(*c.monitors);
    // The size is asked for before a form exists, from the monitor list and the settings alone, so
    // ImageSameMonitor has to be set first. An empty list gives no size.
    const std::optional<Size> expected = TFullscreenForm::ClientSizeOver(*c.monitors);
    ShowForm();
    ASSERT_TRUE(expected);
    EXPECT_EQ(*expected, (Size{Win().ClientWidth(), Win().ClientHeight()}));
    form_.reset();
  }
  EXPECT_FALSE(TFullscreenForm::ClientSizeOver({}));
}

TEST_F(FullscreenFormTest, ShownAgainKeepsTheDriverAndRestartsTheTransition) {
  Use({.keyboardPress = true});
  ShowForm();
  TRunMorvelscreen* driver = form_->Driver.get();
  TMorvelscreen* viewer = driver->Viewer;
  Bitmap picture(8, 6);
  // In manual mode setting the picture leaves the viewer idle, which the assertion confirms. Busy
  // at the end can then come only from hiding and showing the form again.
  viewer->SetManual(true);
  viewer->SetPicture(&picture);
  ASSERT_FALSE(viewer->Busy());
  form_->Window().Hide();
  form_->Show();
  EXPECT_EQ(form_->Driver.get(), driver);
  EXPECT_TRUE(viewer->Busy());
}

TEST_F(FullscreenFormTest, CloseStopsEverythingAndBalancesTheCursor) {
  Use({.keyboardPress = true});
  ShowForm();
  Send(WM_KEYDOWN, 'Q');
  ASSERT_TRUE(Ended());
  EXPECT_FALSE(app_.ScreenSaverRunning());
  EXPECT_FALSE(Win().Visible());
  // Closing releases the driver but not the form, so its members can still be read here.
  EXPECT_EQ(form_->Driver, nullptr);
  EXPECT_EQ(app_.CursorCount(), 0);
  EXPECT_EQ(State().MouseMoveAllowance, 20);
}

// The first 20 moves use up the allowance and the 21st asks for the password. The refusal must
// leave window, saver state and hidden cursor as they were, and give back all 20 moves, so the
// next 20 do not ask again.
TEST_F(FullscreenFormTest, RefusedPasswordKeepsTheSaverRunning) {
  RequirePassword();
  Use({.mouseMove = true, .keyboardPress = true});
  ShowForm();
  for (int i = 0; i < 21; ++i) Send(WM_MOUSEMOVE);
  EXPECT_EQ(PromptsSeen(), 1);
  EXPECT_FALSE(Ended());
  EXPECT_TRUE(Win().Visible());
  EXPECT_TRUE(Win().Topmost());
  EXPECT_TRUE(app_.ScreenSaverRunning());
  EXPECT_EQ(app_.CursorCount(), -1);
  // The allowance is whole again after the refusal.
  EXPECT_EQ(State().MouseMoveAllowance, 20);
  for (int i = 0; i < 20; ++i) Send(WM_MOUSEMOVE);
  EXPECT_EQ(PromptsSeen(), 1);

  // Takes the place of the fixture's refusing answer for the rest of the test, so the next prompt
  // succeeds.
  EnvGuard right("MORVEL_TEST_PASSWORD_ANSWER", "1");
  Send(WM_KEYDOWN, 'A');
  EXPECT_EQ(PromptsSeen(), 2);
  EXPECT_TRUE(Ended());
  EXPECT_FALSE(app_.ScreenSaverRunning());
}

TEST_F(FullscreenFormTest, HiddenWindowIgnoresInput) {
  Use({.keyboardPress = true});
  // Built by hand and not with ShowForm, because the form must stay unshown while the key is sent.
  form_ = std::make_unique<TFullscreenForm>(app_);
  app_.SetMainWindow(&form_->Window());
  Send(WM_KEYDOWN, 'A');
  EXPECT_FALSE(Ended());
  // Closing a window that was never shown stops nothing and does not fail.
  form_->Close();
  EXPECT_TRUE(Ended());
  EXPECT_FALSE(app_.ScreenSaverRunning());
}

}  // namespace
}  // namespace morvel
