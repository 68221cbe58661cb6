// Settings files found by fuzzing: each must read the same before and after it
// is written back.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/IniFile.h"
#include "core/Settings.h"
#include "platform/sys/Files.h"
#include "platform/sys/TempFolder.h"

namespace morvel {
namespace {

using testing::TempFolder;

// Each call starts from a fresh TSaverSetting, so fields the reader leaves alone hold the same
// starting values on both sides of the comparison. The mp3 flag is an output of the reader and is
// dropped here.
TSaverSetting ReadSettings(const IniFile& ini) {
  TSaverSetting s;
  bool mp3 = false;
  ReadBuiltInSettings(ini, "/inst/", s, mp3);
  return s;
}

TEST(HostileSettings, TwoByteOrderMarksReadTheSameBeforeAndAfterAWriteBack) {
  TempFolder dir;
  const std::string path = dir / "two-boms.002";
  std::filesystem::copy_file(MORVEL_SOURCE_DIR "/tests/data/hostile/ini-two-boms.002", path);

  IniFile ini;
  ASSERT_TRUE(ini.LoadFromFile(path));
  const TSaverSetting before = ReadSettings(ini);
  EXPECT_EQ(before.ImageInterval, 5);

  // The settings go back through the same IniFile, which kept the path it was loaded from.
  SaveBuiltInSettings(before, ini);
  const std::optional<std::string> firstWrite = ReadWholeFile(path);
  ASSERT_TRUE(firstWrite);
  IniFile again;
  ASSERT_TRUE(again.LoadFromFile(path));
  EXPECT_EQ(ReadSettings(again), before);

  // A second round must reach a fixed point.
  SaveBuiltInSettings(ReadSettings(again), again);
  EXPECT_EQ(ReadWholeFile(path), firstWrite) << "a second write changed the text";
}

}  // namespace
}  // namespace morvel
