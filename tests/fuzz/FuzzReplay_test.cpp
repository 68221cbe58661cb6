// The fuzz targets' entry functions in the ordinary build: every seed they are
// started from is read as what it is, and every input that once broke a reader
// (tests/data/fuzz-crashes/<target>/, and the hostile files of tests/data/hostile/)
// keeps every property the fuzzer checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "FuzzEntries.h"
#include "platform/sys/Files.h"

namespace morvel::fuzz {
namespace {

namespace fs = std::filesystem;

const fs::path kCrashes = fs::path(MORVEL_SOURCE_DIR) / "tests/data/fuzz-crashes";
const fs::path kHostile = fs::path(MORVEL_SOURCE_DIR) / "tests/data/hostile";

Entry EntryOf(std::string_view name) {
  for (const Target& t : Targets())
    if (name == t.name) return t.entry;
  return nullptr;
}

// Seeds that stand for a damaged input on purpose, and so are not accepted.
const std::set<std::string> kDamagedSeeds = {"package/bare-name.scr"};

TEST(FuzzSeeds, EachTargetReadsItsSeeds) {
  for (const Target& target : Targets()) {
    const auto seeds = Seeds(target.name);
    EXPECT_GE(seeds.size(), 2u) << target.name;
    for (const auto& [name, bytes] : seeds) {
      const std::string id = std::string(target.name) + "/" + name;
      SCOPED_TRACE(id);
      const Outcome outcome = target.entry(bytes);
      EXPECT_EQ(outcome.broken, "");
      EXPECT_EQ(outcome.accepted, kDamagedSeeds.count(id) == 0);
    }
  }
}

// The property checks themselves: an input built to break each one is caught.
TEST(FuzzSeeds, PropertiesHoldOnlyForWhatTheyDescribe) {
  // A picture target that always said "fine" would pass the replays below.
  EXPECT_FALSE(PictureInput("GIF89a").accepted);
  EXPECT_FALSE(PackageInput("no package here").accepted);
  EXPECT_FALSE(UserSettingsInput("REGEDIT4\r\n").accepted);
}

TEST(FuzzReplay, SavedInputsKeepEveryProperty) {
  struct Saved {
    fs::path file;
    std::string target;
  };
  std::vector<Saved> saved;
  std::error_code ec;
  for (const Target& target : Targets()) {
    for (const auto& entry : fs::directory_iterator(kCrashes / target.name, ec))
      if (entry.is_regular_file()) saved.push_back({entry.path(), target.name});
  }
  // The hostile files found before the targets were kept here.
  for (const auto& entry : fs::directory_iterator(kHostile)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".002") saved.push_back({entry.path(), "settings"});
    if (ext == ".png" || ext == ".tif") saved.push_back({entry.path(), "picture"});
  }
  ASSERT_GE(saved.size(), 4u) << "the hostile fixtures are missing";
  for (const Saved& s : saved) {
    SCOPED_TRACE(s.target + ": " + s.file.string());
    const std::optional<std::string> bytes = ReadWholeFile(s.file.string());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(EntryOf(s.target)(*bytes).broken, "");
  }
}

}  // namespace
}  // namespace morvel::fuzz
