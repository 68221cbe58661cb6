// Start-up: the mode table, the saver kind and name, the paths, the loading
// order, the window choice and the single-instance rule.
#include "startup/Startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "core/Package.h"
#include "platform/sys/EnvGuard.h"
#include "platform/sys/Files.h"
#include "platform/sys/Folders.h"
#include "platform/sys/InstanceLock.h"
#include "platform/sys/TempFolder.h"

namespace morvel {
namespace {

using testing::EnvGuard;
using testing::TempFolder;

// Each row's words follow the program's path, so ParseCommandLine sees args[0] as Arguments[1].
// The callback stands in for the query of the foreground window.
TEST(ParseCommandLine, ModeTable) {
  struct Case {
    std::vector<std::string> args;
    int32_t mode;
    WindowHandle parent;
    WindowHandle foreground;
  };
  // The second character picks the mode, in either letter case, and the first one is not checked:
  // xs counts like /s. An unknown letter such as x means full screen. /p and /a need a further
  // word, or the settings open instead. That word must be a number from end to end: 0x1A gives 26,
  // while abc and 12x give parent 0 and leave the mode as it is.
  const Case cases[] = {
      {{}, kModeSettings, 0, 0},
      {{"/p"}, kModeSettings, 0, 0},
      {{"/a"}, kModeSettings, 0, 0},
      {{"/"}, kModeSettings, 0, 0},  // no letter to look at
      {{"/c:4711"}, kModeConfigure, 0, 0},
      {{"/c", "55"}, kModeConfigure, 0, 0},
      {{"-C"}, kModeConfigure, 0, 0},
      {{"/s"}, kModeFullScreen, 0, 77},
      {{"/S"}, kModeFullScreen, 0, 77},
      {{"-s"}, kModeFullScreen, 0, 77},
      {{"/x"}, kModeFullScreen, 0, 77},
      {{"xs"}, kModeFullScreen, 0, 77},
      {{"/p", "abc"}, kModePreview, 0, 0},
      {{"/p", "4711"}, kModePreview, 4711, 0},
      {{"/P", "0x1A"}, kModePreview, 26, 0},
      {{"/a", "12"}, kModePassword, 12, 0},
      {{"/a", "12x"}, kModePassword, 0, 0},
  };
  for (const Case& c : cases) {
    SaverState state;
    state.Arguments = {"/savers/show.scr"};
    state.Arguments.insert(state.Arguments.end(), c.args.begin(), c.args.end());
    // The stub answers 77 in every row, so a 0 in the foreground column proves that the value was
    // not stored for that mode. Only the full-screen rows expect the 77.
    ParseCommandLine(state, [] { return WindowHandle{77}; });
    std::string line = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(state.SaverMode, c.mode) << line;
    EXPECT_EQ(state.PreviewParent, c.parent) << line;
    EXPECT_EQ(state.PreviousForeground, c.foreground) << line;
  }
}

// Only the last part of the path counts: the folders Flash Shows, Videos and web all leave
// sunset.scr or a.scr an image saver. The words match in any letter case and anywhere in the file
// name, and a name with none of them means images.
TEST(ParseCommandLine, SaverKindFromTheProgramsNameOnly) {
  struct Case { const char* path; uint8_t kind; };
  // Where two words occur the order of the search decides, not their place in the name: webflash
  // is Flash although web comes first, and videoweb shows that video is looked for before web.
  const Case cases[] = {
      {"/home/u/Flash Shows/sunset.scr", kKindImage},
      {"/home/u/Videos/sunset.scr", kKindImage},
      {"/srv/web/a.scr", kKindImage},
      {"/home/u/Shows/Flash sunset.scr", kKindFlash},
      {"/savers/My VIDEO.scr", kKindVideo},
      {"/savers/web a.scr", kKindWeb},
      {"/savers/webflash.scr", kKindFlash},  // flash is looked for first
      {"/savers/videoweb.scr", kKindVideo},
      {"/savers/sunset.scr", kKindImage},
  };
  for (const Case& c : cases) {
    SaverState state;
    state.Arguments = {c.path, "/s"};
    ParseCommandLine(state);
    EXPECT_EQ(state.SaverKind, c.kind) << c.path;
    // No callback is passed here, so even the full-screen switch /s must leave the previous window
    // at 0.
    EXPECT_EQ(state.PreviousForeground, 0u);
  }
}

// The name is what follows the last slash, cut at .scr in any letter case. A dot in a folder's
// name, as in /my.folder/show, must not cut anything.
TEST(PreparePaths, SaverNameRule) {
  struct Case { const char* path; const char* name; };
  const Case cases[] = {
      {"/savers/Sunset Beach.scr", "Sunset Beach"},
      {"/savers/show.scr.scr", "show"},  // cut at the first occurrence of the extension
      {"/savers/noext", "noext"},
      {"/savers/SUNSET~1.SCR", "SUNSET~1"},  // no short aliases here: the name as it stands
      {"/my.folder/show", "show"},
  };
  for (const Case& c : cases) EXPECT_EQ(SaverNameFromPath(c.path), c.name) << c.path;
}

// An absolute path comes back unchanged and a relative one gets the current folder in front.
TEST(ProgramPathFromArgv0, NamesTheRunningFile) {
  EXPECT_EQ(ProgramPathFromArgv0("/abs/show.scr"), "/abs/show.scr");
  EXPECT_EQ(ProgramPathFromArgv0("rel/show.scr"), std::filesystem::current_path().string() + "/rel/show.scr");
  // A bare name has no folder to go by, so the test checks only the ending and that the file
  // exists. A file called test_startup must therefore be there for the lookup to find.
  std::string bare = ProgramPathFromArgv0("test_startup");
  EXPECT_EQ(bare.substr(bare.rfind('/')), "/test_startup");
  EXPECT_TRUE(FileExists(bare));
}

// A standalone show outranks the mode, and after that the mode decides. A password change needs a
// parent window and gives None without one, while a still preview is chosen even with parent 0.
TEST(ChooseStartWindow, WindowOfEachMode) {
  struct Case {
    int32_t mode;
    WindowHandle parent;
    bool standalone;
    bool stillPicture;
    StartWindow window;
  };
  const Case cases[] = {
      {kModeSettings, 0, false, false, StartWindow::SettingsDialog},
      {kModeConfigure, 0, false, false, StartWindow::SettingsDialog},
      {kModeFullScreen, 0, false, false, StartWindow::FullScreen},
      {kModePreview, 5, false, false, StartWindow::Preview},
      {kModePreview, 5, false, true, StartWindow::StaticPreview},
      {kModePreview, 0, false, true, StartWindow::StaticPreview},
      {kModePassword, 9, false, false, StartWindow::PasswordChange},
      {kModePassword, 0, false, false, StartWindow::None},
      {kModeConfigure, 0, true, false, StartWindow::FullScreen},  // a standalone show always runs
      {kModePreview, 5, true, true, StartWindow::FullScreen},
      {kModePassword, 9, true, false, StartWindow::FullScreen},
  };
  for (const Case& c : cases) {
    SaverState state;
    state.SaverMode = c.mode;
    state.PreviewParent = c.parent;
    state.StandaloneShow = c.standalone;
    // Counts how often the still-picture question is asked. It is passed as a callback so that
    // ChooseStartWindow can leave it unasked in the modes that do not need the answer.
    int asked = 0;
    StartWindow w = ChooseStartWindow(state, [&] {
      ++asked;
      return c.stillPicture;
    });
    EXPECT_EQ(w, c.window) << "mode " << c.mode << " standalone " << c.standalone;
    // The still picture is resolved, and so perhaps extracted, only for a preview.
    EXPECT_EQ(asked, (c.mode == kModePreview && !c.standalone) ? 1 : 0);
  }
  // Inside a host's window nothing else is shown, whatever the mode.
  for (const Case& c : cases) {
    // The rows run again with Hosted set, the standalone ones among them, so Hosted has to outrank
    // StandaloneShow as well as the mode. The callback says yes to a still picture, which must not
    // matter either.
    SaverState state;
    state.SaverMode = c.mode;
    state.PreviewParent = c.parent;
    state.StandaloneShow = c.standalone;
    state.Hosted = true;
    EXPECT_EQ(ChooseStartWindow(state, [] { return true; }), StartWindow::Hosted);
  }
}

// A saver in a temporary folder with its own registry, data and runtime folders.
class StartupTest : public ::testing::Test {
 protected:
  // The four variables point into the temporary folder before any test body runs, so a start-up
  // under test finds its runtime, registry, data and system folders there and not in the user's
  // own places.
  StartupTest()
      : runtime_("XDG_RUNTIME_DIR", (dir_ / "run").c_str()),
        registry_("MORVEL_REGISTRY", (dir_ / "registry.reg").c_str()),
        data_("XDG_DATA_HOME", (dir_ / "data").c_str()),
        system_("MORVEL_SYSTEM_DIR", (dir_ / "system").c_str()) {
    // State() is shared by the tests of this process, so what an earlier one left in it has to go
    // first.
    ResetState();
    // Only the savers folder is made here. The run folder is left to the tests, because one of
    // them puts a symbolic link in its place and symlink fails on a name that exists.
    ForceDirectories(dir_ / "savers");
    program_ = dir_.Write("savers/Sunset Beach.scr", "a program without a package");
  }
  // This body runs before the members are destroyed, so the package is closed and the state reset
  // while the temporary folder still exists.
  ~StartupTest() override {
    ClosePackage();
    ResetState();
  }

  // The key ends in the program's file name with its extension, so it has to match program_. The
  // values are lines in REGEDIT4 form, for example "ImageInterval"=dword:00000009.
  void WriteRegistry(const std::string& values) {
    dir_.Write("registry.reg",
               "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quenfor\\Sunset Beach.scr]\n" + values);
  }

  // Must stay the first member: the guards below are built from its path, and members are made in
  // the order of their declaration. They go in reverse, so the lock is dropped before the folder
  // that holds it.
  TempFolder dir_;
  EnvGuard runtime_, registry_, data_, system_;
  std::string program_;
  // RunMain receives this by reference and fills it, which lets the lock outlive the run.
  std::unique_ptr<InstanceLock> lock_;
};

TEST_F(StartupTest, PreparePathsWithoutAPackage) {
  SaverState& state = State();
  state.Arguments = {program_, "/s"};
  // These leftovers differ from what PreparePaths has to set, so the checks below show a real
  // reset: the allowance goes from 3 to 20 and the three lists become empty.
  state.MouseMoveAllowance = 3;
  state.CaptionList = {"old"};
  state.Setting.PictureList = {"old.jpg"};
  state.Setting.WebList = {"old"};
  dir_.Write("savers/Sunset Beach.002", "[Set]\nImageInterval=7\n");
  PreparePaths(state);
  // The folder keeps its closing slash. The settings file beside the program is this folder, the
  // saver's name and .002, here savers/Sunset Beach.002.
  EXPECT_EQ(state.ProgramFolder, dir_ / "savers/");
  EXPECT_EQ(state.SaverName, "Sunset Beach");
  EXPECT_EQ(state.SettingsFilePath, dir_ / "savers/Sunset Beach.002");
  EXPECT_EQ(state.Setting.UnscrambleBase, dir_ / "savers/tempimagefile");
  EXPECT_EQ(state.InstallFolder, dir_ / "data/morvel/Screensaver/");
  EXPECT_EQ(state.MouseMoveAllowance, 20);
  EXPECT_TRUE(state.CaptionList.empty());
  EXPECT_TRUE(state.Setting.PictureList.empty());
  EXPECT_TRUE(state.Setting.WebList.empty());
  EXPECT_TRUE(state.BuiltInSettingsOpen);
  // The default is 0, so 7 shows that the file was opened and read, not just named.
  EXPECT_EQ(state.BuiltInSettings.ReadInteger("Set", "ImageInterval", 0), 7);

  // With a package the settings file path comes from the package, and settings
  // already open stay as they are.
  state.PackagePresent = true;
  // Nothing writes this file in the test; it only has to be a path unlike the one that
  // PreparePaths would work out beside the program.
  state.SettingsFilePath = dir_ / "run/Morvel/show.ini";
  PreparePaths(state);
  EXPECT_EQ(state.SettingsFilePath, dir_ / "run/Morvel/show.ini");
  EXPECT_EQ(state.BuiltInSettings.FileName(), dir_ / "savers/Sunset Beach.002");
}

// The file says 7 and the registry 9 for the same setting, so the value that arrives tells which
// source was used last.
TEST_F(StartupTest, LoadSaverDataReadsUserSettingsOnlyWithAPackage) {
  // Only entries set to 1 are taken into the lists, so b.jpg=0 is missing from the result.
  dir_.Write("savers/Sunset Beach.002",
             "[Set]\nImageInterval=7\nImageSequence=0\n[Pictures]\na.jpg=1\nb.jpg=0\nc.jpg=1\n[Music]\ns.mp3=1\n");
  WriteRegistry("\"ImageInterval\"=dword:00000009\n");

  SaverState& state = State();
  state.Arguments = {program_, "/s"};
  ParseCommandLine(state);
  LoadSaverData(state);
  EXPECT_EQ(state.Setting.ImageInterval, 7);  // the registry is not read without a package
  EXPECT_EQ(state.Setting.PictureList, (std::vector<std::string>{"a.jpg", "c.jpg"}));
  EXPECT_EQ(state.Setting.MusicList, std::vector<std::string>{"s.mp3"});

  // The second half starts from a fresh state, so the 7 and the lists of the first run cannot pass
  // for results of the second.
  ResetState();
  SaverState& packaged = State();
  packaged.Arguments = {program_, "/s"};
  // The package is only claimed, not opened. PreparePaths then leaves SettingsFilePath alone, so
  // the test has to name the file itself.
  packaged.PackagePresent = true;
  packaged.SettingsFilePath = dir_ / "savers/Sunset Beach.002";
  ParseCommandLine(packaged);
  LoadSaverData(packaged);
  // The registry's 9 replaces the file's 7, which means that the user's settings are applied after
  // the built-in ones.
  EXPECT_EQ(packaged.Setting.ImageInterval, 9);
  EXPECT_EQ(packaged.Setting.PictureList.size(), 2u);  // lists are emptied, not appended to
}

// Two things are needed for a yes: the setting that asks for a still preview, and a picture file
// that exists. The file's single byte is no picture, so its content is not checked.
TEST_F(StartupTest, IsStaticPreviewResolvesTheStillPicture) {
  SaverState& state = State();
  std::string still = dir_.Write("still.jpg", "x");
  state.Setting.Build_StaticImage = still;
  EXPECT_FALSE(IsStaticPreview(state));  // not asked for
  state.Setting.Build_UseStaticPreview = true;
  EXPECT_TRUE(IsStaticPreview(state));
  // A path that already names an existing file is kept as it stands.
  EXPECT_EQ(state.Setting.Build_StaticImage, still);
  state.Setting.Build_StaticImage = dir_ / "missing.jpg";
  EXPECT_FALSE(IsStaticPreview(state));
}

TEST_F(StartupTest, RunMainLoadsASaverWithoutAPackage) {
  dir_.Write("savers/Sunset Beach.002", "[Set]\nImageInterval=7\n[Pictures]\na.jpg=1\n");
  // Mode 5 without a parent window opens nothing and ends after loading.
  EXPECT_EQ(RunMain({program_, "/a", "0"}, lock_), 0);
  EXPECT_EQ(State().SaverMode, kModePassword);
  // The lock stays with the caller after the run.
  ASSERT_TRUE(lock_);
  // A second lock of the same name in the same folder finds the first one still held, although
  // RunMain has returned.
  EXPECT_TRUE(InstanceLock(kInstanceLockName, dir_ / "run").AlreadyRunning());
  // The lock must go before the next run. With it held, that run could end as a second copy, which
  // also returns 0, so the return value alone would not show the difference.
  lock_.reset();
  EXPECT_EQ(RunMain({program_, "/a", "0"}, lock_), 0);
  SaverState& state = State();
  EXPECT_EQ(state.SaverMode, kModePassword);
  EXPECT_FALSE(state.PackagePresent);
  EXPECT_EQ(state.ExtractionFolder, dir_ / "run/Morvel/");
  EXPECT_TRUE(DirectoryExists(dir_ / "run/Morvel/tmp"));
  EXPECT_EQ(state.Setting.ImageInterval, 7);
  EXPECT_EQ(state.Setting.PictureList, std::vector<std::string>{"a.jpg"});
}

// A second copy returns 0, so to the caller it looks like an ordinary end. The state must show
// that nothing happened before the lock was tested.
TEST_F(StartupTest, ASecondCopyEndsAtOnceWithoutReadingTheCommandLine) {
  ForceDirectories(dir_ / "run/Morvel");
  // The test itself plays the running copy by holding the lock under the name and in the folder
  // that RunMain uses.
  InstanceLock running(kInstanceLockName, dir_ / "run");
  ASSERT_FALSE(running.AlreadyRunning());
  dir_.Write("run/Morvel/extracted.jpg", "in use by the running copy");
  EXPECT_EQ(RunMain({program_, "/s"}, lock_), 0);
  EXPECT_TRUE(State().Arguments.empty());
  // This is the mode of a fresh state. Had the command line been read, /s would have made it full
  // screen.
  EXPECT_EQ(State().SaverMode, kModeSettings);
  EXPECT_TRUE(State().ExtractionFolder.empty());
  // A later copy must not empty the extraction folder, since the running one still uses the files
  // in it.
  EXPECT_TRUE(FileExists(dir_ / "run/Morvel/extracted.jpg"));
  // The caller is left without a lock object, so it does not hold something that belongs to the
  // other copy.
  EXPECT_FALSE(lock_);
}

TEST_F(StartupTest, LongOptionMistakesHelpAndVersionEndBeforeAnythingIsTouched) {
  int made = 0;
  // The factory counts its calls and throws. As the count is checked after all three runs, it
  // shows that none of them got as far as opening a display.
  ApplicationFactory factory = [&]() -> std::unique_ptr<ui::Application> {
    ++made;
    throw std::runtime_error("no display");
  };
  ::testing::internal::CaptureStderr();
  // A mistake in a long option gives status 2, even after a valid /s. Help and version below give
  // 0 and write to standard output, not to the error stream.
  EXPECT_EQ(RunMain({program_, "/s", "--frobnicate"}, lock_, factory), 2);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "morvel: unknown option --frobnicate (see morvel --help)\n");
  EXPECT_FALSE(lock_);
  EXPECT_TRUE(State().ExtractionFolder.empty());
  EXPECT_FALSE(DirectoryExists(dir_ / "run/Morvel"));

  ::testing::internal::CaptureStdout();
  EXPECT_EQ(RunMain({program_, "--help"}, lock_, factory), 0);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("--effect-speed"), std::string::npos);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(RunMain({program_, "--version"}, lock_, factory), 0);
  // With position 0, rfind can match only at the very start, so this tests for the prefix.
  EXPECT_EQ(::testing::internal::GetCapturedStdout().rfind("morvel ", 0), 0u);
  EXPECT_EQ(made, 0);
}

// The run ends at the factory's exception, which RunMain turns into status 1. By then the settings
// are loaded and the folders made, so the state can be examined without a display.
TEST_F(StartupTest, AHostedRunTakesNoLockExtractsApartAndTakesTheCommandLineSettings) {
  dir_.Write("savers/Sunset Beach.002", "[Set]\nImageInterval=7\nEffectSpeed2=3\nPlayMusic=1\n");
  // Another copy runs and holds the lock; a file of an earlier process with
  // this process's id waits in the folder this run takes.
  ForceDirectories(dir_ / "run");
  InstanceLock running(kInstanceLockName, dir_ / "run");
  ASSERT_FALSE(running.AlreadyRunning());
  // A hosted run puts its process id in the folder's name, which keeps it apart from run/Morvel/
  // of an ordinary run and from other hosted ones.
  const std::string own = "run/Morvel-" + std::to_string(ProcessId()) + "/";
  ForceDirectories(dir_ / (own + "tmp"));
  dir_.Write(own + "left.jpg", "from an earlier process");
  int made = 0;
  ApplicationFactory factory = [&]() -> std::unique_ptr<ui::Application> {
    ++made;
    throw std::runtime_error("cannot open the display: none");
  };
  ::testing::internal::CaptureStderr();
  // Each option contradicts the settings file, which shows that the command line is applied later:
  // the interval goes from 7 to 9, the speed from 3 to 1 and the music from on to off.
  EXPECT_EQ(RunMain({program_, "--root", "--window-id", "0x42", "--interval", "9", "--effect-speed", "1",
                     "--no-music"},
                    lock_, factory),
            1);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(made, 1) << "it went on to the window although another copy runs";
  EXPECT_FALSE(lock_);
  SaverState& state = State();
  EXPECT_TRUE(state.Hosted);
  EXPECT_EQ(state.HostWindow, 0x42u);
  // A window given by --window-id counts as a preview. One taken from the host's variable does
  // not, as the next test shows.
  EXPECT_TRUE(state.HostPreview);
  EXPECT_EQ(state.ExtractionFolder, dir_ / own);
  EXPECT_TRUE(DirectoryExists(dir_ / (own + "tmp")));
  // Process ids are used again, so the folder may hold files of a dead process. They are removed
  // before the run uses it.
  EXPECT_FALSE(FileExists(dir_ / (own + "left.jpg")));
  EXPECT_EQ(state.Setting.ImageInterval, 9);
  EXPECT_EQ(state.Setting.EffectSpeed2, 1);
  EXPECT_FALSE(state.Setting.PlayMusic);
}

TEST_F(StartupTest, TheHostsWindowVariable) {
  ApplicationFactory factory = []() -> std::unique_ptr<ui::Application> { throw std::runtime_error("no display"); };
  {
    EnvGuard host("XSCREENSAVER_WINDOW", "0x99");
    ::testing::internal::CaptureStderr();
    // The option is accepted with a single dash too.
    EXPECT_EQ(RunMain({program_, "-root"}, lock_, factory), 1);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(State().HostWindow, 0x99u);
    EXPECT_FALSE(State().HostPreview);
    // --window-id wins over the variable.
    ResetState();
    ::testing::internal::CaptureStderr();
    // The variable still says 0x99 here, so 77 can only come from the option.
    EXPECT_EQ(RunMain({program_, "--root", "--window-id", "77"}, lock_, factory), 1);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(State().HostWindow, 77u);
  }
  ResetState();
  // A value that is not a number ends the run with 1. The failing factory gives 1 as well, so the
  // message and the untouched Hosted flag are what tell the two apart.
  EnvGuard junk("XSCREENSAVER_WINDOW", "the saver's window");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunMain({program_, "--root"}, lock_, factory), 1);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("XSCREENSAVER_WINDOW"), std::string::npos) << err;
  EXPECT_FALSE(State().Hosted) << "it ended before start-up";
}

TEST_F(StartupTest, AnUnsafePrivateFolderStopsTheStart) {
  ForceDirectories(dir_ / "elsewhere");
  // The runtime folder becomes a link to another folder. The same arguments return 0 in the
  // loading test above, so the 1 below comes from the link.
  ASSERT_EQ(::symlink((dir_ / "elsewhere").c_str(), (dir_ / "run").c_str()), 0);
  EXPECT_EQ(RunMain({program_, "/a", "0"}, lock_), 1);
  // This is where the extraction folder would have appeared if the link had been followed.
  EXPECT_FALSE(DirectoryExists(dir_ / "elsewhere/Morvel"));
}

}  // namespace
}  // namespace morvel
