// The long options: the host's window options and their single-dash
// spellings, ignored host options, settings for one run, and the mistakes that
// end the program before it starts.
#include "startup/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvel {
namespace {

using Action = CommandLine::Action;

// Puts a program path in front as argument 0, which the parser hands back as the first entry of
// switches. The list is taken by value, so the caller's copy stays as it was.
CommandLine Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "/savers/show.scr");
  return ParseLongOptions(args);
}

// The parser takes out the long options and leaves the rest, in order, for the switches. Each case
// checks both halves, and that a root request or a window id is enough to make the run a hosted
// one.
TEST(LongOptions, HostWindowsAndWhatIsLeftForTheSwitches) {
  struct Case {
    std::vector<std::string> args;
    bool root;
    std::optional<WindowHandle> windowId;
    std::vector<std::string> switches;  // after argument 0
  };
  // A window id may be decimal or hexadecimal, and may follow a space or an equals sign:
  // --window-id=0x10 gives 16.
  const Case cases[] = {
      {{"--root"}, true, std::nullopt, {}},
      {{"-root"}, true, std::nullopt, {}},
      {{"--root", "--window-id", "0x1e00007"}, true, 0x1e00007, {}},
      {{"-window-id", "4711"}, false, 4711, {}},
      {{"--window-id=0x10"}, false, 16, {}},
      // The host's options that mean nothing here, with and without values,
      // in both spellings within a hosted command line.
      {{"--root", "--fps", "--visual", "default", "-install", "-visual", "0x21", "--no-fps"}, true, std::nullopt, {}},
      // Outside a hosted command line a single dash is a switch, as ever.
      {{"-fps"}, false, std::nullopt, {"-fps"}},
      {{"/p", "123", "--interval", "7"}, false, std::nullopt, {"/p", "123"}},
      {{"/s", "--no-music"}, false, std::nullopt, {"/s"}},
      {{}, false, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    CommandLine cl = Parse(c.args);
    EXPECT_EQ(cl.action, Action::Run) << line << cl.error;
    EXPECT_EQ(cl.root, c.root) << line;
    EXPECT_EQ(cl.windowId, c.windowId) << line;
    // Argument 0 stays in front of what is left, so "/p 123 --interval 7" is expected to leave the
    // path, "/p" and "123".
    std::vector<std::string> expected{"/savers/show.scr"};
    expected.insert(expected.end(), c.switches.begin(), c.switches.end());
    EXPECT_EQ(cl.switches, expected) << line;
    EXPECT_EQ(cl.Hosted(), c.root || c.windowId.has_value()) << line;
  }
}

// Words are stored as numbers, such as 2 for shuffled and 0 for in-order. The two "no" options
// store opposite values: --no-music sets PlayMusic to false, --no-captions sets ForceHide to true.
TEST(LongOptions, SettingsForOneRun) {
  CommandLine cl = Parse({"--interval", "12", "--effect-speed=1", "--order", "shuffled", "--picture-size", "stretch",
                          "--no-music", "--no-captions"});
  ASSERT_EQ(cl.action, Action::Run) << cl.error;
  EXPECT_EQ(cl.overrides.ImageInterval, 12);
  EXPECT_EQ(cl.overrides.EffectSpeed2, 1);
  EXPECT_EQ(cl.overrides.ImageSequence, 2);
  EXPECT_EQ(cl.overrides.ImageSize, 2);
  EXPECT_EQ(cl.overrides.PlayMusic, false);
  EXPECT_EQ(cl.overrides.ForceHide, true);
  // A line without options must leave the overrides exactly as they are when default-constructed.
  EXPECT_EQ(Parse({}).overrides, SettingOverrides{});
  EXPECT_EQ(Parse({"--order", "in-order", "--picture-size", "original"}).overrides.ImageSequence, 0);
  // Zero is a valid interval, whereas -1 is refused as a mistake.
  EXPECT_EQ(Parse({"--interval", "0"}).overrides.ImageInterval, 0);
}

TEST(LongOptions, MistakesEndWithOneLine) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // An option without its value and one with a value out of range give the same message. Effect
  // speeds 0 and 6 fail while 1 and 5 are taken elsewhere in these tests, which fixes both ends of
  // the range. An ignored option such as --visual still needs its value, and --help accepts none.
  const Case cases[] = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"/s", "--window"}, "unknown option --window"},
      {{"--root", "-frobnicate"}, "unknown option -frobnicate"},
      {{"--help=yes"}, "unknown option --help=yes"},
      {{"--window-id"}, "--window-id needs a window id"},
      {{"--window-id", "abc"}, "\"abc\" is not a window id"},
      {{"--window-id", "0"}, "\"0\" is not a window id"},
      {{"--interval", "-1"}, "--interval needs"},
      {{"--interval", "86401"}, "--interval needs"},
      {{"--interval"}, "--interval needs"},
      {{"--effect-speed", "0"}, "--effect-speed needs"},
      {{"--effect-speed", "6"}, "--effect-speed needs"},
      {{"--order", "backwards"}, "--order needs"},
      {{"--picture-size", "huge"}, "--picture-size needs"},
      {{"--root", "--visual"}, "--visual needs a value"},
  };
  for (const Case& c : cases) {
    CommandLine cl = Parse(c.args);
    EXPECT_EQ(cl.action, Action::Error) << c.says;
    EXPECT_NE(cl.error.find(c.says), std::string::npos) << cl.error;
    // The text holds no line break of its own, so whoever prints it gets a single line.
    EXPECT_EQ(cl.error.find('\n'), std::string::npos) << cl.error;
  }
}

// An unknown option behind --help does not turn the result into an error, and --version still
// counts when a host option stands before it.
TEST(LongOptions, HelpAndVersionWinOverWhatFollows) {
  EXPECT_EQ(Parse({"--help", "--frobnicate"}).action, Action::Help);
  EXPECT_EQ(Parse({"--root", "--version"}).action, Action::Version);
  // Searching backwards from position 0 can match only at the very start, so this checks a prefix.
  EXPECT_EQ(VersionText().rfind("morvel ", 0), 0u);
}

// Only the first word of each entry is looked up in the usage text; the values are there to let
// the line parse. The list is kept by hand, so a new option is not checked until it is added here.
TEST(LongOptions, TheUsageListsEveryOptionTheProgramTakes) {
  // Every option the parser accepts is in the usage text, so the host's
  // settings description can be written from it.
  const std::vector<std::vector<std::string>> accepted = {
      {"--root"},          {"--window-id", "5"}, {"--interval", "5"},    {"--effect-speed", "5"},
      {"--order", "random"}, {"--picture-size", "optimize"}, {"--no-music"}, {"--no-captions"},
      {"--fps"},           {"--no-fps"},         {"--install"},          {"--noinstall"},
      {"--mono"},          {"--pair"},           {"--visual", "v"},      {"--background", "c"},
      {"--foreground", "c"}};
  const std::string usage = UsageText();
  for (const auto& args : accepted) {
    EXPECT_EQ(Parse(args).action, Action::Run) << args[0];
    EXPECT_NE(usage.find(args[0]), std::string::npos) << args[0];
  }
  EXPECT_NE(usage.find("--help"), std::string::npos);
  EXPECT_NE(usage.find("--version"), std::string::npos);
}

// A missing or empty variable gives 0, while text that is no number gives nullopt, so the caller
// can tell "no window" from a bad value. 0x1E00007 and 31457287 are the same id in two notations.
TEST(LongOptions, HostWindowFromTheEnvironment) {
  EXPECT_EQ(HostWindowFromEnvironment(nullptr), WindowHandle{0});
  EXPECT_EQ(HostWindowFromEnvironment(""), WindowHandle{0});
  EXPECT_EQ(HostWindowFromEnvironment("0x1E00007"), WindowHandle{0x1e00007});
  EXPECT_EQ(HostWindowFromEnvironment("31457287"), WindowHandle{31457287});
  EXPECT_EQ(HostWindowFromEnvironment("window"), std::nullopt);
}

}  // namespace
}  // namespace morvel
