// The long options of the command line: help and version, the screen-saver
// host's options that put the saver into a window the host owns, and settings
// that override the saver's own for one run. Everything else on the command
// line is the screen-saver switches (/s, /c, /p ID, /a ID), which
// ParseCommandLine reads from what is left.
//
//   --root              draw into the window named by XSCREENSAVER_WINDOW, else
//                       into the root window (also "-root")
//   --window-id ID      draw into window ID; wins over the variable (also
//                       "-window-id ID")
//   --interval SECONDS, --effect-speed 1..5, --order, --picture-size,
//   --no-music, --no-captions   settings for this run
//
// Arguments that begin with "--" are never switches. The host's own options
// that mean nothing here (--fps, --visual V, ...) are accepted and ignored; an
// unknown one is an error. In a command line that names a host window, the
// host's single-dash spellings of those options are read the same way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/SaverState.h"
#include "core/Settings.h"

namespace morvel {

struct CommandLine {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  std::string error;  // for Action::Error: the one line for standard error

  bool root = false;                     // --root
  std::optional<WindowHandle> windowId;  // --window-id
  SettingOverrides overrides;
  // Argument 0 and the arguments that are not long options, in their order.
  std::vector<std::string> switches;

  // A run inside a host's window.
  bool Hosted() const { return root || windowId.has_value(); }
};

CommandLine ParseLongOptions(const std::vector<std::string>& arguments);

// The host's window from the value of XSCREENSAVER_WINDOW (decimal or "0x"
// hexadecimal); 0 (the root window) when the variable is unset or empty, none
// when it holds something else.
std::optional<WindowHandle> HostWindowFromEnvironment(const char* value);

// What "morvel --help" prints.
std::string UsageText();
// What "morvel --version" prints.
std::string VersionText();

}  // namespace morvel
