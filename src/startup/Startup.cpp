// Start-up sequence of the saver run-time.
#include "startup/Startup.h"

#include <cstdio>
#include <exception>

#include "core/MediaLists.h"
#include "core/Package.h"
#include "core/Settings.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Random.h"
#include "platform/sys/Trace.h"
#include "platform/sys/Text.h"
#include "startup/SaverWindow.h"

namespace morvel {

std::string ProgramPathFromArgv0(const std::string& argv0) {
  if (argv0.find('/') == std::string::npos) {
    std::string self = ProgramFile();
    return self.empty() ? argv0 : self;
  }
  if (argv0[0] == '/') return argv0;
  // A relative path holds only until the first change of the current folder.
  std::string cwd = CurrentFolder();
  return cwd.empty() ? argv0 : cwd + argv0;
}

uint8_t SaverKindFromPath(const std::string& path) {
  std::string upper = AsciiUpper(path);
  if (upper.find("FLASH") != std::string::npos) return kKindFlash;
  if (upper.find("VIDEO") != std::string::npos) return kKindVideo;
  if (upper.find("WEB") != std::string::npos) return kKindWeb;
  return kKindImage;
}

WindowHandle ReadHandleArgument(const std::vector<std::string>& arguments) {
  if (arguments.size() < 3) return 0;
  return static_cast<WindowHandle>(ParseIniInteger(arguments[2]).value_or(0));
}

void ParseCommandLine(SaverState& state, const std::function<WindowHandle()>& foregroundWindow) {
  const std::vector<std::string>& args = state.Arguments;
  state.SaverKind = SaverKindFromPath(state.ProgramPath());
  state.SaverMode = kModeSettings;
  if (args.size() < 2) return;
  // The first character is normally "/" or "-"; the letter after it decides.
  // A one-character argument has no letter and leaves the settings mode.
  std::string first = AsciiUpper(args[1]);
  if (first.size() < 2) return;
  const bool hasHandle = args.size() >= 3;
  switch (first[1]) {
    case 'A':
      if (hasHandle) {
        state.SaverMode = kModePassword;
        state.PreviewParent = ReadHandleArgument(args);
      }
      break;
    case 'C':
      state.SaverMode = kModeConfigure;
      break;
    case 'P':
      if (hasHandle) {
        state.SaverMode = kModePreview;
        state.PreviewParent = ReadHandleArgument(args);
      }
      break;
    default:
      state.SaverMode = kModeFullScreen;
      state.PreviousForeground = foregroundWindow ? foregroundWindow() : 0;
      break;
  }
}

std::string SaverNameFromPath(const std::string& programPath) {
  // On Windows a short "~" alias is replaced by the shell's display name here;
  // Linux file names have no aliases, so the name is used as it stands.
  return FileNameWithoutExt(programPath);
}

void PreparePaths(SaverState& state) {
  state.MouseMoveAllowance = 20;
  state.CaptionList.clear();
  state.Setting.PictureList.clear();
  state.Setting.MusicList.clear();
  state.Setting.FlashList.clear();
  state.Setting.VideoList.clear();
  state.Setting.WebList.clear();
  state.ProgramFolder = ExtractFilePath(state.ProgramPath());
  state.SaverName = SaverNameFromPath(state.ProgramPath());
  if (!state.PackagePresent) state.SettingsFilePath = state.ProgramFolder + state.SaverName + ".002";
  state.InstallFolder = FindInstallFolder(state.SaverName);
  state.Setting.UnscrambleBase = state.ProgramFolder + "tempimagefile";
  if (!state.BuiltInSettingsOpen) {
    state.BuiltInSettings.LoadFromFile(state.SettingsFilePath);
    state.BuiltInSettingsOpen = true;
  }
}

void LoadSaverData(SaverState& state) {
  Randomize();
  PreparePaths(state);
  ReadBuiltInSettings(state);
  // The registry belongs to installed savers; one without a package is
  // configured through the file beside it alone.
  if (state.PackagePresent) ReadUserSettings(state);
  trace::Phase("settings");
  LoadList("Pictures", state.Setting.PictureList);
  LoadList("Music", state.Setting.MusicList);
  LoadList("Flash", state.Setting.FlashList);
  LoadList("Video", state.Setting.VideoList);
  LoadList("Web", state.Setting.WebList);
  ShuffleLists();
  trace::Phase("lists");
}

bool IsStaticPreview(SaverState& state) {
  return state.Setting.Build_UseStaticPreview && ResolveEntry(state.Setting.Build_StaticImage);
}

StartWindow ChooseStartWindow(const SaverState& state, const std::function<bool()>& isStaticPreview) {
  if (state.StandaloneShow) return StartWindow::FullScreen;
  switch (state.SaverMode) {
    case kModeFullScreen:
      return StartWindow::FullScreen;
    case kModePreview:
      return isStaticPreview && isStaticPreview() ? StartWindow::StaticPreview : StartWindow::Preview;
    case kModePassword:
      return state.PreviewParent != 0 ? StartWindow::PasswordChange : StartWindow::None;
    default:
      return StartWindow::SettingsDialog;
  }
}

int RunMain(const std::vector<std::string>& arguments, std::unique_ptr<InstanceLock>& lock) {
  // One copy at a time, checked before anything else: a second copy reads no
  // command line and touches no file, in particular not the extraction folder
  // the running copy still uses.
  lock = std::make_unique<InstanceLock>(kInstanceLockName);
  if (lock->AlreadyRunning()) {
    lock.reset();
    return 0;
  }
  trace::Phase("lock");

  SaverState& state = State();
  try {
    PrepareFolders();
    CleanExtractionFolderAtProcessEnd();
    state.Arguments = arguments;
    if (!state.Arguments.empty()) state.Arguments[0] = ProgramPathFromArgv0(state.Arguments[0]);
    ParseCommandLine(state);
    LocatePackage();
    trace::Phase("package");
    LoadSaverData(state);
  } catch (const std::exception& e) {
    // Start-up does not go on with half-loaded settings or lists.
    std::fprintf(stderr, "morvel: %s\n", e.what());
    return 1;
  }
  return RunSaverWindow(state);
}

}  // namespace morvel
