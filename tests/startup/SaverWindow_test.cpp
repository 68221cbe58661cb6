// Mode dispatch onto the windows, on the headless backend: the full-screen run
// and the foreground window afterwards, the standalone show, the password change
// and the modes that end with a message.
#include "startup/SaverWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "core/SaverState.h"
#include "platform/sys/EnvGuard.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/Window.h"
#include "core/IniFile.h"
#include "platform/ui/headless/HeadlessApplication.h"
#include "platform/ui/headless/HeadlessDialogView.h"

namespace morvel {
namespace {

using testing::EnvGuard;
using testing::TempFolder;

// Sends registry and system folder lookups into a temporary folder through environment variables.
// State() is shared by the tests of this process, so it is reset before and after each one, and
// the picture list starts empty.
class SaverWindowTest : public ::testing::Test {
 protected:
  SaverWindowTest()
      : registry_("MORVEL_REGISTRY", (folder_ / "registry.reg").c_str()),
        system_("MORVEL_SYSTEM_DIR", (folder_ / "system").c_str()) {
    ResetState();
    State().Setting.PictureList.clear();
  }
  ~SaverWindowTest() override { ResetState(); }

  // Once the saver's window shows it becomes the active window, and a key
  // press ends the run.
  static void ActivateThenPressKey(ui::HeadlessApplication& app) {
    // No main window exists yet when this is called, since the run makes it later. The work is
    // therefore posted and looks the window up once the loop is running.
    app.Post([&app] {
      app.SetForegroundWindow(app.MainWindow()->Handle());
      ui::Message key;
      key.window = app.MainWindow();
      key.message = ui::WM_KEYDOWN;
      key.wParam = 'A';
      app.Inject(key);
    });
  }

  // Must be declared before the guards: their initializers use its path, and members are built in
  // the order of declaration and destroyed in reverse.
  TempFolder folder_;
  EnvGuard registry_, system_;
};

// 0x1234 plays the window that had the focus before the run. With restore set, the run notes it in
// PreviousForeground and makes it the foreground window again; without it the field stays 0 and
// the focus does not return.
TEST_F(SaverWindowTest, FullScreenRunGivesTheFocusBackOnlyInSaverMode) {
  for (bool restore : {true, false}) {
    SCOPED_TRACE(restore);
    ResetState();
    ui::HeadlessApplication app;
    app.SetForegroundWindow(0x1234);
    ActivateThenPressKey(app);
    RunFullscreen(State(), app, restore);
    EXPECT_TRUE(app.Terminated());
    EXPECT_FALSE(app.ScreenSaverRunning());
    // Comparing two bools checks both directions: the old window must be back when restore is true
    // and must not be when it is false.
    EXPECT_EQ(app.ForegroundWindow() == 0x1234u, restore);
    EXPECT_EQ(State().PreviousForeground, restore ? 0x1234u : 0u);
  }
}

// Both factories count their calls, so each case shows which kind of window its mode opens: an
// application for showing, a dialog for the settings, and neither for a password change without a
// handle.
TEST_F(SaverWindowTest, DispatchByMode) {
  struct Case {
    const char* name;
    int32_t mode;
    bool standalone;
    uint32_t parent;
    bool showsWindow;
    const char* message;  // a part of the line on standard error, or "" for none
    int status = 0;
  };
  // The preview parent 1234 is 0x4d2 in the message. No such window was added to the headless
  // application, so that run makes an application and still ends with status 1.
  const Case cases[] = {
      {"settings", kModeSettings, false, 0, false, ""},
      {"configure", kModeConfigure, false, 0, false, ""},
      {"preview in a window that does not exist", kModePreview, false, 1234, true, "0x4d2 is not a window", 1},
      {"password change without handle", kModePassword, false, 0, false, ""},
      {"full screen", kModeFullScreen, false, 0, true, ""},
      {"standalone show started with /c", kModeConfigure, true, 0, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetState();
    State().SaverMode = c.mode;
    State().StandaloneShow = c.standalone;
    State().PreviewParent = c.parent;
    int made = 0;
    ApplicationFactory factory = [&]() -> std::unique_ptr<ui::Application> {
      ++made;
      auto app = std::make_unique<ui::HeadlessApplication>();
      // Queued before the run begins, so a full-screen case ends by itself instead of waiting for
      // input.
      ActivateThenPressKey(*app);
      return app;
    };
    int dialogs = 0;
    DialogViewFactory dialogFactory = [&]() -> std::unique_ptr<ui::DialogView> {
      ++dialogs;
      return std::make_unique<ui::HeadlessDialogView>();
    };
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunSaverWindow(State(), factory, dialogFactory), c.status);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(made, c.showsWindow ? 1 : 0);
    // Counts on the settings and configure modes having lower values than the other modes in the
    // table. The standalone flag wins over the mode: started with /c, such a show opens no dialog.
    EXPECT_EQ(dialogs, c.mode <= kModeConfigure && !c.standalone ? 1 : 0);
    if (*c.message == '\0') {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
      // One line.
      EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
  }
}

// The preview and hosted runs on the headless backend: which window each one
// makes, inside which parent, and that each ends when that parent goes (or,
// for an ordinary window, when it is closed).
TEST_F(SaverWindowTest, PreviewAndHostedRunsEndWithTheirParent) {
  constexpr ui::NativeWindow kParent = 0x42;
  // The content is no real bitmap; the cases need only a file that exists. Without a parent,
  // finding it gives a window of 696 x 480, while a missing file falls back to the live preview's
  // 517 x 392.
  const std::string still = folder_.Write("still.bmp", "BM not really");
  struct Case {
    const char* name;
    int32_t mode;
    WindowHandle previewParent;
    bool hosted;
    WindowHandle hostWindow;
    const char* stillPicture;  // Build_StaticImage with Build_UseStaticPreview, or nullptr
    ui::NativeWindow expectedParent;
    Rect expectedClient;
  };
  // Hosting wins over the mode, so a hosted run in settings mode still shows its window. That
  // window fills its parent, or the whole 1024 x 768 screen when it runs on the root window.
  const Case cases[] = {
      {"live preview", kModePreview, kParent, false, 0, nullptr, kParent, {0, 0, 330, 250}},
      {"still preview", kModePreview, kParent, false, 0, still.c_str(), kParent, {0, 0, 330, 250}},
      {"preview without a parent", kModePreview, 0, false, 0, nullptr, 0, {0, 0, 517, 392}},
      {"still picture missing: the live preview", kModePreview, 0, false, 0, "missing.jpg", 0, {0, 0, 517, 392}},
      {"still picture found", kModePreview, 0, false, 0, still.c_str(), 0, {0, 0, 696, 480}},
      {"hosted in a window", kModeSettings, 0, true, kParent, nullptr, kParent, {0, 0, 320, 240}},
      {"hosted on the root window", kModeFullScreen, 0, true, 0, nullptr, ui::HeadlessApplication::kRootWindow,
       {0, 0, 1024, 768}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetState();
    SaverState& st = State();
    st.SaverMode = c.mode;
    st.PreviewParent = c.previewParent;
    st.Hosted = c.hosted;
    st.HostWindow = c.hostWindow;
    st.HostPreview = c.hosted;
    st.Setting.PictureList.clear();
    if (c.stillPicture != nullptr) {
      st.Setting.Build_UseStaticPreview = true;
      st.Setting.Build_StaticImage = c.stillPicture;
    }
    // Starts at 1 because 0 is the right answer for a run without a parent; a posted call that
    // never ran would otherwise go unnoticed in those cases.
    ui::NativeWindow parentSeen = 1;
    Rect clientSeen{};
    ApplicationFactory factory = [&]() -> std::unique_ptr<ui::Application> {
      auto app = std::make_unique<ui::HeadlessApplication>();
      // The rectangle gives edges and not a size: from 10 to 330 and from 10 to 250 makes a parent
      // of 320 x 240, the client size expected of the window hosted in it.
      app->AddForeignWindow(kParent, {10, 10, 330, 250});
      // Ownership passes to the run when the factory returns, so the posted call keeps a plain
      // pointer. It stays valid there because the call runs on that application's own loop.
      ui::HeadlessApplication* a = app.get();
      a->Post([a, &parentSeen, &clientSeen, kParent] {
        // Parent and size are read while the loop runs, before the next step takes the window's
        // parent away or closes it.
        parentSeen = a->MainWindow()->ForeignParent();
        clientSeen = a->MainWindow()->ClientRect();
        // The host's window or the preview area goes; an ordinary window is
        // closed by its user.
        if (parentSeen == kParent) {
          a->DestroyForeignWindow(kParent);
        } else {
          a->MainWindow()->Close();
        }
      });
      return app;
    };
    // Returning at all is part of the check: a run that missed the end of its parent would keep
    // looping.
    EXPECT_EQ(RunSaverWindow(st, factory), 0);
    EXPECT_EQ(parentSeen, c.expectedParent);
    EXPECT_EQ(clientSeen, c.expectedClient);
  }
}

// The test's library is copied in under the name MPR.DLL, and it logs the call it receives. The
// logged line shows that the window from PreviewParent was passed on, and the count of 0 that no
// application was made for it.
TEST_F(SaverWindowTest, PasswordChangeOpensTheSystemDialogOverTheGivenWindow) {
  // The fixture only puts this folder's path into the environment, so the folder has to be made
  // before the copy.
  std::filesystem::create_directories(folder_ / "system");
  std::filesystem::copy_file(MORVEL_TEST_CHANGE_LIB, folder_ / "system/MPR.DLL");
  EnvGuard log("MORVEL_TEST_PASSWORD_LOG", (folder_ / "calls.log").c_str());
  State().SaverMode = kModePassword;
  State().PreviewParent = 1234;
  int made = 0;
  ApplicationFactory factory = [&]() -> std::unique_ptr<ui::Application> {
    ++made;
    return std::make_unique<ui::HeadlessApplication>();
  };
  EXPECT_EQ(RunSaverWindow(State(), factory), 0);
  EXPECT_EQ(made, 0);
  std::ifstream in(folder_ / "calls.log");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "change SCRSAVE 1234 0 0");
}

// Hands the dialog to a headless view that the test keeps.
class KeptView : public ui::DialogView {
 public:
  // The run owns and may destroy the view that the factory returns. This wrapper can go with it,
  // while the view it refers to stays with the test, must outlive the run and can be questioned
  // afterwards.
  explicit KeptView(ui::HeadlessDialogView& view) : view_(view) {}
  void ShowModal(ui::DialogWindow& window, ui::NativeWindow owner) override { view_.ShowModal(window, owner); }

 private:
  ui::HeadlessDialogView& view_;
};

// Takes one setting through the whole path: the file starts with ImageSequence=2, the dialog loads
// it, the clicks choose another order, and OK writes 0 to the same file.
TEST_F(SaverWindowTest, TheSettingsDialogStoresOnOkAndStaysAboveTheGivenWindow) {
  const std::string settings = (folder_ / "Sunset.002");
  std::ofstream(settings) << "[Set]\r\nImageSequence=2\r\n";
  State().BuiltInSettings.LoadFromFile(settings);
  State().SaverMode = kModeConfigure;
  // The owner comes from the number attached to the /c switch here, not from PreviewParent.
  State().Arguments = {"Sunset.scr", "/c:0x3a00004"};
  ui::HeadlessDialogView shown;
  // Clicks are queued before the dialog opens and are played in this order once it is shown, so
  // the choice has to come before OK.
  shown.InjectClick("NormalizeRadio");
  shown.InjectClick("_BtnOK");
  DialogViewFactory dialogFactory = [&]() -> std::unique_ptr<ui::DialogView> {
    return std::make_unique<KeptView>(shown);
  };
  // No application factory is given, because this mode has to manage with the dialog alone.
  EXPECT_EQ(RunSaverWindow(State(), nullptr, dialogFactory), 0);
  EXPECT_EQ(shown.Shown(), 1);
  EXPECT_EQ(shown.Owner(), 0x3a00004u);
  EXPECT_TRUE(shown.Unplayed().empty());
  IniFile written;
  written.LoadFromFile(settings);
  // The default of -1 keeps a missing entry from passing for the stored 0.
  EXPECT_EQ(written.ReadInteger("Set", "ImageSequence", -1), 0);
}

TEST_F(SaverWindowTest, SettingsOwnerWindowFromTheConfigureSwitch) {
  struct Case {
    std::vector<std::string> arguments;
    uint32_t owner;
  };
  // The number counts only when a colon joins it to the c switch, in either case and with a slash
  // or a dash: "-C:0x1A" gives 26. Another switch, a separate argument or text that is no number
  // gives 0.
  const Case cases[] = {
      {{"saver"}, 0},
      {{"saver", "/c"}, 0},
      {{"saver", "/c:4711"}, 4711},
      {{"saver", "-C:0x1A"}, 26},
      {{"saver", "/c:window"}, 0},
      {{"saver", "/s:4711"}, 0},
      {{"saver", "/c", "4711"}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SettingsOwnerWindow(c.arguments), c.owner) << c.arguments.back();
  }
}

// A factory that throws plays a display that cannot be opened. The exception must not leave
// RunSaverWindow: it becomes status 1, with its text on standard error, for the application and
// the dialog alike.
TEST_F(SaverWindowTest, NoDisplayEndsWithTheReason) {
  State().SaverMode = kModeFullScreen;
  ::testing::internal::CaptureStderr();
  int status = RunSaverWindow(State(), []() -> std::unique_ptr<ui::Application> {
    throw std::runtime_error("cannot open the display: none");
  });
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("cannot open the display"), std::string::npos);

  State().SaverMode = kModeSettings;
  ::testing::internal::CaptureStderr();
  // The application factory is null this time, so the expected text can come only from the
  // dialog's factory.
  status = RunSaverWindow(State(), nullptr, []() -> std::unique_ptr<ui::DialogView> {
    throw std::runtime_error("cannot open the display \"\" for the settings dialog");
  });
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("settings dialog"), std::string::npos);
}

}  // namespace
}  // namespace morvel
