// Start-up sequence of the saver run-time.
#include "startup/Startup.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "core/MediaLists.h"
#include "core/Package.h"
#include "core/Settings.h"
#include "platform/sys/Files.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Signals.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Random.h"
#include "platform/sys/Trace.h"
#include "platform/sys/Text.h"
#include "startup/CommandLine.h"
#include "startup/SaverWindow.h"
#include "transition/PictureLoad.h"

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
  // Only the program's own name counts: a saver kept under ~/Videos is still
  // a picture saver.
  std::string upper = AsciiUpper(ExtractFileName(path));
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
  SetFollowExifOrientation(state.Setting.ExifOrientation);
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
  // The host owns the screen and the window; nothing else may cover it.
  if (state.Hosted) return StartWindow::Hosted;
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

void UseOwnExtractionFolder(SaverState& state) {
  state.ExtractionFolder = PrivateTempFolder() + "Morvel-" + std::to_string(ProcessId()) + "/";
  ForceDirectories(state.ExtractionFolder + "tmp");
  CleanExtractionFolder();
  EmptyFoldersAtProcessEnd({state.ExtractionFolder + "tmp/", state.ExtractionFolder}, true);
}

int RunMain(const std::vector<std::string>& arguments, std::unique_ptr<InstanceLock>& lock,
            const ApplicationFactory& makeApp, const MonitorQuery& monitorsAhead) {
  // The long options first: they only read the argument list. Help, version
  // and a mistake end here, and they say whether the run is hosted.
  const CommandLine cl = ParseLongOptions(arguments);
  switch (cl.action) {
    case CommandLine::Action::Help:
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    case CommandLine::Action::Version:
      std::fputs(VersionText().c_str(), stdout);
      return 0;
    case CommandLine::Action::Error:
      std::fprintf(stderr, "morvel: %s\n", cl.error.c_str());
      return 2;
    case CommandLine::Action::Run:
      break;
  }
  std::optional<WindowHandle> hostWindow = cl.windowId;
  if (cl.Hosted() && !hostWindow) {
    const char* variable = std::getenv("XSCREENSAVER_WINDOW");
    hostWindow = HostWindowFromEnvironment(variable);
    if (!hostWindow) {
      std::fprintf(stderr, "morvel: XSCREENSAVER_WINDOW=\"%s\" does not name a window\n", variable);
      return 1;
    }
  }

  // One copy at a time, checked before anything else is touched: a second
  // copy touches no file, in particular not the extraction folder the running
  // copy still uses. Hosted copies run one per screen and keep their files
  // apart instead.
  if (!cl.Hosted()) {
    lock = std::make_unique<InstanceLock>(kInstanceLockName);
    if (lock->AlreadyRunning()) {
      lock.reset();
      return 0;
    }
  }
  trace::Phase("lock");

  SaverState& state = State();
  try {
    PrepareFolders();
    if (cl.Hosted()) {
      UseOwnExtractionFolder(state);
    } else {
      CleanExtractionFolderAtProcessEnd();
    }
    state.Arguments = cl.switches;
    if (!state.Arguments.empty()) state.Arguments[0] = ProgramPathFromArgv0(state.Arguments[0]);
    ParseCommandLine(state);
    state.Hosted = cl.Hosted();
    state.HostWindow = hostWindow.value_or(0);
    state.HostPreview = cl.windowId.has_value();
    LocatePackage();
    trace::Phase("package");
    LoadSaverData(state);
    ApplyOverrides(cl.overrides, state.Setting);
  } catch (const std::exception& e) {
    // Start-up does not go on with half-loaded settings or lists.
    std::fprintf(stderr, "morvel: %s\n", e.what());
    return 1;
  }
  return RunSaverWindow(state, makeApp, ui::CreateFltkDialogView, monitorsAhead);
}

}  // namespace morvel
