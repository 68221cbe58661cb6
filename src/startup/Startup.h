// Start-up: the command line, the saver's paths and the loading of settings and
// lists, in the fixed order the rest of the program relies on.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/SaverState.h"
#include "platform/sys/InstanceLock.h"
#include "startup/SaverWindow.h"

namespace morvel {

// The name of the single-instance lock shared by every saver made from this program.
inline constexpr char kInstanceLockName[] = "quenforscreensaverimage";

// Argument 0 as the program keeps it: a path that names the running program
// file. A name with a folder part is kept as started (its file name is the
// saver's name); a bare name was found through PATH and is replaced by the
// executable's full path.
std::string ProgramPathFromArgv0(const std::string& argv0);

// 0 image, 1 flash, 2 video, 3 web: the first of "flash", "video", "web" found
// anywhere in the path, folders included, without regard to case.
uint8_t SaverKindFromPath(const std::string& path);

// The second command-line argument as an integer (decimal or "0x" hex); 0 when
// it is missing or not an integer.
WindowHandle ReadHandleArgument(const std::vector<std::string>& arguments);

// Sets saver kind, saver mode, preview parent handle and, in full-screen mode,
// the previous foreground window from `state.Arguments`. `foregroundWindow`
// answers which window is active; without one it stays 0 (the window code asks
// the display itself when it shows the saver).
void ParseCommandLine(SaverState& state, const std::function<WindowHandle()>& foregroundWindow = {});

// The saver name: the program's file name without its extension.
std::string SaverNameFromPath(const std::string& programPath);

// Program folder, saver name, settings file path (without a package), install
// folder and the unscramble base; empties the lists and opens the built-in
// settings.
void PreparePaths(SaverState& state);

// Seeds the random generator, prepares the paths, reads the built-in and (with
// a package) the user settings, then loads and shuffles the media lists.
void LoadSaverData(SaverState& state);

// True when the still preview is asked for and its picture resolves; the
// setting then holds the picture's path.
bool IsStaticPreview(SaverState& state);

// The one top-level window start-up opens.
enum class StartWindow {
  SettingsDialog,  // modes 1 and 2
  FullScreen,      // mode 3, and a standalone show in any mode
  Preview,         // mode 4
  StaticPreview,   // mode 4 when the still preview is asked for and found
  PasswordChange,  // mode 5 with a parent window: the system's dialog, no window of ours
  None,            // mode 5 without a parent window
  Hosted,          // inside a screen-saver host's window (--root, --window-id), whatever the mode
};

// The window for the saver state. `isStaticPreview` is asked only in preview
// mode, since answering it may extract the still picture.
StartWindow ChooseStartWindow(const SaverState& state, const std::function<bool()>& isStaticPreview);

// A hosted run extracts into a folder of its own: the private temporary folder
// + "Morvel-PID/", emptied of what an earlier process of the same id left, and
// emptied and removed when the process ends (also on SIGTERM, the way a host
// ends its savers). Hosted copies run side by side, one per screen, and never
// share their files.
void UseOwnExtractionFolder(SaverState& state);

// The whole program: long options, single instance, command line, package,
// loading, then the window. Returns the process's exit status: 2 for an
// unknown or malformed long option, 1 when start-up fails. A second copy
// returns 0 at once; a hosted run takes no lock, since the host starts one copy
// per screen. The lock is left in `lock`: the caller keeps it until the process
// has ended, so that no new copy starts while the extracted files are still
// being deleted.
// makeApp opens the display for the window (the SDL backend by default);
// monitorsAhead, if given, tells its monitors before it opens (RunSaverWindow).
int RunMain(const std::vector<std::string>& arguments, std::unique_ptr<InstanceLock>& lock,
            const ApplicationFactory& makeApp = CreateDisplayApplication, const MonitorQuery& monitorsAhead = {});

}  // namespace morvel
