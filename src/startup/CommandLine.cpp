// Reading the long options.
#include "startup/CommandLine.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/IniFile.h"

namespace morvel {

namespace {

constexpr char kVersion[] = "0.1";

// The host's options that the saver accepts and ignores, and whether each
// takes a value.
struct IgnoredOption {
  std::string_view name;
  bool takesValue;
};
// The names stand without dashes because they are compared after the dashes are cut off. A wrong
// takesValue would shift the reading: the V of "--visual V" would land among the switches, or a
// real switch would be swallowed as a value.
constexpr std::array<IgnoredOption, 9> kIgnored = {{
    {"fps", false},
    {"no-fps", false},
    {"install", false},
    {"noinstall", false},
    {"mono", false},
    {"pair", false},
    {"visual", true},
    {"background", true},
    {"foreground", true},
}};

// A value picked from a few words.
template <size_t N>
std::optional<uint8_t> Word(std::string_view value, const std::array<std::string_view, N>& words) {
  // The index of the matching word is the number stored in the setting, so the order of the
  // caller's list matters: of in-order, random, shuffled, "random" gives 1. The match is exact,
  // capitals included.
  for (size_t i = 0; i < N; ++i) {
    if (value == words[i]) return static_cast<uint8_t>(i);
  }
  return std::nullopt;
}

// Both bounds are allowed. Text that is not a number and a number out of range give the same empty
// result, so the caller needs only one message for both.
std::optional<int32_t> IntegerIn(std::string_view value, int32_t low, int32_t high) {
  std::optional<int32_t> n = ParseIniInteger(value);
  if (!n || *n < low || *n > high) return std::nullopt;
  return n;
}

bool IsHostWindowOption(std::string_view a) {
  return a == "--root" || a == "-root" || a == "--window-id" || a == "-window-id" || a.starts_with("--window-id=");
}

}  // namespace

// Walks the arguments once; a value given as a separate argument is consumed by moving the loop
// index. Help, version or the first mistake ends the walk at once, so later arguments are not
// looked at. When a setting is repeated, the last one wins.
CommandLine ParseLongOptions(const std::vector<std::string>& arguments) {
  CommandLine cl;
  if (arguments.empty()) return cl;
  // Argument 0 stays at the head so that ParseCommandLine finds the first switch at index 1,
  // wherever the long options stood.
  cl.switches.push_back(arguments[0]);
  // The host's single-dash spellings count only in a command line that names a
  // host window; elsewhere "-s" and the like keep their meaning as switches.
  const bool hosted = std::any_of(arguments.begin() + 1, arguments.end(),
                                  [](const std::string& a) { return IsHostWindowOption(a); });
  auto fail = [&cl](std::string message) {
    cl.action = CommandLine::Action::Error;
    cl.error = std::move(message);
    return cl;
  };

  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    std::string_view name;
    // A bare "--" fails this test and the next one, and so stays a switch.
    if (arg.starts_with("--") && arg.size() > 2) {
      name = std::string_view(arg).substr(2);
    } else if (hosted && arg.size() > 1 && arg[0] == '-' && arg[1] != '-') {
      // With a host window named, "-s" is read here as the name "s" and ends as an unknown option.
      name = std::string_view(arg).substr(1);
    } else {
      cl.switches.push_back(arg);
      continue;
    }
    // "--name=value" or "--name value".
    std::optional<std::string> inlineValue;
    // Cut at the first "=": "--window-id=0x1F" gives the name "window-id" and the value "0x1F".
    // The value is copied out before the name is shortened. An empty value after "=" still counts
    // as given, so the next argument is left alone.
    if (size_t eq = name.find('='); eq != std::string_view::npos) {
      inlineValue = std::string(name.substr(eq + 1));
      name = name.substr(0, eq);
    }
    const std::string shown = "--" + std::string(name);
    // Call this at most once per option: without an inline value it moves i past the argument it
    // returns. It takes that argument even when it begins with dashes.
    auto value = [&]() -> std::optional<std::string> {
      if (inlineValue) return inlineValue;
      if (i + 1 < arguments.size()) return arguments[++i];
      return std::nullopt;
    };
    // A flag written with a value, such as "--root=1", fails its own test and falls through to the
    // unknown-option error.
    auto noValue = [&] { return !inlineValue; };

    if (name == "help" && noValue()) {
      cl.action = CommandLine::Action::Help;
      return cl;
    }
    if (name == "version" && noValue()) {
      cl.action = CommandLine::Action::Version;
      return cl;
    }
    if (name == "root" && noValue()) {
      cl.root = true;
      continue;
    }
    if (name == "window-id") {
      std::optional<std::string> v = value();
      if (!v) return fail(shown + " needs a window id");
      std::optional<int32_t> id = ParseIniInteger(*v);
      // 0 is refused because a host window of 0 means the root window, which --root asks for.
      if (!id || *id == 0) return fail(shown + ": \"" + *v + "\" is not a window id");
      cl.windowId = static_cast<WindowHandle>(*id);
      continue;
    }
    if (name == "interval") {
      std::optional<std::string> v = value();
      // A missing value and a bad one share the message below; 86400 seconds is one day.
      std::optional<int32_t> n = v ? IntegerIn(*v, 0, 86400) : std::nullopt;
      if (!n) return fail(shown + " needs a number of seconds from 0 to 86400");
      cl.overrides.ImageInterval = *n;
      continue;
    }
    if (name == "effect-speed") {
      std::optional<std::string> v = value();
      std::optional<int32_t> n = v ? IntegerIn(*v, 1, 5) : std::nullopt;
      if (!n) return fail(shown + " needs a speed from 1 (fastest) to 5 (slowest)");
      cl.overrides.EffectSpeed2 = *n;
      continue;
    }
    if (name == "order") {
      std::optional<std::string> v = value();
      // Stored as 0, 1 or 2 in the order listed.
      std::optional<uint8_t> n = v ? Word(*v, std::array<std::string_view, 3>{"in-order", "random", "shuffled"})
                                   : std::nullopt;
      if (!n) return fail(shown + " needs in-order, random or shuffled");
      cl.overrides.ImageSequence = *n;
      continue;
    }
    if (name == "picture-size") {
      std::optional<std::string> v = value();
      std::optional<uint8_t> n = v ? Word(*v, std::array<std::string_view, 3>{"optimize", "original", "stretch"})
                                   : std::nullopt;
      if (!n) return fail(shown + " needs optimize, original or stretch");
      cl.overrides.ImageSize = *n;
      continue;
    }
    if (name == "no-music" && noValue()) {
      cl.overrides.PlayMusic = false;
      continue;
    }
    if (name == "no-captions" && noValue()) {
      cl.overrides.ForceHide = true;
      continue;
    }
    auto ignored = std::find_if(kIgnored.begin(), kIgnored.end(), [&](const IgnoredOption& o) { return o.name == name; });
    if (ignored != kIgnored.end()) {
      // The value is fetched only for options that take one: "--mono /s" keeps "/s" as a switch,
      // while "--visual default /s" drops just "default".
      if (ignored->takesValue && !value()) return fail(shown + " needs a value");
      continue;
    }
    // Shows the argument as typed, with its own dashes and any "=value", unlike the messages
    // above, which show the name with two dashes.
    return fail("unknown option " + arg + " (see morvel --help)");
  }
  return cl;
}

std::optional<WindowHandle> HostWindowFromEnvironment(const char* value) {
  // An unset variable must give 0 and not an empty result, because RunMain prints the variable's
  // text whenever the result is empty.
  if (value == nullptr || *value == '\0') return WindowHandle{0};
  std::optional<int32_t> id = ParseIniInteger(value);
  if (!id) return std::nullopt;
  return static_cast<WindowHandle>(*id);
}

// The ranges and words here repeat those ParseLongOptions checks, and the ignored options those of
// kIgnored, so a change there needs one here.
std::string UsageText() {
  return "Usage: morvel [SWITCH] [OPTION...]\n"
         "A picture slideshow screen saver.\n"
         "\n"
         "Switches:\n"
         "  /s                     run the saver full screen\n"
         "  /c                     the settings dialog (also with no argument)\n"
         "  /p ID                  the preview inside window ID\n"
         "  /a ID                  change the screen-saver password\n"
         "\n"
         "Inside a screen-saver host's window:\n"
         "  --root                 draw into the window named by XSCREENSAVER_WINDOW,\n"
         "                         else into the root window\n"
         "  --window-id ID         draw into window ID (decimal or 0x hexadecimal)\n"
         "\n"
         "Settings for this run (they override the saver's own):\n"
         "  --interval SECONDS     how long each picture shows (0 to 86400)\n"
         "  --effect-speed N       transition speed, 1 (fastest) to 5 (slowest)\n"
         "  --order WORD           in-order, random or shuffled\n"
         "  --picture-size WORD    optimize, original or stretch\n"
         "  --no-music             no background music\n"
         "  --no-captions          no captions\n"
         "\n"
         "Other options:\n"
         "  --help                 this text\n"
         "  --version              the version\n"
         "  --fps, --no-fps, --install, --noinstall, --mono, --pair,\n"
         "  --visual V, --background C, --foreground C\n"
         "                         options of screen-saver hosts; accepted and ignored\n";
}

std::string VersionText() { return std::string("morvel ") + kVersion + "\n"; }

}  // namespace morvel
