// The saver state: what start-up finds out (mode, kind, folders, settings) and
// every part of the program reads afterwards. One instance per process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "core/Settings.h"

namespace morvel {

// A window handle as the command line passes it (an X11 window id).
using WindowHandle = uint32_t;

// Saver modes: the service the command line asks for.
constexpr int32_t kModeSettings = 1;    // no argument, or /p or /a without a handle
constexpr int32_t kModeConfigure = 2;   // /c
constexpr int32_t kModeFullScreen = 3;  // /s and any other letter
constexpr int32_t kModePreview = 4;     // /p HANDLE
constexpr int32_t kModePassword = 5;    // /a HANDLE

// Saver kinds, found in the program's path.
constexpr uint8_t kKindImage = 0;
constexpr uint8_t kKindFlash = 1;
constexpr uint8_t kKindVideo = 2;
constexpr uint8_t kKindWeb = 3;

struct SaverState {
  // The command line: argument 0 (the program path as started) and the rest.
  std::vector<std::string> Arguments;

  int32_t SaverMode = kModeSettings;
  uint8_t SaverKind = kKindImage;
  WindowHandle PreviewParent = 0;
  WindowHandle PreviousForeground = 0;
  // A run inside a screen-saver host's window (--root or --window-id): the
  // host's window, 0 for the display's root window, and whether the window was
  // named by --window-id (the host's preview, never its full-screen run).
  bool Hosted = false;
  WindowHandle HostWindow = 0;
  bool HostPreview = false;
  bool PackagePresent = false;
  bool StandaloneShow = false;

  // Folders are native paths with a trailing "/".
  std::string ProgramFolder;
  std::string SaverName;
  std::string InstallFolder;
  std::string ExtractionFolder;
  std::string SystemFolder;
  std::string SettingsFilePath;

  // The built-in settings, opened once and kept for the whole run.
  IniFile BuiltInSettings;
  bool BuiltInSettingsOpen = false;

  TSaverSetting Setting;
  std::vector<std::string> CaptionList;
  int32_t MouseMoveAllowance = 20;

  // The music's choice of the system media player for MP3 songs; start-up
  // copies MediaPlayerMp3 into it.
  bool UseMediaPlayerForMp3 = false;

  // Argument 0: the program path as the command line gives it.
  const std::string& ProgramPath() const;
};

// The process-wide saver state.
SaverState& State();

// Puts every field back to its initial value (for tests).
void ResetState();

}  // namespace morvel
