// The settings catalogue against the reader it describes, and the generated
// settings reference against the catalogue.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core/IniFile.h"
#include "core/Settings.h"
#include "pack/SettingsReference.h"

namespace morvel {
namespace {

TSaverSetting Read(const std::string& text) {
  IniFile ini;
  ini.LoadFromText(text);
  TSaverSetting setting;
  bool mp3 = false;
  ReadBuiltInSettings(ini, "/install/", setting, mp3);
  return setting;
}

// A value of the key's type other than its default.
std::string OtherValue(const SettingInfo& info) {
  switch (info.type) {
    case SettingType::Bool: return info.defaultText == "1" ? "0" : "1";
    case SettingType::Color: return "1193046";  // 0x123456
    case SettingType::Text: return "something else";
    case SettingType::EffectList: return "1,";
    default: break;
  }
  const int32_t def = std::stoi(info.defaultText);
  if (info.minimum <= info.maximum) return std::to_string(def == info.maximum ? info.minimum : info.maximum);
  return std::to_string(def + 7);
}

TEST(SettingsCatalogue, EveryKeyIsDescribedOnceAndFoundWithoutRegardToCase) {
  std::set<std::string> seen;
  for (const SettingInfo& info : SettingsCatalogue()) {
    EXPECT_FALSE(info.description.empty()) << info.key << " has no description in SettingsCatalogue.cpp";
    EXPECT_TRUE(info.section == "Set" || info.section == "Caption") << info.key;
    EXPECT_TRUE(seen.insert(info.key).second) << info.key << " twice";
    const SettingInfo* found = FindSetting(info.section == "Set" ? "SET" : "caption", info.key);
    ASSERT_NE(found, nullptr) << info.key;
    EXPECT_EQ(found->key, info.key);
  }
  EXPECT_EQ(FindSetting("Set", "FontColor"), nullptr);  // a caption key
  EXPECT_EQ(FindSetting("Set", "ImageIntervall"), nullptr);
  ASSERT_NE(FindSetting("set", "USEEFFECTS"), nullptr);
  EXPECT_EQ(FindSetting("set", "USEEFFECTS")->type, SettingType::EffectList);
  EXPECT_EQ(FindSetting("Caption", "FontColor")->type, SettingType::Color);
  EXPECT_EQ(FindSetting("Set", "ImageSize")->type, SettingType::Byte);
}

// Each key is read by the settings reader under the name, section and default
// the catalogue gives: its default text reads as a missing key does, and any
// other value changes the record.
TEST(SettingsCatalogue, NamesAndDefaultsAreThoseTheReaderUses) {
  const TSaverSetting defaults = Read("");
  for (const SettingInfo& info : SettingsCatalogue()) {
    SCOPED_TRACE(info.section + "/" + info.key);
    const std::string section = "[" + info.section + "]\r\n";
    if (info.key != "Back_Image_Path") {  // its default depends on the install folder
      EXPECT_EQ(Read(section + info.key + "=" + info.defaultText + "\r\n"), defaults);
    }
    EXPECT_NE(Read(section + info.key + "=" + OtherValue(info) + "\r\n"), defaults);
  }
  EXPECT_EQ(defaults.Back_Image_Path, "/install/background/");
}

TEST(SettingsCatalogue, ReferenceDocumentIsGeneratedFromTheCatalogue) {
  const std::filesystem::path doc = std::filesystem::path(MORVEL_SOURCE_DIR) / "docs" / "settings.md";
  std::ifstream in(doc, std::ios::binary);
  ASSERT_TRUE(in) << doc;
  std::stringstream text;
  text << in.rdbuf();
  const std::string reference = pack::SettingsReference();
  EXPECT_TRUE(text.str() == reference)
      << "docs/settings.md differs from the settings catalogue; regenerate it with\n"
         "  morvel-pack --settings-reference > docs/settings.md";
  for (const SettingInfo& info : SettingsCatalogue())
    EXPECT_NE(reference.find("| `" + info.key + "` |"), std::string::npos) << info.key;
  for (const SettingsSectionInfo& section : SettingsSections())
    EXPECT_NE(reference.find(std::string("| `[") + section.name + "]` |"), std::string::npos) << section.name;
}

}  // namespace
}  // namespace morvel
