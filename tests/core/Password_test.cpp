#include "core/Password.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/SaverState.h"
#include "platform/sys/EnvGuard.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/headless/HeadlessApplication.h"

namespace morvel {
namespace {

using testing::EnvGuard;
using testing::TempFolder;

// A system folder, a settings store and a call log of the stand-in libraries,
// all inside one temporary folder.
class PasswordTest : public ::testing::Test {
 protected:
  PasswordTest()
      : registry_("MORVEL_REGISTRY", (folder_ / "registry.reg").c_str()),
        system_("MORVEL_SYSTEM_DIR", (folder_ / "system").c_str()),
        log_("MORVEL_TEST_PASSWORD_LOG", (folder_ / "calls.log").c_str()),
        answer_("MORVEL_TEST_PASSWORD_ANSWER", "0") {
    std::filesystem::create_directories(folder_ / "system");
    ResetState();
    window_ = app_.CreateWindow();
  }
  ~PasswordTest() override { ResetState(); }

  void UsePassword(const std::string& valueText) {
    folder_.Write("registry.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\desktop]\n"
                                  "\"ScreenSaveUsePassword\"=" + valueText + "\n");
  }
  void InstallLibrary(const char* builtFile, const std::string& name) {
    std::filesystem::copy_file(builtFile, folder_ / ("system/" + name));
  }
  std::string Calls() const {
    std::ifstream in(folder_ / "calls.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TempFolder folder_;
  EnvGuard registry_, system_, log_, answer_;
  ui::HeadlessApplication app_;
  std::unique_ptr<ui::Window> window_;
};

TEST_F(PasswordTest, SaverEndsWithoutPromptUnlessAPasswordIsInUse) {
  InstallLibrary(MORVEL_TEST_CHECK_LIB, "PASSWORD.CPL");
  // No settings store at all, then the value 0, then a value that is no number.
  EXPECT_TRUE(VerifyPassword(*window_, true));
  UsePassword("dword:00000000");
  EXPECT_TRUE(VerifyPassword(*window_, true));
  UsePassword("\"1\"");
  EXPECT_TRUE(VerifyPassword(*window_, true));
  EXPECT_EQ(Calls(), "");
  EXPECT_EQ(app_.CursorCount(), 0);
}

TEST_F(PasswordTest, CheckLibraryDecidesAndTheCursorCounterIsBalanced) {
  UsePassword("dword:00000001");
  InstallLibrary(MORVEL_TEST_CHECK_LIB, "PASSWORD.CPL");
  EXPECT_FALSE(VerifyPassword(*window_, true));
  EXPECT_EQ(Calls(), "verify " + std::to_string(window_->Handle()) + "\n");
  EXPECT_EQ(app_.CursorCount(), 0);

  EnvGuard right("MORVEL_TEST_PASSWORD_ANSWER", "1");
  EXPECT_TRUE(VerifyPassword(*window_, true));
  EXPECT_EQ(app_.CursorCount(), 0);
}

TEST_F(PasswordTest, MissingLibraryOrFunctionLetsTheSaverEnd) {
  UsePassword("dword:00000001");
  EXPECT_TRUE(VerifyPassword(*window_, true));  // no library in the system folder
  // A library of that name without the check function.
  InstallLibrary(MORVEL_TEST_CHANGE_LIB, "PASSWORD.CPL");
  EXPECT_TRUE(VerifyPassword(*window_, true));
  EXPECT_EQ(app_.CursorCount(), 0);
  EXPECT_EQ(Calls(), "");
}

TEST_F(PasswordTest, LibraryOutsideTheSystemFolderIsNotUsed) {
  UsePassword("dword:00000001");
  // The same library beside the system folder, under its Linux name, must not
  // be picked up by a search of other folders.
  std::filesystem::copy_file(MORVEL_TEST_CHECK_LIB, folder_ / "libpassword.so");
  EXPECT_TRUE(VerifyPassword(*window_, true));
  EXPECT_EQ(Calls(), "");
}

TEST_F(PasswordTest, ChangePasswordOpensTheSystemDialogOverThePreviewParent) {
  State().PreviewParent = 1234;
  ChangePassword();  // no library yet: nothing happens
  EXPECT_EQ(Calls(), "");
  InstallLibrary(MORVEL_TEST_CHANGE_LIB, "MPR.DLL");
  ChangePassword();
  EXPECT_EQ(Calls(), "change SCRSAVE 1234 0 0\n");
}

TEST_F(PasswordTest, SaverRunningNoticeAndCursor) {
  struct Case {
    bool stop;
    uint32_t previewParent;
    bool toggleCursor;
    bool running;
    int cursor;
  };
  const Case cases[] = {
      {false, 0, true, true, -1}, {false, 0, false, true, 0}, {true, 0, true, false, 1},
      {false, 77, true, false, 1}, {true, 77, false, false, 0},
  };
  for (const Case& c : cases) {
    ui::HeadlessApplication app;
    State().PreviewParent = c.previewParent;
    app.SetScreenSaverRunning(!c.running);
    SetSaverRunning(c.stop, c.toggleCursor);
    EXPECT_EQ(app.ScreenSaverRunning(), c.running) << c.stop << " " << c.previewParent;
    EXPECT_EQ(app.CursorCount(), c.cursor) << c.stop << " " << c.previewParent;
  }
}

}  // namespace
}  // namespace morvel
